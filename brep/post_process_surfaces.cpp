/*
 * Runs edge swaps on every surface of a remeshed BRep, one BRepSurfaceRelaxer per surface, in the
 * model's surface order. post_process_surfaces computes all surface boxes once. Just before
 * relaxing a surface it builds a NearbyTriangles for it: one AABB tree per other surface whose box
 * meets it, holding that surface's overlapping triangles. The relaxer accepts a swap only when
 * three tests pass in turn: the surface does not fold against the mean normals at the edge's ends,
 * another surface has no edge between the same unique vertices, and no new crossing appears with
 * nearby triangles. The crossing test walks a two-element tree of the new triangles against each
 * part's tree.
 */
#include "brep/post_process_surfaces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>

#include <absl/types/optional.h>

#include <ulvane/basic/progress_logger.h>
#include <ulvane/basic/ulvane_exception.h>
#include <ulvane/geometry/basic_objects.h>
#include <ulvane/geometry/distance.h>

#include "brep/aabb_traversal.h"
#include "brep/edge_crossing.h"

namespace tarnix {
namespace detail {
namespace {

//! The action of the crossing test of one swap over the boxes of its two
//! new triangles (elements 0 and 1) and the nearby triangles.
class NewTriangleCrossings {
 public:
  // Holds references only; is_crossed keeps the part, the triangles and the edge alive for the
  // whole traversal.
  NewTriangleCrossings(NearbyTriangles::Part const& nearby_part,
                       std::array<Triangle<3>, 2> const& new_triangles,
                       Segment<3> const& new_edge)
      : part(nearby_part), triangles(new_triangles), edge(new_edge) {}

  // Called by box_pair_intersect for each pair of meeting boxes: new_triangle indexes the two new
  // triangles, element the part's tree. After the first crossing it does nothing more.
  void operator()(index_t new_triangle, index_t element) {
    if (found) return;
    auto const& other = *part.mesh;
    // Element i of the part's tree is triangle triangles[i] of the other mesh.
    const index_t triangle = part.triangles[element];
    // The new edge lies in both new triangles, so every triangle whose box
    // meets the edge's box is paired with the first one.
    if (new_triangle == 0 && segment_crosses_triangle(edge, other.triangle(triangle))) {
      found = true;
      return;
    }
    // Each edge of the nearby triangle is tested against the new triangle whose box met it.
    for (local_index_t e = 0; e < 3; ++e) {
      const auto ends = other.polygon_edge_vertices({triangle, e});
      if (segment_crosses_triangle(Segment<3>{other.point(ends[0]), other.point(ends[1])},
                                   triangles[new_triangle])) {
        found = true;
        return;
      }
    }
  }

  bool found = false;

