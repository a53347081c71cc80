/*
 * Runs the whole remesh of a boundary representation in a fixed order: the input is checked, the
 * output and the shared remeshing data are set up, then corners, lines and surfaces are remeshed,
 * surfaces are post-processed and their intersections repaired, and blocks are meshed last. Blocks
 * come after every surface step, so the solid meshes are built on the final surfaces. The mapping
 * from input to output components is carried in the remeshing data and returned with the output
 * model.
 */
#include <tarnix/brep/remesh.h>

#include <memory>
#include <utility>

#include <ulvane/model/brep_builder.h>

#include <morvex/modifier_model.h>
#include <vantrel/corner.h>
#include <vantrel/initialize_remeshing_data.h>
#include <vantrel/line3d.h>
#include <vantrel/solid.h>
#include <vantrel/surface3d.h>

#include "brep/input_checks.h"
#include "brep/post_process_surfaces.h"
#include "brep/repair_surface_intersections.h"
#include "brep/surface_remeshing.h"

namespace tarnix {
namespace detail {

void surface_remeshing(RemeshingData<BRep, 3>& data) {
  // Checked before any remeshing step, so a refused surface leaves the output corners, lines and
  // surfaces with empty meshes.
  check_triangulated_surfaces(data.input);
  remesh_corners(data);
  remesh_lines(data);
  remesh_surfaces(data);
}

void finish_remesh(BRep& output, Metric<3> const& metric) {
  mesh(output, metric);
  for (auto const& block : output.blocks()) {
    auto const& block_mesh = block.get_mesh();
    // mesh() alone leaves edges and facets disabled, so they are enabled here before the relaxing
    // passes.
    block_mesh.enable_edges();
    block_mesh.enable_facets();
  }
  relax_lines(output, metric);
  relax_surfaces(output, metric);
}

}  // namespace detail

std::tuple<BRep, ModelCopyMapping> remesh(BRep const& input, Metric<3> const& metric) {
  // Runs before the output is built, so refused input throws with the input left as it was.
  detail::check_brep_input(input, "remesh");
  BRep output;
  auto data = initialize_remeshing_data<BRepBuilder, BRepGeometricModifier, BRep, 3>(
      input, output, metric);
  detail::surface_remeshing(data);
  detail::post_process_surfaces(data);
  detail::repair_surface_intersections(data);
  detail::finish_remesh(output, metric);
  return std::make_tuple(std::move(output), std::move(data.input_to_output));
}

void mesh(BRep& model, Metric<3> const& metric) {
  RemeshingData<BRep, 3> data{model, std::make_unique<BRep>(), ModelCopyMapping{},
                              model, ModelCopyMapping{},       metric};
  mesh_blocks(data);
}

}  // namespace tarnix
