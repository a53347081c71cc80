/*
 * Drives the repair of crossing and duplicated edges between the output surfaces of a remeshed
 * BRep. The constructor sets the split budget, indexes the surfaces and fills the tree caches:
 * output trees are built at once, while input trees start empty and are built on first request.
 * repair_surface_intersections splits small blocks, then runs passes until one changes nothing or
 * the pass bound is hit, and finally reports what is left. Each pass sweeps every surface against
 * the output surfaces with a SurfaceIntersectionDetector and hands its findings to
 * DuplicatedEdgePairRepair or CrossingEdgesRepair. After that, the modifier is cleaned and the
 * changed surfaces' trees are dropped.
 */
#include "brep/repair/surface_intersection_repairer.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include <absl/strings/str_cat.h>

#include <ulvane/basic/logger.h>
#include <ulvane/geometry/basic_objects.h>
#include <ulvane/geometry/intersection.h>
#include <ulvane/geometry/position.h>

#include "brep/aabb_traversal.h"
#include "brep/repair_surface_intersections.h"

namespace tarnix {
namespace detail {
namespace {

TriangulatedSurface<3> const& triangulated(SurfaceMesh<3> const& mesh) {
  return dynamic_cast<TriangulatedSurface<3> const&>(mesh);
}

//! The two unique vertices of an edge, ascending.
std::array<index_t, 2> sorted_unique_vertices(BRep const& model, ComponentID const& component,
                                              TriangulatedSurface<3> const& mesh,
                                              PolygonEdge const& edge) {
  const auto vertices = mesh.polygon_edge_vertices(edge);
  std::array<index_t, 2> unique{{model.unique_vertex({component, vertices[0]}),
                                 model.unique_vertex({component, vertices[1]})}};
  // Sorting makes the key independent of edge orientation, so an edge a→b of S matches an edge b→a
  // of O.
  if (unique[1] < unique[0]) std::swap(unique[0], unique[1]);
  return unique;
}

//! The triangle of O that a finding names.
index_t other_triangle(DuplicatedEdgePair const& pair) { return pair.other_edge.polygon_id; }
// These overloads on the finding type let the repair_findings template pick the triangle of O and
// the matching repair record for either kind of finding.
index_t other_triangle(EdgeTriangleCrossing const& crossing) { return crossing.triangle; }

//! The repair of one finding. \return the surfaces changed.
absl::flat_hash_set<uuid> repair_finding(SurfaceIntersectionRepairer& repairer,
                                         Surface<3> const& surface, Surface<3> const& other,
                                         DuplicatedEdgePair const& pair) {
  return DuplicatedEdgePairRepair{repairer, surface, pair.edge, other, pair.other_edge}
      .repair_duplicated_edge_pair();
}
absl::flat_hash_set<uuid> repair_finding(SurfaceIntersectionRepairer& repairer,
                                         Surface<3> const& surface, Surface<3> const& other,
                                         EdgeTriangleCrossing const& crossing) {
  return CrossingEdgesRepair{repairer, surface, crossing.edge, other, crossing.triangle}
      .repair_crossing_edges();
}

}  // namespace

ComponentID input_surface_id(RemeshingData<BRep, 3> const& data, Surface<3> const& surface) {
  return {Surface<3>::component_type_static(),
          input_uuid_of(data.input_to_output.at(Surface<3>::component_type_static()),
                        surface.id())};
}

ComponentID input_line_id(RemeshingData<BRep, 3> const& data, Line<3> const& line) {
  return {Line<3>::component_type_static(),
          input_uuid_of(data.input_to_output.at(Line<3>::component_type_static()), line.id())};
}

uuid const& input_uuid_of(BijectiveMapping const& mapping, uuid const& output_id) {
  return mapping.out2in(output_id);
}

SurfaceIntersectionRepairer::SurfaceIntersectionRepairer(RemeshingData<BRep, 3>& data,
                                                         RepairLimits repair_limits)
    : remeshing_data(data),
      input(data.input),
      output(data.output),
      modifier(data.output),
      progress("Repairing surface intersections",
               data.output.nb_blocks() + data.output.nb_surfaces()),
      limits(repair_limits),
      split_budget(limits.min_split_budget) {
  // Budget example: with min_split_budget 64 and 500 output triangles the budget is 500; with 20
  // triangles it stays 64.
  index_t nb_triangles = 0;
  for (auto const& surface : output.surfaces()) nb_triangles += surface.mesh().nb_polygons();
  split_budget = std::max(split_budget, nb_triangles);
  input_line_trees.reserve(input.nb_lines());
  // Every line needs a slot up front, because input_line_tree looks it up with at(), which throws
  // for a missing key.
  for (auto const& line : output.lines()) input_line_trees.emplace(line.id(), absl::nullopt);
  input_surface_trees.reserve(input.nb_surfaces());
  output_surface_trees.reserve(input.nb_surfaces());
  for (auto const& surface : output.surfaces()) {
    // The range index is the surface's position in output.surfaces(), and surface_ids maps it
    // back. pair_key, settled_pairs and pairs_with_findings all store these indices.
    surface_indices.emplace(surface.id(), static_cast<index_t>(surface_ids.size()));
    surface_ids.push_back(surface.id());
    input_surface_trees.emplace(surface.id(), absl::nullopt);
    output_surface_trees.emplace(surface.id(), create_aabb_tree<3>(triangulated(surface.mesh())));
  }
}

BRepSplitPolygonEdgeInfo SurfaceIntersectionRepairer::split_edge(Surface<3> const& surface,
                                                                 PolygonEdge const& edge,
                                                                 Point<3> const& point) {
  // Every triangle the split touched on any surface, own or twin, is recorded. This lets
  // triangles_near still see it until that surface's tree is rebuilt.
  auto info = modifier.split_edge(surface, edge, point);
  for (auto const& changed : info.surfaces) {
    auto& edited = edited_triangles[changed.first];
    for (auto const& record : changed.second) {
      for (auto const* pairs : {&record.own_triangles, &record.twin_triangles}) {
        for (auto const& pair : *pairs) edited.push_back(pair.first);
      }
    }
  }
  // Pre-increment means the warning fires once, on the split that reaches the budget (the 64th for
  // a budget of 64). may_split is false from then on.
  if (++nb_splits == split_budget) {
    Logger::log_warn("[repair_surface_intersections] No more splits after ", split_budget,
                     " splits");
  }
  return info;
}

void SurfaceIntersectionRepairer::swap_edge(Surface<3> const& surface, PolygonEdge const& edge) {
  // The swap keeps the two triangle indices and changes their vertices.
  const auto twin = triangulated(surface.mesh()).polygon_adjacent(edge);
  modifier.swap_edge(surface, edge);
  auto& edited = edited_triangles[surface.id()];
  edited.push_back(edge.polygon_id);
  if (twin) edited.push_back(*twin);
}

std::pair<index_t, index_t> SurfaceIntersectionRepairer::pair_key(
    Surface<3> const& surface, Surface<3> const& other_surface) const {
  const index_t first = surface_indices.at(surface.id());
  const index_t second = surface_indices.at(other_surface.id());
  // The key is unordered: (5, 2) and (2, 5) both give (2, 5), so each pair is reported once
  // whichever way it was swept.
  return {std::min(first, second), std::max(first, second)};
}

index_t SurfaceIntersectionRepairer::max_passes() const {
  // Example: 10 surfaces with base 4 allow 24 passes.
  return limits.max_passes_base + 2 * output.nb_surfaces();
}

AABBTree<3> const& SurfaceIntersectionRepairer::input_surface_tree(Surface<3> const& surface) {
  auto& slot = input_surface_trees.at(surface.id());
  // The input tree is built from the mapped input surface on the first request and reused
  // afterwards.
  if (!slot) {
    auto const& input_surface = input.surface(input_surface_id(remeshing_data, surface).id());
    slot.emplace(create_aabb_tree<3>(triangulated(input_surface.mesh())));
  }
  return *slot;
}

AABBTree<3> const& SurfaceIntersectionRepairer::input_line_tree(Line<3> const& line) {
  auto& slot = input_line_trees.at(line.id());
  if (!slot) {
    auto const& input_line = input.line(input_line_id(remeshing_data, line).id());
    slot.emplace(create_aabb_tree<3>(input_line.mesh()));
  }
  return *slot;
}

AABBTree<3> const& SurfaceIntersectionRepairer::output_surface_tree(Surface<3> const& surface) {
  auto& slot = output_surface_trees.at(surface.id());
  // A tree dropped after a repair is rebuilt here from the current mesh.
  if (!slot) slot.emplace(create_aabb_tree<3>(triangulated(surface.mesh())));
  return *slot;
}

void SurfaceIntersectionRepairer::drop_output_trees(absl::flat_hash_set<uuid> const& surfaces) {
  for (auto const& id : surfaces) {
    // Resetting the tree and erasing the edited list together keeps the rule that the list holds
    // only triangles edited since the tree was built.
    output_surface_trees.at(id).reset();
    edited_triangles.erase(id);
  }
}

std::string SurfaceIntersectionRepairer::surface_text(Surface<3> const& surface) const {
  return input_surface_id(remeshing_data, surface).string();
}

bool SurfaceIntersectionRepairer::repair_pass() {
  // The steps of the next pass are announced as soon as it is known to
  // come, so that the count never reaches the total early; a pass that the
  // bound will not run is not announced.
  const bool next_pass_allowed = nb_passes + 1 < max_passes();
  bool repaired = false;
  for (auto const& surface : output.surfaces()) {
    Logger::log_debug("surface ", surface_text(surface));
    const bool found = repair_surface_against_others(surface);
    // Steps are added once per pass, at the first surface with findings: one step per surface for
    // the coming pass.
    if (found && !repaired && next_pass_allowed) {
      for (index_t step = 0; step < output.nb_surfaces(); ++step) progress.increment_nb_steps();
    }
    if (found) repaired = true;
    progress.increment();
  }
  ++nb_passes;
  return repaired;
}

template <typename Finding>
absl::flat_hash_set<uuid> SurfaceIntersectionRepairer::repair_findings(
    char const* prefix, Surface<3> const& surface, Surface<3> const& other_surface,
    std::vector<Finding> const& findings) {
  Logger::log_info(prefix, surface_text(other_surface));
  absl::flat_hash_set<uuid> changed;
  for (auto const& finding : findings) {
    // An earlier repair in this sweep may have removed a finding's triangle, and such findings are
    // skipped.
    if (!modifier.is_triangle_active(surface, finding.edge.polygon_id) ||
        !modifier.is_triangle_active(other_surface, other_triangle(finding))) {
      continue;
    }
    const auto modified = repair_finding(*this, surface, other_surface, finding);
    changed.insert(modified.begin(), modified.end());
  }
  // Until `clean` renumbers them, the trees with the triangles edited since
  // they were built still serve the repairs' checks.
  modifier.clean();
  drop_output_trees(changed);
  return changed;
}

bool SurfaceIntersectionRepairer::repair_surface_against_others(Surface<3> const& surface) {
  const index_t s = surface_indices.at(surface.id());
  for (auto const& other_surface : output.surfaces()) {
    // Unlike pair_key, this pair is ordered, so (S, O) and (O, S) settle separately. Detection
    // only tests edges of S against triangles of O.
    const std::pair<index_t, index_t> ordered{s, surface_indices.at(other_surface.id())};
    if (settled_pairs.contains(ordered)) continue;
    bool pair_repaired = false;
    std::size_t previous = 0;
    for (index_t sweep = 0;; ++sweep) {
      // A fresh detector for each sweep, since the previous sweep's repairs may have changed both
      // meshes.
      SurfaceIntersectionDetector detector{*this, surface, other_surface};
      auto const& other_tree = output_surface_tree(other_surface);
      auto const& tree = output_surface_tree(surface);
      box_pair_intersect(tree, other_tree, detector);
      // Where the input surfaces cross, no split can take the output
      // surfaces apart: those crossings are kept, and reported at the end.
      auto& crossings = detector.crossings;
      // Counted before input crossings are removed, so a pair whose only findings are input
      // crossings is still listed for the final report.
      const std::size_t nb_detected = detector.duplicated_edges.size() + crossings.size();
      crossings.erase(std::remove_if(crossings.begin(), crossings.end(),
                                     [&](EdgeTriangleCrossing const& crossing) {
                                       return is_input_crossing(surface, crossing.edge,
                                                                other_surface, crossing.triangle);
                                     }),
                      crossings.end());
      const std::size_t nb_findings = detector.duplicated_edges.size() + crossings.size();
      if (nb_detected > 0) pairs_with_findings.insert(pair_key(surface, other_surface));
      if (nb_findings == 0) break;
      // Every edit keeps the findings from growing; a pair whose last sweep
      // did not lower them is left as it is.
      if (sweep > 0 && nb_findings >= previous) {
        settled_pairs.insert(ordered);
        break;
      }
      previous = nb_findings;

      // Duplicated edges go first. Once their repairs have changed the
      // meshes, the crossings are found again by the next sweep; when they
      // changed nothing, the crossings of this sweep still hold and are
      // repaired now.
      absl::flat_hash_set<uuid> changed;
      if (!detector.duplicated_edges.empty()) {
        changed = repair_findings("other_surface duplicated ", surface, other_surface,
                                  detector.duplicated_edges);
      }
      if (changed.empty() && !crossings.empty()) {
        changed = repair_findings("other_surface intersection ", surface, other_surface,
                                  crossings);
      }
      // A sweep whose repairs changed nothing would be repeated unchanged in
      // every later sweep and pass.
      if (changed.empty()) {
        settled_pairs.insert(ordered);
        break;
      }
      pair_repaired = true;
      // The pair goes on in the next pass.
      if (sweep + 1 == limits.max_sweeps_per_pair) break;
    }
    // The first repaired pair ends this surface's step, and repair_pass moves on to the next
    // surface.
    if (pair_repaired) return true;
  }
  return false;
}

void SurfaceIntersectionRepairer::report_left_findings() {
  for (auto const& pair : pairs_with_findings) {
    // surface_ids turns the stored range indices back into surfaces that still exist.
    auto const& surface = output.surface(surface_ids[pair.first]);
    auto const& other_surface = output.surface(surface_ids[pair.second]);
    std::size_t kept = 0;
    std::size_t crossings = 0;
    std::size_t duplicated = 0;
    // Runs a fresh detection of s against o. Input crossings count as kept, other crossings as
    // left.
    const auto count = [&](Surface<3> const& s, Surface<3> const& o) {
      SurfaceIntersectionDetector detector{*this, s, o};
      box_pair_intersect(output_surface_tree(s), output_surface_tree(o), detector);
      duplicated += detector.duplicated_edges.size();
      for (auto const& crossing : detector.crossings) {
        ++(is_input_crossing(s, crossing.edge, o, crossing.triangle) ? kept : crossings);
      }
    };
    count(surface, other_surface);
    // Detection is one-directional, so distinct surfaces are counted both ways; a surface paired
    // with itself is counted once.
    if (pair.first != pair.second) count(other_surface, surface);
    if (kept > 0) {
      Logger::log_warn("[repair_surface_intersections] ", surface_text(surface), " and ",
                       surface_text(other_surface), " cross in the input model: ", kept,
                       " crossing edges kept");
    }
    std::string left;
    // Example: 3 crossings and 1 duplicated edge give "3 crossing edges and 1 duplicated edges".
    if (crossings > 0) absl::StrAppend(&left, crossings, " crossing edges");
    if (crossings > 0 && duplicated > 0) absl::StrAppend(&left, " and ");
    if (duplicated > 0) absl::StrAppend(&left, duplicated, " duplicated edges");
    if (!left.empty()) {
      Logger::log_warn("[repair_surface_intersections] ", left, " left unrepaired between ",
                       surface_text(surface), " and ", surface_text(other_surface));
    }
  }
}

SurfaceIntersectionDetector::SurfaceIntersectionDetector(SurfaceIntersectionRepairer& owner,
                                                         Surface<3> const& s,
                                                         Surface<3> const& o)
    : repairer(owner),
      surface(s),
      other_surface(o),
      surface_mesh(triangulated(s.mesh())),
      other_surface_mesh(triangulated(o.mesh())),
      same_surface(s.id() == o.id()) {}

void SurfaceIntersectionDetector::operator()(index_t p, index_t t) {
  if (same_surface) {
    // Within one surface, the triangle itself and its edge neighbours are skipped, because their
    // shared edges would otherwise match as duplicated pairs.
    if (t == p) return;
    for (local_index_t e = 0; e < 3; ++e) {
      const auto adjacent = surface_mesh.polygon_adjacent({p, e});
      if (adjacent && *adjacent == t) return;
    }
  }
  const Triangle<3> triangle = other_surface_mesh.triangle(t);
  for (local_index_t e = 0; e < 3; ++e) {
    const PolygonEdge edge{p, e};
    const auto adjacent = surface_mesh.polygon_adjacent(edge);
    // An interior edge is tested with the larger-indexed of its triangles.
    if (adjacent && *adjacent > p) continue;
    const Segment<3> segment{surface_mesh.point(surface_mesh.polygon_edge_vertex(edge, 0)),
                             surface_mesh.point(surface_mesh.polygon_edge_vertex(edge, 1))};
    const auto position = segment_triangle_intersection_detection(segment, triangle);
    // Either position reported as inside records a crossing, and duplication is then not checked
    // for that edge.
    if (position.first == Position::inside || position.second == Position::inside) {
      crossings.push_back({edge, t});
      continue;
    }
    // Only an edge whose segment is reported parallel to the triangle can be a duplicated edge.
    if (position.first != Position::parallel) continue;
    const auto unique = sorted_unique_vertices(repairer.output, surface.component_id(),
                                               surface_mesh, edge);
    const ComponentID other_id = other_surface.component_id();
    for (local_index_t j = 0; j < 3; ++j) {
      const PolygonEdge other_edge{t, j};
      if (sorted_unique_vertices(repairer.output, other_id, other_surface_mesh, other_edge) !=
          unique) {
        continue;
      }
      // When both edges lie on the border the pair is skipped, so only pairs with at least one
      // interior edge are recorded.
      if (!adjacent && other_surface_mesh.is_edge_on_border(other_edge)) continue;
      duplicated_edges.push_back({edge, other_edge});
    }
  }
}

SurfacePairRepair::SurfacePairRepair(SurfaceIntersectionRepairer& owner, Surface<3> const& s,
                                     PolygonEdge const& edge, Surface<3> const& o)
    : repairer(owner),
      surface(s),
      surface_mesh(triangulated(s.mesh())),
      input_mesh(triangulated(
          owner.input.surface(input_surface_id(owner.remeshing_data, s).id()).mesh())),
      edges{edge},
      other_surface(o),
      other_surface_mesh(triangulated(o.mesh())),
      other_input_mesh(triangulated(
          owner.input.surface(input_surface_id(owner.remeshing_data, o).id()).mesh())) {}

DuplicatedEdgePairRepair::DuplicatedEdgePairRepair(SurfaceIntersectionRepairer& owner,
                                                   Surface<3> const& s,
                                                   PolygonEdge const& edge,
                                                   Surface<3> const& o,
                                                   PolygonEdge const& other)
    : SurfacePairRepair(owner, s, edge, o), other_edge(other) {}

CrossingEdgesRepair::CrossingEdgesRepair(SurfaceIntersectionRepairer& owner,
                                         Surface<3> const& s, PolygonEdge const& edge,
                                         Surface<3> const& o, index_t other_triangle)
    : SurfacePairRepair(owner, s, edge, o),
      other_edges{{other_triangle, 0}, {other_triangle, 1}, {other_triangle, 2}} {}

void repair_surface_intersections(RemeshingData<BRep, 3>& data) {
  SurfaceIntersectionRepairer repairer{data};
  repairer.repair_small_blocks();
  // Passes repeat while one changes the model. The bound is checked after each changing pass, so
  // at most max_passes passes run.
  while (repairer.repair_pass()) {
    if (repairer.nb_passes_run() == repairer.max_passes()) {
      Logger::log_warn("[repair_surface_intersections] Stopped after ", repairer.max_passes(),
                       " passes with repairs left to do");
      break;
    }
  }
  // The report runs after the loop ends, whether the passes settled every pair or stopped at the
  // bound.
  repairer.report_left_findings();
}

}  // namespace detail
}  // namespace tarnix
