/*
 * Tests that the remeshing data copies a section's topology and that the corner step, then the
 * line step, remesh each line to a target spacing. `prepare` fills the output section with the
 * input's components and empty meshes, and keeps maps from input ids to output ids and to a
 * separate working copy. `remesh_corners` must run before `remesh_lines`, which otherwise throws
 * before changing anything. After the line step, each working line edge carries an attribute that
 * lists the output vertices lying on that edge.
 */
#include <cmath>
#include <deque>
#include <string>
#include <utility>

#include <absl/strings/str_cat.h>

#include <gtest/gtest.h>

#include <common/variable_attribute.h>
#include <model/model_fixtures.h>
#include <model/model_validity.h>
#include <ulvane/basic/ulvane_exception.h>
#include <ulvane/geometry/vector.h>
#include <ulvane/mesh/edged_curve_builder.h>
#include <ulvane/mesh/point_set_builder.h>
#include <ulvane/mesh/triangulated_surface.h>
#include <ulvane/model/section_builder.h>
#include <vantrel/corner.h>
#include <vantrel/initialize_remeshing_data.h>
#include <vantrel/line2d.h>

namespace tarnix {
namespace {

using LinePoints = std::deque<std::pair<Point<2>, unsigned int>>;

// Instantiates the generic initializer with the section builder and modifier, so every test sets
// up its data the same way.
RemeshingData<Section, 2> prepare(Section const& input, Section& output,
                                  Metric<2> const& metric) {
  return initialize_remeshing_data<SectionBuilder, SectionGeometricModifier, Section, 2>(
      input, output, metric);
}

// Twice the signed area of triangle abc, zero when c lies on line ab; for a=(0,0), b=(1,0),
// c=(0.5,0) it gives 1*0 - 0*0.5 = 0.
double cross(Point<2> const& a, Point<2> const& b, Point<2> const& c) {
  return (b.value(0) - a.value(0)) * (c.value(1) - a.value(1)) -
         (b.value(1) - a.value(1)) * (c.value(0) - a.value(0));
}

TEST(InitializeRemeshingData, CopiesTheTopologyWithEmptyMeshes) {
  auto fixture = test::make_internal_line_section(2);
  Section output;
  ConstantMetric<2> metric{0.5};
  auto data = prepare(fixture.section, output, metric);

  EXPECT_EQ(output.nb_corners(), fixture.section.nb_corners());
  EXPECT_EQ(output.nb_lines(), fixture.section.nb_lines());
  EXPECT_EQ(output.nb_surfaces(), 1u);
  for (char const* type : {"Corner", "Line", "Surface"}) {
    // The output map and the working map have the same number of entries for each component type,
    // so both copies cover the same components.
    EXPECT_EQ(data.input_to_output.at(type).size(), data.input_to_working.at(type).size());
  }
  auto const& out_surface = output.surface(data.input_to_output.at("Surface").in2out(fixture.surface));
  EXPECT_EQ(out_surface.mesh().nb_vertices(), 0u);
  // The output surface mesh starts empty, but it already has the triangulated-surface type.
  EXPECT_NE(dynamic_cast<TriangulatedSurface<2> const*>(&out_surface.mesh()), nullptr);
  index_t nb_internal = 0;
  for (auto const& line : output.internal_lines(out_surface)) {
    EXPECT_EQ(data.input_to_output.at("Line").out2in(line.id()), fixture.internal_line);
    ++nb_internal;
  }
  EXPECT_EQ(nb_internal, 1u);
  index_t nb_boundaries = 0;
  for (auto const& line : output.boundaries(out_surface)) {
    (void)line;
    ++nb_boundaries;
  }
  EXPECT_EQ(nb_boundaries, 4u);

  // The working copy is a deep copy with its own ids.
  auto const& working_surface =
      data.working->surface(data.input_to_working.at("Surface").in2out(fixture.surface));
  // A differing id shows the working surface is a separate component and not the input's own
  // surface.
  EXPECT_NE(working_surface.id(), fixture.surface);
  EXPECT_EQ(working_surface.mesh().nb_polygons(),
            fixture.section.surface(fixture.surface).mesh().nb_polygons());
}

// The parameter is the constant target edge length h of the metric.
class SectionHostTest : public ::testing::TestWithParam<double> {};

// After the corner and line steps every output line is a chain at about the
// target spacing, its ends share the output corners' unique vertices, and
// the working lines tell where each output vertex lies.
TEST_P(SectionHostTest, RemeshesLinesToTheMetricAndRecordsWhereTheirVerticesLie) {
  double const h = GetParam();
  auto fixture = test::make_two_surface_section(3);
  Section output;
  ConstantMetric<2> metric{h};
  auto data = prepare(fixture.section, output, metric);
  remesh_corners(data);
  remesh_lines(data);

  for (auto const& corner : output.corners()) {
    ASSERT_EQ(corner.mesh().nb_vertices(), 1u);
    EXPECT_NE(output.unique_vertex({corner.component_id(), 0}), NO_ID);
  }
  for (auto const& input_line : fixture.section.lines()) {
    auto const& out_line = output.line(data.input_to_output.at("Line").in2out(input_line.id()));
    auto const& working_line =
        data.working->line(data.input_to_working.at("Line").in2out(input_line.id()));
    auto const& curve = out_line.mesh();
    // Every side of the fixture has length 1.
    auto const expected = static_cast<index_t>(std::max(1.0, std::round(1.0 / h)));
    ASSERT_EQ(curve.nb_edges(), expected);
    ASSERT_EQ(curve.nb_vertices(), expected + 1);

    // The ends are the corners' vertices.
    for (index_t end : {index_t{0}, expected}) {
      auto const unique = output.unique_vertex({out_line.component_id(), end});
      // An end vertex must share its unique vertex with some output corner.
      EXPECT_FALSE(output.component_mesh_vertices(unique, ComponentType{"Corner"}).empty());
    }
    for (index_t v = 1; v < expected; ++v) {
      auto const unique = output.unique_vertex({out_line.component_id(), v});
      ASSERT_NE(unique, NO_ID);
      // An interior vertex has its own unique vertex, which no corner mesh uses.
      EXPECT_TRUE(output.component_mesh_vertices(unique, ComponentType{"Corner"}).empty());
    }

    // For each working edge, the attribute holds the output points on it, each paired with its
    // vertex index in the output curve.
    auto attribute =
        working_line.mesh().edge_attribute_manager().find_attribute<ReadOnlyAttribute<LinePoints>>(
            "remeshed_line_attribute");
    // Counts how many working edges list each output vertex; every output vertex must be listed at
    // least once.
    std::vector<index_t> seen(curve.nb_vertices(), 0);
    for (index_t e = 0; e < working_line.mesh().nb_edges(); ++e) {
      auto const& ends = working_line.mesh().edge_vertices(e);
      auto const& p0 = working_line.mesh().point(ends[0]);
      auto const& p1 = working_line.mesh().point(ends[1]);
      double previous = -1.0;
      for (auto const& entry : attribute->value(e)) {
        EXPECT_EQ(curve.point(entry.second), entry.first);
        EXPECT_NEAR(cross(p0, p1, entry.first), 0.0, 1e-12);
        Vector<2> const along{p0, p1};
        // t is the fraction along p0 to p1. For p0=(0,0), p1=(1,0) and a point at (0.25,0), t is
        // 0.25.
        double const t = Vector<2>{p0, entry.first}.dot(along) / along.length2();
        EXPECT_GE(t, -1e-12);
        EXPECT_LE(t, 1.0 + 1e-12);
        // Points must lie strictly in order along the edge, so the same point never appears twice
        // on one edge.
        EXPECT_GT(t, previous) << "points go from the edge's vertex 0 to its vertex 1";
        previous = t;
        ++seen[entry.second];
      }
    }
    for (index_t v = 0; v < curve.nb_vertices(); ++v) EXPECT_GE(seen[v], 1u) << v;
  }
}

// 5.0 is longer than a side, so that case must still give one edge per line; 0.7 and 1/3 exercise
// rounding.
INSTANTIATE_TEST_SUITE_P(Spacings, SectionHostTest, ::testing::Values(0.25, 0.1, 1.0 / 3.0, 0.7, 5.0));

// A section with one closed line and nothing else.
struct ClosedLine {
  Section section;
  uuid line;
};

// Puts n points evenly on the unit circle. With `branch` set, a chord from vertex 0 to vertex n/2
// gives both of those vertices three edges.
ClosedLine make_closed_line(index_t nb_vertices, bool branch) {
  ClosedLine result;
  SectionBuilder builder{result.section};
  result.line = builder.add_line();
  auto& mesh = builder.modifiable_line(result.line).get_modifiable_mesh();
  auto curve = EdgedCurveBuilder<2>::create(mesh);
  for (index_t v = 0; v < nb_vertices; ++v) {
    double const angle = 2.0 * M_PI * v / nb_vertices;
    curve->create_point(Point<2>{{std::cos(angle), std::sin(angle)}});
  }
  // Edges in a scrambled direction, to exercise the chain ordering.
  for (index_t v = 0; v < nb_vertices; ++v) {
    // The modulo sends the last edge back to vertex 0, which closes the loop.
    auto const next = (v + 1) % nb_vertices;
    if (v % 2 == 0) {
      curve->create_edge(v, next);
    } else {
      curve->create_edge(next, v);
    }
  }
  if (branch) curve->create_edge(0, nb_vertices / 2);
  for (index_t v = 0; v < nb_vertices; ++v) {
    // Each line vertex gets a fresh unique vertex, and the section has no corners at all.
    builder.set_unique_vertex({{"Line", result.line}, v}, builder.create_unique_vertex());
  }
  return result;
}

TEST(RemeshLines, ClosedLineBecomesAClosedChain) {
  auto fixture = make_closed_line(40, false);
  Section output;
  ConstantMetric<2> metric{0.5};
  auto data = prepare(fixture.section, output, metric);
  remesh_corners(data);
  remesh_lines(data);
  auto const& curve = output.line(data.input_to_output.at("Line").in2out(fixture.line)).mesh();
  // A closed chain has as many edges as vertices, and every vertex has exactly two edges.
  EXPECT_EQ(curve.nb_vertices(), curve.nb_edges());
  // The 40-gon's perimeter is 40 * 2 sin(pi/40), about 6.28, and that divided by 0.5 is about
  // 12.6, so at least 12 edges are expected.
  EXPECT_GE(curve.nb_edges(), 12u);
  for (index_t v = 0; v < curve.nb_vertices(); ++v) {
    EXPECT_EQ(curve.edges_around_vertex(v).size(), 2u);
  }
}

TEST(RemeshLines, RefusesBranchesAndBadMetrics) {
  struct NegativeMetric : Metric<2> {
    // Any negative target length must be refused rather than used.
    double edge_length(Point<2> const&) const override { return -1.0; }
  };
  {
    auto fixture = make_closed_line(8, true);
    Section output;
    ConstantMetric<2> metric{0.5};
    auto data = prepare(fixture.section, output, metric);
    // The chord leaves vertices 0 and 4 with three edges each, so the line is not a chain.
    EXPECT_THROW(remesh_lines(data), UlvaneException);
  }
  {
    auto fixture = make_closed_line(8, false);
    Section output;
    NegativeMetric metric;
    auto data = prepare(fixture.section, output, metric);
    EXPECT_THROW(remesh_lines(data), UlvaneException);
  }
}

// Each side of the two-surface section is one input edge of length 1; the
// target dips to 0.005 at (0.37, 0), inside the bottom left edge, and is
// 0.02 at that edge's middle.
TEST(RemeshLines, FollowsATargetThatDipsInsideAnInputEdge) {
  struct DipMetric : Metric<2> {
    double edge_length(Point<2> const& p) const override {
      // At (0.5, 0) this gives 0.005 + 0.1 * 0.13 = 0.018, so a single read at the edge's middle
      // misses the dip.
      return 0.005 + 0.1 * Vector<2>{Point<2>{{0.37, 0.0}}, p}.length();
    }
  };
  auto fixture = test::make_two_surface_section(1);
  Section output;
  DipMetric metric;
  auto data = prepare(fixture.section, output, metric);
  remesh_corners(data);
  remesh_lines(data);
  // An empty list means no output line edge was reported as off the metric's target.
  EXPECT_EQ(test::line_edges_off_target(output, metric), std::vector<std::string>{});
}

TEST(RemeshLines, RefusesEmptyOutputCornersBeforeAnyWork) {
  auto fixture = test::make_two_surface_section(1);
  Section output;
  ConstantMetric<2> metric{0.25};
  auto data = prepare(fixture.section, output, metric);
  try {
    // `remesh_corners` is skipped on purpose, so the output corners have no vertex.
    remesh_lines(data);
    ADD_FAILURE() << "no exception";
  } catch (UlvaneException const& e) {
    // The message names the first input corner, which shows the check runs over the corners before
    // any line is handled.
    EXPECT_EQ(std::string{e.what()},
              absl::StrCat("[remesh_lines] ", fixture.section.corners().begin()->component_id().string(),
                           " has no vertex in the output model: remesh the corners first"));
  }
  // The refusal comes before any work, so no output line has gained a vertex.
  for (auto const& line : output.lines()) EXPECT_EQ(line.mesh().nb_vertices(), 0u);
}

}  // namespace
}  // namespace tarnix
