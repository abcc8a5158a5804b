// Whole-program tests of what `package-circuit` leaves behind when the artifacts or
// the output directory hold symbolic links, when a run fails, and when two runs share
// one output directory. Checksums and archive listings come from openssl and tar.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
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

TEST(PackageOutput, ALinkAtAnOutputFileIsReplacedNeverWrittenThrough) {
  for (const std::string name : {"manifest.json", "circuit-v1.2.0.tar.gz.sha256", "circuit-v1.2.0.tar.gz"}) {
    SCOPED_TRACE(name);
    ReleaseProject project;
    const fs::path key = project.artifacts() / "verifying/verification_key.json";
    const std::string key_bytes = read_file(key);
    fs::create_directories(project.dist());
    fs::create_symlink("../artifacts/verifying/verification_key.json", project.dist() / name);

    auto run = project.run({"package-circuit", "--source-commit", "c0ffee"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(read_file(key), key_bytes);
    EXPECT_EQ(fs::symlink_status(project.dist() / name).type(), fs::file_type::regular);
    const std::string manifest = read_file(project.dist() / "manifest.json");
    TempDir unpacked;
    write_file(unpacked / "verification_key.json",
               archive_member(project.archive(), "artifacts/verifying/verification_key.json"));
    EXPECT_EQ(manifest_value(manifest, "vk_sha256"), openssl_file_sha256_hex(unpacked / "verification_key.json"));
    EXPECT_EQ(manifest_value(manifest, "vk_sha256"), openssl_file_sha256_hex(key));
    EXPECT_EQ(read_file(project.dist() / "circuit-v1.2.0.tar.gz.sha256"),
              openssl_file_sha256_hex(project.archive()) + "  circuit-v1.2.0.tar.gz\n");
  }
}

// As root, a directory without write permission stops nothing; the runner then goes
// without capabilities.
std::vector<std::string> unprivileged_runner() {
  std::vector<std::string> argv;
  if (::geteuid() == 0) argv = {"setpriv", "--bounding-set=-all", "--inh-caps=-all", "--"};
  argv.push_back(runner_binary().string());
  return argv;
}

TEST(PackageOutput, AFailedRunLeavesTheEarlierReleaseAsItWas) {
  const fs::path real_tar = find_on_path("tar");
  ASSERT_FALSE(real_tar.empty());
  const std::string then_tar = "exec '" + real_tar.string() + "' \"$@\"\n";
  struct Case {
    std::string failure;
    std::string tar;  // the stand-in's body, run in the project directory; empty: the real one
    std::function<void(const ReleaseProject&)> prepare;
    std::function<std::string(const ReleaseProject&)> error;
  };
  const auto nothing = [](const ReleaseProject&) {};
  const auto changed = [](const std::string& file) {
    return [file](const ReleaseProject& project) {
      return error_report((project.artifacts() / file).string() +
                          " changed while the release was being packaged; package again once nothing writes to the "
                          "artifacts");
    };
  };
  const Case cases[] = {
      {"tar fails after writing part of the archive",
       "printf 'partial' > \"$2\"\necho 'tar: disk full' >&2\nexit 1\n", nothing,
       [](const ReleaseProject&) {
         return error_report("command failed: \"tar\"\nstdout: \nstderr: tar: disk full\n");
       }},
      {"tar succeeds without writing the archive", "exit 0\n", nothing,
       [](const ReleaseProject& project) {
         return "Error: tar did not write " + (project.dist() / "circuit-v1.2.0.tar.gz").string() + "\n";
       }},
      {"the output directory is not writable", "",
       [](const ReleaseProject& project) { fs::permissions(project.dist(), fs::perms(0555)); },
       [](const ReleaseProject& project) {
         return "Error: failed to create " + (project.dist() / ".package-staging").string() +
                "\n\nCaused by:\n    Permission denied (os error 13)\n";
       }},
      {"a directory stands at manifest.json", "",
       [](const ReleaseProject& project) {
         fs::remove(project.dist() / "manifest.json");
         write_file(project.dist() / "manifest.json/kept", "kept\n");
       },
       [](const ReleaseProject& project) {
         return "Error: failed to write " + (project.dist() / "manifest.json").string() +
                "\n\nCaused by:\n    Is a directory (os error 21)\n";
       }},
      {"the proving key grows while tar reads it",
       "printf 'more\\n' >> artifacts/proving/main_final.zkey\n" + then_tar, nothing,
       changed("proving/main_final.zkey")},
      {"the constraint file is replaced while tar reads it",
       "(cd artifacts/circuits/main && printf 'r1cs: constraintz\\n' > new && mv new main_c.r1cs)\n" + then_tar,
       nothing, changed("circuits/main/main_c.r1cs")},
  };
  for (const auto& [failure, tar, prepare, error] : cases) {
    SCOPED_TRACE(failure);
    ReleaseProject project;
    ASSERT_EQ(project.run({"package-circuit", "--source-commit", "first"}).exit_status, 0);
    project.replace_proving_key();
    prepare(project);
    const auto before = tree_of(project.dist());
    StandIns stand_ins;
    if (!tar.empty()) stand_ins.add("tar", tar);

    std::vector<std::string> argv = unprivileged_runner();
    argv.insert(argv.end(), {"package-circuit", "--source-commit", "second"});
    auto run = run_program(argv, {.work_dir = project.root(),
                                  .env = {{"NO_COLOR", "1"}, {"PATH", stand_ins.path_first()}}});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, error(project));
    EXPECT_EQ(tree_of(project.dist()), before);
  }
}

TEST(PackageOutput, AFailedRunTakesAwayTheOutputDirectoryItMade) {
  for (const bool there_before : {false, true}) {
    ReleaseProject project;
    if (there_before) fs::create_directory(project.dist());
    StandIns stand_ins;
    stand_ins.add("tar", "exit 2\n");
    auto run = project.run({"package-circuit", "--source-commit", "c0ffee"}, {{"PATH", stand_ins.path_first()}});
    EXPECT_EQ(run.exit_status, 1);
    ASSERT_EQ(fs::exists(project.dist()), there_before) << there_before;
    if (there_before) {
      EXPECT_EQ(entries_of(project.dist()), std::vector<std::string>{});
    }
  }
}

// The archive, the manifest and the checksum file keep the permissions of the files
// they replace; new ones follow the file-creation mask.
TEST(PackageOutput, OutputFilesKeepThePermissionsOfTheFilesTheyReplace) {
  struct Case {
    std::string file;
    std::optional<fs::perms> before;  // absent: removed before the second run
    fs::perms after;
  };
  // 0604 and 0660 are out of reach of the mask 027 the second run has.
  const std::vector<Case> rounds[] = {
      {{"circuit-v1.2.0.tar.gz", fs::perms(0660), fs::perms(0660)},
       {"manifest.json", fs::perms(0604), fs::perms(0604)},
       {"circuit-v1.2.0.tar.gz.sha256", std::nullopt, fs::perms(0640)}},
      {{"circuit-v1.2.0.tar.gz", std::nullopt, fs::perms(0640)},
       {"manifest.json", std::nullopt, fs::perms(0640)},
       {"circuit-v1.2.0.tar.gz.sha256", fs::perms(0604), fs::perms(0604)}},
  };
  for (const auto& round : rounds) {
    ReleaseProject project;
    ASSERT_EQ(project.run({"package-circuit", "--source-commit", "first"}).exit_status, 0);
    for (const auto& [file, before, after] : round) {
      if (before) {
        fs::permissions(project.dist() / file, *before);
      } else {
        fs::remove(project.dist() / file);
      }
    }

    const mode_t previous = ::umask(027);
    auto run = project.run({"package-circuit", "--source-commit", "second"});
    ::umask(previous);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string manifest = read_file(project.dist() / "manifest.json");
    EXPECT_EQ(manifest_value(manifest, "source_commit"), "second");
    EXPECT_EQ(archive_member(project.archive(), "artifacts/manifest.json"), manifest);
    for (const auto& [file, before, after] : round) {
      EXPECT_EQ(fs::status(project.dist() / file).permissions(), after) << file;
    }
  }
}

}  // namespace
}  // namespace quarnel_testing
