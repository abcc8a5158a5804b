#include "verifier/verifier_error.hpp"

#include <string>

#include "common/text_forms.hpp"

namespace quarnel_verifier {

namespace {

// The tags that mark these kinds in Error::kind(); no other subsystem uses them.
constexpr std::string_view invalid_coordinate_tag = "quarnel_verifier::InvalidCoordinate";
constexpr std::string_view invalid_point_tag = "quarnel_verifier::InvalidPoint";
constexpr std::string_view invalid_coordinate_prefix = "invalid coordinate array: ";

}  // namespace

quarnel_common::Error invalid_coordinate(std::string_view what) {
  return quarnel_common::Error(std::string(invalid_coordinate_prefix) + std::string(what),
                               std::string(invalid_coordinate_tag));
}

quarnel_common::Error invalid_point() {
  return quarnel_common::Error("point not on curve or wrong subgroup", std::string(invalid_point_tag));
}

std::optional<VerifierError> verifier_error_of(const quarnel_common::Error& error) {
  if (error.kind() == invalid_coordinate_tag) return VerifierError::InvalidCoordinate;
  if (error.kind() == invalid_point_tag) return VerifierError::InvalidPoint;
  return std::nullopt;
}

std::optional<std::string> verifier_error_debug_form(const quarnel_common::Error& error) {
  const std::optional<VerifierError> kind = verifier_error_of(error);
  if (!kind) return std::nullopt;
  switch (*kind) {
    case VerifierError::InvalidPoint: return "InvalidPoint";
    case VerifierError::InvalidCoordinate: {
      // The verifier's own message is the deepest of the chain: contexts go on top of it.
      const std::string_view message = error.chain().back();
      return "InvalidCoordinate(" + quarnel_common::debug_text(message.substr(invalid_coordinate_prefix.size())) + ")";
    }
  }
  return std::nullopt;
}

}  // namespace quarnel_verifier
