// Whole-program tests of what `package-circuit` leaves behind when the artifacts or
// the output directory hold symbolic links, and when two runs share one output
// directory. Checksums and archive listings come from openssl and tar.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testing/openssl_tool.hpp"
#include "testing/program.hpp"
#include "testing/release_project.hpp"
#include "testing/search_path.hpp"

namespace quarnel_testing {
namespace {

namespace fs = std::filesystem;

std::string manifest_value(const std::string& manifest, const std::string& key) {
  const std::string opening = "\"" + key + "\": \"";
  const auto start = manifest.find(opening);
  if (start == std::string::npos) return "";
  const auto value_start = start + opening.size();
  return manifest.substr(value_start, manifest.find('"', value_start) - value_start);
}

// Every entry below `dir`, links not followed: its kind and its content or target.
std::map<std::string, std::string> tree_of(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(dir).string();
    if (entry.is_symlink()) {
      tree[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      tree[name] = "directory";
    } else {
      tree[name] = "file " + read_file(entry.path());
    }
  }
  return tree;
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
    EXPECT_EQ(openssl_file_sha256_hex(unpacked / member), openssl_file_sha256_hex(project.root() / member)) << member;
  }
  const std::string manifest = read_file(project.dist() / "manifest.json");
  EXPECT_EQ(manifest_value(manifest, "zkey_sha256"),
            openssl_file_sha256_hex(unpacked / "artifacts/proving/main_final.zkey"));
  EXPECT_EQ(manifest_value(manifest, "vk_sha256"),
            openssl_file_sha256_hex(unpacked / "artifacts/verifying/verification_key.json"));
}

TEST(PackageOutput, WhateverStandsAtTheStagingPathIsReplacedNeverFollowed) {
  struct Case {
    std::string link;    // below the output directory
    std::string target;  // below a directory outside it
  };
  const Case cases[] = {
      {".package-staging/artifacts/manifest.json", "manifest.json"},
      {".package-staging/artifacts/manifest.json", "not-yet-there.json"},
      {".package-staging/artifacts", "."},
      {".package-staging", "."},
  };
  for (const auto& [link, target] : cases) {
    SCOPED_TRACE(link + " -> " + target);
    ReleaseProject project;
    TempDir outside;
    write_file(outside / "manifest.json", "kept\n");
    write_file(outside / "artifacts/manifest.json", "kept\n");
    const auto outside_before = tree_of(outside.path());
    fs::create_directories((project.dist() / link).parent_path());
    fs::create_symlink(outside / target, project.dist() / link);

    auto run = project.run({"package-circuit", "--source-commit", "c0ffee"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(tree_of(outside.path()), outside_before);
    EXPECT_FALSE(fs::exists(fs::symlink_status(project.dist() / ".package-staging")));
    const std::vector<std::string> listing = verbose_archive_listing(project.archive());
    ASSERT_FALSE(listing.empty());
    EXPECT_TRUE(listing.back().starts_with("-") && listing.back().ends_with(" artifacts/manifest.json"))
        << listing.back();
    EXPECT_EQ(archive_member(project.archive(), "artifacts/manifest.json"),
              read_file(project.dist() / "manifest.json"));
  }
}

TEST(PackageOutput, ASecondRunIntoTheSameOutputDirectoryFailsAtOnce) {
  ReleaseProject project;
  StandIns stand_ins;
  const fs::path real_tar = quarnel_testing::find_on_path("tar");
  ASSERT_FALSE(real_tar.empty());
  const std::string second = (stand_ins.dir() / "second").string();
  // The first run's `tar` starts a second run into the same directory and waits for
  // it to end before archiving; the second run's own `tar`, if it gets that far, is
  // the real one. `timeout` turns a second run that waits for the first into a failure.
  stand_ins.add("tar", "if [ ! -e '" + second + ".started' ]; then\n"
                       "  : > '" + second + ".started'\n"
                       "  timeout 60 '" + quarnel_testing::runner_binary().string() +
                       "' package-circuit --source-commit second > '" + second + ".out' 2> '" + second + ".err'\n"
                       "  echo $? > '" + second + ".status'\n"
                       "fi\n"
                       "exec '" + real_tar.string() + "' \"$@\"\n");

  auto run = project.run({"package-circuit", "--source-commit", "first"}, {{"PATH", stand_ins.path_first()}});
  ASSERT_TRUE(fs::exists(second + ".status"));
  EXPECT_EQ(read_file(second + ".status"), "1\n");
  EXPECT_EQ(read_file(second + ".err"),
            error_report("output directory " + project.dist().string() + " is in use by another package-circuit run"));
  EXPECT_EQ(read_file(second + ".out"), "");
  ASSERT_EQ(run.exit_status, 0) << run.err;

  const std::string manifest = read_file(project.dist() / "manifest.json");
  EXPECT_EQ(manifest_value(manifest, "source_commit"), "first");
  EXPECT_EQ(archive_member(project.archive(), "artifacts/manifest.json"), manifest);
  EXPECT_EQ(read_file(project.dist() / "circuit-v1.2.0.tar.gz.sha256"),
            openssl_file_sha256_hex(project.archive()) + "  circuit-v1.2.0.tar.gz\n");
  EXPECT_NE(run.out.find(" archive_sha256=" + openssl_file_sha256_hex(project.archive())), std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace quarnel_testing
