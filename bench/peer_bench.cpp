// Comparison with an established mesher: meshes planar domains to a size
// field with Gmsh's Frontal-Delaunay algorithm and with this project's 2D
// pipeline, measures both outputs with the same code and prints one
// markdown table (`bash scripts/bench.sh peer`).
//
// Domains: the unit square; the unit square minus the disc of radius 0.25
// at (0.5, 0.5); the L-shape [0,1]x[0,0.5] u [0,0.5]x[0.5,1] split into two
// surfaces by the line x = 0.5, y in [0, 0.5]. Size fields: uniform
// h = 0.01 and graded h = 0.002 + 0.05 |x - 0.5|. Every curve is sampled at
// equal steps of metric length: the samples are Gmsh's boundary and the
// project's lines. The project starts from a triangulation of each surface
// as a host has one: coarse (the boundary samples alone, long thin
// triangles) or fine (also a jittered grid of inner points at 0.7 h; at
// 0.7 * 0.01 on the graded field). Gmsh's initial mesh (the constrained
// triangulation of the given points, no point added) makes both inputs,
// outside the timed runs.
//
// Options: --reps N, --h (the uniform target), --case and --only (the rows
// whose case, or input and mesher, hold a text).
//
// A time is the median of --reps runs (3) of the whole call, from the
// domain's arrays to the output's arrays: Gmsh's model, meshing and mesh
// query; the project's Section, pipeline and output read. One thread for
// both (General.NumThreads = 1, TARNIX_NUM_THREADS = 1).
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gmsh.h>

#include <tarnix/surface2d/relax_surfaces.h>
#include <tarnix/surface2d/remesh_surfaces.h>
#include <ulvane/basic/progress_logger.h>
#include <ulvane/mesh/edged_curve_builder.h>
#include <ulvane/mesh/point_set_builder.h>
#include <ulvane/mesh/triangulated_surface.h>
#include <ulvane/mesh/triangulated_surface_builder.h>
#include <ulvane/model/section.h>
#include <ulvane/model/section_builder.h>
#include <vantrel/corner.h>
#include <vantrel/initialize_remeshing_data.h>
#include <vantrel/line2d.h>

