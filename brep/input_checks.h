#pragma once

// Checks of the model that a host hands to `remesh`, made before the first
// step so that bad input raises one clear exception and leaves the model
// as it was.

#include <absl/strings/string_view.h>

#include <ulvane/model/brep.h>

namespace tarnix {
namespace detail {

//! \throw UlvaneException "[surface_remeshing] All surfaces should be
//! TriangulatedSurfaces" when a surface mesh of the model is not a
//! `TriangulatedSurface<3>`.
void check_triangulated_surfaces(BRep const& brep);

//! Checks the surfaces of a model before `step` runs on it: first that
//! every surface mesh is triangulated (`check_triangulated_surfaces`), then,
//! surface by surface in the order of the model's surface range, that every
//! coordinate is finite, that every vertex is in a triangle and that the
//! polygon adjacencies were computed: an edge without adjacency along which
//! another triangle runs the other way is refused, unless a line of the
//! model has an edge between the same unique vertices (the surface is then
//! cut open along the line). Inactive triangles are ignored.
//! \throw UlvaneException "[<step>] ..." naming the surface ("Surface
//! <uuid>") and the vertex or the triangle.
void check_brep_input(BRep const& brep, absl::string_view step);

}  // namespace detail
}  // namespace tarnix
