#include "circuit-runner/package/sha256_file.hpp"

#include <gtest/gtest.h>

#include <string>

#include "testing/openssl_tool.hpp"
#include "testing/program.hpp"

namespace quarnel_circuit_runner::package {
namespace {

namespace fs = std::filesystem;
using quarnel_testing::openssl_file_sha256_hex;
using quarnel_testing::TempDir;

// Bytes that differ from one position to the next, so a dropped or repeated chunk
// changes the digest.
std::string patterned_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
  return bytes;
}

TEST(Sha256File, EmptyFileGivesTheDigestOfNoBytes) {
  TempDir dir;
  quarnel_testing::write_file(dir / "empty", "");
  auto digest = sha256_file(dir / "empty");
  ASSERT_TRUE(digest) << digest.error().report();
  EXPECT_EQ(*digest, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Sha256File, SizesAroundTheOneMebibyteReadMatchOpenssl) {
  TempDir dir;
  for (std::size_t size : {std::size_t{1}, std::size_t{1048575}, std::size_t{1048576}, std::size_t{1048577},
                           std::size_t{3 * 1048576 + 17}}) {
    const fs::path file = dir / ("data-" + std::to_string(size));
    quarnel_testing::write_file(file, patterned_bytes(size));
    auto digest = sha256_file(file);
    ASSERT_TRUE(digest) << digest.error().report();
    EXPECT_EQ(*digest, openssl_file_sha256_hex(file)) << size << " bytes";
  }
}

TEST(Sha256File, MissingFileFailsToOpen) {
  TempDir dir;
  auto digest = sha256_file(dir / "missing.zkey");
  ASSERT_FALSE(digest);
  EXPECT_EQ(digest.error().chain(), (std::vector<std::string>{"failed to open " + (dir / "missing.zkey").string(),
                                                              "No such file or directory (os error 2)"}));
}

TEST(Sha256File, DirectoryOpensThenFailsToRead) {
  TempDir dir;
  auto digest = sha256_file(dir.path());
  ASSERT_FALSE(digest);
  EXPECT_EQ(digest.error().chain(),
            (std::vector<std::string>{"failed to read " + dir.path().string(), "Is a directory (os error 21)"}));
}

TEST(Sha256File, InvalidUtf8InThePathShowsAsReplacementCharacter) {
  TempDir dir;
  auto digest = sha256_file(dir / "key\xff.zkey");
  ASSERT_FALSE(digest);
  EXPECT_EQ(digest.error().message(), "failed to open " + (dir / "key\xEF\xBF\xBD.zkey").string());
}

}  // namespace
}  // namespace quarnel_circuit_runner::package
