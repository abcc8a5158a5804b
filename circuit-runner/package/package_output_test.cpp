// Whole-program tests of what `package-circuit` leaves behind when the artifacts hold
// symbolic links. Checksums and archive listings come from openssl and tar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "circuit-runner/package/release_fixture.hpp"
#include "testing/program.hpp"

namespace quarnel_package_testing {
namespace {

using quarnel_testing::read_file;
using quarnel_testing::TempDir;
using quarnel_testing::write_file;

std::string manifest_value(const std::string& manifest, const std::string& key) {
  const std::string opening = "\"" + key + "\": \"";
  const auto start = manifest.find(opening);
  if (start == std::string::npos) return "";
  const auto value_start = start + opening.size();
  return manifest.substr(value_start, manifest.find('"', value_start) - value_start);
}

TEST(PackageOutput, LinkedReleaseFilesAreArchivedAsTheBytesTheyPointTo) {
  ReleaseProject project;
  TempDir other_disk;
  // The proving key on another disk behind an absolute link, the verification key and
  // a generator source behind relative ones.
  fs::rename(project.artifacts() / "proving/main_final.zkey", other_disk / "main_final.zkey");
  fs::create_symlink(other_disk / "main_final.zkey", project.artifacts() / "proving/main_final.zkey");
  fs::rename(project.artifacts() / "verifying/verification_key.json",
             project.artifacts() / "verifying/verification_key.v7.json");
  fs::create_symlink("verification_key.v7.json", project.artifacts() / "verifying/verification_key.json");
  fs::rename(project.artifacts() / "circuits/main/main_c_cpp/main_c.cpp", project.root() / "main_c.cpp");
  fs::create_symlink("../../../../main_c.cpp", project.artifacts() / "circuits/main/main_c_cpp/main_c.cpp");

  auto run = project.run({"package-circuit", "--source-commit", "c0ffee"});
  ASSERT_EQ(run.exit_status, 0) << run.err;

  for (const std::string& line : verbose_archive_listing(project.archive())) {
    EXPECT_TRUE(line.starts_with("-")) << "not a regular file: " << line;
  }
  TempDir unpacked;
  auto unpack =
      quarnel_testing::run_program({"tar", "-xzf", project.archive().string(), "-C", unpacked.path().string()});
  ASSERT_EQ(unpack.exit_status, 0) << unpack.err;
  for (const std::string& member : archive_members(project.archive())) {
    if (member == "artifacts/manifest.json") continue;
    EXPECT_EQ(openssl_sha256(unpacked / member), openssl_sha256(project.root() / member)) << member;
  }
  const std::string manifest = read_file(project.dist() / "manifest.json");
  EXPECT_EQ(manifest_value(manifest, "zkey_sha256"), openssl_sha256(unpacked / "artifacts/proving/main_final.zkey"));
  EXPECT_EQ(manifest_value(manifest, "vk_sha256"),
            openssl_sha256(unpacked / "artifacts/verifying/verification_key.json"));
}

}  // namespace
}  // namespace quarnel_package_testing
