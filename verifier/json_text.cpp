#include "verifier/json_text.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "common/file_io.hpp"
#include "common/quoted_text.hpp"
#include "common/text_forms.hpp"
#include "common/utf8.hpp"

namespace quarnel_verifier {

namespace {

// Names the first invalid UTF-8 sequence by its length and the offset where it starts;
// a sequence that the end of the file cuts short is told apart, since the file is then
// more likely truncated than corrupt.
std::optional<std::string> utf8_error(std::string_view bytes) {
  std::size_t invalid_length = 0;
  const std::size_t valid_length = quarnel_common::utf8::valid_prefix_length(bytes, invalid_length);
  if (invalid_length == 0) return std::nullopt;
  const auto lead = static_cast<unsigned char>(bytes[valid_length]);
  const bool cut_off_by_end = valid_length + invalid_length == bytes.size() && lead >= 0xC2 && lead <= 0xF4;
  if (cut_off_by_end) return fmt::format("incomplete utf-8 byte sequence from index {}", valid_length);
  return fmt::format("invalid utf-8 sequence of {} bytes from index {}", invalid_length, valid_length);
}

std::string_view without_trailing_white_space(std::string_view text) {
  const std::string_view trimmed = quarnel_common::trim_unicode_whitespace(text);
  if (trimmed.empty()) return {};
  return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

// The JSON library quotes the token it stopped in, "...; last read: '<token>'; expected
// end of input" or "number overflow parsing '<token>'", and a token (a string, a number)
// may be as long as the file. Past its first quoted_characters characters, only the last
// ones of the message stay, so that the end of the token, where the parse stopped, and
// the closing words still show.
std::string with_short_quote(std::string message) {
  for (const std::string_view opening : {"; last read: '", "number overflow parsing '"}) {
    const std::size_t at = message.find(opening);
    if (at == std::string::npos) continue;
    const std::size_t quote_start = at + opening.size();
    const std::string_view quoted = std::string_view(message).substr(quote_start);
    const std::string_view head = quarnel_common::leading_characters(quoted, quarnel_common::quoted_characters);
    const std::string_view tail = quarnel_common::trailing_characters(quoted, quarnel_common::quoted_characters);
    if (head.size() + tail.size() >= quoted.size()) return message;
    return message.substr(0, quote_start) + std::string(head) + "..." + std::string(tail);
  }
  return message;
}

}  // namespace

quarnel_common::Result<std::string> read_json_trimmed(const std::filesystem::path& path) {
  const std::string bytes = QUARNEL_TRY(quarnel_common::read_whole_file(path, json_file_size_limit));
  // Zero bytes go before the white space: a zero byte followed by a line break stays,
  // and the JSON parse then rejects it.
  std::string_view text = bytes;
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  if (auto error = utf8_error(text)) return quarnel_common::fail(std::move(*error));
  return std::string(without_trailing_white_space(text));
}

quarnel_common::Result<nlohmann::json> parse_json_text(std::string_view text) {
  // The JSON library is more lenient than the JSON grammar in two ways, which are
  // closed here with the wording of the grammar's own errors: it skips a leading byte
  // order mark, and it takes a zero byte for the end of the input, so that anything
  // after one would go unread.
  if (text.starts_with("\xEF\xBB\xBF")) return quarnel_common::fail("expected value at line 1 column 1");
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& error) {
    // parse_error for malformed text, out_of_range for a number too large for a double.
    return quarnel_common::fail(with_short_quote(error.what()));
  }
  // A zero byte inside the value fails the parse above; one after it ended the parse
  // with only white space before it.
  if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) {
    const std::string_view before = text.substr(0, zero);
    const auto line = 1 + std::ranges::count(before, '\n');
    const std::size_t line_break = before.rfind('\n');
    const std::size_t column = line_break == std::string_view::npos ? zero + 1 : zero - line_break;
    return quarnel_common::fail(fmt::format("trailing characters at line {} column {}", line, column));
  }
  return value;
}

}  // namespace quarnel_verifier
