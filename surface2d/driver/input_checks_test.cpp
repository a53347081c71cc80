/*
 * Tests the input checks through the remeshing steps a host calls (corners, lines, surfaces) and
 * through detail::remesh_surface called directly. Most tests build the two-surface section or a
 * small grid, break one thing, run the step and compare the whole exception text with EXPECT_EQ,
 * which message_of makes possible by turning the exception into a string. They then check that
 * nothing was written: output surfaces or lines still hold no vertex, or the remesher's "vertex
 * info" attribute was never created. Pipeline holds the record after the corner step, so each test
 * chooses which later steps to run and which one should refuse.
 */
#include "driver/input_checks.h"

#include "frontal/frontal_test_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <absl/strings/str_cat.h>
#include <absl/strings/str_replace.h>
#include <gtest/gtest.h>

#include <mesh/surface_fixtures.h>
#include <model/model_fixtures.h>
#include <tarnix/surface2d/frontal_remesher.h>
#include <tarnix/surface2d/remesh_surfaces.h>
#include <ulvane/basic/logger.h>
#include <ulvane/basic/ulvane_exception.h>
#include <ulvane/geometry/vector.h>
#include <ulvane/mesh/edged_curve_builder.h>
#include <ulvane/mesh/point_set_builder.h>
#include <ulvane/mesh/polygonal_surface.h>
#include <ulvane/mesh/triangulated_surface_builder.h>
#include <ulvane/model/section_builder.h>
#include <vantrel/corner.h>
#include <vantrel/initialize_remeshing_data.h>
#include <vantrel/line2d.h>

