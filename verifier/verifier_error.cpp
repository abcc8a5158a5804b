#include "verifier/verifier_error.hpp"

#include <string>

#include "common/text_forms.hpp"

namespace quarnel_verifier {

namespace {

// The tags that mark these kinds in Error::kind(); no other subsystem uses them.
constexpr std::string_view kInvalidCoordinateTag = "quarnel_verifier::InvalidCoordinate";
constexpr std::string_view kInvalidPointTag = "quarnel_verifier::InvalidPoint";
constexpr std::string_view kInvalidCoordinatePrefix = "invalid coordinate array: ";

}  // namespace

quarnel_common::Error invalid_coordinate(std::string_view what) {
  return quarnel_common::Error(std::string(kInvalidCoordinatePrefix) + std::string(what),
                               std::string(kInvalidCoordinateTag));
}

quarnel_common::Error invalid_point() {
  return quarnel_common::Error("point not on curve or wrong subgroup", std::string(kInvalidPointTag));
}

std::optional<VerifierError> verifier_error_of(const quarnel_common::Error& error) {
  if (error.kind() == kInvalidCoordinateTag) return VerifierError::InvalidCoordinate;
  if (error.kind() == kInvalidPointTag) return VerifierError::InvalidPoint;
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
      return "InvalidCoordinate(" + quarnel_common::debug_text(message.substr(kInvalidCoordinatePrefix.size())) + ")";
    }
  }
  return std::nullopt;
}

}  // namespace quarnel_verifier
