/*
 * Checks remesh end to end on generated box models and on broken inputs. expect_remeshed gathers
 * what every successful remesh must give. The other tests cover the triangle count and minimum
 * quality, a surface shared by two blocks, and input refused with exact messages while the input
 * stays unchanged. They also cover a surface cut open along a line, mesh() working in place, and a
 * large jittered cube where edge swaps must happen.
 */
#include <tarnix/brep.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <absl/strings/str_cat.h>

#include <ulvane/basic/ulvane_exception.h>
#include <ulvane/mesh/edged_curve_builder.h>
#include <ulvane/mesh/polygonal_surface.h>
#include <ulvane/mesh/polygonal_surface_builder.h>
#include <ulvane/mesh/solid_mesh.h>
#include <ulvane/mesh/triangulated_surface.h>
#include <ulvane/mesh/triangulated_surface_builder.h>
#include <ulvane/model/brep.h>
#include <ulvane/model/brep_builder.h>
#include <morvex/modifier_model.h>
#include <vantrel/initialize_remeshing_data.h>

#include "brep/brep_test_models.h"
#include "brep/input_checks.h"
#include "brep/surface_remeshing.h"
#include "common/surface_relaxer.h"
#include "model/model_fixtures.h"
#include "model/model_validity.h"

namespace tarnix {
namespace {

double smallest_quality(BRep const& brep) {
  // Starts at infinity, so a model with no triangles gives infinity, and the quality comparison of
  // the empty case still passes as infinity >= infinity.
  double smallest = std::numeric_limits<double>::infinity();
  for (auto const& surface : brep.surfaces()) {
    auto const& mesh = dynamic_cast<TriangulatedSurface<3> const&>(surface.get_mesh());
    for (index_t t = 0; t < mesh.nb_polygons(); ++t) {
      smallest = std::min(smallest, detail::triangle_quality(mesh.triangle(t)));
    }
  }
  return smallest;
}

// Remeshing here keeps the triangle count, so equal sums for input and output show that no
// triangle was added or lost.
index_t nb_triangles(BRep const& brep) {
  index_t count = 0;
  for (auto const& surface : brep.surfaces()) count += surface.get_mesh().nb_polygons();
  return count;
}

// What every remesh must give: a valid model, each input component mapped
// to one output component, output surfaces with "2d" and no working
// attribute of the relaxer, block meshes with edges and facets.
void expect_remeshed(BRep const& input, BRep const& output, ModelCopyMapping const& mapping) {
  EXPECT_TRUE(test::is_valid_model(output));
  // One entry per component type: Corner, Line, Surface and Block.
  EXPECT_EQ(mapping.size(), 4u);
  // Each input component must map to an existing output component. The mapping size and the number
  // of output components must both equal the input count, so no output component is left unmapped.
  const auto expect_mapped = [&](char const* type, auto const& components, index_t nb_output,
                                 auto const& has_output) {
    SCOPED_TRACE(type);
    auto const& ids = mapping.at(type);
    index_t count = 0;
    for (auto const& component : components) {
      EXPECT_TRUE(has_output(ids.in2out(component.id())));
      ++count;
    }
    EXPECT_EQ(ids.size(), count);
    EXPECT_EQ(nb_output, count);
  };
  expect_mapped("Corner", input.corners(), output.nb_corners(),
                [&](uuid const& id) { return output.has_corner(id); });
  expect_mapped("Line", input.lines(), output.nb_lines(),
                [&](uuid const& id) { return output.has_line(id); });
  expect_mapped("Surface", input.surfaces(), output.nb_surfaces(),
                [&](uuid const& id) { return output.has_surface(id); });
  expect_mapped("Block", input.blocks(), output.nb_blocks(),
                [&](uuid const& id) { return output.has_block(id); });
  for (auto const& surface : output.surfaces()) {
    auto const& vertices = surface.get_mesh().vertex_attribute_manager();
    auto const& polygons = surface.get_mesh().polygon_attribute_manager();
    EXPECT_TRUE(vertices.attribute_exists("2d"));
    // The relaxer's working attributes must be removed while the "2d" chart stays.
    for (char const* name : {"stamp", "fixed"}) EXPECT_FALSE(vertices.attribute_exists(name));
    for (char const* name : {"stamp", "quality"}) EXPECT_FALSE(polygons.attribute_exists(name));
  }
  for (auto const& block : output.blocks()) {
    EXPECT_TRUE(block.get_mesh().are_edges_enabled());
    EXPECT_TRUE(block.get_mesh().are_facets_enabled());
  }
  // The input is left alone.
  for (auto const& surface : input.surfaces()) {
    // Only the output gets a chart, which shows that remesh worked on a copy.
    EXPECT_FALSE(surface.get_mesh().vertex_attribute_manager().attribute_exists("2d"));
  }
}

TEST(Remesh, ModelsComeOutValidAndComplete) {
  struct Case {
    char const* name;
    std::function<BRep()> make;
  } const cases[] = {
      {"cube", [] { return std::move(test::make_cube_brep(2).brep); }},
      {"two blocks sharing a surface", [] { return std::move(test::make_box_row_brep(2, 2).brep); }},
      {"jittered cube", [] {
         auto cube = test::make_box_row_brep(1, 4);
         test::jitter_surface_interiors(cube.brep, 0.08, 5);
         return std::move(cube.brep);
       }},
      {"no component", [] { return BRep{}; }},
  };
  for (auto const& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    const BRep input = test_case.make();
    ASSERT_TRUE(test::is_valid_model(input));
    const ConstantMetric<3> metric{0.5};
    auto result = remesh(input, metric);
    expect_remeshed(input, std::get<0>(result), std::get<1>(result));
    // Swaps and smoothing only move vertices and diagonals, so the count must match and the worst
    // triangle must not get worse.
    EXPECT_EQ(nb_triangles(std::get<0>(result)), nb_triangles(input));
    EXPECT_GE(smallest_quality(std::get<0>(result)), smallest_quality(input));
  }
}

TEST(Remesh, SharedSurfaceBoundsBothOutputBlocks) {
  const auto row = test::make_box_row_brep(2, 2);
  const ConstantMetric<3> metric{0.5};
  // The row's two boxes share one surface, which must stay shared after remeshing.
  const auto [output, mapping] = remesh(row.brep, metric);
  auto const& shared = mapping.at("Surface").in2out(row.shared_surfaces.at(0));
  index_t nb_bounded = 0;
  for (auto const& input_block : row.blocks) {
    auto const& block = output.block(mapping.at("Block").in2out(input_block));
    index_t nb_boundaries = 0;
    for (auto const& surface : output.boundaries(block)) {
      // Incremented once per block, so 2 means the shared surface bounds both output blocks.
      nb_bounded += surface.id() == shared ? 1 : 0;
      ++nb_boundaries;
    }
    // Each box keeps its six faces as boundaries, the shared one included.
    EXPECT_EQ(nb_boundaries, 6u);
  }
  EXPECT_EQ(nb_bounded, 2u);
}

TEST(Remesh, RefusesAnUntriangulatedSurfaceBeforeAnyStep) {
  auto cube = test::make_cube_brep(1);
  {
    // The last surface becomes a single quadrangle.
    auto quad = PolygonalSurface<3>::create();
    auto builder = PolygonalSurfaceBuilder<3>::create(*quad);
    for (auto const& p : {Point<3>{{0, 0, 1}}, Point<3>{{1, 0, 1}}, Point<3>{{1, 1, 1}},
                          Point<3>{{0, 1, 1}}}) {
      builder->create_point(p);
    }
    const index_t vertices[] = {0, 1, 2, 3};
    builder->create_polygon(vertices);
    // Replaces the last surface's mesh with a four-vertex polygon that is not a triangle.
    BRepBuilder{cube.brep}.set_surface_mesh(cube.surfaces.back(), std::move(quad));
  }
  const ConstantMetric<3> metric{0.5};
  const std::string message = "[surface_remeshing] All surfaces should be TriangulatedSurfaces";
  try {
    remesh(cube.brep, metric);
    ADD_FAILURE() << "remesh accepted a polygonal surface";
  } catch (UlvaneException const& error) {
    EXPECT_EQ(error.what(), message);
  }
  // No sibling step ran: the output corners, lines and surfaces are empty.
  BRep output;
  // Fresh remeshing data is built and surface_remeshing is called directly, to show that the
  // refusal comes before any corner, line or surface is remeshed.
  auto data = initialize_remeshing_data<BRepBuilder, BRepGeometricModifier, BRep, 3>(
      cube.brep, output, metric);
  try {
    detail::surface_remeshing(data);
    ADD_FAILURE() << "surface_remeshing accepted a polygonal surface";
  } catch (UlvaneException const& error) {
    EXPECT_EQ(error.what(), message);
  }
  // The output components exist but are still empty, so no step after the check ran.
  for (auto const& corner : output.corners()) EXPECT_EQ(corner.mesh().nb_vertices(), 0u);
  for (auto const& line : output.lines()) EXPECT_EQ(line.mesh().nb_vertices(), 0u);
  for (auto const& surface : output.surfaces()) EXPECT_EQ(surface.mesh().nb_vertices(), 0u);
}

// Every surface of the model as text: id, points (NaN included) and
// triangles with their adjacencies.
std::string surfaces_text(BRep const& brep) {
  // Text is compared instead of points, so a NaN coordinate still equals itself when the input
  // before and after a failed remesh are compared. A missing adjacency is written as -1.
  std::string text;
  for (auto const& surface : brep.surfaces()) {
    auto const& mesh = surface.get_mesh();
    absl::StrAppend(&text, surface.id().string(), ":");
    for (index_t v = 0; v < mesh.nb_vertices(); ++v) {
      auto const& p = mesh.point(v);
      absl::StrAppend(&text, " (", p.value(0), " ", p.value(1), " ", p.value(2), ")");
    }
    for (index_t t = 0; t < mesh.nb_polygons(); ++t) {
      for (local_index_t e = 0; e < 3; ++e) {
        const auto adjacent = mesh.polygon_adjacent({t, e});
        absl::StrAppend(&text, " ", mesh.polygon_vertex({t, e}), "/",
                        adjacent ? static_cast<int>(*adjacent) : -1);
      }
    }
    absl::StrAppend(&text, "\n");
  }
  return text;
}

TEST(Remesh, RefusesBrokenSurfacesBeforeAnyStep) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    char const* name;
    std::vector<Point<3>> points;
    bool adjacencies;
    // The message after "[remesh] ", with the surface written as "@".
    std::string expected;
  } const cases[] = {
      {"adjacencies not computed",
       {Point<3>{{0, 0, 1}}, Point<3>{{1, 0, 1}}, Point<3>{{1, 1, 1}}, Point<3>{{0, 1, 1}}},
       false,
       "Triangle 0 of @ has no adjacency across the edge from vertex 2 (1, 1, 1) to vertex 0 "
       "(0, 0, 1), which triangle 1 shares: the polygon adjacencies must be computed"},
      {"coordinate not a number",
       {Point<3>{{0, 0, 1}}, Point<3>{{1, 0, 1}}, Point<3>{{1, nan, 1}}, Point<3>{{0, 1, 1}}},
       true, "Vertex 2 of @ has a coordinate that is not finite: (1, nan, 1)"},
      {"infinite coordinate",
       {Point<3>{{0, 0, 1}}, Point<3>{{1, 0, 1}}, Point<3>{{1, 1, 1}}, Point<3>{{0, 1, -inf}}},
       true, "Vertex 3 of @ has a coordinate that is not finite: (0, 1, -inf)"},
      {"vertex in no triangle",
       {Point<3>{{0, 0, 1}}, Point<3>{{1, 0, 1}}, Point<3>{{1, 1, 1}}, Point<3>{{0, 1, 1}},
        Point<3>{{0.5, 0.5, 1}}},
       true, "Vertex 4 (0.5, 0.5, 1) of @ is in no triangle"},
  };
  for (auto const& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    auto cube = test::make_cube_brep(1);
    // The top square gets a mesh of its own, as built by the case.
    const uuid top = cube.surfaces.back();
    {
      auto square = TriangulatedSurface<3>::create();
      auto builder = TriangulatedSurfaceBuilder<3>::create(*square);
      for (auto const& p : test_case.points) builder->create_point(p);
      builder->create_triangle({0, 1, 2});
      builder->create_triangle({0, 2, 3});
      // Without this call, the edge from 2 to 0 shared by both triangles has no adjacency, which
      // the first case expects as its error.
      if (test_case.adjacencies) builder->compute_polygon_adjacencies();
      BRepBuilder{cube.brep}.set_surface_mesh(top, std::move(square));
    }
    const std::string before = surfaces_text(cube.brep);
    std::string expected = absl::StrCat("[remesh] ", test_case.expected);
    // Replaces the single "@" with "Surface " and the id of the top surface.
    expected.replace(expected.find('@'), 1, absl::StrCat("Surface ", top.string()));
    try {
      remesh(cube.brep, ConstantMetric<3>{0.5});
      ADD_FAILURE() << "remesh accepted the surface";
    } catch (UlvaneException const& error) {
      EXPECT_EQ(error.what(), expected);
    }
    // A refused remesh must leave every surface of the input exactly as it was.
    EXPECT_EQ(surfaces_text(cube.brep), before);
  }
}

