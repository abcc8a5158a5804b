#include "verifier/verifier_error.hpp"

#include <string>

namespace quarnel_verifier {

namespace {

// The tags that mark these kinds in Error::kind(); no other subsystem uses them.
constexpr std::string_view kInvalidCoordinateTag = "quarnel_verifier::InvalidCoordinate";
constexpr std::string_view kInvalidPointTag = "quarnel_verifier::InvalidPoint";

}  // namespace

quarnel_common::Error invalid_coordinate(std::string_view what) {
  return quarnel_common::Error("invalid coordinate array: " + std::string(what), std::string(kInvalidCoordinateTag));
}

quarnel_common::Error invalid_point() {
  return quarnel_common::Error("point not on curve or wrong subgroup", std::string(kInvalidPointTag));
}

std::optional<VerifierError> verifier_error_of(const quarnel_common::Error& error) {
  if (error.kind() == kInvalidCoordinateTag) return VerifierError::InvalidCoordinate;
  if (error.kind() == kInvalidPointTag) return VerifierError::InvalidPoint;
  return std::nullopt;
}

}  // namespace quarnel_verifier
