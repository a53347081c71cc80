/*
 * Builds small BRep fixtures for tests. A Lattice places corners, lines and n x n triangle grids
 * at lattice keys scaled by 1/n, and caches each unique vertex, corner and line by its key.
 * Components that meet at one place therefore share a single component and one unique vertex per
 * point. make_box_row_brep drives the lattice to build a row of cubes, reusing each square between
 * two cubes. add_triangulated_surface builds a surface from explicit points and triangles, and
 * make_sheet_with_fin calls it twice to tie a fin to a sheet through three shared unique vertices.
 * jitter_surface_interiors moves the interior vertices of existing surfaces with a seeded
 * generator.
 */
#include "brep/brep_test_models.h"

#include <algorithm>
#include <array>
#include <random>
#include <utility>

#include <absl/container/flat_hash_map.h>

#include <ulvane/mesh/edged_curve_builder.h>
#include <ulvane/mesh/point_set_builder.h>
#include <ulvane/mesh/triangulated_surface.h>
#include <ulvane/mesh/triangulated_surface_builder.h>
#include <ulvane/model/brep_builder.h>

namespace tarnix {
namespace test {
namespace {

using Key = std::array<int, 3>;

// Componentwise a + factor * b, e.g. add({1, 0, 0}, {0, 1, 0}, 3) = {1, 3, 0}; factor n walks a
// whole side, factor k the k-th lattice step.
Key add(Key const& a, Key const& b, int factor) {
  return {{a[0] + factor * b[0], a[1] + factor * b[1], a[2] + factor * b[2]}};
}

// Components on the integer lattice of step 1/n, vertices at one lattice
// key sharing one unique vertex.
class Lattice {
 public:
  // Keeps a reference to the builder, so the builder must outlive the lattice; n is the number of
  // lattice steps per unit length and divides every coordinate, so it must not be zero.
  Lattice(BRepBuilder& builder, int n) : builder_(builder), n_(n) {}

  // Scales the key by 1/n, e.g. key {2, 0, 4} with n = 4 gives (0.5, 0, 1).
  Point<3> point(Key const& key) const {
    return Point<3>{{static_cast<double>(key[0]) / n_, static_cast<double>(key[1]) / n_,
                     static_cast<double>(key[2]) / n_}};
  }

  // The first request for a key creates a unique vertex and every later one returns the same
  // index, which is how vertices of different components at one place get linked.
  index_t unique_vertex(Key const& key) {
    const auto found = unique_vertices_.find(key);
    if (found != unique_vertices_.end()) return found->second;
    const index_t created = builder_.create_unique_vertex();
    unique_vertices_.emplace(key, created);
    return created;
  }

  // Creates at most one corner per key, holding one point linked to that key's unique vertex;
  // later calls return the cached id.
  uuid const& corner(Key const& key) {
    const auto found = corners_.find(key);
    if (found != corners_.end()) return found->second;
    uuid const& id = builder_.add_corner();
    auto& mesh = builder_.modifiable_corner(id).get_modifiable_mesh();
    const index_t v = PointSetBuilder<3>::create(mesh)->create_point(point(key));
    builder_.set_unique_vertex({ComponentID{"Corner", id}, v}, unique_vertex(key));
    return corners_.emplace(key, id).first->second;
  }

  //! The line of n steps along `step` from the corner at `from`.
  uuid const& line(Key const& from, Key const& step) {
    // The far end is n steps away, e.g. from {0, 0, 0} with step {0, 1, 0} and n = 3 it is {0, 3,
    // 0}.
    const Key to = add(from, step, n_);
    // Ordering the ends makes the line from A to B and the one from B to A the same cache entry,
    // so two faces sharing a side reuse one line.
    const std::pair<Key, Key> ends = std::minmax(from, to);
    const auto found = lines_.find(ends);
    if (found != lines_.end()) return found->second;
    uuid const& id = builder_.add_line();
    auto curve = EdgedCurveBuilder<3>::create(builder_.modifiable_line(id).get_modifiable_mesh());
    // Creates n + 1 points along the side and links each to its key's unique vertex; the edge
    // joins each point to the one created just before it, v - 1.
    for (int k = 0; k <= n_; ++k) {
      const Key key = add(from, step, k);
      const index_t v = curve->create_point(point(key));
      builder_.set_unique_vertex({ComponentID{"Line", id}, v}, unique_vertex(key));
      if (k > 0) curve->create_edge(v - 1, v);
    }
    // Both end corners come from the corner cache, so lines meeting at a box vertex share its
    // corner.
    builder_.add_corner_line_boundary_relationship(corner(from), id);
    builder_.add_corner_line_boundary_relationship(corner(to), id);
    return lines_.emplace(ends, id).first->second;
  }