namespace tarnix {
namespace {

struct Xy {
  double x;
  double y;
};

using SizeField = std::function<double(double, double)>;

double graded_size(double x, double) { return 0.002 + 0.05 * std::fabs(x - 0.5); }

// A curve as its samples from one corner to the other; a closed curve ends
// where it starts.
using Curve = std::vector<index_t>;
// A closed loop of curves, each run forwards or reversed.
using Loop = std::vector<std::pair<index_t, bool>>;

struct Domain {
  std::vector<Xy> points;  // the curves' samples
  std::vector<Curve> curves;
  std::vector<std::vector<Loop>> regions;  // counter-clockwise outer loop, clockwise holes
  double area{0};
};

// The triangles of each region, on one set of points.
struct Mesh {
  std::vector<Xy> points;
  std::vector<std::vector<std::array<index_t, 3>>> surfaces;
};

index_t add_point(Domain& domain, Xy const& point) {
  domain.points.push_back(point);
  return static_cast<index_t>(domain.points.size() - 1);
}

// Adds the curve t in [0, 1] -> at(t) from corner `from` to corner `to`,
// sampled at equal steps of metric length (a closed curve gets at least
// three edges).
void add_curve(Domain& domain, index_t from, index_t to, std::function<Xy(double)> const& at,
               SizeField const& size) {
  constexpr int NB_PARTS = 20000;
  std::vector<double> metric_length{0.0};
  for (int i = 1; i <= NB_PARTS; ++i) {
    Xy const a = at(static_cast<double>(i - 1) / NB_PARTS);
    Xy const b = at(static_cast<double>(i) / NB_PARTS);
    metric_length.push_back(metric_length.back() + std::hypot(b.x - a.x, b.y - a.y) /
                                                       size(0.5 * (a.x + b.x), 0.5 * (a.y + b.y)));
  }
  double const total = metric_length.back();
  int nb_edges = std::max(1, static_cast<int>(std::lround(total)));
  if (from == to) nb_edges = std::max(nb_edges, 3);
  Curve curve{from};
  std::size_t part = 0;
  for (int k = 1; k < nb_edges; ++k) {
    double const target = total * k / nb_edges;
    while (metric_length[part + 1] < target) ++part;
    double const s = (target - metric_length[part]) / (metric_length[part + 1] - metric_length[part]);
    curve.push_back(add_point(domain, at((static_cast<double>(part) + s) / NB_PARTS)));
  }
  curve.push_back(to);
  domain.curves.push_back(curve);
}

void add_segment(Domain& domain, index_t from, index_t to, SizeField const& size) {
  Xy const a = domain.points[from];
  Xy const b = domain.points[to];
  add_curve(domain, from, to,
            [a, b](double t) { return Xy{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }, size);
}

// The samples around a loop, each once.
std::vector<index_t> loop_points(Domain const& domain, Loop const& loop) {
  std::vector<index_t> points;
  for (auto const& [curve, reversed] : loop) {
    Curve samples = domain.curves[curve];
    if (reversed) std::reverse(samples.begin(), samples.end());
    points.insert(points.end(), samples.begin(), samples.end() - 1);
  }
  return points;
}

double signed_area(Domain const& domain, Loop const& loop) {
  auto const points = loop_points(domain, loop);
  double area = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    Xy const& a = domain.points[points[i]];
    Xy const& b = domain.points[points[(i + 1) % points.size()]];
    area += 0.5 * (a.x * b.y - b.x * a.y);
  }
  return area;
}

// "square", "hole" or "L-shape".
Domain make_domain(std::string const& name, SizeField const& size) {
  Domain domain;
  auto const corner = [&domain](double x, double y) { return add_point(domain, {x, y}); };
  if (name == "L-shape") {
    index_t const a = corner(0, 0), b = corner(0.5, 0), c = corner(1, 0), d = corner(1, 0.5),
                  e = corner(0.5, 0.5), f = corner(0.5, 1), g = corner(0, 1);
    for (auto const& [from, to] : std::vector<std::pair<index_t, index_t>>{
             {a, b}, {b, c}, {c, d}, {d, e}, {b, e}, {e, f}, {f, g}, {g, a}}) {
      add_segment(domain, from, to, size);
    }
    // The line from b to e (curve 4) bounds both surfaces.
    domain.regions = {{{{0, false}, {4, false}, {5, false}, {6, false}, {7, false}}},
                      {{{1, false}, {2, false}, {3, false}, {4, true}}}};
  } else {
    index_t const a = corner(0, 0), b = corner(1, 0), c = corner(1, 1), d = corner(0, 1);
    for (auto const& [from, to] :
         std::vector<std::pair<index_t, index_t>>{{a, b}, {b, c}, {c, d}, {d, a}}) {
      add_segment(domain, from, to, size);
    }
    domain.regions = {{{{0, false}, {1, false}, {2, false}, {3, false}}}};
    if (name == "hole") {
      // Clockwise, from its corner at (0.75, 0.5).
      index_t const start = corner(0.75, 0.5);
      add_curve(domain, start, start,
                [](double t) {
                  return Xy{0.5 + 0.25 * std::cos(2 * M_PI * t), 0.5 - 0.25 * std::sin(2 * M_PI * t)};
                },
                size);
      domain.regions[0].push_back({{4, false}});
    }
  }
  for (auto const& region : domain.regions) {
    for (auto const& loop : region) domain.area += signed_area(domain, loop);
  }
  return domain;
}

bool in_region(Domain const& domain, std::vector<Loop> const& region, Xy const& p) {
  bool inside = false;
  for (auto const& loop : region) {
    auto const points = loop_points(domain, loop);
    for (std::size_t i = 0; i < points.size(); ++i) {
      Xy const& a = domain.points[points[i]];
      Xy const& b = domain.points[points[(i + 1) % points.size()]];
      if ((a.y > p.y) != (b.y > p.y) && a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y) > p.x) {
        inside = !inside;
      }
    }
  }
  return inside;
}

double distance_to_curves(Domain const& domain, Xy const& p) {
  double distance = INFINITY;
  for (auto const& curve : domain.curves) {
    for (std::size_t i = 0; i + 1 < curve.size(); ++i) {
      Xy const& a = domain.points[curve[i]];
      Xy const& b = domain.points[curve[i + 1]];
      double const dx = b.x - a.x;
      double const dy = b.y - a.y;
      double const t =
          std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      distance = std::min(distance, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
  }
  return distance;
}

// The points of a grid of the given spacing over the unit square, each moved
// by up to 0.3 spacing along each axis, that lie inside a region and at
// least half a spacing from the curves; grouped by region.
std::vector<std::vector<Xy>> jittered_grid(Domain const& domain, double spacing) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> jitter(-0.3 * spacing, 0.3 * spacing);
  std::vector<std::vector<Xy>> points(domain.regions.size());
  for (double x = spacing / 2; x < 1; x += spacing) {
    for (double y = spacing / 2; y < 1; y += spacing) {
      Xy const p{x + jitter(random), y + jitter(random)};
      for (std::size_t r = 0; r < domain.regions.size(); ++r) {
        if (in_region(domain, domain.regions[r], p) && distance_to_curves(domain, p) >= spacing / 2) {
          points[r].push_back(p);
        }
      }
    }
  }
  return points;
}

// ---- Gmsh

// Gmsh's model of the domain: a point per sample (tag: index + 1), a
// straight line with no inner node per boundary edge, a plane surface per
// region (tag: region + 1).
void add_gmsh_domain(Domain const& domain) {
  gmsh::model::add("domain");
  for (std::size_t i = 0; i < domain.points.size(); ++i) {
    gmsh::model::geo::addPoint(domain.points[i].x, domain.points[i].y, 0, 1.0,
                               static_cast<int>(i + 1));
  }
  std::vector<std::vector<int>> curve_lines;
  for (auto const& curve : domain.curves) {
    curve_lines.emplace_back();
    for (std::size_t i = 0; i + 1 < curve.size(); ++i) {
      int const line = gmsh::model::geo::addLine(static_cast<int>(curve[i] + 1),
                                                 static_cast<int>(curve[i + 1] + 1));
      gmsh::model::geo::mesh::setTransfiniteCurve(line, 2);
      curve_lines.back().push_back(line);
    }
  }
  for (std::size_t r = 0; r < domain.regions.size(); ++r) {
    std::vector<int> wires;
    for (auto const& loop : domain.regions[r]) {
      std::vector<int> lines;
      for (auto const& [curve, reversed] : loop) {
        auto const& forward = curve_lines[curve];
        if (reversed) {
          std::transform(forward.rbegin(), forward.rend(), std::back_inserter(lines),
                         [](int line) { return -line; });
        } else {
          lines.insert(lines.end(), forward.begin(), forward.end());
        }
      }
      wires.push_back(gmsh::model::geo::addCurveLoop(lines));
    }
    gmsh::model::geo::addPlaneSurface(wires, static_cast<int>(r + 1));
  }
}

// Meshes the current model, reads its triangles and removes the model. Gmsh
// meshes a plane surface along its normal, which may point down: such a
// surface's triangles are turned counter-clockwise.
Mesh mesh_gmsh_model(std::size_t nb_surfaces) {
  gmsh::model::mesh::generate(2);
  std::vector<std::size_t> tags;
  std::vector<double> coordinates;
  std::vector<double> parameters;
  gmsh::model::mesh::getNodes(tags, coordinates, parameters, -1, -1, false, false);
  Mesh mesh;
  std::vector<index_t> point_of(*std::max_element(tags.begin(), tags.end()) + 1, NO_ID);
  for (std::size_t i = 0; i < tags.size(); ++i) {
    point_of[tags[i]] = static_cast<index_t>(i);
    mesh.points.push_back({coordinates[3 * i], coordinates[3 * i + 1]});
  }
  for (std::size_t s = 0; s < nb_surfaces; ++s) {
    std::vector<std::size_t> elements;
    std::vector<std::size_t> nodes;
    gmsh::model::mesh::getElementsByType(2, elements, nodes, static_cast<int>(s + 1));
    auto& triangles = mesh.surfaces.emplace_back();
    double area = 0;
    for (std::size_t t = 0; t < elements.size(); ++t) {
      std::array<index_t, 3> const triangle{point_of[nodes[3 * t]], point_of[nodes[3 * t + 1]],
                                            point_of[nodes[3 * t + 2]]};
      Xy const& a = mesh.points[triangle[0]];
      Xy const& b = mesh.points[triangle[1]];
      Xy const& c = mesh.points[triangle[2]];
      area += (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
      triangles.push_back(triangle);
    }
    if (area < 0) {
      for (auto& triangle : triangles) std::swap(triangle[1], triangle[2]);
    }
  }
  gmsh::model::remove();
  return mesh;
}

Mesh run_gmsh(Domain const& domain, SizeField const& size) {
  add_gmsh_domain(domain);
  gmsh::model::geo::synchronize();
  gmsh::option::setNumber("Mesh.Algorithm", 6);  // Frontal-Delaunay
  gmsh::model::mesh::setSizeCallback(
      [size](int, int, double x, double y, double) { return size(x, y); });
  return mesh_gmsh_model(domain.regions.size());
}

// The triangulation of each region's boundary samples and given inner
// points, with no other point: the samples keep their indices, the inner
// points follow.
Mesh input_mesh(Domain const& domain, std::vector<std::vector<Xy>> const& inner) {
  add_gmsh_domain(domain);
  std::vector<std::vector<int>> embedded(inner.size());
  std::size_t nb_inner = 0;
  for (std::size_t r = 0; r < inner.size(); ++r) {
    for (Xy const& p : inner[r]) embedded[r].push_back(gmsh::model::geo::addPoint(p.x, p.y, 0));
    nb_inner += inner[r].size();
  }
  gmsh::model::geo::synchronize();
  for (std::size_t r = 0; r < inner.size(); ++r) {
    gmsh::model::mesh::embed(0, embedded[r], 2, static_cast<int>(r + 1));
  }
  gmsh::option::setNumber("Mesh.Algorithm", 3);  // the initial mesh only
  gmsh::model::mesh::setSizeCallback([](int, int, double, double, double) { return 1e3; });
  Mesh const gmsh_mesh = mesh_gmsh_model(domain.regions.size());
  if (gmsh_mesh.points.size() != domain.points.size() + nb_inner) {
    throw std::runtime_error("the input triangulation holds points that were not given");
  }
  std::map<std::pair<double, double>, index_t> sample_at;
  for (std::size_t i = 0; i < domain.points.size(); ++i) {
    sample_at.emplace(std::make_pair(domain.points[i].x, domain.points[i].y), i);
  }
  Mesh mesh{domain.points, {}};
  std::vector<index_t> renumbered;
  for (Xy const& p : gmsh_mesh.points) {
    auto const sample = sample_at.find({p.x, p.y});
    if (sample != sample_at.end()) {
      renumbered.push_back(sample->second);
    } else {
      renumbered.push_back(static_cast<index_t>(mesh.points.size()));
      mesh.points.push_back(p);
    }
  }
  for (auto const& triangles : gmsh_mesh.surfaces) {
    auto& surface = mesh.surfaces.emplace_back();
    for (auto const& t : triangles) {
      surface.push_back({renumbered[t[0]], renumbered[t[1]], renumbered[t[2]]});
    }
  }
  return mesh;
}

// ---- this project

struct SizeMetric final : Metric<2> {
  explicit SizeMetric(SizeField field) : size(std::move(field)) {}
  double edge_length(Point<2> const& p) const override { return size(p.value(0), p.value(1)); }
  SizeField size;
};

Point<2> point(Xy const& p) { return Point<2>{{p.x, p.y}}; }

// The domain as a Section: a corner at each curve end, a line per curve, a
// surface per region holding its input triangles; the vertices at a sample
// are linked to its unique vertex.
Section make_section(Domain const& domain, Mesh const& input) {
  Section section;
  SectionBuilder builder{section};
  std::vector<index_t> uniques(domain.points.size());
  for (auto& unique : uniques) unique = builder.create_unique_vertex();
  std::map<index_t, uuid> corners;
  for (auto const& curve : domain.curves) {
    for (index_t const sample : {curve.front(), curve.back()}) {
      if (corners.count(sample) != 0) continue;
      auto const id = builder.add_corner();
      PointSetBuilder<2>::create(builder.modifiable_corner(id).get_modifiable_mesh())
          ->create_point(point(domain.points[sample]));
      builder.set_unique_vertex({{"Corner", id}, 0}, uniques[sample]);
      corners.emplace(sample, id);
    }
  }
  std::vector<uuid> lines;
  for (auto const& curve : domain.curves) {
    auto const id = builder.add_line();
    auto line = EdgedCurveBuilder<2>::create(builder.modifiable_line(id).get_modifiable_mesh());
    bool const closed = curve.front() == curve.back();
    std::size_t const nb_points = closed ? curve.size() - 1 : curve.size();
    for (std::size_t k = 0; k < nb_points; ++k) {
      auto const v = line->create_point(point(domain.points[curve[k]]));
      builder.set_unique_vertex({{"Line", id}, v}, uniques[curve[k]]);
      if (k > 0) line->create_edge(v - 1, v);
    }
    if (closed) line->create_edge(static_cast<index_t>(nb_points - 1), 0);
    builder.add_corner_line_boundary_relationship(corners.at(curve.front()), id);
    if (!closed) builder.add_corner_line_boundary_relationship(corners.at(curve.back()), id);
    lines.push_back(id);
  }
  for (std::size_t r = 0; r < domain.regions.size(); ++r) {
    auto const id = builder.add_surface();
    auto& mesh =
        dynamic_cast<TriangulatedSurface<2>&>(builder.modifiable_surface(id).get_modifiable_mesh());
    auto surface = TriangulatedSurfaceBuilder<2>::create(mesh);
    std::vector<index_t> vertex_of(input.points.size(), NO_ID);
    for (auto const& triangle : input.surfaces[r]) {
      std::array<index_t, 3> vertices{};
      for (int k = 0; k < 3; ++k) {
        index_t const p = triangle[k];
        if (vertex_of[p] == NO_ID) {
          vertex_of[p] = surface->create_point(point(input.points[p]));
          if (p < uniques.size()) builder.set_unique_vertex({{"Surface", id}, vertex_of[p]}, uniques[p]);
        }
        vertices[k] = vertex_of[p];
      }
      surface->create_triangle(vertices);
    }
    surface->compute_polygon_adjacencies();
    std::vector<index_t> bounding;
    for (auto const& loop : domain.regions[r]) {
      for (auto const& step : loop) bounding.push_back(step.first);
    }
    std::sort(bounding.begin(), bounding.end());
    bounding.erase(std::unique(bounding.begin(), bounding.end()), bounding.end());
    for (index_t const curve : bounding) builder.add_line_surface_boundary_relationship(lines[curve], id);
  }
  return section;
}

Mesh read_section(Section const& section) {
  Mesh mesh;
  std::vector<index_t> point_of(section.nb_unique_vertices(), NO_ID);
  for (auto const& surface : section.surfaces()) {
    auto const& surface_mesh = surface.mesh();
    auto& triangles = mesh.surfaces.emplace_back();
    for (index_t t = 0; t < surface_mesh.nb_polygons(); ++t) {
      std::array<index_t, 3> triangle{};
      for (local_index_t k = 0; k < 3; ++k) {
        index_t const v = surface_mesh.polygon_vertex({t, k});
        index_t const unique = section.unique_vertex({surface.component_id(), v});
        if (point_of[unique] == NO_ID) {
          point_of[unique] = static_cast<index_t>(mesh.points.size());
          mesh.points.push_back({surface_mesh.point(v).value(0), surface_mesh.point(v).value(1)});
        }
        triangle[k] = point_of[unique];
      }
      triangles.push_back(triangle);
    }
  }
  return mesh;
}

Mesh run_project(Domain const& domain, Mesh const& input, SizeField const& size, bool relax) {
  Section const section = make_section(domain, input);
  Section output;
  SizeMetric const metric{size};
  auto data = initialize_remeshing_data<SectionBuilder, SectionGeometricModifier, Section, 2>(
      section, output, metric);
  remesh_corners(data);
  remesh_lines(data);
  remesh_surfaces(data);
  if (relax) relax_surfaces(output, metric);
  return read_section(output);
}

// ---- measures

struct Figures {
  std::size_t triangles{0};
  double min_quality{1};
  double mean_quality{0};
  double min_angle{180};
  double in_band{0};  // share of edges with length / h(midpoint) in [1/sqrt 2, sqrt 2]
  std::size_t moved{0};  // boundary samples with no output point on them
  std::size_t inverted{0};
  double area_error{0};  // relative
};

Figures measure(Domain const& domain, Mesh const& mesh, SizeField const& size) {
  Figures figures;
  double area = 0;
  std::vector<std::pair<index_t, index_t>> edges;
  for (auto const& triangles : mesh.surfaces) {
    for (auto const& triangle : triangles) {
      std::array<double, 3> sines{};
      for (int k = 0; k < 3; ++k) {
        Xy const& o = mesh.points[triangle[k]];
        Xy const& a = mesh.points[triangle[(k + 1) % 3]];
        Xy const& b = mesh.points[triangle[(k + 2) % 3]];
        double const cross = (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
        double const dot = (a.x - o.x) * (b.x - o.x) + (a.y - o.y) * (b.y - o.y);
        double const angle = std::atan2(std::fabs(cross), dot);
        sines[k] = std::sin(angle);
        figures.min_angle = std::min(figures.min_angle, angle * 180 / M_PI);
        if (k == 0) {
          area += 0.5 * cross;
          if (cross <= 0) ++figures.inverted;
        }
        edges.emplace_back(std::min(triangle[k], triangle[(k + 1) % 3]),
                           std::max(triangle[k], triangle[(k + 1) % 3]));
      }
      double const sum = sines[0] + sines[1] + sines[2];
      double const quality = sum > 0 ? 4 * sines[0] * sines[1] * sines[2] / sum : 0;
      figures.min_quality = std::min(figures.min_quality, quality);
      figures.mean_quality += quality;
      ++figures.triangles;
    }
  }
  if (figures.triangles > 0) figures.mean_quality /= static_cast<double>(figures.triangles);
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::size_t in_band = 0;
  for (auto const& [i, j] : edges) {
    Xy const& a = mesh.points[i];
    Xy const& b = mesh.points[j];
    double const ratio = std::hypot(b.x - a.x, b.y - a.y) / size(0.5 * (a.x + b.x), 0.5 * (a.y + b.y));
    if (ratio >= M_SQRT1_2 && ratio <= M_SQRT2) ++in_band;
  }
  if (!edges.empty()) figures.in_band = static_cast<double>(in_band) / static_cast<double>(edges.size());
  std::vector<std::pair<double, double>> points;
  for (Xy const& p : mesh.points) points.emplace_back(p.x, p.y);
  std::sort(points.begin(), points.end());
  for (Xy const& p : domain.points) {
    if (!std::binary_search(points.begin(), points.end(), std::make_pair(p.x, p.y))) ++figures.moved;
  }
  figures.area_error = std::fabs(area - domain.area) / domain.area;
  return figures;
}

// "ok", or what differs from the domain.
std::string conformity(Figures const& figures, std::size_t nb_samples) {
  std::string text;
  char part[80];
  auto const add = [&text, &part] { text += (text.empty() ? "" : "; ") + std::string{part}; };
  if (figures.moved > 0) {
    std::snprintf(part, sizeof part, "%zu/%zu boundary points moved", figures.moved, nb_samples);
    add();
  }
  if (figures.inverted > 0) {
    std::snprintf(part, sizeof part, "%zu inverted", figures.inverted);
    add();
  }
  if (figures.area_error >= 1e-9) {
    std::snprintf(part, sizeof part, "area off by %.1e", figures.area_error);
    add();
  }
  return text.empty() ? "ok" : text;
}

struct Run {
  double ms;  // median
  Mesh mesh;  // of the last run
};

Run time_runs(int reps, std::function<Mesh()> const& run) {
  std::vector<double> times;
  Run result{0, {}};
  for (int r = 0; r < reps; ++r) {
    auto const start = std::chrono::steady_clock::now();
    result.mesh = run();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  result.ms = times[times.size() / 2];
  return result;
}

// `gmsh_ms` is NaN when Gmsh's row did not run.
void print_row(std::string const& name, std::string const& mesher, Domain const& domain,
               SizeField const& size, Run const& run, double gmsh_ms) {
  Figures const figures = measure(domain, run.mesh, size);
  char ratio[16] = "–";
  if (!std::isnan(gmsh_ms)) std::snprintf(ratio, sizeof ratio, "%.2f", run.ms / gmsh_ms);
  std::printf("| %s | %s | %zu | %.0f | %s | %.3f | %.3f | %.1f° | %.1f %% | %s |\n", name.c_str(),
              mesher.c_str(), figures.triangles, run.ms, ratio, figures.min_quality,
              figures.mean_quality, figures.min_angle, 100 * figures.in_band,
              conformity(figures, domain.points.size()).c_str());
  std::fflush(stdout);
}

int run(int argc, char** argv) {
  int reps = 3;
  double uniform_h = 0.01;
  std::string only_case;
  std::string only_mesher;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc) {
      reps = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--h") == 0 && i + 1 < argc) {
      uniform_h = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc) {
      only_case = argv[++i];
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only_mesher = argv[++i];
    } else {
      bool const help = std::strcmp(argv[i], "--help") == 0;
      std::fprintf(help ? stdout : stderr,
                   "usage: %s [--reps N] [--h UNIFORM_H] [--case TEXT] [--only TEXT]\n"
                   "  --case, --only: the rows whose case, or input and mesher, hold TEXT\n",
                   argv[0]);
      return help ? 0 : 2;
    }
  }
  if (!(uniform_h > 0)) {
    std::fprintf(stderr, "--h must be positive\n");
    return 2;
  }
  setenv("TARNIX_NUM_THREADS", "1", 1);
  ProgressLogger::set_quiet(true);
  gmsh::initialize(0, nullptr, false);
  gmsh::option::setNumber("General.Terminal", 0);
  gmsh::option::setNumber("General.Verbosity", 0);
  gmsh::option::setNumber("General.NumThreads", 1);
  gmsh::option::setNumber("Mesh.MaxNumThreads2D", 1);
  gmsh::option::setNumber("Mesh.MeshSizeExtendFromBoundary", 0);
  gmsh::option::setNumber("Mesh.MeshSizeFromPoints", 0);
  gmsh::option::setNumber("Mesh.MeshSizeFromCurvature", 0);

  std::printf("Median of %d runs, one thread; uniform h = %g, graded h = 0.002 + 0.05 |x - 0.5|; "
              "time / Gmsh: against Gmsh's row of the same case.\n\n",
              reps, uniform_h);
  std::printf("| case | input: mesher | triangles | ms | time / Gmsh | q min | q mean | min angle "
              "| edges in [1/√2, √2]·h | conformity |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|---|\n");
  struct Field {
    char const* name;
    SizeField size;
  };
  Field const fields[] = {{"uniform", [uniform_h](double, double) { return uniform_h; }},
                          {"graded", graded_size}};
  // The fine input's grid: 0.7 h on the uniform field, the same on the
  // graded one.
  double const grid_spacing = 0.7 * uniform_h;
  auto const wanted = [&only_mesher](std::string const& mesher) {
    return mesher.find(only_mesher) != std::string::npos;
  };
  for (std::string const domain_name : {"square", "hole", "L-shape"}) {
    for (Field const& field : fields) {
      std::string const name = domain_name + " " + field.name;
      if (name.find(only_case) == std::string::npos) continue;
      Domain const domain = make_domain(domain_name, field.size);
      double gmsh_ms = NAN;
      std::string const gmsh_row = "boundary: Gmsh Frontal-Delaunay";
      if (wanted(gmsh_row)) {
        Run const gmsh = time_runs(reps, [&] { return run_gmsh(domain, field.size); });
        gmsh_ms = gmsh.ms;
        print_row(name, gmsh_row, domain, field.size, gmsh, gmsh_ms);
      }
      for (bool const fine : {false, true}) {
        std::string const input_name = fine ? "fine" : "coarse";
        if (!wanted(input_name + ": remesh") && !wanted(input_name + ": remesh + relax")) continue;
        Mesh const input = input_mesh(
            domain, fine ? jittered_grid(domain, grid_spacing)
                         : std::vector<std::vector<Xy>>(domain.regions.size()));
        for (bool const relax : {false, true}) {
          std::string const row = input_name + (relax ? ": remesh + relax" : ": remesh");
          if (!wanted(row)) continue;
          Run const project =
              time_runs(reps, [&] { return run_project(domain, input, field.size, relax); });
          print_row(name, row, domain, field.size, project, gmsh_ms);
        }
      }
    }
  }
  gmsh::finalize();
  return 0;
}

}  // namespace
}  // namespace tarnix

int main(int argc, char** argv) { return tarnix::run(argc, argv); }
