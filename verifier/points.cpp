#include "verifier/points.hpp"

#include "verifier/field_text.hpp"
#include "verifier/verifier_error.hpp"

namespace quarnel_verifier {

namespace {

using quarnel_bn254::Fq;
using quarnel_common::fail;
using quarnel_common::Result;

// A coordinate that must be a JSON string, converted at once.
Result<Fq> coordinate(const nlohmann::json& value, const char* not_a_string_message) {
  if (!value.is_string()) return fail(not_a_string_message);
  return decimal_to_fq(value.get_ref<const std::string&>());
}

}  // namespace

Result<quarnel_bn254::G1Affine> parse_g1(const nlohmann::json* value) {
  if (value == nullptr || !value->is_array()) return fail("G1 point must be an array");
  if (value->size() < 2) return std::unexpected(invalid_coordinate("expected at least two coordinates for G1"));
  auto x = coordinate((*value)[0], "G1 x must be string");
  if (!x) return std::unexpected(std::move(x.error()));
  auto y = coordinate((*value)[1], "G1 y must be string");
  if (!y) return std::unexpected(std::move(y.error()));
  const quarnel_bn254::G1Affine point{*x, *y, false};
  if (!point.is_on_curve()) return std::unexpected(invalid_point());
  return point;
}

Result<quarnel_bn254::G2Affine> parse_g2(const nlohmann::json* value) {
  if (value == nullptr || !value->is_array()) return fail("G2 point must be an array");
  if (value->size() < 2) return std::unexpected(invalid_coordinate("expected at least two coordinate pairs for G2"));
  const nlohmann::json& x = (*value)[0];
  const nlohmann::json& y = (*value)[1];
  if (!x.is_array()) return fail("G2 x must be an array");
  if (!y.is_array()) return fail("G2 y must be an array");
  if (x.size() < 2 || y.size() < 2) {
    return std::unexpected(invalid_coordinate("G2 coordinates must have two Fq components"));
  }
  auto x_c0 = coordinate(x[0], "G2 x.c0 must be string");
  if (!x_c0) return std::unexpected(std::move(x_c0.error()));
  auto x_c1 = coordinate(x[1], "G2 x.c1 must be string");
  if (!x_c1) return std::unexpected(std::move(x_c1.error()));
  auto y_c0 = coordinate(y[0], "G2 y.c0 must be string");
  if (!y_c0) return std::unexpected(std::move(y_c0.error()));
  auto y_c1 = coordinate(y[1], "G2 y.c1 must be string");
  if (!y_c1) return std::unexpected(std::move(y_c1.error()));
  const quarnel_bn254::G2Affine point{{*x_c0, *x_c1}, {*y_c0, *y_c1}, false};
  if (auto valid = validate_g2(point); !valid) return std::unexpected(std::move(valid.error()));
  return point;
}

Result<void> validate_g2(const quarnel_bn254::G2Affine& point) {
  // The subgroup test presumes a point on the curve, so it runs only after that test.
  if (!point.is_on_curve() || !quarnel_bn254::is_in_prime_subgroup(point)) return std::unexpected(invalid_point());
  return {};
}

}  // namespace quarnel_verifier
