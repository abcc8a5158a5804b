#pragma once

#include <string_view>

#include <gmpxx.h>

#include "common/error.hpp"

namespace quarnel_shared {

// Reads one or more ASCII digits as an unsigned integer (leading zeros allowed).
// Anything else, white space and signs included, fails with "failed to parse
// decimal big integer: " and the whole text.
quarnel_common::Result<mpz_class> biguint_from_dec(std::string_view text);

}  // namespace quarnel_shared
