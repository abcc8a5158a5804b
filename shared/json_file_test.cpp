#include "shared/json_file.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/program.hpp"

namespace quarnel_shared {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using quarnel_testing::read_file;
using quarnel_testing::TempDir;

TEST(WriteJsonFile, IndentedLayoutWithoutFinalLineBreak) {
  TempDir dir;
  ordered_json record = ordered_json::object();
  record["nonce_l"] = "52";
  record["modulus"] = {"7", "0"};
  record["authority_account"] = std::vector<std::uint8_t>{255, 1};
  ASSERT_TRUE(write_json_file(dir / "record.json", record));
  EXPECT_EQ(read_file(dir / "record.json"),
            "{\n"
            "  \"nonce_l\": \"52\",\n"
            "  \"modulus\": [\n"
            "    \"7\",\n"
            "    \"0\"\n"
            "  ],\n"
            "  \"authority_account\": [\n"
            "    255,\n"
            "    1\n"
            "  ]\n"
            "}");
}

TEST(WriteJsonFile, NestedObjectsEmptyContainersAndInsertionOrder) {
  TempDir dir;
  ordered_json header = ordered_json::object();
  header["typ"] = "JWT";
  header["alg"] = "RS256";
  ordered_json record = ordered_json::object();
  record["zeta"] = 1;
  record["header"] = header;
  record["empty_bytes"] = std::vector<std::uint8_t>{};
  record["empty_object"] = ordered_json::object();
  record["exp"] = std::uint64_t{4102444800};
  ASSERT_TRUE(write_json_file(dir / "nested.json", record));
  EXPECT_EQ(read_file(dir / "nested.json"),
            "{\n"
            "  \"zeta\": 1,\n"
            "  \"header\": {\n"
            "    \"typ\": \"JWT\",\n"
            "    \"alg\": \"RS256\"\n"
            "  },\n"
            "  \"empty_bytes\": [],\n"
            "  \"empty_object\": {},\n"
            "  \"exp\": 4102444800\n"
            "}");
}

// Escaped are only the quote, the backslash and the control
// characters, with \u00xx in lowercase; "/", DEL and non-ASCII stay as they are.
TEST(WriteJsonFile, StringEscaping) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x0b\x1b", R"("\u000b\u001b")"},
      {"/path/x", R"("/path/x")"},
      {"\x7f", "\"\x7f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x91", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x91\""},
      {"'<>&", R"("'<>&")"},
  };
  TempDir dir;
  for (const auto& [text, expected] : cases) {
    ordered_json record = ordered_json::object();
    record["s"] = text;
    ASSERT_TRUE(write_json_file(dir / "s.json", record));
    EXPECT_EQ(read_file(dir / "s.json"), "{\n  \"s\": " + expected + "\n}") << expected;
  }
}

TEST(WriteJsonFile, CreatesTheDirectoryChain) {
  TempDir dir;
  fs::path path = dir / "a" / "b" / "c" / "input.json";
  ASSERT_TRUE(write_json_file(path, ordered_json::object()));
  EXPECT_EQ(read_file(path), "{}");
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
}

TEST(WriteJsonFile, SecondWriteReplacesALongerFirst) {
  TempDir dir;
  ordered_json longer = ordered_json::object();
  longer["message"] = std::vector<std::string>(100, "255");
  ASSERT_TRUE(write_json_file(dir / "f.json", longer));
  ordered_json shorter = ordered_json::object();
  shorter["a"] = "b";
  ASSERT_TRUE(write_json_file(dir / "f.json", shorter));
  EXPECT_EQ(read_file(dir / "f.json"), "{\n  \"a\": \"b\"\n}");
}

TEST(WriteJsonFile, NewFileModeFollowsTheCreationMask) {
  TempDir dir;
  mode_t previous = ::umask(002);
  auto written = write_json_file(dir / "m.json", ordered_json::object());
  ::umask(previous);
  ASSERT_TRUE(written);
  EXPECT_EQ(fs::status(dir / "m.json").permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                          fs::perms::group_read | fs::perms::group_write |
                                                          fs::perms::others_read);
}

TEST(WriteJsonFile, BareFileNameWritesInTheCurrentDirectory) {
  TempDir dir;
  fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  auto written = write_json_file("bare.json", ordered_json::object());
  fs::current_path(previous);
  ASSERT_TRUE(written) << written.error().report();
  EXPECT_EQ(read_file(dir / "bare.json"), "{}");
}

TEST(WriteJsonFile, Failures) {
  TempDir dir;
  quarnel_testing::write_file(dir / "plain", "x");
  fs::create_directories(dir / "existing-dir");
  struct Case {
    fs::path path;
    std::vector<std::string> chain;
  };
  const Case cases[] = {
      {dir / "plain" / "input.json",
       {"failed to create directory: " + (dir / "plain").string(), "File exists (os error 17)"}},
      {dir / "plain" / "deeper" / "input.json",
       {"failed to create directory: " + (dir / "plain" / "deeper").string(), "Not a directory (os error 20)"}},
      {dir / "existing-dir",
       {"failed to write file: " + (dir / "existing-dir").string(), "Is a directory (os error 21)"}},
  };
  for (const Case& c : cases) {
    auto written = write_json_file(c.path, ordered_json::object());
    ASSERT_FALSE(written) << c.path;
    EXPECT_EQ(written.error().chain(), c.chain);
  }
  EXPECT_EQ(read_file(dir / "plain"), "x");
}

TEST(WriteJsonFile, InvalidUtf8IsTheLibrarysError) {
  TempDir dir;
  ordered_json record = ordered_json::object();
  record["s"] = "\xff";
  auto written = write_json_file(dir / "bad.json", record);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().chain().size(), 1u);
  EXPECT_NE(written.error().message().find("invalid UTF-8"), std::string::npos) << written.error().message();
  EXPECT_FALSE(fs::exists(dir / "bad.json"));
}

}  // namespace
}  // namespace quarnel_shared
