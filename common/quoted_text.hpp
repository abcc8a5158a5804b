#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a message quotes of a file's content. A file that a user names may hold
// megabytes where a word was expected, so a message quotes enough of it to recognise
// it, never all of it.
namespace quarnel_common {

// The characters of a file's content that a message quotes at most: a line's worth,
// enough to tell which file or which part of it went wrong.
inline constexpr std::size_t quoted_characters = 40;

// The first or the last `count` characters (code points) of UTF-8 `text`, never cutting
// one in two; in bytes that are not UTF-8 any byte but a continuation byte starts one.
std::string_view leading_characters(std::string_view text, std::size_t count);
std::string_view trailing_characters(std::string_view text, std::size_t count);

// The debug form (debug_text) of the first quoted_characters characters of `text`,
// followed by "..." when more came after them: "\"# quarnel-circuit-runner\\n\"...".
std::string debug_text_prefix(std::string_view text);

}  // namespace quarnel_common
