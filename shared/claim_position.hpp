#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quarnel_shared {

// One claim in a compact JSON text, as byte offsets: `start` is the key's opening
// quote, `end` the value's last byte (inclusive; a quoted value's closing quote).
struct ClaimPosition {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string value;  // between the quotes, or up to the terminator for a bare value
};

// Finds the first occurrence of `pattern` (a quoted key and its colon, `"aud":`) by
// plain byte search and reads the value after it. Nothing is unescaped: a quoted
// value ends at the next double quote, escaped or not, and a bare value at the next
// "," or "}" (its trailing white space included).
quarnel_common::Result<ClaimPosition> find_claim_position(std::string_view json, std::string_view pattern);

}  // namespace quarnel_shared
