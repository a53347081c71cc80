#pragma once

#include <ulvane/geometry/basic_objects.h>
#include <ulvane/geometry/bounding_box.h>
#include <ulvane/geometry/intersection.h>
#include <ulvane/geometry/position.h>

namespace tarnix {
namespace detail {

//! Whether the segment passes strictly through the triangle, decided
//! exactly: the interior of the segment meets the closed triangle, or the
//! segment meets the interior of the triangle. This is how an edge of one
//! surface is counted as crossing a triangle of another; an edge that only
//! ends on the triangle's border, or lies in its plane, does not cross it.
inline bool segment_crosses_triangle(Segment<3> const& segment, Triangle<3> const& triangle) {
  // Two exact shortcuts for what the predicate would find at a greater
  // cost (edges of neighbouring surfaces often share points): an end at a
  // vertex of the triangle can only touch it there or lie in its plane,
  // and disjoint boxes have no contact.
  BoundingBox<3> segment_box;
  for (auto const& end : segment.vertices()) {
    for (auto const& corner : triangle.vertices()) {
      if (end == corner) return false;
    }
    segment_box.add_point(end);
  }
  BoundingBox<3> triangle_box;
  for (auto const& corner : triangle.vertices()) triangle_box.add_point(corner);
  if (!segment_box.intersects(triangle_box)) return false;
  const auto position = segment_triangle_intersection_detection(segment, triangle);
  return position.first == Position::inside || position.second == Position::inside;
}

}  // namespace detail
}  // namespace tarnix