  //! The n x n grid spanned from `origin` by the steps u and v, facing
  //! along u x v, bounded by its four lines.
  uuid const& surface(Key const& origin, Key const& u, Key const& v) {
    // Unlike corners and lines, a surface is never cached: each call adds a new one, so a square
    // shared by two blocks must be built once and its id reused.
    uuid const& id = builder_.add_surface();
    auto& mesh = dynamic_cast<TriangulatedSurface<3>&>(
        builder_.modifiable_surface(id).get_modifiable_mesh());
    auto grid = TriangulatedSurfaceBuilder<3>::create(mesh);
    // Row-major index matching the creation order below (j outer, i inner), e.g. with n = 2 the
    // point at i = 1, j = 1 is vertex 4.
    const auto vertex = [this](int i, int j) { return static_cast<index_t>(i + (n_ + 1) * j); };
    for (int j = 0; j <= n_; ++j) {
      for (int i = 0; i <= n_; ++i) {
        // The key is origin + i * u + j * v.
        const Key key = add(add(origin, u, i), v, j);
        const index_t created = grid->create_point(point(key));
        builder_.set_unique_vertex({ComponentID{"Surface", id}, created}, unique_vertex(key));
      }
    }
    for (int j = 0; j < n_; ++j) {
      for (int i = 0; i < n_; ++i) {
        // Each cell is split along its diagonal from (i, j) to (i + 1, j + 1); both triangles turn
        // the same way as u then v, so every triangle faces along u x v.
        grid->create_triangle({vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1)});
        grid->create_triangle({vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1)});
      }
    }
    // Without computed adjacencies check_brep_input refuses interior edges that two triangles
    // share in opposite directions.
    grid->compute_polygon_adjacencies();
    // The four sides run from the origin and from its two neighbouring corners along the other
    // step; through the line cache they coincide with sides already built by neighbouring faces.
    for (auto const& side : {line(origin, u), line(origin, v), line(add(origin, u, n_), v),
                             line(add(origin, v, n_), u)}) {
      builder_.add_line_surface_boundary_relationship(side, id);
    }
    return id;
  }

 private:
  BRepBuilder& builder_;
  int n_;
  absl::flat_hash_map<Key, index_t> unique_vertices_;
  absl::flat_hash_map<Key, uuid> corners_;
  absl::flat_hash_map<std::pair<Key, Key>, uuid> lines_;
};

}  // namespace

// Mesh vertex v is used directly as the index of points[v], so triangles are given in the order of
// `points`; unique_vertices may be shorter than points, and missing or NO_ID entries get new
// unique vertices.
uuid add_triangulated_surface(BRep& brep, absl::Span<Point<3> const> points,
                              absl::Span<std::array<index_t, 3> const> triangles,
                              absl::Span<index_t const> unique_vertices) {
  BRepBuilder builder{brep};
  uuid const& id = builder.add_surface();
  auto& mesh =
      dynamic_cast<TriangulatedSurface<3>&>(builder.modifiable_surface(id).get_modifiable_mesh());
  auto surface = TriangulatedSurfaceBuilder<3>::create(mesh);
  for (index_t v = 0; v < points.size(); ++v) {
    surface->create_point(points[v]);
    const bool given = v < unique_vertices.size() && unique_vertices[v] != NO_ID;
    builder.set_unique_vertex({ComponentID{"Surface", id}, v},
                              given ? unique_vertices[v] : builder.create_unique_vertex());
  }
  for (auto const& triangle : triangles) surface->create_triangle(triangle);
  // Adjacencies are computed after all triangles exist, so that the surface passes
  // check_brep_input.
  surface->compute_polygon_adjacencies();
  return id;
}

BoxRowBRep make_box_row_brep(index_t nb_blocks, index_t n) {
  BoxRowBRep fixture;
  BRepBuilder builder{fixture.brep};
  // With lattice step 1/n, block b spans keys x = b * n to (b + 1) * n, the unit interval [b, b +
  // 1].
  const int s = static_cast<int>(n);
  Lattice lattice{builder, s};
  const Key x{{1, 0, 0}};
  const Key y{{0, 1, 0}};
  const Key z{{0, 0, 1}};
  std::vector<uuid> squares;  // x = 0, 1, ..., nb_blocks
  // Builds the nb_blocks + 1 squares x = 0, ..., nb_blocks before any block, so that block b can
  // take squares b and b + 1.
  for (index_t i = 0; i <= nb_blocks; ++i) {
    const Key origin{{static_cast<int>(i) * s, 0, 0}};
    // The first square faces -x, every other one +x.
    squares.push_back(i == 0 ? lattice.surface(origin, z, y) : lattice.surface(origin, y, z));
    // Only squares strictly between two blocks count as shared; with one block the list stays
    // empty.
    if (i > 0 && i < nb_blocks) fixture.shared_surfaces.push_back(squares.back());
  }
  for (index_t b = 0; b < nb_blocks; ++b) {
    const Key origin{{static_cast<int>(b) * s, 0, 0}};
    uuid const& block = builder.add_block();
    fixture.blocks.push_back(block);
    // Square b and square b + 1 are the x faces; the others face outward: x x z = -y at y = 0, z x
    // x = +y at y = 1, y x x = -z at z = 0 and x x y = +z at z = 1.
    const std::array<uuid, 6> faces{{squares[b], squares[b + 1],
                                     lattice.surface(origin, x, z),
                                     lattice.surface(add(origin, y, s), z, x),
                                     lattice.surface(origin, y, x),
                                     lattice.surface(add(origin, z, s), x, y)}};
    for (auto const& face : faces) builder.add_surface_block_boundary_relationship(face, block);
  }
  return fixture;
}

