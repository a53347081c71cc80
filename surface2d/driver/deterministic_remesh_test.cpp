// One input gives one output, bit for bit, in every process and for every
// number of workers: the remeshing takes nothing from the iteration order of
// hash containers, which changes with the process (a per-process seed) and
// with the addresses of the tables.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <section_generator.h>
#include <stress_metric.h>
#include <ulvane/mesh/triangulated_surface.h>

extern char** environ;

namespace tarnix {
namespace {

constexpr char OUTPUT_VARIABLE[] = "TARNIX_TEST_REMESH_OUTPUT";
constexpr char CHILD_TEST[] = "DeterministicRemesh.DISABLED_WritesTheOutputOfThisProcess";

// Generated sections whose remeshing reaches every choice that once
// followed a hash container's order.
struct GeneratedCase {
  std::uint64_t seed;
  index_t min_cells;
  index_t max_cells;
  double jitter;
  index_t max_internal_lines;
  double smallest;  // metric lengths, in domain sizes
  double largest;
};

GeneratedCase const CASES[] = {
    // Two internal lines of one surface opened, a region the front left
    // open with a ring of several seeds, and gaps closed after it.
    {1091, 4, 30, 1e-10, 2, 0.01, 0.2},
    // A closing withdrawn for the output vertices it encloses, two of
    // them then tried in turn.
    {18, 4, 24, 0.2, 4, 0.01, 0.3},
    // Gaps between the remeshed surface and its lines, whose walks once
    // started at a hash table's first entry: the output changed from one
    // process to the next.
    {15, 4, 24, 0.2, 4, 0.01, 0.3},
};

// Every output surface of every case in the input's order: its points, bit
// for bit, and its triangles.
std::string remesh_output() {
  std::ostringstream text;
  text << std::hexfloat;
  for (auto const& c : CASES) {
    stress::RandomChoices choices{c.seed};
    stress::ShapeOptions options;
    options.min_cells = c.min_cells;
    options.max_cells = c.max_cells;
    options.jitter = c.jitter;
    options.max_internal_lines = c.max_internal_lines;
    auto const input = stress::generate_section(choices, options);
    double const low = std::max(c.smallest * input.size, input.line_length / 2000.0);
    auto const metric = stress::StressMetric::random(choices, input.size, low,
                                                     std::max(low, c.largest * input.size));
    Section output;
    auto const data = stress::remesh_section(input.section, output, metric);
    auto const& to_output = data.input_to_output.at("Surface");
    for (auto const& input_surface : input.section.surfaces()) {
      auto const& mesh = dynamic_cast<TriangulatedSurface<2> const&>(
          output.surface(to_output.in2out(input_surface.id())).mesh());
      text << "surface " << mesh.nb_vertices() << " " << mesh.nb_polygons() << "\n";
      for (index_t v = 0; v < mesh.nb_vertices(); ++v) {
        text << mesh.point(v).value(0) << " " << mesh.point(v).value(1) << "\n";
      }
      for (index_t t = 0; t < mesh.nb_polygons(); ++t) {
        text << mesh.polygon_vertex({t, 0}) << " " << mesh.polygon_vertex({t, 1}) << " "
             << mesh.polygon_vertex({t, 2}) << "\n";
      }
    }
  }
  return text.str();
}

// The output of `remesh_output` in a new process of this test program, with
// the number of workers given.
std::string remesh_in_child_process(std::string const& nb_workers, std::string const& path) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string const variable{*entry};
    if (variable.rfind("TARNIX_NUM_THREADS=", 0) == 0) continue;
    variables.push_back(variable);
  }
  variables.push_back("TARNIX_NUM_THREADS=" + nb_workers);
  variables.push_back(std::string{OUTPUT_VARIABLE} + "=" + path);
  std::vector<char*> environment;
  for (auto& variable : variables) environment.push_back(&variable[0]);
  environment.push_back(nullptr);
  std::string program = "/proc/self/exe";
  std::string filter = std::string{"--gtest_filter="} + CHILD_TEST;
  std::string disabled = "--gtest_also_run_disabled_tests";
  std::vector<char*> arguments{&program[0], &filter[0], &disabled[0], nullptr};

  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments.data(),
                  environment.data()) != 0) {
    ADD_FAILURE() << "cannot start a child process";
    return {};
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the child process with " << nb_workers << " workers failed";
    return {};
  }
  std::ifstream file{path};
  std::stringstream text;
  text << file.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

TEST(DeterministicRemesh, DISABLED_WritesTheOutputOfThisProcess) {
  char const* path = std::getenv(OUTPUT_VARIABLE);
  ASSERT_NE(path, nullptr) << "run by SameOutputInEveryProcessAndForEveryNumberOfWorkers";
  std::ofstream{path} << remesh_output();
}

TEST(DeterministicRemesh, SameOutputInEveryProcessAndForEveryNumberOfWorkers) {
  auto const path = ::testing::TempDir() + "deterministic_remesh_" + std::to_string(getpid());
  std::string first;
  for (std::string const nb_workers : {"1", "8", "1", "8"}) {
    auto const output = remesh_in_child_process(nb_workers, path);
    ASSERT_NE(output.find("surface"), std::string::npos);
    if (first.empty()) {
      first = output;
      continue;
    }
    // Compared line by line, so that a difference names its place.
    std::istringstream expected{first};
    std::istringstream actual{output};
    std::string expected_line;
    std::string actual_line;
    for (int line = 1; std::getline(expected, expected_line); ++line) {
      ASSERT_TRUE(std::getline(actual, actual_line)) << nb_workers << " workers, line " << line;
      ASSERT_EQ(expected_line, actual_line) << nb_workers << " workers, line " << line;
    }
    ASSERT_FALSE(std::getline(actual, actual_line)) << nb_workers << " workers: longer output";
  }
}

}  // namespace
}  // namespace tarnix