// A square of two triangles without adjacency across their common edge:
// refused, unless a line runs along that edge (the square is cut open).
TEST(Remesh, InputChecksLetASurfaceBeCutOpenAlongALine) {
  // Triangles (0, 1, 2) and (0, 2, 3) share the edge 0-2 but are given no adjacency across it.
  for (const bool with_line : {false, true}) {
    SCOPED_TRACE(with_line);
    BRep brep;
    BRepBuilder builder{brep};
    const uuid surface = builder.add_surface();
    auto square = TriangulatedSurfaceBuilder<3>::create(dynamic_cast<TriangulatedSurface<3>&>(
        builder.modifiable_surface(surface).get_modifiable_mesh()));
    std::vector<index_t> unique;
    for (auto const& p : {Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}}, Point<3>{{1, 1, 0}},
                          Point<3>{{0, 1, 0}}}) {
      const index_t v = square->create_point(p);
      unique.push_back(builder.create_unique_vertex());
      // Each surface vertex gets its own unique vertex, so a line can be tied to the same
      // vertices.
      builder.set_unique_vertex({ComponentID{"Surface", surface}, v}, unique.back());
    }
    square->create_triangle({0, 1, 2});
    square->create_triangle({0, 2, 3});
    if (with_line) {
      const uuid line = builder.add_line();
      auto curve =
          EdgedCurveBuilder<3>::create(builder.modifiable_line(line).get_modifiable_mesh());
      // The line's two ends are tied to the unique vertices of 0 and 2, so the line runs along the
      // unlinked edge and the open edge is accepted.
      for (const index_t v : {0u, 2u}) {
        const index_t end = curve->create_point(brep.surface(surface).get_mesh().point(v));
        builder.set_unique_vertex({ComponentID{"Line", line}, end}, unique[v]);
      }
      curve->create_edge(0, 1);
      EXPECT_NO_THROW(detail::check_brep_input(brep, "remesh"));
    } else {
      EXPECT_THROW(detail::check_brep_input(brep, "remesh"), UlvaneException);
    }
  }
}

