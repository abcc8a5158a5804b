#include "common/utf8.hpp"

namespace quarnel_common::utf8 {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// How many bytes of a well-formed character start at `bytes[0]`, or 0 when the
// sequence is broken; `broken_length` then says how many bytes form the invalid
// sequence (at least 1).
std::size_t character_length(std::string_view bytes, std::size_t& broken_length) {
  auto at = [&](std::size_t i) -> int { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : -1; };
  const int first = at(0);
  if (first < 0x80) return 1;
  std::size_t width = 0;
  bool second_ok = false;
  const int second = at(1);
  if (first >= 0xC2 && first <= 0xDF) {
    width = 2;
    second_ok = second >= 0 && is_continuation(static_cast<unsigned char>(second));
  } else if (first >= 0xE0 && first <= 0xEF) {
    width = 3;
    if (first == 0xE0) second_ok = second >= 0xA0 && second <= 0xBF;
    else if (first == 0xED) second_ok = second >= 0x80 && second <= 0x9F;
    else second_ok = second >= 0x80 && second <= 0xBF;
  } else if (first >= 0xF0 && first <= 0xF4) {
    width = 4;
    if (first == 0xF0) second_ok = second >= 0x90 && second <= 0xBF;
    else if (first == 0xF4) second_ok = second >= 0x80 && second <= 0x8F;
    else second_ok = second >= 0x80 && second <= 0xBF;
  }
  if (width == 0 || !second_ok) {
    broken_length = 1;
    return 0;
  }
  for (std::size_t i = 2; i < width; ++i) {
    const int next = at(i);
    if (next < 0 || !is_continuation(static_cast<unsigned char>(next))) {
      broken_length = i;
      return 0;
    }
  }
  return width;
}

}  // namespace

std::size_t valid_prefix_length(std::string_view bytes, std::size_t& invalid_length) {
  std::size_t position = 0;
  invalid_length = 0;
  while (position < bytes.size()) {
    std::size_t broken = 0;
    std::size_t length = character_length(bytes.substr(position), broken);
    if (length == 0) {
      invalid_length = broken;
      break;
    }
    position += length;
  }
  return position;
}

char32_t decode_one(std::string_view text, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  if (first < 0x80) {
    length = 1;
    return first;
  }
  const std::size_t needed = first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
  if (text.size() < needed) {
    length = 1;
    return U'\uFFFD';
  }
  if (first < 0xE0) {
    length = 2;
    return static_cast<char32_t>(((first & 0x1F) << 6) | (byte(1) & 0x3F));
  }
  if (first < 0xF0) {
    length = 3;
    return static_cast<char32_t>(((first & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F));
  }
  length = 4;
  return static_cast<char32_t>(((first & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
                               (byte(3) & 0x3F));
}

}  // namespace quarnel_common::utf8
