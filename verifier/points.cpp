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
  const quarnel_bn254::G1Affine point{
      .x = QUARNEL_TRY(coordinate((*value)[0], "G1 x must be string")),
      .y = QUARNEL_TRY(coordinate((*value)[1], "G1 y must be string")),
      .infinity = false,
  };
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
  const quarnel_bn254::G2Affine point{
      .x = {QUARNEL_TRY(coordinate(x[0], "G2 x.c0 must be string")),
            QUARNEL_TRY(coordinate(x[1], "G2 x.c1 must be string"))},
      .y = {QUARNEL_TRY(coordinate(y[0], "G2 y.c0 must be string")),
            QUARNEL_TRY(coordinate(y[1], "G2 y.c1 must be string"))},
      .infinity = false,
  };
  QUARNEL_TRY(validate_g2(point));
  return point;
}

Result<void> validate_g2(const quarnel_bn254::G2Affine& point) {
  // The subgroup test presumes a point on the curve, so it runs only after that test.
  if (!point.is_on_curve() || !quarnel_bn254::is_in_prime_subgroup(point)) return std::unexpected(invalid_point());
  return {};
}

}  // namespace quarnel_verifier
