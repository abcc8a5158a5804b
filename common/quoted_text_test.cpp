#include "common/quoted_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quarnel_common {
namespace {

using namespace std::string_view_literals;

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

TEST(DebugTextPrefix, QuotesAtMostTheFirstFortyCharactersNeverCuttingOneInTwo) {
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"1.2.0 beta", "\"1.2.0 beta\""},
      {repeated("a", 40), "\"" + repeated("a", 40) + "\""},
      {repeated("a", 41), "\"" + repeated("a", 40) + "\"..."},
      // Two bytes each, and a character of three at the cut.
      {repeated("\xC3\xA9", 39) + "\xE2\x9C\x93" + "z", "\"" + repeated("\xC3\xA9", 39) + "\xE2\x9C\x93\"..."},
      // An escaped character counts as one, however long its escape.
      {repeated("\n", 45), "\"" + repeated("\\n", 40) + "\"..."},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(debug_text_prefix(text), quoted) << text;
}

TEST(TrailingCharacters, TakesWholeCharactersFromTheEnd) {
  EXPECT_EQ(trailing_characters("caf\xC3\xA9", 2), "f\xC3\xA9"sv);
  EXPECT_EQ(trailing_characters("caf\xC3\xA9", 9), "caf\xC3\xA9"sv);
  EXPECT_EQ(trailing_characters("caf\xC3\xA9", 0), ""sv);
  EXPECT_EQ(leading_characters("\xC3\xA9t\xC3\xA9", 1), "\xC3\xA9"sv);
}

}  // namespace
}  // namespace quarnel_common
