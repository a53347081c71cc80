#pragma once

#include <vector>

#include <absl/types/span.h>

#include <ulvane/mesh/mesh_handles.h>
#include <ulvane/mesh/triangulated_surface.h>
#include <ulvane/mesh/triangulated_surface_builder.h>

namespace tarnix {
namespace detail {

//! Moves every fan of the vertex but the last one found to a new vertex at
//! the same point, so that the surface is manifold there. `corners` are all
//! the corners of the vertex on active triangles.
//! \return the new vertices, in the order made; none when the vertex has
//! one fan.
//! \throw UlvaneException when its fans do not account for its corners
//! (a broken surface).
std::vector<unsigned int> split_non_manifold_vertex(TriangulatedSurface<2> const& mesh,
                                                    TriangulatedSurfaceBuilder<2>& builder,
                                                    unsigned int vertex,
                                                    absl::Span<PolygonVertex const> corners);

}  // namespace detail
}  // namespace tarnix
