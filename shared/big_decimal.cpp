#include "shared/big_decimal.hpp"

#include <algorithm>
#include <string>

namespace quarnel_shared {

quarnel_common::Result<mpz_class> biguint_from_dec(std::string_view text) {
  // GMP skips white space inside the digits and accepts a sign; only bare digits
  // reach it.
  bool all_digits = !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
  mpz_class value;
  if (!all_digits || value.set_str(std::string(text), 10) != 0) {
    return quarnel_common::fail("failed to parse decimal big integer: " + std::string(text));
  }
  return value;
}

}  // namespace quarnel_shared
