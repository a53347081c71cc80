#pragma once

#include <ulvane/basic/common.h>
#include <ulvane/model/corner.h>
#include <ulvane/model/line.h>
#include <ulvane/model/model_copy_mapping.h>
#include <ulvane/model/surface.h>
#include <vantrel/core.h>

namespace tarnix {
namespace detail {

//! Adds through `builder` one empty corner, line and surface per corner,
//! line and surface of `input`, records each pair in `mapping` (whose
//! "Corner", "Line" and "Surface" entries must exist already: adding an
//! entry may move the others), and gives the new components the relations
//! of theirs: corners bounding lines, lines bounding surfaces or inside
//! them, corners inside surfaces.
template <index_t D, typename Model, typename Builder>
void create_corners_lines_surfaces(Model const& input, Builder& builder,
                                   ModelCopyMapping& mapping) {
  auto& corners = mapping.at(Corner<D>::component_type_static());
  auto& lines = mapping.at(Line<D>::component_type_static());
  auto& surfaces = mapping.at(Surface<D>::component_type_static());
  for (auto const& corner : input.corners()) corners.map(corner.id(), builder.add_corner());
  for (auto const& line : input.lines()) lines.map(line.id(), builder.add_line());
  for (auto const& surface : input.surfaces()) {
    surfaces.map(surface.id(), builder.add_surface());
  }
  for (auto const& line : input.lines()) {
    for (auto const& corner : input.boundaries(line)) {
      builder.add_corner_line_boundary_relationship(corners.in2out(corner.id()),
                                                    lines.in2out(line.id()));
    }
  }
  for (auto const& surface : input.surfaces()) {
    auto const& out = surfaces.in2out(surface.id());
    for (auto const& line : input.boundaries(surface)) {
      builder.add_line_surface_boundary_relationship(lines.in2out(line.id()), out);
    }
    for (auto const& line : input.internal_lines(surface)) {
      builder.add_line_surface_internal_relationship(lines.in2out(line.id()), out);
    }
    for (auto const& corner : input.internal_corners(surface)) {
      builder.add_corner_surface_internal_relationship(corners.in2out(corner.id()), out);
    }
  }
}

}  // namespace detail
}  // namespace tarnix
