/*
 * Validates a model before a step runs and throws a UlvaneException at the first problem, naming
 * the step in brackets and the surface, vertex or triangle. check_brep_input first requires every
 * surface mesh to be triangulated. It then checks each surface in order: all coordinates finite,
 * every vertex in an active triangle, and adjacencies computed. The adjacency test pairs border
 * edges that run opposite ways, and it spares such a pair when a line of the model joins the same
 * unique vertices.
 */
#include "brep/input_checks.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/strings/str_cat.h>

#include <ulvane/basic/ulvane_exception.h>
#include <ulvane/mesh/triangulated_surface.h>

namespace tarnix {
namespace detail {
namespace {

// The message is "[step] " followed by the detail text.
[[noreturn]] void refuse(absl::string_view step, std::string const& what) {
  throw UlvaneException(absl::StrCat("[", step, "] ").c_str(), what);
}

std::string point_text(Point<3> const& point) {
  return absl::StrCat("(", point.value(0), ", ", point.value(1), ", ", point.value(2), ")");
}

std::string vertex_text(TriangulatedSurface<3> const& mesh, index_t vertex) {
  return absl::StrCat("vertex ", vertex, " ", point_text(mesh.point(vertex)));
}

// Whether a line of the model has an edge between the unique vertices of
// the two surface vertices.
bool is_on_line_edge(BRep const& brep, ComponentID const& surface, index_t a, index_t b) {
  // A vertex without a unique vertex cannot be on a line.
  const index_t unique_a = brep.unique_vertex({surface, a});
  const index_t unique_b = brep.unique_vertex({surface, b});
  if (unique_a == NO_ID || unique_b == NO_ID) return false;
  const ComponentType line_type = Line<3>::component_type_static();
  const auto at_a = brep.component_mesh_vertices(unique_a, line_type);
  const auto at_b = brep.component_mesh_vertices(unique_b, line_type);
  // For each line with a mesh vertex at both unique vertices, looks at the edges around the first
  // of the two line vertices for one whose other end is the second.
  for (auto const& shared : brep.component_mesh_vertex_pairs(at_a, at_b)) {
    auto const& curve = brep.line(shared.first.id()).mesh();
    for (auto const& pair : shared.second) {
      for (auto const& end : curve.edges_around_vertex(pair[0])) {
        if (curve.edge_vertex(end.opposite()) == pair[1]) return true;
      }
    }
  }
  return false;
}

void check_surface(BRep const& brep, Surface<3> const& surface, absl::string_view step) {
  // check_brep_input has already checked the mesh type; called on its own, this cast throws
  // std::bad_cast for a mesh of another type.
  auto const& mesh = dynamic_cast<TriangulatedSurface<3> const&>(surface.get_mesh());
  const ComponentID id = surface.component_id();
  const std::string name = id.string();
  for (index_t v = 0; v < mesh.nb_vertices(); ++v) {
    auto const& point = mesh.point(v);
    if (!std::isfinite(point.value(0)) || !std::isfinite(point.value(1)) ||
        !std::isfinite(point.value(2))) {
      refuse(step, absl::StrCat("Vertex ", v, " of ", name,
                                " has a coordinate that is not finite: ", point_text(point)));
    }
  }
  // Only active triangles mark their vertices, so a vertex used only by inactive triangles is
  // refused as being in no triangle.
  std::vector<bool> in_triangle(mesh.nb_vertices(), false);
  // The edges without adjacency, by their two vertices in the triangle's
  // order: a triangle running the other way along such an edge shares it.
  absl::flat_hash_map<std::pair<index_t, index_t>, index_t> border;
  for (index_t t = 0; t < mesh.nb_polygons(); ++t) {
    if (!mesh.is_polygon_active(t)) continue;
    for (local_index_t e = 0; e < 3; ++e) {
      in_triangle[mesh.polygon_vertex({t, e})] = true;
      if (!mesh.is_edge_on_border({t, e})) continue;
      const auto ends = mesh.polygon_edge_vertices({t, e});
      border.emplace(std::make_pair(ends[0], ends[1]), t);
    }
  }
  for (index_t v = 0; v < mesh.nb_vertices(); ++v) {
    if (in_triangle[v]) continue;
    refuse(step, absl::StrCat("Vertex ", v, " ", point_text(mesh.point(v)), " of ", name,
                              " is in no triangle"));
  }
  // Triangles in index order, so that the first refusal does not depend on
  // the map's order.
  for (index_t t = 0; t < mesh.nb_polygons(); ++t) {
    if (!mesh.is_polygon_active(t)) continue;
    for (local_index_t e = 0; e < 3; ++e) {
      if (!mesh.is_edge_on_border({t, e})) continue;
      const auto ends = mesh.polygon_edge_vertices({t, e});
      // A border edge whose reverse is also a border edge means two triangles share the edge
      // without being adjacent. For example, triangles (0, 1, 2) and (1, 0, 3) without
      // adjacencies: edge 0 to 1 finds 1 to 0, and the check refuses the pair unless a line joins
      // them. A border edge with no reverse is a real boundary.
      const auto twin = border.find(std::make_pair(ends[1], ends[0]));
      if (twin == border.end() || is_on_line_edge(brep, id, ends[0], ends[1])) continue;
      refuse(step, absl::StrCat("Triangle ", t, " of ", name,
                                " has no adjacency across the edge from ",
                                vertex_text(mesh, ends[0]), " to ", vertex_text(mesh, ends[1]),
                                ", which triangle ", twin->second,
                                " shares: the polygon adjacencies must be computed"));
    }
  }
}

}  // namespace

void check_triangulated_surfaces(BRep const& brep) {
  // The mesh type name, "TriangulatedSurface3D".
  const std::string triangulated = absl::StrCat("TriangulatedSurface", 3, "D");
  for (auto const& surface : brep.surfaces()) {
    if (surface.get_mesh().type_name() != triangulated) {
      // The step name here is always "surface_remeshing", whatever step is being checked.
      throw UlvaneException("[surface_remeshing] All surfaces should be TriangulatedSurfaces");
    }
  }
}

void check_brep_input(BRep const& brep, absl::string_view step) {
  check_triangulated_surfaces(brep);
  // Surfaces are checked in the model's range order, and the first refusal ends the check.
  for (auto const& surface : brep.surfaces()) check_surface(brep, surface, step);
}

}  // namespace detail
}  // namespace tarnix
