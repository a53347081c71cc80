// A host of the installed libraries: builds two unit-square Sections, one
// with a cross of internal lines inside, runs the 2D pipeline on each
// (corners, lines, surfaces) and relaxes the result.
#include <array>
#include <cstdio>
#include <vector>

#include <tarnix/surface2d/relax_surfaces.h>
#include <tarnix/surface2d/remesh_surfaces.h>
#include <ulvane/mesh/edged_curve_builder.h>
#include <ulvane/mesh/point_set_builder.h>
#include <ulvane/mesh/triangulated_surface.h>
#include <ulvane/mesh/triangulated_surface_builder.h>
#include <ulvane/model/section.h>
#include <ulvane/model/section_builder.h>
#include <vantrel/corner.h>
#include <vantrel/initialize_remeshing_data.h>
#include <vantrel/line2d.h>

using namespace tarnix;

// Corners, lines, surfaces, relaxation: the triangles of the output.
index_t remesh_and_relax(Section const& input) {
  Section output;
  ConstantMetric<2> metric{0.05};
  auto data = initialize_remeshing_data<SectionBuilder, SectionGeometricModifier, Section, 2>(
      input, output, metric);
  remesh_corners(data);
  remesh_lines(data);
  remesh_surfaces(data);
  relax_surfaces(output, metric);

  index_t triangles = 0;
  for (auto const& remeshed : output.surfaces()) triangles += remeshed.mesh().nb_polygons();
  return triangles;
}

// The unit square with a cross inside: a horizontal and a vertical internal
// line crossing at (0.5, 0.5). Lines meet only at corners, so each is made
// of two lines that end at a corner at the crossing.
Section make_cross_section() {
  Section section;
  SectionBuilder builder{section};
  // The square's corners, the crossing, then the ends of the cross's arms.
  std::array<Point<2>, 9> const points{
      {Point<2>{{0, 0}}, Point<2>{{1, 0}}, Point<2>{{1, 1}}, Point<2>{{0, 1}},
       Point<2>{{0.5, 0.5}}, Point<2>{{0.25, 0.5}}, Point<2>{{0.75, 0.5}}, Point<2>{{0.5, 0.25}},
       Point<2>{{0.5, 0.75}}}};
  std::array<index_t, 9> uniques{};
  std::array<uuid, 9> corners;
  for (int p = 0; p < 9; ++p) {
    uniques[p] = builder.create_unique_vertex();
    corners[p] = builder.add_corner();
    PointSetBuilder<2>::create(builder.modifiable_corner(corners[p]).get_modifiable_mesh())
        ->create_point(points[p]);
    builder.set_unique_vertex({{"Corner", corners[p]}, 0}, uniques[p]);
  }
  auto const surface = builder.add_surface();
  auto& mesh = dynamic_cast<TriangulatedSurface<2>&>(
      builder.modifiable_surface(surface).get_modifiable_mesh());
  auto surface_builder = TriangulatedSurfaceBuilder<2>::create(mesh);
  for (int p = 0; p < 9; ++p) {
    surface_builder->create_point(points[p]);
    // The vertices of the internal lines are linked like those of the border.
    builder.set_unique_vertex({{"Surface", surface}, static_cast<index_t>(p)}, uniques[p]);
  }
  // Each arm of the cross is an edge of the surface.
  std::vector<std::array<index_t, 3>> const triangles{
      {4, 7, 6}, {4, 6, 8}, {4, 8, 5}, {4, 5, 7}, {0, 1, 7}, {1, 2, 6},
      {2, 3, 8}, {3, 0, 5}, {1, 6, 7}, {2, 8, 6}, {3, 5, 8}, {0, 7, 5}};
  for (auto const& triangle : triangles) surface_builder->create_triangle(triangle);
  surface_builder->compute_polygon_adjacencies();
  // A line of one edge between two of the points, bounded by their corners.
  auto const add_line = [&](int from, int to) {
    auto const line = builder.add_line();
    auto curve = EdgedCurveBuilder<2>::create(builder.modifiable_line(line).get_modifiable_mesh());
    for (int p : {from, to}) {
      auto const v = curve->create_point(points[p]);
      builder.set_unique_vertex({{"Line", line}, v}, uniques[p]);
      builder.add_corner_line_boundary_relationship(corners[p], line);
    }
    curve->create_edge(0, 1);
    return line;
  };
  for (int c = 0; c < 4; ++c) {
    builder.add_line_surface_boundary_relationship(add_line(c, (c + 1) % 4), surface);
  }
  // The four arms: internal lines of the surface meeting at the corner 4.
  for (int end : {5, 6, 7, 8}) {
    builder.add_line_surface_internal_relationship(add_line(end, 4), surface);
  }
  return section;
}

int main() {
  Section input;
  SectionBuilder builder{input};
  std::array<Point<2>, 4> const points{
      {Point<2>{{0, 0}}, Point<2>{{1, 0}}, Point<2>{{1, 1}}, Point<2>{{0, 1}}}};
  std::array<index_t, 4> uniques{};
  std::array<uuid, 4> corners;
  for (int c = 0; c < 4; ++c) {
    uniques[c] = builder.create_unique_vertex();
    corners[c] = builder.add_corner();
    auto& mesh = builder.modifiable_corner(corners[c]).get_modifiable_mesh();
    PointSetBuilder<2>::create(mesh)->create_point(points[c]);
    builder.set_unique_vertex({{"Corner", corners[c]}, 0}, uniques[c]);
  }
  auto const surface = builder.add_surface();
  auto& mesh =
      dynamic_cast<TriangulatedSurface<2>&>(builder.modifiable_surface(surface).get_modifiable_mesh());
  auto surface_builder = TriangulatedSurfaceBuilder<2>::create(mesh);
  for (int c = 0; c < 4; ++c) {
    surface_builder->create_point(points[c]);
    builder.set_unique_vertex({{"Surface", surface}, static_cast<index_t>(c)}, uniques[c]);
  }
  surface_builder->create_triangle({0, 1, 2});
  surface_builder->create_triangle({0, 2, 3});
  surface_builder->compute_polygon_adjacencies();
  for (int c = 0; c < 4; ++c) {
    auto const line = builder.add_line();
    auto curve = EdgedCurveBuilder<2>::create(builder.modifiable_line(line).get_modifiable_mesh());
    for (int k = 0; k < 2; ++k) {
      auto const v = curve->create_point(points[(c + k) % 4]);
      builder.set_unique_vertex({{"Line", line}, v}, uniques[(c + k) % 4]);
      builder.add_corner_line_boundary_relationship(corners[(c + k) % 4], line);
    }
    curve->create_edge(0, 1);
    builder.add_line_surface_boundary_relationship(line, surface);
  }

  index_t const square = remesh_and_relax(input);
  index_t const cross = remesh_and_relax(make_cross_section());
  std::printf("consumer: %u triangles, %u with the cross\n", square, cross);
  return square > 500 && cross > 500 ? 0 : 1;
}
