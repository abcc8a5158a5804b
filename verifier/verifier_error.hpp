#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quarnel_verifier {

// The verifier's own error kinds: a point array of the wrong shape, and a point that
// is off its curve or outside its prime-order subgroup. Every other failure of the
// verifier is a plain message.
enum class VerifierError { InvalidCoordinate, InvalidPoint };

// An error value of the kind InvalidCoordinate, reading "invalid coordinate array: "
// followed by `what` (one of a few fixed texts).
quarnel_common::Error invalid_coordinate(std::string_view what);
// An error value of the kind InvalidPoint, reading "point not on curve or wrong subgroup".
quarnel_common::Error invalid_point();

// The verifier kind an error value was made with; contexts added on top keep it.
// nullopt for every other error.
std::optional<VerifierError> verifier_error_of(const quarnel_common::Error& error);

// The debug form of the verifier error an error value carries: the variant name, with
// InvalidCoordinate's text as a one-element tuple, as in
// InvalidCoordinate("expected at least two coordinates for G1") or InvalidPoint.
// nullopt for every other error.
std::optional<std::string> verifier_error_debug_form(const quarnel_common::Error& error);

}  // namespace quarnel_verifier
