#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <ulvane/basic/common.h>
#include <ulvane/geometry/aabb.h>
#include <ulvane/geometry/basic_objects.h>
#include <ulvane/geometry/bounding_box.h>
#include <ulvane/geometry/point.h>
#include <ulvane/geometry/vector.h>
#include <ulvane/mesh/triangulated_surface.h>
#include <ulvane/model/brep.h>
#include <ulvane/model/surface.h>

#include <morvex/modifier_model.h>
#include <vantrel/core.h>

#include "common/surface_relaxer.h"
#include "common/variable_attribute.h"

namespace tarnix {
namespace detail {

//! The mean of the normals of a vertex's triangles, some left out.
struct AveragedNormal {
  //! False when the normals cancel out.
  bool valid;
  //! Unit mean normal, (0, 0, 0) when none was summed or not valid.
  Vector<3> normal;
  std::uint32_t nb_normals;
};

//! The box of the points of every surface of the model, in the order of
//! its surface range. Swaps move no point, so the boxes hold for the whole
//! post-processing.
std::vector<BoundingBox<3>> surface_boxes(BRep const& brep);

//! The triangles of the other surfaces of a model that a swap on one
//! surface could cross: those whose box meets the box of that surface, in
//! one tree per other surface. The other surfaces must not change while it
//! is in use.
class NearbyTriangles {
 public:
  //! No triangle.
  NearbyTriangles() = default;
  //! \param boxes `surface_boxes` of the model.
  //! \throw std::bad_cast when a surface mesh is not a
  //! `TriangulatedSurface<3>`.
  NearbyTriangles(BRep const& brep, Surface<3> const& surface,
                  std::vector<BoundingBox<3>> const& boxes);

  //! Whether the new edge passes strictly through one of the triangles, or
  //! an edge of one of them through one of the new triangles (the new edge
  //! is their common edge).
  bool is_crossed(std::array<Triangle<3>, 2> const& new_triangles,
                  Segment<3> const& new_edge) const;

  //! The nearby triangles of one other surface; element i of the tree is
  //! triangle `triangles[i]` of the mesh.
  struct Part {
    TriangulatedSurface<3> const* mesh;
    std::vector<index_t> triangles;
    AABBTree<3> tree;
  };

 private:
  std::vector<Part> parts;
};

//! The relaxer of one surface of a BRep. Besides the template's tests, a
//! swap must not fold the surface against the mean normals at the ends of
//! the edge, the new edge must not already be an edge of another surface
//! between the same unique vertices, and the swap must not make the
//! surface cross a nearby surface where it did not.
//!
//! It keeps the vertex attribute "2d" (a local chart of the last prepared
//! vertex star in its tangent plane) on the surface mesh, also after it is
//! destroyed.
class BRepSurfaceRelaxer : public SurfaceRelaxer<BRep, BRepGeometricModifier, 3> {
 public:
  //! \throw std::bad_cast when the surface mesh is not a
  //! `TriangulatedSurface<3>`.
  //! \throw UlvaneException when "2d" or a working attribute name is
  //! registered with another storage type.
  //! The swaps are tested for crossings against the nearby triangles of
  //! the other surfaces only.
  BRepSurfaceRelaxer(BRep& brep, Surface<3> const& relaxed_surface,
                     NearbyTriangles nearby_triangles = NearbyTriangles{});

  //! Swaps edges until no swap raises the smallest quality of its two
  //! triangles, then cleans the surface. A surface without triangles is
  //! left as it is.
  void post_process();

  //! Writes into "2d" the chart of the vertex star in the tangent plane:
  //! the vertex at (0, 0), each neighbour that follows it in a ring
  //! triangle in the direction of its projection, at its true distance.
  //! \return false, writing nothing, when the vertex has no normal.
  //! \throw UlvaneException "[Point::operator/] ..." when a neighbour
  //! projects onto the vertex or the plane's reference point is the vertex.
  bool prepare_smoothing(unsigned int vertex, Ring const& ring) override;

  //! The vertex's value in "2d".
  Point<2> const& local_point(unsigned int vertex) override;

  //! `is_swap_normal_valid`, then `is_swap_edge_unique`, then
  //! `is_swap_crossing_free`.
  bool is_swap_acceptable(SwapCandidate<3> const& candidate) override;

  //! False when the swap would lower the worst agreement between the
  //! triangles and the mean normals at the edge's ends by more than 0.1;
  //! true at once when the two triangles are nearly coplanar (dot of their
  //! normals above 0.9), when a normal is missing or when an end has no
  //! other triangle with a normal. Degenerate or cancelling normals reject.
  bool is_swap_normal_valid(SwapCandidate<3> const& candidate) const;

  //! False when another surface already has an edge between the unique
  //! vertices of R and S.
  bool is_swap_edge_unique(SwapCandidate<3> const& candidate) const;

  //! False when the new edge R-S would pass strictly through a nearby
  //! triangle of another surface, or an edge of such a triangle through
  //! one of the two new triangles: the swap would add a crossing between
  //! two surfaces. Every swap is tested, nearly coplanar pairs too.
  bool is_swap_crossing_free(SwapCandidate<3> const& candidate) const;

  //! The mean of the normals of the triangles around the vertex, leaving
  //! out the triangles `first` and `second` and those without a normal.
  AveragedNormal average_vertex_normal(index_t vertex, index_t first, index_t second) const;

 private:
  std::shared_ptr<VariableAttribute<Point<2>>> local_points;
  NearbyTriangles nearby;
};

//! "Post-process Surfaces": edge swaps on every surface of the record's
//! output model, one relaxer per surface. No swap adds a crossing between
//! two surfaces. Every output surface mesh keeps the vertex attribute "2d";
//! the relaxers' working attributes are gone.
//! \throw std::bad_cast when an output surface mesh is not a
//! `TriangulatedSurface<3>`.
void post_process_surfaces(RemeshingData<BRep, 3>& data);

}  // namespace detail
}  // namespace tarnix
