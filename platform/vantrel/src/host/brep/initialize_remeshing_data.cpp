#include <vantrel/initialize_remeshing_data.h>

#include "../output_topology.h"

#include <ulvane/model/brep.h>
#include <ulvane/model/brep_builder.h>

namespace tarnix {

namespace {

// Adds to `output` one empty component per component of `input`, with the
// same relations, and returns the mapping from input to output ids.
ModelCopyMapping create_output_topology(BRep const& input, BRep& output) {
  BRepBuilder builder{output};
  ModelCopyMapping mapping;
  // Every type first: adding one may move the others' mappings.
  for (auto const& type : {Corner<3>::component_type_static(), Line<3>::component_type_static(),
                           Surface<3>::component_type_static(),
                           Block<3>::component_type_static()}) {
    mapping.emplace(type);
  }
  detail::create_corners_lines_surfaces<3>(input, builder, mapping);
  auto& surfaces = mapping.at(Surface<3>::component_type_static());
  auto& blocks = mapping.at(Block<3>::component_type_static());
  for (auto const& block : input.blocks()) blocks.map(block.id(), builder.add_block());
  for (auto const& block : input.blocks()) {
    auto const& out = blocks.in2out(block.id());
    for (auto const& surface : input.boundaries(block)) {
      builder.add_surface_block_boundary_relationship(surfaces.in2out(surface.id()), out);
    }
  }
  return mapping;
}

}  // namespace

template <>
RemeshingData<BRep, 3> initialize_remeshing_data<BRepBuilder, BRepGeometricModifier, BRep, 3>(
    BRep const& input, BRep& output, Metric<3> const& metric) {
  auto working = std::make_unique<BRep>();
  ModelCopyMapping input_to_working = BRepBuilder{*working}.copy(input);
  ModelCopyMapping input_to_output = create_output_topology(input, output);
  return RemeshingData<BRep, 3>{input,  std::move(working), std::move(input_to_working),
                                output, std::move(input_to_output), metric};
}

}  // namespace tarnix