void jitter_surface_interiors(BRep& brep, double amplitude, std::uint32_t seed) {
  // The seed fixes the sequence of offsets, so the same model and seed move the same vertices by
  // the same amounts; each offset is drawn uniformly between -amplitude and amplitude.
  std::mt19937 random{seed};
  std::uniform_real_distribution<double> offset{-amplitude, amplitude};
  BRepBuilder builder{brep};
  for (auto const& surface : brep.surfaces()) {
    auto& mesh = dynamic_cast<TriangulatedSurface<3>&>(
        builder.modifiable_surface(surface.id()).get_modifiable_mesh());
    // An empty mesh is skipped because the flatness test compares every vertex with vertex 0.
    if (mesh.nb_vertices() == 0) continue;
    // The axis along which the surface is flat is left alone.
    index_t flat_axis = 0;
    for (index_t axis = 0; axis < 3; ++axis) {
      bool is_flat = true;
      for (index_t v = 1; v < mesh.nb_vertices() && is_flat; ++v) {
        is_flat = mesh.point(v).value(axis) == mesh.point(0).value(axis);
      }
      if (is_flat) flat_axis = axis;
    }
    auto editor = TriangulatedSurfaceBuilder<3>::create(mesh);
    for (index_t v = 0; v < mesh.nb_vertices(); ++v) {
      // Vertices linked to a line or corner stay put, so the surface still meets its boundary and
      // its neighbours.
      const index_t u = brep.unique_vertex({surface.component_id(), v});
      if (brep.has_component_mesh_vertices(u, "Line") ||
          brep.has_component_mesh_vertices(u, "Corner")) {
        continue;
      }
      Point<3> moved = mesh.point(v);
      for (index_t axis = 0; axis < 3; ++axis) {
        // Two offsets are drawn per moved vertex, one for each axis other than the flat one.
        if (axis != flat_axis) moved.set_value(axis, moved.value(axis) + offset(random));
      }
      editor->set_point(v, moved);
    }
  }
}

SheetWithFinBRep make_sheet_with_fin() {
  SheetWithFinBRep fixture;
  const auto at = [](double x, double y, double z) { return Point<3>{{x, y, z}}; };
  const std::array<Point<3>, 4> fin_points{
      {at(0, 0, 0), at(0.5, 0.3, 0), at(1, 0, 0), at(0.5, -2, 0.3)}};
  const std::array<std::array<index_t, 3>, 2> fin_triangles{{{1, 3, 0}, {3, 1, 2}}};
  // The fin is added with no unique vertices given, so all four of its vertices get new ones; fin
  // vertices 0, 1, 2 are A, B, C and vertex 3 is T.
  fixture.fin = add_triangulated_surface(fixture.brep, fin_points, fin_triangles);
  const ComponentID fin{"Surface", fixture.fin};
  // Takes the unique vertices of the fin's A, B, C in that order, so that sheet vertices 0, 1, 2
  // are linked to them.
  const std::array<index_t, 3> row{{fixture.brep.unique_vertex({fin, 0}),
                                    fixture.brep.unique_vertex({fin, 1}),
                                    fixture.brep.unique_vertex({fin, 2})}};
  // A, B, C, U1, U2, U3, D0, D, D2.
  const std::array<Point<3>, 9> sheet_points{
      {at(0, 0, 0), at(0.5, 0.3, 0), at(1, 0, 0), at(0, 1, 0), at(0.5, 1, 0), at(1, 1, 0),
       at(0, -1, 0), at(0.5, -1, 0), at(1, -1, 0)}};
  const std::array<std::array<index_t, 3>, 8> sheet_triangles{{{0, 1, 3},
                                                               {1, 4, 3},
                                                               {1, 2, 4},
                                                               {2, 5, 4},
                                                               {0, 6, 7},
                                                               {0, 7, 1},
                                                               {1, 7, 2},
                                                               {7, 8, 2}}};
  // Sheet vertices 0, 1, 2 (A, B, C) take the fin's unique vertices; the other six get new ones,
  // and no line or corner is added.
  fixture.sheet = add_triangulated_surface(fixture.brep, sheet_points, sheet_triangles, row);
  return fixture;
}

}  // namespace test
}  // namespace tarnix
