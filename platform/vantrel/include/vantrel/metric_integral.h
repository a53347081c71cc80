#pragma once

#include <absl/container/inlined_vector.h>

#include <vantrel/core.h>

// How many target lengths, or triangles of the target length, a metric asks
// for over a segment or a triangle: the integral of the density 1 / h
// (1 / (sqrt(3) / 4 h^2) over a triangle).
//
// The integral starts as the midpoint rule, the metric read once at the
// middle of the piece (the centroid of a triangle). The same rule over the
// piece's halves (its four sub-triangles) tells how far the metric varies
// across it: a piece where they differ by more than a relative tolerance is
// split, the piece with the largest difference first, up to a bounded
// number of splits. On a segment each half is compared with the middle,
// since points are spread evenly over a piece; on a triangle only the sums
// are compared. Where the metric varies little across the piece, the
// result is the midpoint rule bit for bit. The estimate is close to the
// integral wherever the metric is smooth at the scale of its own value; a
// dip much narrower than the piece, which no read comes near, goes unseen.
//
// Reads of the metric: at most 3 + 4 * METRIC_INTEGRAL_MAX_SPLITS for a
// segment, 4 + 12 * METRIC_INTEGRAL_MAX_SPLITS for a triangle; 3 and 4
// where the metric varies little. The metric is read as given: wrap it in
// a CheckedMetric to refuse lengths that are not positive and finite.

namespace tarnix {

//! A piece of a segment is not split when the density of target lengths
//! at the middle of each half is within this relative difference of the
//! density at its middle: the points spread evenly over it are then
//! within about 10% of the target.
inline constexpr double METRIC_LENGTH_TOLERANCE = 0.1;

//! A piece of a triangle is not split when the midpoint rule over it and
//! over its four sub-triangles are within this relative difference.
inline constexpr double METRIC_AREA_TOLERANCE = 0.05;

//! The most splits of the pieces of one segment or one triangle.
inline constexpr int METRIC_INTEGRAL_MAX_SPLITS = 64;

//! A piece of a segment over which the density of target lengths is taken
//! as constant.
struct MetricSegmentPiece {
  //! Where the piece ends, as a fraction of the segment from its start.
  double end;
  //! The number of target lengths along the piece.
  double count;
};

//! The number of target lengths along the segment from `from` to `to`, as
//! pieces in order from `from`; the first starts at 0, each other where the
//! one before ends, and the last ends at 1. A segment across which the
//! metric varies little is one piece counting
//! |to - from| / h((from + to) * 0.5).
absl::InlinedVector<MetricSegmentPiece, 1> segment_target_lengths(Metric<2> const& metric,
                                                                  Point<2> const& from,
                                                                  Point<2> const& to);

//! The number of equilateral triangles of the target length that the
//! metric asks for over the triangle (p0, p1, p2), of either orientation. A
//! triangle across which the metric varies little counts
//! area / (sqrt(3) / 4 h((p0 + p1 + p2) / 3)^2).
double nb_target_triangles(Metric<2> const& metric, Point<2> const& p0, Point<2> const& p1,
                           Point<2> const& p2);

}  // namespace tarnix
