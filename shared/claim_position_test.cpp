#include "shared/claim_position.hpp"

#include <gtest/gtest.h>

namespace quarnel_shared {
namespace {

TEST(FindClaimPosition, FoundValues) {
  struct Case {
    std::string json;
    std::string pattern;
    std::size_t start;
    std::size_t end;
    std::string value;
  };
  const Case cases[] = {
      {R"({"exp":4102444800,"jti":"x"})", R"("exp":)", 1, 16, "4102444800"},
      {R"({"sub":"","x":1})", R"("sub":)", 1, 8, ""},
      {R"({"aud":"abc"})", R"("aud":)", 1, 11, "abc"},
      // Whitespace after the colon is skipped; after a bare value it belongs to it.
      {"{\"exp\": 5 }", R"("exp":)", 1, 9, "5 "},
      {"{\"exp\":\t\n\f\r\"v\"}", R"("exp":)", 1, 13, "v"},
      // A bare value with no terminator runs to the end of the text.
      {R"({"exp":123)", R"("exp":)", 1, 9, "123"},
      // A backslash escapes nothing: the escaped quote ends the value.
      {R"({"sub":"a\"b"})", R"("sub":)", 1, 10, "a\\"},
      // The first occurrence wins, nested or not.
      {R"({"o":{"sub":"in"},"sub":"out"})", R"("sub":)", 6, 15, "in"},
      {R"({"sub":"first","sub":"second"})", R"("sub":)", 1, 13, "first"},
      // Byte offsets: "é" is two bytes, "€" three.
      {"{\"n\":\"\xc3\xa9\",\"sub\":\"x\"}", R"("sub":)", 10, 18, "x"},
      {"{\"n\":\"\xe2\x82\xac\",\"sub\":\"\xe2\x82\xac\"}", R"("sub":)", 11, 21, "\xe2\x82\xac"},
      // Vertical tab is not whitespace here: it starts a bare value.
      {"{\"exp\":\x0b" "1}", R"("exp":)", 1, 8, "\x0b" "1"},
  };
  for (const Case& c : cases) {
    auto found = find_claim_position(c.json, c.pattern);
    ASSERT_TRUE(found) << c.json << ": " << found.error().message();
    EXPECT_EQ(found->start, c.start) << c.json;
    EXPECT_EQ(found->end, c.end) << c.json;
    EXPECT_EQ(found->value, c.value) << c.json;
  }
}

TEST(FindClaimPosition, Errors) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {R"({"iss":"x"})", R"("aud":)", "claim `\"aud\":` not found"},
      {R"({"aud" :"x"})", R"("aud":)", "claim `\"aud\":` not found"},
      {R"({"AUD":"x"})", R"("aud":)", "claim `\"aud\":` not found"},
      {R"({"exp":)", R"("exp":)", "claim `\"exp\":` missing value"},
      {"{\"exp\":  \n", R"("exp":)", "claim `\"exp\":` missing value"},
      {R"({"sub":"abc)", R"("sub":)", "claim `\"sub\":` missing closing quote"},
      {R"({"exp":,"x":1})", R"("exp":)", "claim `\"exp\":` value format is invalid"},
      {R"({"exp": })", R"("exp":)", "claim `\"exp\":` value format is invalid"},
      {R"({"nonce":})", R"("nonce":)", "claim `\"nonce\":` value format is invalid"},
  };
  for (const auto& [json, pattern, message] : cases) {
    auto found = find_claim_position(json, pattern);
    ASSERT_FALSE(found) << json;
    EXPECT_EQ(found.error().chain(), std::vector<std::string>{message});
  }
}

}  // namespace
}  // namespace quarnel_shared
