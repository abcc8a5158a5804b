#pragma once

#include <string_view>

#include "bn254/prime_field.hpp"
#include "common/error.hpp"

namespace quarnel_verifier {

// A point coordinate from its decimal text, by the curve library's rule (one optional
// sign, digits and underscores, the value reduced modulo p). An invalid text fails with
// "invalid Fq element: " followed by the text.
quarnel_common::Result<quarnel_bn254::Fq> decimal_to_fq(std::string_view text);

// A public input from its decimal text. Only the integers 0 to r - 1 are accepted,
// however they are written (a "+", leading zeros, underscores): reducing a larger or
// negative value would let one proof verify for several public values (x, x + r,
// x - r, ...). Anything else fails with "invalid Fr element: " followed by the text.
quarnel_common::Result<quarnel_bn254::Fr> decimal_to_public_input(std::string_view text);

}  // namespace quarnel_verifier
