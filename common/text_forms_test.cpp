#include "common/text_forms.hpp"

#include <gtest/gtest.h>

namespace quarnel_common {
namespace {

struct FormCase {
  std::string input;
  std::string expected;
};

TEST(DebugText, EscapesLikeAQuotedText) {
  const FormCase cases[] = {
      {"plain", "\"plain\""},
      {"a \"q\" \\ b", "\"a \\\"q\\\" \\\\ b\""},
      {"it's", "\"it's\""},
      {std::string("\n\r\t\0", 4), "\"\\n\\r\\t\\0\""},
      {"\x01\x7f", "\"\\u{1}\\u{7f}\""},
      {"e\xCC\x81", "\"e\\u{301}\""},          // combining acute accent
      {"\xE2\x80\x8B", "\"\\u{200b}\""},       // zero-width space (format)
      {"\xC2\xA0", "\"\\u{a0}\""},             // no-break space (separator)
      {"caf\xC3\xA9 \xE2\x9C\x93", "\"caf\xC3\xA9 \xE2\x9C\x93\""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(debug_text(input), expected) << input;
}

TEST(DebugOs, EscapesSingleQuotesAndInvalidBytes) {
  const FormCase cases[] = {
      {"it's", "\"it\\'s\""},
      {"a\xFF" "b", "\"a\\xFFb\""},
      {"\xE2\x82", "\"\\xE2\\x82\""},
      {"\xC3\xA9\x80", "\"\xC3\xA9\\x80\""},
      {"x y*\"", "\"x y*\\\"\""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(debug_os(input), expected) << input;
}

TEST(DebugOs, ListsAreBracketed) {
  EXPECT_EQ(debug_os_list({}), "[]");
  std::vector<std::string> items{"run", "--input", "/a b"};
  EXPECT_EQ(debug_os_list(items), "[\"run\", \"--input\", \"/a b\"]");
}

TEST(DisplayForm, ReplacesEachMaximalInvalidSequence) {
  const FormCase cases[] = {
      {"plain /path", "plain /path"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82" "x", "\xEF\xBF\xBD" "x"},           // a cut-off character is one replacement
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},        // overlong: each byte on its own
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(display_form(input), expected);
}

TEST(TrimUnicodeWhitespace, RemovesEveryWhiteSpaceCharacterAtBothEnds) {
  EXPECT_EQ(trim_unicode_whitespace(" \t\n value \r\n"), "value");
  EXPECT_EQ(trim_unicode_whitespace("\xE3\x80\x80" "a b\xC2\xA0\xE2\x80\xA8"), "a b");
  EXPECT_EQ(trim_unicode_whitespace("   "), "");
  EXPECT_EQ(trim_unicode_whitespace("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // zero-width space is not white space
}

}  // namespace
}  // namespace quarnel_common
