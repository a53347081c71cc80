#include <vantrel/metric_integral.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <ulvane/geometry/vector.h>

namespace tarnix {
namespace {

// An equilateral triangle of side h covers sqrt(3) / 4 h^2.
double const EQUILATERAL_AREA = std::sqrt(3.0) / 4.0;

// How far the midpoint rule over a piece is from a finer estimate; a
// difference that is not a number (a metric read as zero or infinite) is
// the largest.
double difference(double count, double finer) {
  double const gap = std::fabs(finer - count);
  return std::isnan(gap) ? std::numeric_limits<double>::infinity() : gap;
}

// Splits the unresolved pieces, the one with the largest gap first, until
// every piece is resolved or the bound is reached, and hands every final
// piece to `leaf` with whether it is resolved. A Piece has `gap` (how far
// its midpoint rule is from the rule over its halves), `is_resolved` and
// `split(metric)`, which gives its halves with their own halves read.
template <typename Piece, typename Leaf>
void refine(Piece top, Metric<2> const& metric, Leaf const& leaf) {
  std::vector<Piece> open;
  auto const smaller_gap = [](Piece const& a, Piece const& b) { return a.gap < b.gap; };
  auto const add = [&](Piece piece) {
    if (piece.is_resolved) {
      leaf(piece, true);
      return;
    }
    open.push_back(std::move(piece));
    std::push_heap(open.begin(), open.end(), smaller_gap);
  };
  add(std::move(top));
  for (int splits = 0; !open.empty() && splits < METRIC_INTEGRAL_MAX_SPLITS; ++splits) {
    std::pop_heap(open.begin(), open.end(), smaller_gap);
    Piece const piece = std::move(open.back());
    open.pop_back();
    for (auto& half : piece.split(metric)) add(std::move(half));
  }
  for (auto const& piece : open) leaf(piece, false);
}

// A piece [begin, end] of a segment, in fractions of the segment. The
// vertices of a line are spread evenly over a piece: it is resolved when
// the density at the middle of each half is close to the one at its
// middle, not only when the two rules agree on the sum.
struct SegmentPiece {
  Point<2> const* from;
  Point<2> const* to;
  double length;
  double begin;
  double end;
  double count;
  std::array<double, 2> halves;
  double gap;
  bool is_resolved;

  Point<2> point(double t) const { return *from + (*to - *from) * t; }

  // The piece [begin, end] whose midpoint rule is already known: reads the
  // metric at the middles of its halves.
  static SegmentPiece make(Metric<2> const& metric, Point<2> const& from, Point<2> const& to,
                           double length, double begin, double end, double count) {
    SegmentPiece piece{&from, &to, length, begin, end, count, {}, 0.0, false};
    double const quarter = 0.25 * (end - begin);
    double const half_length = 0.5 * (end - begin) * length;
    for (int k = 0; k < 2; ++k) {
      piece.halves[k] = half_length / metric.edge_length(piece.point(begin + (1 + 2 * k) * quarter));
      piece.gap = std::max(piece.gap, difference(count, 2.0 * piece.halves[k]));
    }
    piece.is_resolved = piece.gap <= METRIC_LENGTH_TOLERANCE * count;
    return piece;
  }

  std::array<SegmentPiece, 2> split(Metric<2> const& metric) const {
    double const middle = 0.5 * (begin + end);
    return {make(metric, *from, *to, length, begin, middle, halves[0]),
            make(metric, *from, *to, length, middle, end, halves[1])};
  }
};

// A sub-triangle with the metric read at its centroid and at the centroids
// of its three corner sub-triangles (the fourth, the middle one, shares its
// centroid). Only the sum matters: it is resolved when the two rules agree
// on it.
struct TrianglePiece {
  std::array<Point<2>, 3> corners;
  Point<2> centroid;
  double area;
  double centroid_length;
  std::array<double, 3> corner_lengths;
  double count;
  double refined;
  double gap;
  bool is_resolved;

