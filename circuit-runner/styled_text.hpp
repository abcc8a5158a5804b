#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The help and error texts of the command line are built once, with their styled spans
// marked, and printed plain or coloured once the stream they go to is known. A mark is
// a NUL byte, which neither an argument nor a text of the command table can hold, so
// the plain text is the built text without its marks, whatever a user typed.
namespace quarnel_circuit_runner {

// The roles of the spans, each with its terminal style.
enum class TextStyle : char {
  error = 1,  // "error:", bold red
  heading,    // "Usage:" and the section headings, bold and underlined
  literal,    // names typed as they stand: options, subcommands, the program, bold
  invalid,    // the offending part of a command line, yellow
  valid,      // possible values and tips, green
};

// `text` as one span of `style`.
std::string styled(TextStyle style, std::string_view text);

// The number of bytes of `text` that are printed, marks left out; the aligned columns
// hold ASCII only.
std::size_t printed_width(std::string_view text);

// The printable text: each span between its escape sequences, or the bare text.
std::string render_styled_text(std::string_view text, bool coloured);

}  // namespace quarnel_circuit_runner
