#include "circuit-runner/styled_text.hpp"

namespace quarnel_circuit_runner {

namespace {

// A span is the mark, its style, the text, the mark.
constexpr char mark = '\0';

// The ANSI sequences of the parser family's default styles: effects first, then the
// colour, one sequence each.
std::string_view start_of(TextStyle style) {
  switch (style) {
    case TextStyle::error: return "\x1b[1m\x1b[31m";
    case TextStyle::heading: return "\x1b[1m\x1b[4m";
    case TextStyle::literal: return "\x1b[1m";
    case TextStyle::invalid: return "\x1b[33m";
    case TextStyle::valid: return "\x1b[32m";
  }
  return "";
}

constexpr std::string_view reset = "\x1b[0m";

}  // namespace

std::string styled(TextStyle style, std::string_view text) {
  std::string span{mark, static_cast<char>(style)};
  span += text;
  span += mark;
  return span;
}

std::string render_styled_text(std::string_view text, bool coloured) {
  std::string printed;
  printed.reserve(text.size());
  bool inside = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != mark) {
      printed += text[i];
    } else if (inside) {
      inside = false;
      if (coloured) printed += reset;
    } else {
      inside = true;
      ++i;
      if (coloured) printed += start_of(static_cast<TextStyle>(text[i]));
    }
  }
  return printed;
}

std::size_t printed_width(std::string_view text) { return render_styled_text(text, false).size(); }

}  // namespace quarnel_circuit_runner
