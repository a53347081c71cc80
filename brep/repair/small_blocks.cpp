// Blocks bounded by fewer than four triangles cannot be meshed: the single
// triangle of each of their one-triangle boundary surfaces is split first.

#include <memory>
#include <string>

#include <absl/container/flat_hash_set.h>

#include <ulvane/basic/ulvane_exception.h>
#include <ulvane/geometry/basic_objects.h>
#include <ulvane/geometry/distance.h>
#include <ulvane/geometry/intersection.h>
#include <ulvane/mesh/mesh_builder_factory.h>
#include <ulvane/mesh/triangulated_surface_builder.h>
#include <ulvane/model/brep_builder.h>

#include <morvex/modifier_surface.h>

#include "brep/aabb_traversal.h"
#include "brep/repair/surface_intersection_repairer.h"

namespace tarnix {
namespace detail {

// Finds the surfaces whose single triangle must be split before meshing, then splits each one at a
// point on its input surface. Blocks are walked in range order and each qualifying surface is
// listed once. The splits happen only after the listing is complete, in listing order, so the new
// unique vertices are always created in the same order. split_single_triangle_surface picks the
// point by casting rays along and against the triangle normal onto the input surface tree, falling
// back to the input point closest to the barycenter. split_triangle_at then splits through a
// builder and drops the surface's cached output tree.
void SurfaceIntersectionRepairer::repair_small_blocks() {
  // In block and boundary order: each split makes a unique vertex, whose
  // number must not follow the order of a hash set.
  std::vector<uuid> to_split;
  absl::flat_hash_set<uuid> listed;
  for (auto const& block : output.blocks()) {
    index_t nb_triangles = 0;
    for (auto const& boundary : output.boundaries(block)) {
      nb_triangles += boundary.mesh().nb_polygons();
      // Counting stops at four triangles, since any block with four or more is left alone and its
      // remaining boundaries need not be read.
      if (nb_triangles > 3) break;
    }
    if (nb_triangles < 4) {
      for (auto const& boundary : output.boundaries(block)) {
        // A surface that bounds two small blocks is listed once, because insert returns false for
        // an id already in `listed`.
        if (boundary.mesh().nb_polygons() == 1 && listed.insert(boundary.id()).second) {
          to_split.push_back(boundary.id());
        }
      }
    }
    // One progress step per block, matching the nb_blocks steps the constructor announced.
    progress.increment();
  }
  for (auto const& id : to_split) split_single_triangle_surface(output.surface(id));
}

void SurfaceIntersectionRepairer::split_single_triangle_surface(Surface<3> const& surface) {
  auto const& mesh = dynamic_cast<TriangulatedSurface<3> const&>(surface.mesh());
  auto const& input_mesh = dynamic_cast<TriangulatedSurface<3> const&>(
      input.surface(input_surface_id(remeshing_data, surface).id()).mesh());
  const Point<3> barycenter = mesh.polygon_barycenter(0);
  const Vector<3> normal = mesh.polygon_normal(0);
  const auto along = cast_ray_on_input_surface(surface, input_mesh, normal, barycenter);
  const auto against = cast_ray_on_input_surface(surface, input_mesh, normal * -1.0, barycenter);
  Point<3> point;
  if (along && against) {
    // When both rays hit, the nearer hit wins: distances 0.2 along and 0.5 against pick the along
    // hit. Equal distances pick the against hit.
    point = point_point_distance(*along, barycenter) < point_point_distance(*against, barycenter)
                ? *along
                : *against;
  } else if (along) {
    point = *along;
  } else if (against) {
    point = *against;
  } else {
    DistanceToTriangle<3> distance{input_mesh};
    // Neither ray met an input triangle, so the point comes from the closest_element result for
    // the barycenter.
    point = std::get<1>(input_surface_tree(surface).closest_element(barycenter, distance));
  }
  split_triangle_at(surface, point);
}

absl::optional<Point<3>> SurfaceIntersectionRepairer::cast_ray_on_input_surface(
    Surface<3> const& surface, TriangulatedSurface<3> const& input_mesh,
    Vector<3> const& direction, Point<3> const& origin) {
  const InfiniteLine<3> line{direction, origin};
  RayTracing3D tracer{input_mesh, line};
  line_intersect(input_surface_tree(surface), line, tracer);
  const auto hit = tracer.closest_polygon();
  if (!hit) return absl::nullopt;
  const auto intersection = line_triangle_intersection(line, input_mesh.triangle(hit->polygon));
  // A polygon found by the tracer still counts as a miss unless its exact line-triangle test
  // reports intersect.
  if (intersection.type != IntersectionType::intersect) return absl::nullopt;
  return intersection.result;
}

void SurfaceIntersectionRepairer::split_triangle_at(Surface<3> const& surface,
                                                    Point<3> const& point) {
  auto const& mesh = dynamic_cast<TriangulatedSurface<3> const&>(surface.mesh());
  BRepBuilder builder{output};
  auto& modifiable_mesh = dynamic_cast<TriangulatedSurface<3>&>(
      builder.modifiable_surface(surface.id()).get_modifiable_mesh());
  const std::string key = modifiable_mesh.impl_name();
  std::unique_ptr<VertexSetBuilder> mesh_builder = MeshBuilderFactory::create(key, modifiable_mesh);
  auto* surface_builder = dynamic_cast<TriangulatedSurfaceBuilder<3>*>(mesh_builder.get());
  if (surface_builder == nullptr) {
    throw UlvaneException("Cannot create mesh builder with key: ", key);
  }
  TriangulatedSurfaceModifier<3> surface_modifier{mesh, *surface_builder};
  const index_t vertex = surface_modifier.split_triangle(0, point).vertex;
  // The split vertex is bound to a freshly created unique vertex, so it is shared with no other
  // component.
  builder.set_unique_vertex({surface.component_id(), vertex}, builder.create_unique_vertex());
  surface_modifier.clean_triangles();
  // The cached output tree no longer matches the mesh. Dropping it makes output_surface_tree
  // rebuild it on request and also clears the surface's edited-triangle list.
  drop_output_trees({surface.id()});
}

}  // namespace detail
}  // namespace tarnix
