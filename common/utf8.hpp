#pragma once

#include <cstddef>
#include <string_view>

namespace quarnel_common::utf8 {

// One step of a UTF-8 walk: a run of valid text followed by at most one invalid
// sequence (the longest prefix of a well-formed character that breaks off).
struct Chunk {
  std::string_view valid;
  std::string_view invalid;
};

// Splits `bytes` into chunks the way Unicode's "maximal subpart" rule does, calling
// `visit(chunk)` for each in order.
template <class Visit>
void for_each_chunk(std::string_view bytes, Visit&& visit);

// Decodes the code point starting at `text[0]`, which should be valid UTF-8; a
// character cut off by the end of `text` reads as U+FFFD of length 1.
char32_t decode_one(std::string_view text, std::size_t& length);

// Length of the valid prefix and of the invalid sequence after it.
std::size_t valid_prefix_length(std::string_view bytes, std::size_t& invalid_length);

inline bool is_valid(std::string_view bytes) {
  std::size_t invalid_length = 0;
  return valid_prefix_length(bytes, invalid_length) == bytes.size();
}

template <class Visit>
void for_each_chunk(std::string_view bytes, Visit&& visit) {
  while (!bytes.empty()) {
    std::size_t invalid_length = 0;
    std::size_t valid_length = valid_prefix_length(bytes, invalid_length);
    visit(Chunk{bytes.substr(0, valid_length), bytes.substr(valid_length, invalid_length)});
    bytes.remove_prefix(valid_length + invalid_length);
  }
}

}  // namespace quarnel_common::utf8