  static double triangles(double area, double length) {
    return area / (EQUILATERAL_AREA * length * length);
  }

  static TrianglePiece make(Metric<2> const& metric, std::array<Point<2>, 3> const& corners,
                            Point<2> const& centroid, double area, double centroid_length) {
    TrianglePiece piece{corners, centroid, area, centroid_length, {}, 0.0, 0.0, 0.0, false};
    piece.count = triangles(area, centroid_length);
    double const quarter = 0.25 * area;
    piece.refined = triangles(quarter, centroid_length);
    for (int k = 0; k < 3; ++k) {
      piece.corner_lengths[k] = metric.edge_length((centroid + corners[k]) * 0.5);
      piece.refined += triangles(quarter, piece.corner_lengths[k]);
    }
    piece.gap = difference(piece.count, piece.refined);
    piece.is_resolved = piece.gap <= METRIC_AREA_TOLERANCE * piece.count;
    return piece;
  }

  std::array<TrianglePiece, 4> split(Metric<2> const& metric) const {
    auto const& [a, b, c] = corners;
    Point<2> const ab = (a + b) * 0.5;
    Point<2> const bc = (b + c) * 0.5;
    Point<2> const ca = (c + a) * 0.5;
    double const quarter = 0.25 * area;
    return {make(metric, {a, ab, ca}, (centroid + a) * 0.5, quarter, corner_lengths[0]),
            make(metric, {ab, b, bc}, (centroid + b) * 0.5, quarter, corner_lengths[1]),
            make(metric, {ca, bc, c}, (centroid + c) * 0.5, quarter, corner_lengths[2]),
            make(metric, {ab, bc, ca}, centroid, quarter, centroid_length)};
  }
};

}  // namespace

absl::InlinedVector<MetricSegmentPiece, 1> segment_target_lengths(Metric<2> const& metric,
                                                                  Point<2> const& from,
                                                                  Point<2> const& to) {
  double const length = Vector<2>{from, to}.length();
  double const count = length / metric.edge_length((from + to) * 0.5);
  struct Leaf {
    double begin;
    double end;
    double count;
  };
  absl::InlinedVector<Leaf, 1> leaves;
  refine(SegmentPiece::make(metric, from, to, length, 0.0, 1.0, count), metric,
         [&leaves](SegmentPiece const& piece, bool is_resolved_piece) {
           if (is_resolved_piece) {
             leaves.push_back({piece.begin, piece.end, piece.count});
             return;
           }
           // Its halves are known: they are finer pieces than itself.
           double const middle = 0.5 * (piece.begin + piece.end);
           leaves.push_back({piece.begin, middle, piece.halves[0]});
           leaves.push_back({middle, piece.end, piece.halves[1]});
         });
  std::sort(leaves.begin(), leaves.end(),
            [](Leaf const& a, Leaf const& b) { return a.begin < b.begin; });
  absl::InlinedVector<MetricSegmentPiece, 1> pieces;
  pieces.reserve(leaves.size());
  for (auto const& leaf : leaves) pieces.push_back({leaf.end, leaf.count});
  return pieces;
}

double nb_target_triangles(Metric<2> const& metric, Point<2> const& p0, Point<2> const& p1,
                           Point<2> const& p2) {
  double const area = 0.5 * std::fabs((p1.value(0) - p0.value(0)) * (p2.value(1) - p0.value(1)) -
                                      (p1.value(1) - p0.value(1)) * (p2.value(0) - p0.value(0)));
  Point<2> const centroid = (p0 + p1 + p2) / 3.0;
  double total = 0.0;
  refine(TrianglePiece::make(metric, {p0, p1, p2}, centroid, area, metric.edge_length(centroid)),
         metric, [&total](TrianglePiece const& piece, bool is_resolved_piece) {
           total += is_resolved_piece ? piece.count : piece.refined;
         });
  return total;
}

}  // namespace tarnix