TEST(Remesh, MeshMeshesBlocksInPlaceWithoutEnablingEdges) {
  auto row = test::make_box_row_brep(2, 1);
  const ConstantMetric<3> metric{0.5};
  std::vector<SolidMesh<3> const*> before;
  for (auto const& block : row.brep.blocks()) before.push_back(&block.get_mesh());
  mesh(row.brep, metric);
  index_t k = 0;
  for (auto const& block : row.brep.blocks()) {
    // The block mesh must be a new object, not the one whose address was taken before.
    EXPECT_NE(&block.get_mesh(), before[k++]) << "the block mesh was not replaced";
    // Enabling edges and facets is left to finish_remesh, so mesh() alone leaves them disabled.
    EXPECT_FALSE(block.get_mesh().are_edges_enabled());
    EXPECT_FALSE(block.get_mesh().are_facets_enabled());
  }
  EXPECT_TRUE(test::is_valid_model(row.brep));
}

TEST(Remesh, RefinedJitteredCube) {
  // 6 x 2 x 64^2 = 49152 triangles, their inner vertices moved in plane so
  // that many diagonals are worth swapping.
  auto cube = test::make_box_row_brep(1, 64);
  // The jitter is 0.3 of a cell of size 1/64, which is small enough to keep the model valid, as
  // the next line asserts, yet large enough to make diagonals worth swapping.
  test::jitter_surface_interiors(cube.brep, 0.3 / 64, 17);
  ASSERT_TRUE(test::is_valid_model(cube.brep));
  // A metric equal to the cell size asks for about the same edge length, so the triangle count can
  // stay at 49152.
  const ConstantMetric<3> metric{1.0 / 64};
  const auto [output, mapping] = remesh(cube.brep, metric);
  expect_remeshed(cube.brep, output, mapping);
  EXPECT_EQ(nb_triangles(output), 49152u);
  EXPECT_GE(smallest_quality(output), smallest_quality(cube.brep));
  // Some swaps were made: not every input edge is still there.
  index_t nb_kept = 0;
  index_t nb_edges = 0;
  for (auto const& input_surface : cube.brep.surfaces()) {
    auto const& input_mesh = input_surface.get_mesh();
    auto const& output_mesh = output.surface(mapping.at("Surface").in2out(input_surface.id()))
                                  .get_mesh();
    // Every edge of every input triangle is looked up by its vertex indices in the matching output
    // surface, so an inner edge is counted once from each of its two triangles.
    for (index_t t = 0; t < input_mesh.nb_polygons(); ++t) {
      for (local_index_t e = 0; e < 3; ++e) {
        ++nb_edges;
        nb_kept += output_mesh.polygons_from_edge_vertices(
                                  input_mesh.polygon_edge_vertices({t, e}))
                           .empty()
                       ? 0
                       : 1;
      }
    }
  }
  // At least one input edge must be missing from the output, which shows that the swap pass
  // changed some diagonals.
  EXPECT_LT(nb_kept, nb_edges);
}

}  // namespace
}  // namespace tarnix
