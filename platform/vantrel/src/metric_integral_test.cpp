#include <vantrel/metric_integral.h>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include <ulvane/geometry/vector.h>

namespace tarnix {
namespace {

// A metric given by a function, counting its reads.
class CountingMetric final : public Metric<2> {
 public:
  explicit CountingMetric(std::function<double(Point<2> const&)> length)
      : length_(std::move(length)) {}
  double edge_length(Point<2> const& point) const override {
    ++nb_reads;
    return length_(point);
  }
  mutable int nb_reads{0};

 private:
  std::function<double(Point<2> const&)> length_;
};

double const EQUILATERAL_AREA = std::sqrt(3.0) / 4.0;

// Where the metric varies little, the count is the midpoint rule bit for
// bit, read at the same point as a single read would be.
TEST(MetricIntegral, SlowlyVaryingMetricGivesTheMidpointRule) {
  auto const length = [](Point<2> const& p) { return 0.3 + 0.01 * p.value(0) + 0.02 * p.value(1); };
  CountingMetric metric{length};
  Point<2> const a{{0.1, 0.2}};
  Point<2> const b{{0.7, 0.5}};
  Point<2> const c{{0.2, 0.9}};

  auto const pieces = segment_target_lengths(metric, a, b);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].end, 1.0);
  double const expected = Vector<2>{a, b}.length() / length((a + b) * 0.5);
  EXPECT_EQ(pieces[0].count, expected);
  EXPECT_EQ(metric.nb_reads, 3);

  metric.nb_reads = 0;
  double const area = 0.5 * std::fabs((b.value(0) - a.value(0)) * (c.value(1) - a.value(1)) -
                                      (b.value(1) - a.value(1)) * (c.value(0) - a.value(0)));
  double const h = length((a + b + c) / 3.0);
  EXPECT_EQ(nb_target_triangles(metric, a, b, c), area / (EQUILATERAL_AREA * h * h));
  EXPECT_EQ(nb_target_triangles(metric, a, c, b), area / (EQUILATERAL_AREA * h * h));
  EXPECT_EQ(metric.nb_reads, 8);
}

// h = 0.01 + |x - x0| / 10 along [0, 1]: the midpoint alone misses the
// dip; the pieces follow it, in order, with a bounded number of reads.
TEST(MetricIntegral, SegmentFollowsADipInsideIt) {
  for (double const x0 : {0.5, 0.37, 0.9}) {
    SCOPED_TRACE(x0);
    double const h0 = 0.01;
    double const g = 0.1;
    CountingMetric metric{[&](Point<2> const& p) { return h0 + g * std::fabs(p.value(0) - x0); }};
    Point<2> const from{{0.0, 0.0}};
    Point<2> const to{{1.0, 0.0}};
    double const exact = (std::log((h0 + g * x0) / h0) + std::log((h0 + g * (1.0 - x0)) / h0)) / g;

    auto const pieces = segment_target_lengths(metric, from, to);
    EXPECT_GT(pieces.size(), 4u);
    EXPECT_LE(metric.nb_reads, 3 + 4 * METRIC_INTEGRAL_MAX_SPLITS);
    double total = 0.0;
    double previous_end = 0.0;
    for (auto const& piece : pieces) {
      EXPECT_GT(piece.end, previous_end);
      previous_end = piece.end;
      total += piece.count;
    }
    EXPECT_EQ(previous_end, 1.0);
    EXPECT_NEAR(total, exact, 0.02 * exact);
  }
}

// The midpoint rule over a uniform subdivision into 4^levels triangles.
double uniform_count(Metric<2> const& metric, Point<2> const& a, Point<2> const& b,
                     Point<2> const& c, int levels) {
  if (levels == 0) {
    double const area = 0.5 * std::fabs((b.value(0) - a.value(0)) * (c.value(1) - a.value(1)) -
                                        (b.value(1) - a.value(1)) * (c.value(0) - a.value(0)));
    double const h = metric.edge_length((a + b + c) / 3.0);
    return area / (EQUILATERAL_AREA * h * h);
  }
  Point<2> const ab = (a + b) * 0.5;
  Point<2> const bc = (b + c) * 0.5;
  Point<2> const ca = (c + a) * 0.5;
  return uniform_count(metric, a, ab, ca, levels - 1) + uniform_count(metric, ab, b, bc, levels - 1) +
         uniform_count(metric, ca, bc, c, levels - 1) + uniform_count(metric, ab, bc, ca, levels - 1);
}

// A target graded from a point, at a corner, on an edge, at the centroid
// and inside the triangle: the count stays within a small factor of the
// integral, and the reads are bounded.
TEST(MetricIntegral, TriangleFollowsATargetGradedFromAPoint) {
  Point<2> const a{{0.0, 0.0}};
  Point<2> const b{{1.0, 0.0}};
  Point<2> const c{{0.3, 0.8}};
  Point<2> const centres[] = {a, (a + b) * 0.5, (a + b + c) / 3.0, Point<2>{{0.6, 0.2}}};
  for (auto const& centre : centres) {
    SCOPED_TRACE(::testing::PrintToString(centre));
    CountingMetric metric{[&](Point<2> const& p) {
      return 0.01 + 0.2 * Vector<2>{centre, p}.length();
    }};
    double const reference = uniform_count(metric, a, b, c, 8);
    metric.nb_reads = 0;
    double const count = nb_target_triangles(metric, a, b, c);
    EXPECT_LE(metric.nb_reads, 4 + 12 * METRIC_INTEGRAL_MAX_SPLITS);
    EXPECT_GT(count, reference / 1.5);
    EXPECT_LT(count, reference * 1.5);
  }
}

// A smooth dip down to 1e-12 inside the triangle: the count reaches far
// beyond what a read at the centroid gives.
TEST(MetricIntegral, TriangleSeesASmoothDeepDip) {
  Point<2> const centre{{0.4, 0.3}};
  CountingMetric metric{[&](Point<2> const& p) {
    double const r2 = Vector<2>{centre, p}.length2();
    return 0.1 - (0.1 - 1e-12) * std::exp(-r2 / 0.01);
  }};
  double const count =
      nb_target_triangles(metric, Point<2>{{0.0, 0.0}}, Point<2>{{1.0, 0.0}}, Point<2>{{0.0, 1.0}});
  EXPECT_GT(count, 1e10);
}

}  // namespace
}  // namespace tarnix
