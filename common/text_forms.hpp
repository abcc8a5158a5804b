#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace quarnel_common {

// Display form: the bytes as text, each maximal invalid UTF-8 sequence replaced by
// U+FFFD, no quotes.
std::string display_form(std::string_view bytes);
std::string display_path(const std::filesystem::path& path);

// Debug form of a text: between double quotes, with \" \\ \n \r \t \0 and \u{..}
// for non-printable and combining characters; a single quote stays as it is.
std::string debug_text(std::string_view text);

// Debug form of an operating-system string (a program, an argument): as above, but
// a single quote is escaped too and every byte outside valid UTF-8 reads \xNN.
std::string debug_os(std::string_view bytes);

// Debug form of a list: [a, b] with each item in debug_text, or in debug_os.
std::string debug_text_list(std::span<const std::string> texts);
std::string debug_os_list(std::span<const std::string> items);

// Removes Unicode white space (the White_Space property) at both ends.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace quarnel_common
