// What a split or swap of the repair would do to the findings between the
// surfaces, counted before it is made, and where the input surfaces
// themselves cross. The repairs make an edit only when it adds no finding,
// so that they never leave a model worse than they found it.

#include <algorithm>
#include <cstdint>
#include <utility>

#include <ulvane/geometry/basic_objects.h>

#include "brep/aabb_traversal.h"
#include "brep/edge_crossing.h"
#include "brep/repair/surface_intersection_repairer.h"

namespace tarnix {
namespace detail {
namespace {

TriangulatedSurface<3> const& triangulated(Surface<3> const& surface) {
  return dynamic_cast<TriangulatedSurface<3> const&>(surface.mesh());
}

//! Collects the elements of a tree whose boxes meet one box.
struct BoxHits {
  void operator()(index_t element, index_t /*box*/) { elements.push_back(element); }
  std::vector<index_t> elements;
};

std::vector<index_t> tree_elements_in(AABBTree<3> const& tree, BoundingBox<3> const& box) {
  BoxHits hits;
  if (tree.nb_bboxes() == 0 || box.is_empty()) return hits.elements;
  const AABBTree<3> query{std::vector<BoundingBox<3>>{box}};
  box_pair_intersect(tree, query, hits);
  return std::move(hits.elements);
}

BoundingBox<3> box_of(std::initializer_list<Point<3> const*> points) {
  BoundingBox<3> box;
  for (auto const* point : points) box.add_point(*point);
  return box;
}

//! A triangle or segment of one surface in the neighbourhood of an edit,
//! before or after it: its vertex ids (`SurfaceEdit::NEW_VERTEX` for the
//! split point) and whether the edit makes or removes it.
struct LocalTriangle {
  LocalTriangle(std::array<index_t, 3> const& ids, Triangle<3> const& t, bool is_changed)
      : vertices(ids), triangle(t), changed(is_changed) {
    for (auto const& corner : t.vertices()) box.add_point(corner);
  }
  std::array<index_t, 3> vertices;
  Triangle<3> triangle;
  bool changed;
  BoundingBox<3> box;
};
struct LocalSegment {
  LocalSegment(std::array<index_t, 2> const& ids, Point<3> const& first, Point<3> const& second)
      : vertices(ids), segment(first, second), box(box_of({&first, &second})) {}
  std::array<index_t, 2> vertices;
  Segment<3> segment;
  BoundingBox<3> box;
  bool changed{false};
};

//! The neighbourhood of an edit in one surface, before and after it.
struct LocalSurface {
  std::array<std::vector<LocalTriangle>, 2> triangles;
  std::array<std::vector<LocalSegment>, 2> segments;
};

//! The segments of the triangles, each once (sorted vertex pair).
std::vector<LocalSegment> segments_of(std::vector<LocalTriangle> const& triangles) {
  std::vector<LocalSegment> segments;
  for (auto const& local : triangles) {
    auto const& corners = local.triangle.vertices();
    for (local_index_t k = 0; k < 3; ++k) {
      const local_index_t next = (k + 1) % 3;
      std::array<index_t, 2> ends{{local.vertices[k], local.vertices[next]}};
      if (ends[1] < ends[0]) std::swap(ends[0], ends[1]);
      const bool known = std::any_of(segments.begin(), segments.end(),
                                     [&ends](LocalSegment const& s) { return s.vertices == ends; });
      if (!known) segments.emplace_back(ends, corners[k], corners[next]);
    }
  }
  return segments;
}

//! Marks the segments that the other state does not have.
void mark_changed(std::vector<LocalSegment>& segments, std::vector<LocalSegment> const& other) {
  for (auto& segment : segments) {
    segment.changed = std::none_of(other.begin(), other.end(), [&segment](LocalSegment const& s) {
      return s.vertices == segment.vertices;
    });
  }
}

bool share_a_vertex(std::array<index_t, 2> const& segment, std::array<index_t, 3> const& triangle) {
  for (const index_t v : segment) {
    if (std::find(triangle.begin(), triangle.end(), v) != triangle.end()) return true;
  }
  return false;
}

//! The crossing findings of one state that involve an element the edit
//! changes, per pair of surfaces (entry a n + x, a <= x, of the n local
//! surfaces): each changed segment against every triangle, and every
//! unchanged segment against each changed triangle. Within one surface a
//! segment and a triangle sharing a vertex cannot cross by the interiors.
std::vector<std::int64_t> changed_crossings(std::vector<LocalSurface> const& surfaces,
                                            int state) {
  const std::size_t n = surfaces.size();
  std::vector<std::int64_t> counts(n * n, 0);
  for (std::size_t a = 0; a < n; ++a) {
    for (auto const& segment : surfaces[a].segments[state]) {
      for (std::size_t x = 0; x < n; ++x) {
        for (auto const& triangle : surfaces[x].triangles[state]) {
          if (!segment.changed && !triangle.changed) continue;
          if (a == x && share_a_vertex(segment.vertices, triangle.vertices)) continue;
          if (!segment.box.intersects(triangle.box)) continue;
          if (!segment_crosses_triangle(segment.segment, triangle.triangle)) continue;
          ++counts[std::min(a, x) * n + std::max(a, x)];
        }
      }
    }
  }
  return counts;
}

//! The edits of a split of the edge: in its surface, and when the edge
//! follows a line, in every surface that has an edge between the same
//! unique vertices (the split goes through all of them).
std::vector<SurfaceEdit> split_edits(BRep const& model, Surface<3> const& surface,
                                     PolygonEdge const& edge) {
  auto const& mesh = triangulated(surface);
  std::vector<std::pair<Surface<3> const*, absl::InlinedVector<PolygonEdge, 2>>> sides;
  const auto ends = mesh.polygon_edge_vertices(edge);
  sides.push_back({&surface, mesh.polygons_from_edge_vertices(ends)});
  if (mesh.is_edge_on_border(edge)) {
    const index_t first = model.unique_vertex({surface.component_id(), ends[0]});
    const index_t second = model.unique_vertex({surface.component_id(), ends[1]});
    const auto on_line = model.component_mesh_vertex_pairs(
        model.component_mesh_vertices(first, Line<3>::component_type_static()),
        model.component_mesh_vertices(second, Line<3>::component_type_static()));
    if (!on_line.empty()) {
      // In surface range order, so that the count does not depend on the
      // order of a hash map.
      for (auto const& other : model.surfaces()) {
        if (other.id() == surface.id()) continue;
        auto const& other_mesh = triangulated(other);
        const auto firsts = model.component_mesh_vertices(first, other.id());
        const auto seconds = model.component_mesh_vertices(second, other.id());
        absl::InlinedVector<PolygonEdge, 2> edges;
        for (const index_t v0 : firsts) {
          for (const index_t v1 : seconds) {
            for (auto const& found : other_mesh.polygons_from_edge_vertices({{v0, v1}})) {
              edges.push_back(found);
            }
          }
        }
        if (!edges.empty()) sides.push_back({&other, edges});
      }
    }
  }
  std::vector<SurfaceEdit> edits;
  for (auto const& side : sides) {
    auto const& side_mesh = triangulated(*side.first);
    SurfaceEdit edit{side.first, {}, {}};
    for (auto const& side_edge : side.second) {
      const index_t triangle = side_edge.polygon_id;
      std::array<index_t, 3> vertices;
      for (local_index_t k = 0; k < 3; ++k) vertices[k] = side_mesh.polygon_vertex({triangle, k});
      const local_index_t e = side_edge.edge_id;
      const local_index_t next = (e + 1) % 3;
      edit.removed.push_back(triangle);
      auto towards_first = vertices;
      towards_first[next] = SurfaceEdit::NEW_VERTEX;
      auto towards_second = vertices;
      towards_second[e] = SurfaceEdit::NEW_VERTEX;
      edit.created.push_back(towards_first);
      edit.created.push_back(towards_second);
    }
    edits.push_back(std::move(edit));
  }
  return edits;
}

//! The input crossings of one pair of input surfaces, as boxes of the
//! crossing segment and triangle.
struct InputCrossingCollector {
  void operator()(index_t p, index_t t) {
    if (same_surface && p == t) return;
    collect(mesh, p, other_mesh, t);
    // Within one surface the traversal meets each pair both ways.
    if (!same_surface) collect(other_mesh, t, mesh, p);
  }
  void collect(TriangulatedSurface<3> const& edge_mesh, index_t p,
               TriangulatedSurface<3> const& triangle_mesh, index_t t) {
    std::array<index_t, 3> corners;
    for (local_index_t k = 0; k < 3; ++k) corners[k] = triangle_mesh.polygon_vertex({t, k});
    const Triangle<3> triangle = triangle_mesh.triangle(t);
    for (local_index_t e = 0; e < 3; ++e) {
      const auto ends = edge_mesh.polygon_edge_vertices({p, e});
      if (same_surface && share_a_vertex(ends, corners)) continue;
      auto const& first = edge_mesh.point(ends[0]);
      auto const& second = edge_mesh.point(ends[1]);
      if (!segment_crosses_triangle(Segment<3>{first, second}, triangle)) continue;
      auto box = box_of({&first, &second});
      for (auto const& corner : triangle.vertices()) box.add_point(corner);
      boxes.push_back(box);
    }
  }
  TriangulatedSurface<3> const& mesh;
  TriangulatedSurface<3> const& other_mesh;
  bool same_surface;
  std::vector<BoundingBox<3>> boxes;
};

}  // namespace

std::vector<index_t> SurfaceIntersectionRepairer::triangles_near(Surface<3> const& surface,
                                                                 BoundingBox<3> const& box) {
  auto const& mesh = triangulated(surface);
  auto edited = edited_triangles.find(surface.id());
  // The edited triangles are scanned one by one: once they are many, the
  // tree is built again over the whole mesh (removed triangles included,
  // skipped below), so that a sweep of many edits stays linear.
  if (edited != edited_triangles.end() &&
      edited->second.size() > std::max<std::size_t>(64, mesh.nb_polygons() / 8)) {
    output_surface_trees.at(surface.id()).reset();
    edited_triangles.erase(edited);
    edited = edited_triangles.end();
  }
  auto const& tree = output_surface_tree(surface);
  auto near = tree_elements_in(tree, box);
  if (edited != edited_triangles.end()) {
    for (const index_t triangle : edited->second) {
      BoundingBox<3> triangle_box;
      for (local_index_t k = 0; k < 3; ++k) {
        triangle_box.add_point(mesh.point(mesh.polygon_vertex({triangle, k})));
      }
      if (triangle_box.intersects(box)) near.push_back(triangle);
    }
  }
  std::sort(near.begin(), near.end());
  near.erase(std::unique(near.begin(), near.end()), near.end());
  near.erase(std::remove_if(near.begin(), near.end(),
                            [this, &surface](index_t triangle) {
                              return !modifier.is_triangle_active(surface, triangle);
                            }),
             near.end());
  return near;
}

bool SurfaceIntersectionRepairer::keeps_crossings(std::vector<SurfaceEdit> const& edits,
                                                  Point<3> const& new_point) {
  const auto point_of = [&new_point](TriangulatedSurface<3> const& mesh, index_t vertex) {
    return vertex == SurfaceEdit::NEW_VERTEX ? new_point : mesh.point(vertex);
  };
  BoundingBox<3> region;
  region.add_point(new_point);
  for (auto const& edit : edits) {
    auto const& mesh = triangulated(*edit.surface);
    for (const index_t triangle : edit.removed) {
      for (local_index_t k = 0; k < 3; ++k) {
        region.add_point(mesh.point(mesh.polygon_vertex({triangle, k})));
      }
    }
  }
  std::vector<LocalSurface> surfaces;
  for (auto const& surface : output.surfaces()) {
    auto const& mesh = triangulated(surface);
    const auto near = triangles_near(surface, region);
    const auto edit = std::find_if(edits.begin(), edits.end(), [&surface](SurfaceEdit const& e) {
      return e.surface->id() == surface.id();
    });
    if (near.empty() && edit == edits.end()) continue;
    LocalSurface local;
    for (const index_t triangle : near) {
      const bool removed = edit != edits.end() && std::find(edit->removed.begin(),
                                                            edit->removed.end(),
                                                            triangle) != edit->removed.end();
      std::array<index_t, 3> vertices;
      for (local_index_t k = 0; k < 3; ++k) vertices[k] = mesh.polygon_vertex({triangle, k});
      const LocalTriangle before{vertices, mesh.triangle(triangle), removed};
      local.triangles[0].push_back(before);
      if (!removed) local.triangles[1].push_back(before);
    }
    if (edit != edits.end()) {
      for (auto const& vertices : edit->created) {
        local.triangles[1].emplace_back(vertices,
                                        Triangle<3>{point_of(mesh, vertices[0]),
                                                    point_of(mesh, vertices[1]),
                                                    point_of(mesh, vertices[2])},
                                        true);
      }
    }
    for (int state = 0; state < 2; ++state) {
      local.segments[state] = segments_of(local.triangles[state]);
    }
    mark_changed(local.segments[0], local.segments[1]);
    mark_changed(local.segments[1], local.segments[0]);
    surfaces.push_back(std::move(local));
  }
  const auto before = changed_crossings(surfaces, 0);
  const auto after = changed_crossings(surfaces, 1);
  for (std::size_t k = 0; k < before.size(); ++k) {
    if (after[k] > before[k]) return false;
  }
  return true;
}

bool SurfaceIntersectionRepairer::split_keeps_findings(Surface<3> const& surface,
                                                       PolygonEdge const& edge,
                                                       Point<3> const& point) {
  return keeps_crossings(split_edits(output, surface, edge), point);
}

bool SurfaceIntersectionRepairer::swap_keeps_findings(Surface<3> const& surface,
                                                      PolygonEdge const& edge) {
  auto const& mesh = triangulated(surface);
  const auto twin = mesh.polygon_adjacent_edge(edge);
  if (!twin) return false;
  const auto opposite = [&mesh](PolygonEdge const& side) {
    return mesh.polygon_vertex(mesh.previous_polygon_vertex(PolygonVertex{side}));
  };
  const index_t apex = opposite(edge);
  const index_t other_apex = opposite(*twin);
  const auto ends = mesh.polygon_edge_vertices(edge);
  // The new diagonal apex - other_apex: would another surface hold it too?
  const index_t first = output.unique_vertex({surface.component_id(), apex});
  const index_t second = output.unique_vertex({surface.component_id(), other_apex});
  if (first != NO_ID && second != NO_ID) {
    const auto holders = output.component_mesh_vertex_pairs(
        output.component_mesh_vertices(first, Surface<3>::component_type_static()),
        output.component_mesh_vertices(second, Surface<3>::component_type_static()));
    for (auto const& holder : holders) {
      if (holder.first.id() != surface.id()) return false;
    }
  }
  SurfaceEdit edit{&surface, {edge.polygon_id, twin->polygon_id}, {}};
  edit.created.push_back({apex, ends[0], other_apex});
  edit.created.push_back({other_apex, ends[1], apex});
  return keeps_crossings({edit}, mesh.point(apex));
}

AABBTree<3> const& SurfaceIntersectionRepairer::input_crossings(Surface<3> const& surface,
                                                              Surface<3> const& other_surface) {
  const auto key = pair_key(surface, other_surface);
  const auto found = input_crossing_trees.find(key);
  if (found != input_crossing_trees.end()) return found->second;
  auto const& mesh = triangulated(input.surface(input_surface_id(remeshing_data, surface).id()));
  auto const& other_mesh =
      triangulated(input.surface(input_surface_id(remeshing_data, other_surface).id()));
  InputCrossingCollector collector{mesh, other_mesh, surface.id() == other_surface.id(), {}};
  box_pair_intersect(input_surface_tree(surface), input_surface_tree(other_surface), collector);
  return input_crossing_trees.emplace(key, AABBTree<3>{collector.boxes}).first->second;
}

bool SurfaceIntersectionRepairer::is_input_crossing(Surface<3> const& surface,
                                                    PolygonEdge const& edge,
                                                    Surface<3> const& other_surface,
                                                    index_t triangle) {
  auto const& crossings = input_crossings(surface, other_surface);
  if (crossings.nb_bboxes() == 0) return false;
  auto const& mesh = triangulated(surface);
  auto const& other_mesh = triangulated(other_surface);
  const auto ends = mesh.polygon_edge_vertices(edge);
  BoundingBox<3> box = box_of({&mesh.point(ends[0]), &mesh.point(ends[1])});
  double longest = mesh.edge_length(edge);
  for (local_index_t k = 0; k < 3; ++k) {
    box.add_point(other_mesh.point(other_mesh.polygon_vertex({triangle, k})));
    longest = std::max(longest, other_mesh.edge_length({triangle, k}));
  }
  // The output surfaces stand off their inputs by up to about an edge
  // length: an input crossing that near is the one this crossing follows.
  const Vector<3> margin{{longest, longest, longest}};
  box.add_point(box.min() - margin);
  box.add_point(box.max() + margin);
  return !tree_elements_in(crossings, box).empty();
}

}  // namespace detail
}  // namespace tarnix
