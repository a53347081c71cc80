#pragma once

// Small BRep models for the tests and benchmarks of the BRep pipeline.

#include <array>
#include <cstdint>
#include <vector>

#include <absl/types/span.h>

#include <ulvane/basic/common.h>
#include <ulvane/basic/uuid.h>
#include <ulvane/geometry/point.h>
#include <ulvane/model/brep.h>

namespace tarnix {
namespace test {

//! Adds a surface with the given triangles to the model. Vertex v is
//! linked to unique_vertices[v] when that is given and not NO_ID, else to
//! a new unique vertex. \return the surface id.
uuid add_triangulated_surface(BRep& brep, absl::Span<Point<3> const> points,
                              absl::Span<std::array<index_t, 3> const> triangles,
                              absl::Span<index_t const> unique_vertices = {});

//! A row of unit cubes along x: block b is [b, b + 1] x [0, 1] x [0, 1],
//! and the square x = b + 1 is one surface shared by blocks b and b + 1.
//! Every face is an n x n grid of triangle pairs (outer faces facing out,
//! shared ones along +x), every box edge a line of n edges, every box
//! vertex a corner. Vertices at one place share one unique vertex.
struct BoxRowBRep {
  BRep brep;
  std::vector<uuid> blocks;
  //! The squares x = 1, ..., nb_blocks - 1 between two blocks.
  std::vector<uuid> shared_surfaces;
};
BoxRowBRep make_box_row_brep(index_t nb_blocks, index_t n);

//! A fin standing on a bent row of a flat sheet. The sheet lies in the
//! plane z = 0: the row A (0, 0), B (0.5, 0.3), C (1, 0), the vertices
//! U1, U2, U3 at y = 1 and D0, D, D2 at y = -1 (x = 0, 0.5, 1), and the
//! triangles (A, B, U1), (B, U2, U1), (B, C, U2), (C, U3, U2) above the row
//! and (A, D0, D), (A, D, B), (B, D, C), (D, D2, C) below it. The fin
//! (added first) has the triangles (B, T, A) and (T, B, C) with
//! T = (0.5, -2, 0.3), leaning low over the sheet below the row; its
//! vertices A, B, C are linked to the sheet's. Swapping its edge B-T into
//! A-C raises its smallest quality and the two triangles are nearly
//! coplanar, but the new triangle (C, T, A) would stand on the chord A-C,
//! which the sheet edge B-D passes through.
struct SheetWithFinBRep {
  BRep brep;
  uuid fin;
  uuid sheet;
};
SheetWithFinBRep make_sheet_with_fin();

//! Moves every surface vertex that lies on no line and no corner within its
//! (axis-aligned, planar) surface, by up to `amplitude` along each of the
//! two axes of the surface's plane.
void jitter_surface_interiors(BRep& brep, double amplitude, std::uint32_t seed);

}  // namespace test
}  // namespace tarnix
