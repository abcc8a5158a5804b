#include "verifier/json_text.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/program.hpp"

namespace {

using quarnel_testing::TempDir;
using quarnel_testing::write_file;
using quarnel_verifier::json_file_size_limit;
using quarnel_verifier::parse_json_text;
using quarnel_verifier::read_json_trimmed;

using namespace std::string_literals;

TEST(ReadJsonTrimmed, DropsTrailingZeroBytesThenTrailingWhiteSpace) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"[1]", "[1]"},
      {"[1]\0\0\0"s, "[1]"},
      {"[1]\n \t\r\n", "[1]"},
      {"[1] \n\0\0"s, "[1]"},
      // Every Unicode white space character goes, not only JSON's.
      {"[1]\u00a0\u0085\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000\v\f", "[1]"},
      // Zero bytes go first, so white space after them keeps them.
      {"[1]\0\n"s, "[1]\0"s},
      {"[1]\0 \0"s, "[1]\0"s},
      {"  \n[1]", "  \n[1]"},
      {"[\0 1]"s, "[\0 1]"s},
      {"", ""},
      {"\0\0"s, ""},
      {" \n\0"s, ""},
      // Not Unicode white space.
      {"[1]\u200b", "[1]\u200b"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    write_file(dir / "file.json", c.bytes);
    auto text = read_json_trimmed(dir / "file.json");
    ASSERT_TRUE(text) << text.error().message();
    EXPECT_EQ(*text, c.text);
  }
}

TEST(ReadJsonTrimmed, ReadAndDecodingErrorsHaveNoContext) {
  TempDir dir;
  const struct {
    std::string bytes;
    std::string message;
  } cases[] = {
      {"[1, \xff]", "invalid utf-8 sequence of 1 bytes from index 4"},
      {"[\"\xe2\x82\"]", "invalid utf-8 sequence of 2 bytes from index 2"},
      {"[\"\xed\xa0\x80\"]", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"[1]\xe2\x82", "incomplete utf-8 byte sequence from index 3"},
      {"[1]\xf0\0"s, "incomplete utf-8 byte sequence from index 3"},
      {"[1]\x80", "invalid utf-8 sequence of 1 bytes from index 3"},
  };
  for (const auto& c : cases) {
    write_file(dir / "file.json", c.bytes);
    auto text = read_json_trimmed(dir / "file.json");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().chain(), std::vector<std::string>{c.message});
  }

  auto missing = read_json_trimmed(dir / "absent.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().chain(), std::vector<std::string>{"No such file or directory (os error 2)"});
  auto directory = read_json_trimmed(dir.path());
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().chain(), std::vector<std::string>{"Is a directory (os error 21)"});
}

TEST(ReadJsonTrimmed, AFileLargerThanAnyKeyOrProofIsRefusedUnread) {
  TempDir dir;
  const std::filesystem::path file = dir / "file.json";
  write_file(file, "");
  std::filesystem::resize_file(file, json_file_size_limit);
  auto at_limit = read_json_trimmed(file);
  ASSERT_TRUE(at_limit) << at_limit.error().report();
  EXPECT_EQ(*at_limit, "");

  std::filesystem::resize_file(file, json_file_size_limit + 1);
  auto over = read_json_trimmed(file);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().chain(),
            std::vector<std::string>{file.string() + " is too large: 16777217 bytes, more than 16777216"});
}

TEST(ParseJsonText, OneValueWithOnlyJsonWhiteSpaceAfterIt) {
  for (std::string text : {"{}", " {} ", "[1, 2]\n\t\r ", "\"x\"", "0", "null"}) {
    EXPECT_TRUE(parse_json_text(text)) << text;
  }
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"",
       "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal"},
      {"[1] [2]",
       "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error while parsing "
       "value - unexpected '['; expected end of input"},
      // The JSON library alone would stop reading at a zero byte.
      {"[1]\0"s, "trailing characters at line 1 column 4"},
      {"{}\n \0{}"s, "trailing characters at line 2 column 2"},
      {"1 \0 2"s, "trailing characters at line 1 column 3"},
      {"[1\0]"s,
       "[json.exception.parse_error.101] parse error at line 1, column 3: syntax error while parsing "
       "array - unexpected end of input; expected ']'"},
      {"[\"\0\"]"s,
       "[json.exception.parse_error.101] parse error at line 1, column 3: syntax error while "
       "parsing value - invalid string: control character U+0000 (NUL) must be escaped to \\u0000; "
       "last read: '\"<U+0000>'"},
      {"[1]\u00a0",
       "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error while parsing "
       "value - invalid literal; last read: '1]\xc2'; expected end of input"},
      {"{} // note",
       "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error while parsing "
       "value - invalid literal; last read: '{} /'; expected end of input"},
      {"[1,]",
       "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error while parsing value "
       "- unexpected ']'; expected '[', '{', or a literal"},
      {"[1e400]", "[json.exception.out_of_range.406] number overflow parsing '1e400'"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    auto value = parse_json_text(c.text);
    ASSERT_FALSE(value) << c.text;
    EXPECT_EQ(value.error().chain(), std::vector<std::string>{c.message}) << c.text;
  }
}

// A string or a number may be as long as the file; the message keeps the start of the
// token and its end, where the parse stopped.
TEST(ParseJsonText, QuotesOnlyTheStartAndTheEndOfALongToken) {
  const std::string many_a(100000, 'a');
  const std::string many_zeros(400, '0');
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"[\"" + many_a + "\x01\"]",
       "[json.exception.parse_error.101] parse error at line 1, column 100003: syntax error while parsing value - "
       "invalid string: control character U+0001 (SOH) must be escaped to \\u0001; last read: '\"" +
           many_a.substr(0, 39) + "..." + many_a.substr(0, 31) + "<U+0001>'"},
      {"1" + many_zeros, "[json.exception.out_of_range.406] number overflow parsing '1" + many_zeros.substr(0, 39) +
                             "..." + many_zeros.substr(0, 39) + "'"},
      {"{} \"" + many_a + "\x01",
       "[json.exception.parse_error.101] parse error at line 1, column 100005: syntax error while parsing value - "
       "invalid string: control character U+0001 (SOH) must be escaped to \\u0001; last read: '\"" +
           many_a.substr(0, 39) + "..." + many_a.substr(0, 8) + "<U+0001>'; expected end of input"},
  };
  for (const auto& c : cases) {
    auto value = parse_json_text(c.text);
    ASSERT_FALSE(value) << c.message;
    EXPECT_EQ(value.error().chain(), std::vector<std::string>{c.message});
  }
}

}  // namespace