 private:
  NearbyTriangles::Part const& part;
  std::array<Triangle<3>, 2> const& triangles;
  Segment<3> const& edge;
};

BoundingBox<3> box_of(Triangle<3> const& triangle) {
  BoundingBox<3> box;
  for (auto const& point : triangle.vertices()) box.add_point(point);
  return box;
}

}  // namespace

// An empty mesh gives an empty box. The order matches brep.surfaces(), which NearbyTriangles
// relies on to find a surface's box by position.
std::vector<BoundingBox<3>> surface_boxes(BRep const& brep) {
  std::vector<BoundingBox<3>> boxes;
  for (auto const& surface : brep.surfaces()) {
    auto const& mesh = surface.get_mesh();
    BoundingBox<3> box;
    for (index_t vertex = 0; vertex < mesh.nb_vertices(); ++vertex) {
      box.add_point(mesh.point(vertex));
    }
    boxes.push_back(box);
  }
  return boxes;
}

NearbyTriangles::NearbyTriangles(BRep const& brep, Surface<3> const& surface,
                                 std::vector<BoundingBox<3>> const& boxes) {
  std::vector<Surface<3> const*> surfaces;
  BoundingBox<3> surface_box;
  for (auto const& other : brep.surfaces()) {
    // The position of the relaxed surface in the range gives its box; boxes.at throws
    // std::out_of_range when boxes is shorter than the range.
    if (other.id() == surface.id()) surface_box = boxes.at(surfaces.size());
    surfaces.push_back(&other);
  }
  for (std::size_t k = 0; k < surfaces.size(); ++k) {
    auto const& other = *surfaces[k];
    // The surface itself is skipped, and so is any other surface whose whole box misses it.
    if (other.id() == surface.id() || !boxes.at(k).intersects(surface_box)) continue;
    auto const& mesh = dynamic_cast<TriangulatedSurface<3> const&>(other.get_mesh());
    std::vector<index_t> triangles;
    std::vector<BoundingBox<3>> triangle_boxes;
    for (index_t triangle = 0; triangle < mesh.nb_polygons(); ++triangle) {
      auto box = box_of(mesh.triangle(triangle));
      // Only triangles whose box meets the relaxed surface's box are kept, and the two vectors
      // stay aligned so that tree element i is triangles[i].
      if (!box.intersects(surface_box)) continue;
      triangles.push_back(triangle);
      triangle_boxes.push_back(box);
    }
    // Parts without triangles are dropped, so every tree holds at least one box.
    if (triangles.empty()) continue;
    parts.push_back({&mesh, std::move(triangles), AABBTree<3>{triangle_boxes}});
  }
}

bool NearbyTriangles::is_crossed(std::array<Triangle<3>, 2> const& new_triangles,
                                 Segment<3> const& new_edge) const {
  const BoundingBox<3> first = box_of(new_triangles[0]);
  const BoundingBox<3> second = box_of(new_triangles[1]);
  absl::optional<AABBTree<3>> new_tree;
  for (auto const& part : parts) {
    // Most swaps are far from every other surface.
    auto const& root = part.tree.impl().node(1);
    if (!first.intersects(root) && !second.intersects(root)) continue;
    // The tree of the two new triangles is built at most once per call, and only when some part is
    // close.
    if (!new_tree) new_tree.emplace(std::vector<BoundingBox<3>>{first, second});
    NewTriangleCrossings crossings{part, new_triangles, new_edge};
    box_pair_intersect(*new_tree, part.tree, crossings);
    // Stops at the first part with a crossing.
    if (crossings.found) return true;
  }
  return false;
}

// Finds or creates the derivable vertex attribute "2d", defaulting to (0, 0), on the relaxed mesh.
BRepSurfaceRelaxer::BRepSurfaceRelaxer(BRep& brep, Surface<3> const& relaxed_surface,
                                       NearbyTriangles nearby_triangles)
    : SurfaceRelaxer(brep, relaxed_surface, nullptr),
      local_points(mesh.vertex_attribute_manager()
                       .find_or_create_attribute<VariableAttribute, Point<2>>(
                           "2d", Point<2>{}, ATTRIBUTE_DERIVABLE)),
      nearby(std::move(nearby_triangles)) {}

void BRepSurfaceRelaxer::post_process() {
  // An empty surface returns before any relaxation state is set up.
  if (mesh.nb_polygons() == 0) return;
  initialise_relaxation();
  // The pass drains the triangle queue, the triangles its swaps queue
  // included. The vertices it queues are for a vertex pass, which the
  // post-processing does not run.
  swap_pass();
  // Cleans the surface only after the whole pass.
  modifier.clean();
}

bool BRepSurfaceRelaxer::prepare_smoothing(unsigned int vertex, Ring const& ring) {
  const auto normal = mesh.new_polygon_vertex_normal(vertex);
  // A vertex without a normal gets no chart.
  if (!normal) return false;
  auto const& origin = mesh.point(vertex);
  const Plane plane{*normal, origin};
  auto const& n = plane.normal();
  const double h = plane.plane_constant();
  // A point of the plane other than the vertex, which fixes the first axis.
  Point<3> reference;
  // Picks the first axis i whose normal component exceeds 1e-6, sets the other two coordinates to
  // 1 and solves n·p + h = 0 for coordinate i. For example, n = (0, 0, 1) and h = -2 give (1, 1,
  // 2).
  for (index_t i = 0; i < 3; ++i) {
    if (std::fabs(n.value(i)) <= 1e-6) continue;
    const index_t j = (i + 1) % 3;
    const index_t k = (i + 2) % 3;
    reference.set_value(j, 1.0);
    reference.set_value(k, 1.0);
    reference.set_value(i, -(h + n.value(j) + n.value(k)) / n.value(i));
    break;
  }
  // u points from the vertex towards the reference point, and w = n x u completes the in-plane
  // frame.
  const Vector<3> u = Vector<3>{origin, reference}.normalize();
  const Vector<3> w = n.cross(u);
  local_points->set_value(vertex, Point<2>{});
  // The neighbour of each ring corner is the second vertex of its polygon edge.
  for (auto const& corner : ring) {
    const index_t neighbour = mesh.polygon_edge_vertex(PolygonEdge{corner}, 1);
    auto const& point = mesh.point(neighbour);
    const double length = point_point_distance(origin, point);
    const Point<3> projection = std::get<1>(point_plane_distance(point, plane));
    // The projection gives the direction and the 3D distance gives the length, so edge lengths are
    // kept: a neighbour 2 away whose projection lies along u lands at (2, 0). Vertices outside the
    // star keep earlier values.
    const Vector<3> radius = Vector<3>{origin, projection}.normalize() * length;
    local_points->set_value(neighbour, Point<2>{{radius.dot(u), radius.dot(w)}});
  }
  return true;
}

Point<2> const& BRepSurfaceRelaxer::local_point(unsigned int vertex) {
  return local_points->value(vertex);
}

bool BRepSurfaceRelaxer::is_swap_acceptable(SwapCandidate<3> const& candidate) {
  // Short-circuits in order, so the crossing test, which needs tree traversals, runs only for
  // swaps that pass both other tests.
  return is_swap_normal_valid(candidate) && is_swap_edge_unique(candidate) &&
         is_swap_crossing_free(candidate);
}

bool BRepSurfaceRelaxer::is_swap_crossing_free(SwapCandidate<3> const& candidate) const {
  // P and Q are the shared edge's ends, R is the third vertex of the triangle and S the third
  // vertex of the neighbour. The swap replaces P-Q with R-S, giving (R, P, S) and (S, Q, R).
  auto const& p = candidate.triangle.given.point;
  auto const& q = candidate.triangle.next.point;
  auto const& r = candidate.triangle.previous.point;
  auto const& s = candidate.neighbour.previous.point;
  return !nearby.is_crossed({{{r, p, s}, {s, q, r}}}, Segment<3>{r, s});
}

bool BRepSurfaceRelaxer::is_swap_normal_valid(SwapCandidate<3> const& candidate) const {
  try {
    const index_t triangle = candidate.triangle.given.edge.polygon_id;
    const auto triangle_normal = mesh.new_polygon_normal(triangle);
    if (!triangle_normal) return true;
    // The neighbour across the edge P-Q.
    const index_t neighbour = mesh.polygon_adjacent(candidate.triangle.given.edge).value();
    const auto neighbour_normal = mesh.new_polygon_normal(neighbour);
    if (!neighbour_normal) return true;
    // A pair of triangles with normals this close is accepted without comparing mean normals.
    if (triangle_normal->dot(*neighbour_normal) > 0.9) return true;
    const index_t p = candidate.triangle.given.vertex;
    const index_t q = candidate.triangle.next.vertex;
    // The mean normals at P and Q leave out the two triangles being swapped.
    const auto at_p = average_vertex_normal(p, triangle, neighbour);
    if (!at_p.valid) return false;
    if (at_p.nb_normals == 0) return true;
    const auto at_q = average_vertex_normal(q, triangle, neighbour);
    if (!at_q.valid) return false;
    if (at_q.nb_normals == 0) return true;
    // The worst agreement of either old triangle with either end's mean normal.
    const double before = std::min({triangle_normal->dot(at_q.normal),
                                    triangle_normal->dot(at_p.normal),
                                    neighbour_normal->dot(at_q.normal),
                                    neighbour_normal->dot(at_p.normal)});
    auto const& point_p = mesh.point(p);
    auto const& point_q = mesh.point(q);
    auto const& point_r = candidate.triangle.previous.point;
    auto const& point_s = candidate.neighbour.previous.point;
    // Each new triangle is compared with the mean normal at the end of the
    // edge it keeps: (R, P, S) with P, (S, Q, R) with Q.
    const Vector<3> normal_p =
        Vector<3>{point_p, point_s}.cross(Vector<3>{point_p, point_r}).normalize();
    const Vector<3> normal_q =
        Vector<3>{point_q, point_r}.cross(Vector<3>{point_q, point_s}).normalize();
    const double after = std::min(normal_p.dot(at_p.normal), normal_q.dot(at_q.normal));
    // Rejects only when the worst agreement drops by more than 0.1. For example, before 0.8 and
    // after 0.65 rejects, while after 0.75 accepts.
    return !(before - 0.1 > after);
  } catch (UlvaneException const&) {
    // An exception from a normal or a normalisation rejects the swap.
    return false;
  }
}

AveragedNormal BRepSurfaceRelaxer::average_vertex_normal(index_t vertex, index_t first,
                                                         index_t second) const {
  try {
    Vector<3> sum;
    std::uint32_t count = 0;
    for (auto const& corner : mesh.polygons_around_vertex(vertex)) {
      const index_t polygon = corner.polygon_id;
      // The two triangles being swapped and any triangle without a normal are left out.
      if (polygon == first || polygon == second) continue;
      const auto normal = mesh.new_polygon_normal(polygon);
      if (!normal) continue;
      sum += *normal;
      ++count;
    }
    // With no normal summed the mean is (0, 0, 0). An exception while normalising the sum is
    // caught below and reported as not valid.
    return AveragedNormal{true, count > 0 ? sum.normalize() : Vector<3>{}, count};
  } catch (UlvaneException const&) {
    return AveragedNormal{false, Vector<3>{}, 0};
  }
}

bool BRepSurfaceRelaxer::is_swap_edge_unique(SwapCandidate<3> const& candidate) const {
  const index_t r = mesh.polygon_vertex(PolygonVertex{candidate.triangle.previous.edge});
  const index_t s = mesh.polygon_vertex(PolygonVertex{candidate.neighbour.previous.edge});
  const ComponentType surface_type = Surface<3>::component_type_static();
  const ComponentID own{surface_type, surface.id()};
  // The new edge's ends are compared through their unique vertices, so a match is found across
  // surfaces.
  const index_t unique_r = model.unique_vertex({own, r});
  const index_t unique_s = model.unique_vertex({own, s});
  const auto at_r = model.component_mesh_vertices(unique_r, surface_type);
  const auto at_s = model.component_mesh_vertices(unique_s, surface_type);
  // Pairs of mesh vertices of the same surface sitting at both unique vertices.
  for (auto const& shared : model.component_mesh_vertex_pairs(at_r, at_s)) {
    // Edges of the relaxed surface itself are not counted.
    if (shared.first.type() == surface_type && shared.first.id() == surface.id()) continue;
    auto const& other = model.surface(shared.first.id()).get_mesh();
    for (auto const& pair : shared.second) {
      // Another surface already has a polygon on an edge between these vertices, so the swap would
      // give two surfaces the same edge.
      if (!other.polygons_from_edge_vertices(pair).empty()) return false;
    }
  }
  return true;
}

void post_process_surfaces(RemeshingData<BRep, 3>& data) {
  ProgressLogger logger{"Post-process Surfaces", data.output.nb_surfaces()};
  // Boxes are computed once from the output before any swap.
  const auto boxes = surface_boxes(data.output);
  for (auto const& surface : data.output.surfaces()) {
    // Each NearbyTriangles is built just before its relaxer runs, so it sees the triangles of
    // surfaces already post-processed, swaps included.
    BRepSurfaceRelaxer relaxer{data.output, surface,
                               NearbyTriangles{data.output, surface, boxes}};
    relaxer.post_process();
    logger.increment();
  }
}

}  // namespace detail
}  // namespace tarnix
