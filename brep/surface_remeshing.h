#pragma once

#include <ulvane/model/brep.h>
#include <vantrel/core.h>

namespace tarnix {
namespace detail {

//! Remeshes the corners, lines and surfaces of the record's output model
//! with the sibling steps, in that order, once every input surface mesh is
//! found to be a `TriangulatedSurface<3>`.
//! \throw UlvaneException "[surface_remeshing] All surfaces should be
//! TriangulatedSurfaces" before any step runs when one is not.
void surface_remeshing(RemeshingData<BRep, 3>& data);

//! The steps of `remesh` after the intersection repair: the blocks meshed,
//! with their edges and facets enabled, then the lines and surfaces
//! relaxed by the sibling steps.
void finish_remesh(BRep& output, Metric<3> const& metric);

}  // namespace detail
}  // namespace tarnix
