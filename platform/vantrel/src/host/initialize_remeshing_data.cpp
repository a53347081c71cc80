#include <vantrel/initialize_remeshing_data.h>

#include "output_topology.h"

#include <ulvane/model/section.h>
#include <ulvane/model/section_builder.h>

namespace tarnix {

class SectionGeometricModifier;

namespace {

// Adds to `output` one empty component per component of `input`, with the
// same relations, and returns the mapping from input to output ids.
ModelCopyMapping create_output_topology(Section const& input, Section& output) {
  SectionBuilder builder{output};
  ModelCopyMapping mapping;
  // Every type first: adding one may move the others' mappings.
  for (auto const& type : {Corner<2>::component_type_static(), Line<2>::component_type_static(),
                           Surface<2>::component_type_static()}) {
    mapping.emplace(type);
  }
  detail::create_corners_lines_surfaces<2>(input, builder, mapping);
  return mapping;
}

}  // namespace

template <>
RemeshingData<Section, 2> initialize_remeshing_data<SectionBuilder, SectionGeometricModifier,
                                                    Section, 2>(Section const& input,
                                                                Section& output,
                                                                Metric<2> const& metric) {
  auto working = std::make_unique<Section>();
  ModelCopyMapping input_to_working = SectionBuilder{*working}.copy(input);
  ModelCopyMapping input_to_output = create_output_topology(input, output);
  return RemeshingData<Section, 2>{input,  std::move(working), std::move(input_to_working),
                                   output, std::move(input_to_output), metric};
}

}  // namespace tarnix
