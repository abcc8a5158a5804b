#include "shared/big_decimal.hpp"

#include <gtest/gtest.h>

namespace quarnel_shared {
namespace {

TEST(BiguintFromDec, ReadsDigits) {
  const std::pair<std::string, std::string> cases[] = {
      {"0", "0"},
      {"007", "7"},
      {"18446744073709551616", "18446744073709551616"},
      {std::string(400, '9'), std::string(400, '9')},
  };
  for (const auto& [text, expected] : cases) {
    auto value = biguint_from_dec(text);
    ASSERT_TRUE(value) << text;
    EXPECT_EQ(value->get_str(10), expected);
  }
}

TEST(BiguintFromDec, RejectsAnythingButDigits) {
  const std::string cases[] = {"", " 1", "1 2", "12\n", "\t5", "+5", "-5", "1_000", "0x1f", "12a", "١٢"};
  for (const std::string& text : cases) {
    auto value = biguint_from_dec(text);
    ASSERT_FALSE(value) << text;
    EXPECT_EQ(value.error().chain(), std::vector<std::string>{"failed to parse decimal big integer: " + text});
  }
}

}  // namespace
}  // namespace quarnel_shared
