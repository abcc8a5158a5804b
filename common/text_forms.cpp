#include "common/text_forms.hpp"

#include <utf8proc.h>

#include <fmt/format.h>

#include "common/utf8.hpp"

namespace quarnel_common {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

bool is_grapheme_extending(char32_t code_point) {
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(code_point))->boundclass ==
         UTF8PROC_BOUNDCLASS_EXTEND;
}

// Printable unless a control, format, surrogate, private-use or unassigned code
// point, or a separator other than the plain space.
bool is_printable(char32_t code_point) {
  if (code_point == U' ') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(code_point))) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_ZS:
      return false;
    default:
      return true;
  }
}

void append_escaped(std::string& out, std::string_view valid, bool escape_single_quote) {
  while (!valid.empty()) {
    std::size_t length = 0;
    const char32_t code_point = utf8::decode_one(valid, length);
    switch (code_point) {
      case U'\0': out += "\\0"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\\': out += "\\\\"; break;
      case U'"': out += "\\\""; break;
      case U'\'':
        out += escape_single_quote ? "\\'" : "'";
        break;
      default:
        if (is_grapheme_extending(code_point) || !is_printable(code_point)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(code_point));
        } else {
          out.append(valid.substr(0, length));
        }
    }
    valid.remove_prefix(length);
  }
}

}  // namespace

std::string display_form(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  utf8::for_each_chunk(bytes, [&](const utf8::Chunk& chunk) {
    out.append(chunk.valid);
    if (!chunk.invalid.empty()) out.append(replacement_character);
  });
  return out;
}

std::string display_path(const std::filesystem::path& path) { return display_form(std::string_view(path.native())); }

std::string debug_text(std::string_view text) {
  std::string out = "\"";
  append_escaped(out, text, false);
  out += '"';
  return out;
}

std::string debug_os(std::string_view bytes) {
  std::string out = "\"";
  utf8::for_each_chunk(bytes, [&](const utf8::Chunk& chunk) {
    append_escaped(out, chunk.valid, true);
    for (char byte : chunk.invalid) out += fmt::format("\\x{:02X}", static_cast<unsigned char>(byte));
  });
  out += '"';
  return out;
}

namespace {

std::string debug_list(std::span<const std::string> items, std::string (*debug_form)(std::string_view)) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_form(items[i]);
  }
  out += ']';
  return out;
}

}  // namespace

std::string debug_text_list(std::span<const std::string> texts) { return debug_list(texts, debug_text); }

std::string debug_os_list(std::span<const std::string> items) { return debug_list(items, debug_os); }

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Start of the last UTF-8 character in `text`.
std::size_t last_character_start(std::string_view text) {
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
  while (!text.empty()) {
    std::size_t length = 0;
    if (!is_white_space(utf8::decode_one(text, length))) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    std::size_t start = last_character_start(text);
    std::size_t length = 0;
    if (!is_white_space(utf8::decode_one(text.substr(start), length))) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

}  // namespace quarnel_common
