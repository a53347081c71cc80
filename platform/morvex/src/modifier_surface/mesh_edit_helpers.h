#pragma once

// Small helpers shared by the edits of surfaces and of models.

#include <algorithm>
#include <array>

#include <ulvane/basic/common.h>
#include <ulvane/geometry/point.h>
#include <ulvane/geometry/vector.h>
#include <ulvane/mesh/triangulated_surface.h>

namespace tarnix {
namespace detail {

template <index_t D>
std::array<index_t, 3> triangle_vertices(TriangulatedSurface<D> const& mesh, index_t triangle) {
  return {{mesh.polygon_vertex({triangle, 0}), mesh.polygon_vertex({triangle, 1}),
           mesh.polygon_vertex({triangle, 2})}};
}

//! The point as a 3D vector, with z = 0 for a 2D point.
template <index_t D>
Vector<3> lift(Point<D> const& point) {
  Vector<3> lifted;
  for (index_t i = 0; i < D; ++i) lifted.set_value(i, point.value(i));
  return lifted;
}

//! The position of the point's projection along the segment, in [0, 1];
//! 0.5 for a segment of no length.
template <index_t D>
double segment_parameter(Point<D> const& from, Point<D> const& to, Point<D> const& point) {
  const Vector<D> direction{from, to};
  const double length2 = direction.length2();
  if (!(length2 > 0.0)) return 0.5;
  const double parameter = direction.dot(Vector<D>{from, point}) / length2;
  return std::min(1.0, std::max(0.0, parameter));
}

}  // namespace detail
}  // namespace tarnix