namespace tarnix {
namespace {

using test::FunctionMetric;

// Used both as bad coordinates and as bad metric lengths; the expected messages show how StrCat
// prints them, as "nan", "inf" and "-inf".
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INFINITE = std::numeric_limits<double>::infinity();

// `inside` strictly inside the left unit square of the two-surface section,
// `outside` elsewhere: the lines (on x = 0, 1, 2 and y = 0, 1) only see
// `outside`.
FunctionMetric inside_left(double inside, double outside = 0.25) {
  // The bounds 0.1 and 0.9 keep every line (on x = 0, 1, 2 and y = 0, 1) on the `outside` length,
  // so only the surface step reads `inside`. For example, the barycenter (0.333333, 0.166667) of
  // the first triangle is inside, while (0.25, 0) on the bottom line is not.
  return FunctionMetric{[inside, outside](Point<2> const& p) {
    bool const in = p.value(0) > 0.1 && p.value(0) < 0.9 && p.value(1) > 0.1 && p.value(1) < 0.9;
    return in ? inside : outside;
  }};
}

// The message of the UlvaneException that `run` raises, empty when it
// raises none; another exception is shown with a mark.
std::string message_of(std::function<void()> const& run) {
  // An empty result means `run` raised nothing, so comparing it with an expected message fails and
  // shows the miss.
  try {
    run();
  } catch (UlvaneException const& e) {
    return e.what();
  } catch (std::exception const& e) {
    return absl::StrCat("not an UlvaneException: ", e.what());
  }
  return {};
}

// The builder of a surface's mesh in a section.
std::unique_ptr<TriangulatedSurfaceBuilder<2>> mesh_builder(Section& section, uuid const& surface) {
  // The dynamic_cast to a reference throws std::bad_cast when the surface's mesh is not
  // triangulated, so this helper is only used on triangulated surfaces.
  SectionBuilder builder{section};
  auto& mesh = dynamic_cast<TriangulatedSurface<2>&>(
      builder.modifiable_surface(surface).get_modifiable_mesh());
  return TriangulatedSurfaceBuilder<2>::create(mesh);
}

TriangulatedSurface<2> const& surface_mesh(Section const& section, uuid const& surface) {
  return dynamic_cast<TriangulatedSurface<2> const&>(section.surface(surface).mesh());
}

// A host's record for a section, after the corner step; each test runs
// the line and surface steps itself.
struct Pipeline {
  // `data` is built from the `output` member, which is constructed first because it is declared
  // first; the corner step runs here because the line step refuses a record whose corners have no
  // output vertex.
  Pipeline(Section const& input, Metric<2> const& metric)
      : data(initialize_remeshing_data<SectionBuilder, SectionGeometricModifier, Section, 2>(
            input, output, metric)) {
    remesh_corners(data);
  }
  uuid const& output_surface(uuid const& input) const {
    // at() throws std::out_of_range when the record has no "Surface" mapping or no entry for
    // `input`.
    return data.input_to_output.at("Surface").in2out(input);
  }
  // Whether no output surface holds anything yet.
  bool surfaces_untouched() const {
    // After a refusal this must hold, showing that the checks ran before the first output surface
    // was written.
    for (auto const& surface : output.surfaces()) {
      if (surface.mesh().nb_vertices() != 0) return false;
    }
    return true;
  }
  // Must stay declared above `data`: members are initialized in declaration order, and the
  // constructor passes `output` to initialize_remeshing_data.
  Section output;
  RemeshingData<Section, 2> data;
};

// The two-surface section (its left square of 2 x 2 cells has vertex
// i + 3 j at (i / 2, j / 2) and triangles numbered as in test::make_grid),
// edited by `edit`.
struct BadSurfaceCase {
  char const* name;
  std::function<void(test::TwoSurfaceSection&)> edit;
  // "{left}" stands for the component of `left` after the edit.
  std::string message;
};

// Each case breaks the left surface in a way that still lets the line step succeed, so the refusal
// comes from the surface step's checks.
TEST(RemeshSurfacesInput, BadSurfaceMeshIsRefusedBeforeAnyEdit) {
  BadSurfaceCase const cases[] = {
      {"InteriorCoordinateNotANumber",
       [](test::TwoSurfaceSection& f) {
         // Vertex 4 is the inner vertex (0.5, 0.5); the finite-coordinate check runs before any
         // other surface check.
         mesh_builder(f.section, f.left)->set_point(4, Point<2>{{NOT_A_NUMBER, 0.5}});
       },
       "[remesh_surfaces] Vertex 4 of {left} has a coordinate that is not finite: (nan, 0.5)"},
      {"BorderCoordinateInfinite",
       [](test::TwoSurfaceSection& f) {
         // Vertex 1 at (0.5, 0) lies on the bottom border, showing that border vertices are
         // checked too.
         mesh_builder(f.section, f.left)->set_point(1, Point<2>{{0.5, -INFINITE}});
       },
       "[remesh_surfaces] Vertex 1 of {left} has a coordinate that is not finite: (0.5, -inf)"},
      {"VertexInNoTriangle",
       [](test::TwoSurfaceSection& f) {
         // The grid has vertices 0 to 8, so the new point takes index 9 and belongs to no
         // triangle.
         mesh_builder(f.section, f.left)->create_point(Point<2>{{0.25, 0.25}});
       },
       "[remesh_surfaces] Vertex 9 (0.25, 0.25) of {left} is in no triangle"},
      {"ClockwiseTriangles",
       [](test::TwoSurfaceSection& f) {
         // Every triangle turned over: a consistent but clockwise surface.
         auto builder = mesh_builder(f.section, f.left);
         auto const& mesh = surface_mesh(f.section, f.left);
         // Read before the loop so that the reversed copies added below are not copied again.
         auto const nb_triangles = mesh.nb_polygons();
         for (index_t t = 0; t < nb_triangles; ++t) {
           builder->create_triangle({mesh.polygon_vertex({t, 0}), mesh.polygon_vertex({t, 2}),
                                     mesh.polygon_vertex({t, 1})});
         }
         // The mask marks the first nb_triangles triangles, the originals, for deletion and keeps
         // the reversed copies.
         std::vector<bool> originals(2 * nb_triangles, false);
         std::fill(originals.begin(), originals.begin() + nb_triangles, true);
         builder->delete_polygons(originals);
         // Adjacencies are recomputed so that the reversed surface is consistent and only the
         // orientation check can refuse it.
         builder->compute_polygon_adjacencies();
       },
       "[remesh_surfaces] Triangle 0 of {left} is clockwise: every triangle must be "
       "counter-clockwise with a positive area"},
      {"FlatTriangle",
       [](test::TwoSurfaceSection& f) {
         // Vertex 1 on the diagonal from vertex 0 to vertex 4.
         mesh_builder(f.section, f.left)->set_point(1, Point<2>{{0.25, 0.25}});
       },
       "[remesh_surfaces] Triangle 0 of {left} is flat: every triangle must be "
       "counter-clockwise with a positive area"},
      {"AdjacenciesNotComputed",
       [](test::TwoSurfaceSection& f) {
         // With no adjacency anywhere, every edge counts as border; edge 0 to 1 of triangle 0 lies
         // on the bottom line and passes, and edge 1 to 4, which triangle 3 runs the other way, is
         // the first one off the lines.
         auto builder = mesh_builder(f.section, f.left);
         auto const& mesh = surface_mesh(f.section, f.left);
         for (index_t t = 0; t < mesh.nb_polygons(); ++t) {
           for (local_index_t j = 0; j < 3; ++j) builder->unset_polygon_adjacent({t, j});
         }
       },
       "[remesh_surfaces] Triangle 0 of {left} has no adjacency across the edge from vertex 1 "
       "(0.5, 0) to vertex 4 (0.5, 0.5), which triangle 3 shares: the polygon adjacencies must "
       "be computed"},
      {"AdjacencyToAnotherTriangle",
       [](test::TwoSurfaceSection& f) {
         // Edge 1 of triangle 0 runs from vertex 1 to vertex 4; triangle 3 runs along it the other
         // way, so the wrong neighbour 7 is reported together with the true twin 3.
         mesh_builder(f.section, f.left)->set_polygon_adjacent({0, 1}, 7);
       },
       "[remesh_surfaces] Triangle 0 of {left} is adjacent to triangle 7 across the edge from "
       "vertex 1 (0.5, 0) to vertex 4 (0.5, 0.5), which triangle 3 shares"},
      {"OverlappingTriangles",
       [](test::TwoSurfaceSection& f) {
         auto builder = mesh_builder(f.section, f.left);
         // A copy of triangle 0, numbered 8; the corner row at vertex 0 then holds two triangles
         // whose next vertex is 1.
         builder->create_triangle({0, 1, 4});
         builder->compute_polygon_adjacencies();
       },
       "[remesh_surfaces] Triangles 0 and 8 of {left} both run along the edge from vertex 0 "
       "(0, 0) to vertex 1 (0.5, 0): they overlap"},
      {"LineVerticesNotLinkedToTheSurface",
       [](test::TwoSurfaceSection& f) {
         // The inner vertex of the shared line, seen from the left surface,
         // no longer stands for the line's vertex there.
         SectionBuilder builder{f.section};
         // Vertex 5 is (1, 0.5) on the line x = 1 shared with the right surface; with a fresh
         // unique vertex, edge 2 to 5 maps to a pair that no line edge has.
         builder.set_unique_vertex({{"Surface", f.left}, 5}, builder.create_unique_vertex());
       },
       "[remesh_surfaces] The border edge from vertex 2 (1, 0) to vertex 5 (1, 0.5) of {left} "
       "lies on none of its lines"},
      {"CrackInsideTheSurface",
       [](test::TwoSurfaceSection& f) {
         // The cells right of x = 0.5 get their own vertices on x = 0.5,
         // at the same places and with the same unique vertices: two
         // pieces that touch along a crack no line covers.
         auto builder = mesh_builder(f.section, f.left);
         auto const& mesh = surface_mesh(f.section, f.left);
         SectionBuilder model{f.section};
         // Vertices 1, 4 and 7 are the ones on x = 0.5, and triangles 2, 3, 6 and 7 are the cells
         // to their right.
         for (index_t const v : {1u, 4u, 7u}) {
           auto const copy = builder->create_point(mesh.point(v));
           model.set_unique_vertex({{"Surface", f.left}, copy},
                                   f.section.unique_vertex({{"Surface", f.left}, v}));
           for (index_t const t : {2u, 3u, 6u, 7u}) {
             for (local_index_t k = 0; k < 3; ++k) {
               if (mesh.polygon_vertex({t, k}) == v) builder->set_polygon_vertex({t, k}, copy);
             }
           }
         }
         // After recomputation the two sides share no vertex index along x = 0.5, so those edges
         // have no adjacency and no twin, and the refusal names the edge off the lines rather than
         // missing adjacencies.
         builder->compute_polygon_adjacencies();
       },
       "[remesh_surfaces] The border edge from vertex 1 (0.5, 0) to vertex 4 (0.5, 0.5) of "
       "{left} lies on none of its lines"},
      {"SurfaceWithoutLines",
       [](test::TwoSurfaceSection& f) {
         SectionBuilder builder{f.section};
         // `f.left` now names the new surface, so the expected message refers to it; it has no
         // boundary or internal line, so the lines check passes vacuously and its first border
         // edge matches no line edge.
         f.left = builder.add_surface();
         auto mesh = mesh_builder(f.section, f.left);
         for (double const x : {3.0, 4.0}) mesh->create_point(Point<2>{{x, 0.0}});
         mesh->create_point(Point<2>{{3.0, 1.0}});
         mesh->create_triangle({0, 1, 2});
         mesh->compute_polygon_adjacencies();
       },
       "[remesh_surfaces] The border edge from vertex 0 (3, 0) to vertex 1 (4, 0) of {left} lies "
       "on none of its lines"},
      {"SurfaceWithoutTriangles",
       [](test::TwoSurfaceSection& f) {
         SectionBuilder builder{f.section};
         // An empty triangulated mesh: the triangle count is checked before
         // checked_vertex_corners, which would otherwise refuse nothing on an empty mesh.
         f.left = builder.add_surface();
       },
       "[remesh_surfaces] {left} has no triangle"},
      {"PolygonalSurface",
       [](test::TwoSurfaceSection& f) {
         SectionBuilder builder{f.section};
         // The input surface's mesh type is checked first, and the message carries its type_name.
         f.left = builder.add_surface(PolygonalSurface<2>::create());
       },
       "[remesh_surfaces] {left} is not a triangulated surface (its mesh is a "
       "PolygonalSurface2D)"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh section per case, edited before the Pipeline is built so that the record is made
    // from the broken section.
    auto fixture = test::make_two_surface_section(2);
    c.edit(fixture);
    ConstantMetric<2> const metric{0.25};
    Pipeline run{fixture.section, metric};
    remesh_lines(run.data);
    auto const expected =
        absl::StrReplaceAll(c.message, {{"{left}", ComponentID{"Surface", fixture.left}.string()}});
    // Only the first refusal is expected, since each check throws at the first fault it finds.
    EXPECT_EQ(message_of([&] { remesh_surfaces(run.data); }), expected);
    EXPECT_TRUE(run.surfaces_untouched());
  }
}

// Bad lengths strictly inside the left surface: the lines are fine, and
// only the surface step sees them.
TEST(RemeshSurfacesInput, MetricThatIsNotPositiveAndFiniteIsRefused) {
  // `shown` is how StrCat prints `length` in the message.
  struct {
    char const* name;
    double length;
    char const* shown;
  } const cases[] = {{"Zero", 0.0, "0"},
                     {"Negative", -1.0, "-1"},
                     {"NotANumber", NOT_A_NUMBER, "nan"},
                     {"Infinite", INFINITE, "inf"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto fixture = test::make_two_surface_section(2);
    auto const metric = inside_left(c.length);
    Pipeline run{fixture.section, metric};
    remesh_lines(run.data);
    // The barycenter of the first triangle (0, 0), (0.5, 0), (0.5, 0.5).
    EXPECT_EQ(message_of([&] { remesh_surfaces(run.data); }),
              absl::StrCat("[remesh_surfaces] The metric must give positive finite lengths, got ",
                           c.shown, " at (0.333333, 0.166667) in ",
                           ComponentID{"Surface", fixture.left}.string()));
    EXPECT_TRUE(run.surfaces_untouched());
  }
}

// Run on one surface with remesh_surface, so the message carries that step's name; the limit is
// printed as an integer.
TEST(RemeshSurfacesInput, MetricAskingForTooManyTrianglesIsRefusedBeforeAllocating) {
  auto fixture = test::make_two_surface_section(2);
  auto const metric = inside_left(1e-12);
  Pipeline run{fixture.section, metric};
  remesh_lines(run.data);
  // 1 / (sqrt(3) / 4 * 1e-24) over the 0.8 x 0.8 square where the metric
  // is 1e-12, 1.478e+24, found by refining the triangles across its edge.
  EXPECT_EQ(message_of([&] { remesh_surface(run.data, fixture.left); }),
            absl::StrCat("[remesh_surface] The metric asks for about 1.50533e+24 triangles in ",
                         ComponentID{"Surface", fixture.left}.string(),
                         ", more than the limit of 2147483648"));
  EXPECT_TRUE(run.surfaces_untouched());
}

// A first run fills the output surface; the second must be refused by the output-is-empty check
// and leave the counts unchanged.
TEST(RemeshSurfacesInput, SecondRunOnTheSameDataIsRefused) {
  struct {
    char const* name;
    std::function<void(RemeshingData<Section, 2>&, uuid const&)> remesh;
    char const* step;
  } const cases[] = {
      {"AllSurfaces", [](RemeshingData<Section, 2>& data, uuid const&) { remesh_surfaces(data); },
       "remesh_surfaces"},
      {"OneSurface",
       [](RemeshingData<Section, 2>& data, uuid const& id) { remesh_surface(data, id); },
       "remesh_surface"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto fixture = test::make_two_surface_section(2);
    ConstantMetric<2> const metric{0.25};
    Pipeline run{fixture.section, metric};
    remesh_lines(run.data);
    c.remesh(run.data, fixture.left);
    // A reference into the output model, so the counts read after the second call show whether it
    // wrote anything.
    auto const& mesh = surface_mesh(run.output, run.output_surface(fixture.left));
    auto const nb_vertices = mesh.nb_vertices();
    auto const nb_triangles = mesh.nb_polygons();
    ASSERT_GT(nb_triangles, 0u);
    EXPECT_EQ(message_of([&] { c.remesh(run.data, fixture.left); }),
              absl::StrCat("[", c.step, "] ", ComponentID{"Surface", fixture.left}.string(),
                           " already holds a mesh in the output model (", nb_vertices,
                           " vertices, ", nb_triangles, " triangles): a surface is remeshed once"));
    EXPECT_EQ(mesh.nb_vertices(), nb_vertices);
    EXPECT_EQ(mesh.nb_polygons(), nb_triangles);
  }
}

// The line step checks lines in order and stops at the first fault, so the expected message names
// lines[0]; (0.25, 0) is the first point it reads there.
TEST(RemeshLinesInput, BadMetricIsRefusedBeforeAnyLineIsWritten) {
  struct {
    char const* name;
    std::function<double(Point<2> const&)> length;
    // "{line}" stands for the refused line.
    char const* message;
  } const cases[] = {
      {"NotANumber", [](Point<2> const&) { return NOT_A_NUMBER; },
       "[remesh_lines] The metric must give positive finite lengths, got nan at (0.25, 0) on "
       "{line}"},
      {"Zero", [](Point<2> const&) { return 0.0; },
       "[remesh_lines] The metric must give positive finite lengths, got 0 at (0.25, 0) on "
       "{line}"},
      {"TooManyVertices", [](Point<2> const&) { return 1e-12; },
       "[remesh_lines] The metric asks for about 1e+12 vertices on {line}, more than the limit "
       "of 2147483648"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto fixture = test::make_two_surface_section(2);
    FunctionMetric const metric{c.length};
    Pipeline run{fixture.section, metric};
    EXPECT_EQ(message_of([&] { remesh_lines(run.data); }),
              absl::StrReplaceAll(c.message,
                                  {{"{line}", ComponentID{"Line", fixture.lines[0]}.string()}}));
  }
}

// All output lines still have no vertex after a refusal on a later line, so the line step checks
// every line before writing any.
TEST(RemeshLinesInput, LineRefusedLateLeavesTheEarlierLinesUnwritten) {
  auto fixture = test::make_two_surface_section(2);
  // Too fine on the top lines only (l3, l4), which come after l0 .. l2.
  FunctionMetric const metric{[](Point<2> const& p) { return p.value(1) == 1.0 ? 1e-12 : 0.25; }};
  Pipeline run{fixture.section, metric};
  auto const message = message_of([&] { remesh_lines(run.data); });
  EXPECT_NE(message.find("[remesh_lines] The metric asks for about 1e+12 vertices on Line "),
            std::string::npos)
      << message;
  for (auto const& line : run.output.lines()) EXPECT_EQ(line.mesh().nb_vertices(), 0u);
}

// detail::remesh_surface on its own: the 2 x 2 grid over [0, 2]^2 with its
// four corners given.
struct FrontalCall {
  // The grid has 9 vertices, i + 3 j at (i, j), so the given vertices 0, 2, 6 and 8 are its four
  // corners.
  FrontalCall()
      : mesh(test::make_grid<2>(2)), builder(TriangulatedSurfaceBuilder<2>::create(*mesh)) {}
  std::string message(Metric<2> const& metric, std::vector<unsigned int> const& given) {
    return message_of([&] { detail::remesh_surface(*mesh, *builder, metric, given); });
  }
  std::unique_ptr<TriangulatedSurface<2>> mesh;
  std::unique_ptr<TriangulatedSurfaceBuilder<2>> builder;
};

// Since no triangle barycenter has y = 0, a refusal at (1, 0) shows that reads made after the size
// estimate go through the checked metric as well.
TEST(FrontalRemesherInput, EveryReadOfTheMetricIsChecked) {
  // Not a number on the bottom border only: no triangle barycenter lies
  // there, the first front edge's midpoint does.
  FunctionMetric const metric{
      [](Point<2> const& p) { return p.value(1) == 0.0 ? NOT_A_NUMBER : 0.5; }};
  FrontalCall call;
  EXPECT_EQ(call.message(metric, {0, 2, 6, 8}),
            "[detail::remesh_surface] The metric must give positive finite lengths, got nan at "
            "(1, 0) in the surface");
}

// Each case must be refused before the remesher creates its "vertex info" vertex attribute.
TEST(FrontalRemesherInput, BadCallIsRefusedBeforeTheSurfaceIsEdited) {
  struct {
    char const* name;
    std::function<double(Point<2> const&)> length;
    std::vector<unsigned int> given;
    std::function<void(TriangulatedSurfaceBuilder<2>&)> edit;
    char const* message;
  } const cases[] = {
      {"TooManyTriangles",
       [](Point<2> const&) { return 1e-12; },
       {0, 2, 6, 8},
       [](TriangulatedSurfaceBuilder<2>&) {},
       "[detail::remesh_surface] The metric asks for about 9.2376e+24 triangles in the surface, "
       "more than the limit of 2147483648"},
      {"GivenVertexOutside",
       [](Point<2> const&) { return 0.5; },
       {0, 9},
       [](TriangulatedSurfaceBuilder<2>&) {},
       "[detail::remesh_surface] Given vertex 9 is not a vertex of the surface, which has 9 "
       "vertices"},
      {"CoordinateNotANumber",
       [](Point<2> const&) { return 0.5; },
       {0, 2, 6, 8},
       [](TriangulatedSurfaceBuilder<2>& b) {
         b.set_point(4, Point<2>{{1.0, NOT_A_NUMBER}});
       },
       "[detail::remesh_surface] Vertex 4 of the surface has a coordinate that is not finite: "
       "(1, nan)"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    FrontalCall call;
    c.edit(*call.builder);
    FunctionMetric const metric{c.length};
    EXPECT_EQ(call.message(metric, c.given), c.message);
    EXPECT_FALSE(call.mesh->vertex_attribute_manager().attribute_exists("vertex info"));
  }
}

// Every point of the section times `factor`.
void scale(Section& section, double factor) {
  // Each kind of mesh is scaled through its own builder: point sets for corners, edged curves for
  // lines, triangulated surfaces for surfaces.
  SectionBuilder builder{section};
  auto const scale_mesh = [factor](auto const& mesh, auto const& points) {
    // Each vertex is read before the same index is written, so no point is scaled twice.
    for (index_t v = 0; v < mesh.nb_vertices(); ++v) points->set_point(v, mesh.point(v) * factor);
  };
  for (auto const& corner : section.corners()) {
    auto& mesh = builder.modifiable_corner(corner.id()).get_modifiable_mesh();
    scale_mesh(mesh, PointSetBuilder<2>::create(mesh));
  }
  for (auto const& line : section.lines()) {
    auto& mesh = builder.modifiable_line(line.id()).get_modifiable_mesh();
    scale_mesh(mesh, EdgedCurveBuilder<2>::create(mesh));
  }
  for (auto const& surface : section.surfaces()) {
    scale_mesh(surface_mesh(section, surface.id()), mesh_builder(section, surface.id()));
  }
}

// The size estimate follows the metric inside the input triangles.
TEST(RemeshSurfacesInput, TargetGradedFromAPointInsideACoarseTriangleIsRemeshed) {
  // The 4 x 4 grid scaled to [0, 1000]^2; the target grows from the
  // barycenter of triangle 10 (square (1, 1)). A read at each input
  // triangle's barycenter alone would ask for about 8e9 triangles.
  auto fixture = test::make_internal_line_section(1);
  // The 4 x 4 grid over [0, 4]^2 times 250 gives [0, 1000]^2.
  scale(fixture.section, 250.0);
  auto const& input_mesh = surface_mesh(fixture.section, fixture.surface);
  Point<2> const centre = (input_mesh.point(input_mesh.polygon_vertex({10, 0})) +
                           input_mesh.point(input_mesh.polygon_vertex({10, 1})) +
                           input_mesh.point(input_mesh.polygon_vertex({10, 2}))) /
                          3.0;
  // The target length is 0.003 at the centre and grows by 0.2 per unit of distance from it.
  FunctionMetric const metric{
      [&](Point<2> const& p) { return 0.003 + 0.2 * Vector<2>{centre, p}.length(); }};
  // Taken on the input mesh before any step, then compared with the output: it must be within a
  // factor of 2 of the triangles actually made.
  double const estimate = detail::estimated_nb_triangles(input_mesh, metric);
  Pipeline run{fixture.section, metric};
  remesh_lines(run.data);
  remesh_surfaces(run.data);
  auto const nb_triangles = surface_mesh(run.output, run.output_surface(fixture.surface)).nb_polygons();
  EXPECT_GT(nb_triangles, 2000u);
  EXPECT_GT(estimate, 0.5 * nb_triangles);
  EXPECT_LT(estimate, 2.0 * nb_triangles);
}

TEST(FrontalRemesherInput, SmoothDeepDipIsRefusedBeforeAllocating) {
  // 0.1 away from (0.9, 1.1), 1e-12 at it, smooth in between.
  FunctionMetric const metric{[](Point<2> const& p) {
    double const r2 = Vector<2>{Point<2>{{0.9, 1.1}}, p}.length2();
    // The length falls from 0.1 to 1e-12 within about 0.1 of (0.9, 1.1), which is inside the grid
    // and at no vertex, so the estimate must refine to see the dip.
    return 0.1 - (0.1 - 1e-12) * std::exp(-r2 / 0.01);
  }};
  FrontalCall call;
  auto const message = call.message(metric, {0, 2, 6, 8});
  // Only the start and end of the message are checked, since the estimated count depends on how
  // far the refinement goes.
  EXPECT_EQ(message.rfind("[detail::remesh_surface] The metric asks for about ", 0), 0u) << message;
  EXPECT_NE(message.find(" triangles in the surface, more than the limit of 2147483648"),
            std::string::npos)
      << message;
  EXPECT_FALSE(call.mesh->vertex_attribute_manager().attribute_exists("vertex info"));
}

// A strip of two unit squares whose bottom middle vertex is doubled:
//
//     3 ------ 4 ------ 5
//     |    /  / \    /  |
//     |  /   /   \  /   |
//     0 ---- 1 = 6 ---- 2
//
// Triangle (1, 6, 4) is flat, its edge from 1 to 6 of length zero: the
// preparation collapses it.
TEST(FrontalRemesherInput, FlatTriangleOfCoincidentPointsIsAccepted) {
  auto mesh = TriangulatedSurface<2>::create();
  auto builder = TriangulatedSurfaceBuilder<2>::create(*mesh);
  for (auto const& xy : {std::array<double, 2>{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 0}}) {
    builder->create_point(Point<2>{xy});
  }
  for (auto const& t : {std::array<index_t, 3>{0, 1, 4}, {0, 4, 3}, {1, 6, 4}, {6, 2, 5}, {6, 5, 4}}) {
    builder->create_triangle(t);
  }
  // The edge from 1 to 6 has length 0, at most the degenerate length 1e-6 times min(1, sqrt(5)),
  // so triangle (1, 6, 4) is accepted.
  builder->compute_polygon_adjacencies();
  ConstantMetric<2> const metric{1.0};
  auto const result =
      detail::remesh_surface(*mesh, *builder, metric, std::vector<unsigned int>{0, 2, 3, 5});
  // With a length of 1 over the two unit squares, the result has four triangles.
  EXPECT_EQ(result.mesh->nb_polygons(), 4u);

  // A flat triangle whose edges are all long is still refused.
  auto collinear = TriangulatedSurface<2>::create();
  auto collinear_builder = TriangulatedSurfaceBuilder<2>::create(*collinear);
  for (auto const& xy : {std::array<double, 2>{0, 0}, {1, 0}, {2, 0}, {1, 0.5}}) {
    collinear_builder->create_point(Point<2>{xy});
  }
  // Triangle 0 joins three collinear points; its shortest edge, of length 1, is far above 1e-6, so
  // it is refused, while (0, 2, 3) is counter-clockwise.
  collinear_builder->create_triangle({0, 1, 2});
  collinear_builder->create_triangle({0, 2, 3});
  collinear_builder->compute_polygon_adjacencies();
  EXPECT_EQ(message_of([&] {
              detail::remesh_surface(*collinear, *collinear_builder, metric,
                                     std::vector<unsigned int>{0, 2, 3});
            }),
            "[detail::remesh_surface] Triangle 0 of the surface is flat: every triangle must be "
            "counter-clockwise with a positive area");
}

// What a host that forgets a step of the pipeline is told.
TEST(PipelineSteps, ForgottenStepIsNamed) {
  struct {
    char const* name;
    // Runs the pipeline on the two-surface section and returns the message
    // of the exception, or of the warnings logged, with "{...}" for the
    // components' ids.
    std::function<std::string(test::TwoSurfaceSection&)> run;
    char const* message;
  } const cases[] = {
      {"LinesNotRemeshed",
       [](test::TwoSurfaceSection& f) {
         ConstantMetric<2> const metric{0.25};
         Pipeline run{f.section, metric};
         // remesh_lines is skipped; surface_lines lists boundaries first, so the first boundary
         // line of the left surface is named.
         return message_of([&] { remesh_surfaces(run.data); });
       },
       "[remesh_surfaces] {first line of left} of {left} has no \"remeshed_line_attribute\": "
       "remesh the lines first"},
      {"CornersNotRemeshed",
       [](test::TwoSurfaceSection& f) {
         ConstantMetric<2> const metric{0.25};
         Section output;
         // Built without remesh_corners, which the Pipeline constructor would have run.
         auto data = initialize_remeshing_data<SectionBuilder, SectionGeometricModifier, Section, 2>(
             f.section, output, metric);
         return message_of([&] { remesh_lines(data); });
       },
       "[remesh_lines] {first corner} has no vertex in the output model: remesh the corners "
       "first"},
      {"InternalLineWithoutRelationship",
       [](test::TwoSurfaceSection& f) {
         // A line from the inner vertex 4 (0.5, 0.5) of the left square
         // to (0.5, 0.75), linked to no surface.
         SectionBuilder builder{f.section};
         auto const line = builder.add_line();
         auto curve = EdgedCurveBuilder<2>::create(builder.modifiable_line(line).get_modifiable_mesh());
         curve->create_point(Point<2>{{0.5, 0.5}});
         curve->create_point(Point<2>{{0.5, 0.75}});
         curve->create_edge(0, 1);
         // Only vertex 0 shares a unique vertex with the left surface, at its inner vertex 4, so
         // the warning counts 1; vertex 1 gets a fresh unique vertex.
         builder.set_unique_vertex({{"Line", line}, 0},
                                   f.section.unique_vertex({{"Surface", f.left}, 4}));
         builder.set_unique_vertex({{"Line", line}, 1}, builder.create_unique_vertex());
         // Kept so the expected message can name the new line through lines.back().
         f.lines.push_back(line);
         ConstantMetric<2> const metric{0.25};
         Pipeline run{f.section, metric};
         remesh_lines(run.data);
         std::string warnings;
         // Warnings are collected into `warnings`; the previous sink returned here is put back
         // once the step ends.
         auto const previous = Logger::set_sink([&](Logger::Level level, absl::string_view text) {
           if (level == Logger::Level::warn) absl::StrAppend(&warnings, text);
         });
         // Expected to succeed: an unrelated line is told through a warning, not refused.
         remesh_surfaces(run.data);
         Logger::set_sink(previous);
         return warnings;
       },
       "[remesh_surfaces] {new line} has 1 vertices inside {left}, which has no relationship "
       "with it: the remeshing keeps none of them"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto fixture = test::make_two_surface_section(2);
    auto const message = c.run(fixture);
    // Placeholders are replaced with ids read from the fixture after the run, since cases add
    // lines or read boundaries.
    EXPECT_EQ(message,
              absl::StrReplaceAll(
                  c.message,
                  {{"{first line of left}",
                    fixture.section.boundaries(fixture.section.surface(fixture.left))
                        .begin()
                        ->component_id()
                        .string()},
                   {"{first corner}", fixture.section.corners().begin()->component_id().string()},
                   {"{new line}", ComponentID{"Line", fixture.lines.back()}.string()},
                   {"{left}", ComponentID{"Surface", fixture.left}.string()}}));
  }
}

}  // namespace
}  // namespace tarnix
