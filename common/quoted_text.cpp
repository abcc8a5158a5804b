#include "common/quoted_text.hpp"

#include "common/text_forms.hpp"

namespace quarnel_common {

namespace {

bool continues_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string_view leading_characters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t started = 0; end < text.size(); ++end) {
    if (!continues_character(text[end]) && started++ == count) break;
  }
  return text.substr(0, end);
}

std::string_view trailing_characters(std::string_view text, std::size_t count) {
  std::size_t start = text.size();
  for (std::size_t taken = 0; start > 0 && taken < count;) {
    --start;
    if (!continues_character(text[start])) ++taken;
  }
  return text.substr(start);
}

std::string debug_text_prefix(std::string_view text) {
  const std::string_view prefix = leading_characters(text, quoted_characters);
  return debug_text(prefix) + (prefix.size() < text.size() ? "..." : "");
}

}  // namespace quarnel_common
