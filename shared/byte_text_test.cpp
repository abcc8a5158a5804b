#include "shared/byte_text.hpp"

#include <gtest/gtest.h>

namespace quarnel_shared {
namespace {

// RFC 4648's test vectors, without padding, and the two URL-safe characters.
TEST(Base64Url, KnownAnswers) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},
      {"foo", "Zm9v"},    {"foob", "Zm9vYg"},   {"fooba", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "-_8"}, {"\xff\xff\xfe", "___-"},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(base64url(text_bytes(bytes)), expected) << expected;
}

TEST(LowerHex, KnownAnswers) {
  EXPECT_EQ(lower_hex(text_bytes("")), "");
  EXPECT_EQ(lower_hex(text_bytes(std::string("\x00\x0f\xa0\xff", 4))), "000fa0ff");
}

}  // namespace
}  // namespace quarnel_shared
