#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <absl/strings/str_cat.h>
#include <absl/strings/string_view.h>

#include <ulvane/basic/common.h>
#include <ulvane/basic/ulvane_exception.h>
#include <ulvane/geometry/point.h>
#include <ulvane/model/model_copy_mapping.h>

namespace tarnix {

//! The target edge-length field of a remeshing, supplied by the caller.
template <index_t D>
class Metric {
 public:
  virtual ~Metric() = default;
  //! The edge length wanted at the point.
  virtual double edge_length(Point<D> const& point) const = 0;

 protected:
  Metric() = default;
  Metric(Metric const&) = default;
  Metric& operator=(Metric const&) = default;
};

//! Returns a length read from a metric when it is a positive finite number:
//! remeshing to a zero, negative or unknown length could never finish.
//! `place()` gives the text of where the length was read; it is only built
//! for a refusal.
//! \throw UlvaneException "[<step>] The metric must give positive finite
//! lengths, got <length> at <place()>".
template <typename Place>
double checked_metric_length(double length, absl::string_view step, Place const& place) {
  if (length > 0.0 && std::isfinite(length)) return length;
  throw UlvaneException(absl::StrCat("[", step, "] ").c_str(),
                        absl::StrCat("The metric must give positive finite lengths, got ", length,
                                     " at ", place()));
}

//! A metric whose every length is checked with `checked_metric_length`, the
//! place written as the point's coordinates followed by `where`, e.g.
//! "(0.5, 1) in Surface <uuid>".
template <index_t D>
class CheckedMetric final : public Metric<D> {
 public:
  //! \pre `metric` outlives the wrapper.
  CheckedMetric(Metric<D> const& metric, std::string step, std::string where)
      : metric_(metric), step_(std::move(step)), where_(std::move(where)) {}

  double edge_length(Point<D> const& point) const override {
    return checked_metric_length(metric_.edge_length(point), step_, [&] {
      std::string text = "(";
      for (index_t i = 0; i < D; ++i) absl::StrAppend(&text, i == 0 ? "" : ", ", point.value(i));
      return absl::StrCat(text, ") ", where_);
    });
  }

 private:
  Metric<D> const& metric_;
  std::string step_;
  std::string where_;
};

//! The same edge length everywhere.
template <index_t D>
class ConstantMetric : public Metric<D> {
 public:
  //! \throw UlvaneException unless the length is a positive finite number
  //! (remeshing to a zero or negative length could never finish).
  explicit ConstantMetric(double length) : length_(length) {
    if (!(length > 0.0) || !std::isfinite(length)) {
      throw UlvaneException("[ConstantMetric] The edge length must be positive and finite, got ",
                            std::to_string(length));
    }
  }

  double edge_length(Point<D> const& /*point*/) const override { return length_; }

 private:
  double length_;
};

//! The record all remeshing steps of one pipeline share. Built by hand, for
//! instance with input and output the same model, an empty working model
//! and two empty mappings.
template <typename Model, index_t D>
struct RemeshingData {
  //! The model to remesh, read only.
  Model const& input;
  //! The working copy of the input, owned by the record.
  std::unique_ptr<Model> working;
  ModelCopyMapping input_to_working;
  //! The model the steps build.
  Model& output;
  ModelCopyMapping input_to_output;
  Metric<D> const& metric;
};

}  // namespace tarnix
