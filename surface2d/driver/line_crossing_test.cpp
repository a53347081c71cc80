/*
 * Builds a two-layer section crossed by a fault and checks that remeshing it against a metric
 * finest at the fault keeps the line edges on target and the surface triangles well shaped near
 * the crossing. make_fault_section links the corners, lines and surfaces that sit on the same grid
 * point through one shared unique vertex, and ties them together with boundary and internal
 * relationships. The test runs the steps in order: corners, then lines, a check of the line edges,
 * then surfaces and relaxation, and finally the smallest triangle angle within 10 units of the
 * crossing.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include <model/model_validity.h>

#include <tarnix/surface2d/relax_surfaces.h>
#include <tarnix/surface2d/remesh_surfaces.h>
#include <ulvane/geometry/distance.h>
#include <ulvane/geometry/vector.h>
#include <ulvane/mesh/edged_curve_builder.h>
#include <ulvane/mesh/point_set_builder.h>
#include <ulvane/mesh/triangulated_surface.h>
#include <ulvane/mesh/triangulated_surface_builder.h>
#include <ulvane/model/section_builder.h>
#include <vantrel/corner.h>
#include <vantrel/initialize_remeshing_data.h>
#include <vantrel/line2d.h>

namespace tarnix {
namespace {

// Cells of 40 x 40, each cut along its rising diagonal, over [0, 400] x
// [0, 240]: two layers of three rows meet along the interface y = 120. A
// fault runs along the diagonals from (120, 40) to (280, 200) as two
// internal lines, one in each layer, that meet the interface at the corner
// C (200, 120), which splits the interface into two lines.
constexpr int NX = 10;
constexpr int NY = 6;
// Grid row j = 3, at y = 3 * 40 = 120. Both layers include this row, so its grid points exist in
// both surface meshes.
constexpr int INTERFACE_ROW = 3;
constexpr double CELL = 40.0;

struct FaultSection {
  Section section;
  Point<2> crossing{{200.0, 120.0}};
  Segment<2> fault{Point<2>{{120.0, 40.0}}, Point<2>{{280.0, 200.0}}};
};

FaultSection make_fault_section() {
  FaultSection result;
  SectionBuilder builder{result.section};
  auto const point = [](int i, int j) { return Point<2>{{CELL * i, CELL * j}}; };
  // One unique vertex per grid point, indexed i + (NX + 1) * j: for example (5, 3) gives 5 + 11 *
  // 3 = 38.
  std::vector<index_t> unique((NX + 1) * (NY + 1));
  for (auto& u : unique) u = builder.create_unique_vertex();
  auto const unique_of = [&](int i, int j) { return unique[i + (NX + 1) * j]; };

  std::map<std::pair<int, int>, uuid> corners;
  // Memoized by grid point, so lines that share an end share one corner. The first call creates
  // the corner and links its single vertex to the grid point's unique vertex.
  auto const corner = [&](int i, int j) {
    auto const found = corners.find({i, j});
    if (found != corners.end()) return found->second;
    auto const id = builder.add_corner();
    PointSetBuilder<2>::create(builder.modifiable_corner(id).get_modifiable_mesh())
        ->create_point(point(i, j));
    builder.set_unique_vertex({{"Corner", id}, 0}, unique_of(i, j));
    corners.emplace(std::make_pair(i, j), id);
    return id;
  };
  // A line through grid points, with a corner at each end.
  auto const line = [&](std::vector<std::array<int, 2>> const& path) {
    auto const id = builder.add_line();
    auto curve = EdgedCurveBuilder<2>::create(builder.modifiable_line(id).get_modifiable_mesh());
    // Vertex k of the line is linked to its grid point's unique vertex, and each edge joins
    // consecutive vertices, so a path of n points gives n - 1 edges.
    for (index_t k = 0; k < path.size(); ++k) {
      curve->create_point(point(path[k][0], path[k][1]));
      builder.set_unique_vertex({{"Line", id}, k}, unique_of(path[k][0], path[k][1]));
      if (k > 0) curve->create_edge(k - 1, k);
    }
    builder.add_corner_line_boundary_relationship(corner(path.front()[0], path.front()[1]), id);
    builder.add_corner_line_boundary_relationship(corner(path.back()[0], path.back()[1]), id);
    return id;
  };
  auto const row = [](int j, int from, int to) {
    std::vector<std::array<int, 2>> path;
    for (int i = from; i <= to; ++i) path.push_back({i, j});
    return path;
  };
  auto const column = [](int i, int from, int to) {
    std::vector<std::array<int, 2>> path;
    for (int j = from; j <= to; ++j) path.push_back({i, j});
    return path;
  };
  auto const layer = [&](int j0, int j1) {
    auto const id = builder.add_surface();
    auto& mesh =
        dynamic_cast<TriangulatedSurface<2>&>(builder.modifiable_surface(id).get_modifiable_mesh());
    auto surface = TriangulatedSurfaceBuilder<2>::create(mesh);
    // Surface vertex index of a grid point, with rows counted from j0. It matches the creation
    // order below, which goes row by row with i fastest: in the upper layer (j0 = 3), point (5, 3)
    // is vertex 5.
    auto const local = [&](int i, int j) { return static_cast<index_t>(i + (NX + 1) * (j - j0)); };
    for (int j = j0; j <= j1; ++j) {
      for (int i = 0; i <= NX; ++i) {
        auto const v = surface->create_point(point(i, j));
        builder.set_unique_vertex({{"Surface", id}, v}, unique_of(i, j));
      }
    }
    for (int j = j0; j < j1; ++j) {
      for (int i = 0; i < NX; ++i) {
        // Both triangles of a cell contain its rising diagonal from (i, j) to (i + 1, j + 1), so
        // the fault paths lie on mesh edges.
        surface->create_triangle({local(i, j), local(i + 1, j), local(i + 1, j + 1)});
        surface->create_triangle({local(i, j), local(i + 1, j + 1), local(i, j + 1)});
      }
    }
    // Run once all triangles exist, so that the neighbours are known across every shared edge.
    surface->compute_polygon_adjacencies();
    return id;
  };

  auto const lower = layer(0, INTERFACE_ROW);
  auto const upper = layer(INTERFACE_ROW, NY);
  auto const bottom = line(row(0, 0, NX));
  auto const top = line(row(NY, 0, NX));
  // NX / 2 = 5 splits the interface at x = 200, making (5, 3) a corner shared by both interface
  // halves and both fault lines.
  auto const interface_left = line(row(INTERFACE_ROW, 0, NX / 2));
  auto const interface_right = line(row(INTERFACE_ROW, NX / 2, NX));
  // Each layer is bounded by its outer row, both interface halves and its two side columns.
  for (auto const& id : {bottom, interface_left, interface_right, line(column(0, 0, INTERFACE_ROW)),
                         line(column(NX, 0, INTERFACE_ROW))}) {
    builder.add_line_surface_boundary_relationship(id, lower);
  }
  for (auto const& id : {top, interface_left, interface_right, line(column(0, INTERFACE_ROW, NY)),
                         line(column(NX, INTERFACE_ROW, NY))}) {
    builder.add_line_surface_boundary_relationship(id, upper);
  }
  // The fault halves run (3, 1) to (5, 3) in the lower layer and (5, 3) to (7, 5) in the upper
  // one. Their free ends become internal corners of their layer.
  builder.add_line_surface_internal_relationship(line({{3, 1}, {4, 2}, {5, 3}}), lower);
  builder.add_line_surface_internal_relationship(line({{5, 3}, {6, 4}, {7, 5}}), upper);
  builder.add_corner_surface_internal_relationship(corner(3, 1), lower);
  builder.add_corner_surface_internal_relationship(corner(7, 5), upper);
  return result;
}

// 1 at the fault, growing 0.1 per unit of distance up to 20.
class FaultMetric final : public Metric<2> {
 public:
  explicit FaultMetric(Segment<2> const& fault) : fault_(fault) {}
  double edge_length(Point<2> const& point) const override {
    // At distance 50 from the fault this gives 1 + 5 = 6, and the cap of 20 is reached at distance
    // 190.
    return std::min(20.0, 1.0 + 0.1 * point_segment_distance(point, fault_));
  }

 private:
  Segment<2> fault_;
};

double angle_at(Point<2> const& apex, Point<2> const& a, Point<2> const& b) {
  Vector<2> const u{apex, a};
  Vector<2> const v{apex, b};
  // atan2 of the absolute cross product and the dot product gives the unsigned angle between the
  // two edges, in [0, 180], converted to degrees.
  return std::atan2(std::fabs(u.value(0) * v.value(1) - u.value(1) * v.value(0)), u.dot(v)) *
         180.0 / M_PI;
}

// The input line edges are 40 times the finest target, which sits where
// the fault crosses the interface: the remeshed lines still follow the
// target there, and the relaxed surfaces keep sound triangles around the
// crossing.
TEST(LineCrossing, LinesFollowATargetFinestAtTheirCrossing) {
  auto const fixture = make_fault_section();
  FaultMetric const metric{fixture.fault};
  Section output;
  // The same metric drives every later step, and these steps run in order: corners, then lines,
  // then surfaces.
  auto data = initialize_remeshing_data<SectionBuilder, SectionGeometricModifier, Section, 2>(
      fixture.section, output, metric);
  remesh_corners(data);
  remesh_lines(data);

  // An empty list means no remeshed line edge is off target. The check is made before the surfaces
  // are remeshed.
  EXPECT_EQ(test::line_edges_off_target(output, metric), std::vector<std::string>{});

  remesh_surfaces(data);
  relax_surfaces(output, metric);
  // Starts at 180 so that any triangle near the crossing lowers it. If no triangle is near, it
  // stays at 180 and the final check passes.
  double smallest = 180.0;
  for (auto const& surface : output.surfaces()) {
    auto const& mesh = surface.mesh();
    for (index_t t = 0; t < mesh.nb_polygons(); ++t) {
      std::array<Point<2>, 3> corners;
      bool near = false;
      for (local_index_t k = 0; k < 3; ++k) {
        corners[k] = mesh.point(mesh.polygon_vertex({t, k}));
        // A triangle counts as near if any of its three vertices lies within 10 of the crossing.
        near = near || point_point_distance(corners[k], fixture.crossing) < 10.0;
      }
      if (!near) continue;
      for (int k = 0; k < 3; ++k) {
        smallest = std::min(smallest, angle_at(corners[k], corners[(k + 1) % 3], corners[(k + 2) % 3]));
      }
    }
  }
  // 22.4 degrees when each input edge is read at its middle only.
  EXPECT_GT(smallest, 30.0);
}

}  // namespace
}  // namespace tarnix
