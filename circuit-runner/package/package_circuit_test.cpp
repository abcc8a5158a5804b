// Whole-program tests of `package-circuit`: the built runner in a project directory,
// with the real `tar` unless a stand-in says otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <cctype>
#include <cstdio>
#include <functional>

#include "common/text_forms.hpp"
#include "testing/openssl_tool.hpp"
#include "testing/program.hpp"
#include "testing/release_project.hpp"

namespace quarnel_testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> fixed_files{
    "circuits/main/main_c.r1cs",          "circuits/main/main_c_cpp/Makefile",
    "circuits/main/main_c_cpp/main_c.cpp", "circuits/main/main_c_cpp/main_c.dat",
    "proving/main_final.zkey",            "verifying/verification_key.json",
};

std::string debug_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ", \"" : "\"") + texts[i] + "\"";
  return out + "]";
}

// 2025-01-02T03:04:05Z
bool is_rfc3339_utc_seconds(const std::string& text) {
  const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) return false;
  }
  return true;
}

std::string dry_run_line(const ReleaseProject& project, const std::vector<std::string>& files,
                         const std::string& version = "1.2.0") {
  return "dry run - circuit release was not packaged version=\"" + version + "\" archive=" +
         (project.dist() / ("circuit-v" + version + ".tar.gz")).string() + " files=" + debug_list(files);
}

TEST(PackageCircuit, PackagesAReleaseWithTheRealTarAndGit) {
  ReleaseProject project;
  write_file(project.artifacts() / "circuits/main/main_c_cpp/calcwit.cpp", "// calcwit\n");
  write_file(project.artifacts() / "circuits/main/main_c_cpp/fr.asm", "; fr\n");
  // Neither belongs in a release.
  write_file(project.artifacts() / "proving/main_0000.zkey", "first contribution\n");
  write_file(project.artifacts() / "circuits/main/main_c_js/main_c.wasm", "wasm\n");
  write_file(project.root() / ".gitignore", "dist/\n");
  const std::string commit = project.commit_all();
  // Left by an interrupted run: only its manifest copy may reach the archive.
  write_file(project.dist() / ".package-staging/artifacts/stale.zkey", "stale\n");
  write_file(project.dist() / ".package-staging/leftover", "leftover\n");

  const auto started = std::chrono::system_clock::now();
  auto run = project.run({"package-circuit"});
  const auto finished = std::chrono::system_clock::now();
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const std::vector<std::string> files{
      "circuits/main/main_c.r1cs",           "circuits/main/main_c_cpp/Makefile",
      "circuits/main/main_c_cpp/calcwit.cpp", "circuits/main/main_c_cpp/fr.asm",
      "circuits/main/main_c_cpp/main_c.cpp",  "circuits/main/main_c_cpp/main_c.dat",
      "proving/main_final.zkey",             "verifying/verification_key.json",
  };
  std::vector<std::string> members;
  for (const auto& file : files) members.push_back("artifacts/" + file);
  members.push_back("artifacts/manifest.json");
  EXPECT_EQ(archive_members(project.archive()), members);
  const std::string manifest = read_file(project.dist() / "manifest.json");
  EXPECT_EQ(archive_member(project.archive(), "artifacts/manifest.json"), manifest);

  const std::string created_key = "\"created_at\": \"";
  const auto created_start = manifest.find(created_key);
  ASSERT_NE(created_start, std::string::npos) << manifest;
  const std::string created_at = manifest.substr(created_start + created_key.size(), 20);
  ASSERT_TRUE(is_rfc3339_utc_seconds(created_at)) << created_at;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  ASSERT_EQ(std::sscanf(created_at.c_str(), "%d-%d-%dT%d:%d:%dZ", &year, &month, &day, &hour, &minute, &second), 6);
  using namespace std::chrono;
  const auto created_time = sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute} +
                            seconds{second};
  EXPECT_LE(floor<seconds>(started), created_time);
  EXPECT_LE(created_time, finished);

  const std::string vk_sha256 = openssl_file_sha256_hex(project.artifacts() / "verifying/verification_key.json");
  const std::string zkey_sha256 = openssl_file_sha256_hex(project.artifacts() / "proving/main_final.zkey");
  const std::string r1cs_sha256 = openssl_file_sha256_hex(project.artifacts() / "circuits/main/main_c.r1cs");
  EXPECT_EQ(manifest, "{\n"
                      "  \"circuit_version\": \"1.2.0\",\n"
                      "  \"source_commit\": \"" + commit + "\",\n"
                      "  \"vk_sha256\": \"" + vk_sha256 + "\",\n"
                      "  \"zkey_sha256\": \"" + zkey_sha256 + "\",\n"
                      "  \"r1cs_sha256\": \"" + r1cs_sha256 + "\",\n"
                      "  \"ptau\": \"ppot_0080_21.ptau\",\n"
                      "  \"created_at\": \"" + created_at + "\"\n"
                      "}\n");

  const std::string archive_sha256 = openssl_file_sha256_hex(project.archive());
  EXPECT_EQ(read_file(project.dist() / "circuit-v1.2.0.tar.gz.sha256"),
            archive_sha256 + "  circuit-v1.2.0.tar.gz\n");
  EXPECT_EQ(entries_of(project.dist()),
            (std::vector<std::string>{"circuit-v1.2.0.tar.gz", "circuit-v1.2.0.tar.gz.sha256", "manifest.json"}));

  // `tar` writes into the staging directory; the archive takes its name afterwards.
  const fs::path staging = project.dist() / ".package-staging";
  std::string tar_args = "[\"-czf\", \"" + (staging / "circuit-v1.2.0.tar.gz").string() +
                         "\", \"--dereference\", \"-C\", \"" + project.root().string() + "\"";
  for (const auto& file : files) tar_args += ", \"artifacts/" + file + "\"";
  tar_args += ", \"-C\", \"" + staging.string() + "\", \"artifacts/manifest.json\"]";
  EXPECT_EQ(event_fields(run.out),
            (std::vector<std::string>{
                "prepared command program=\"tar\" args=" + tar_args + " work_dir=" + project.root().string() +
                    " execute=true",
                "circuit release packaged version=1.2.0 source_commit=" + commit + " vk_sha256=" + vk_sha256 +
                    " archive=" + project.archive().string() + " archive_sha256=" + archive_sha256,
                "circuit release packaged archive=" + project.archive().string(),
            }));
}

TEST(PackageCircuit, DryRunChecksEverythingAndStartsNothing) {
  ReleaseProject project;
  StandIns stand_ins;
  stand_ins.add_forbidden("git");
  stand_ins.add_forbidden("tar");
  auto run = project.run({"--dry-run", "package-circuit"}, {{"PATH", stand_ins.path_first()}});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(event_fields(run.out), (std::vector<std::string>{
                                       dry_run_line(project, fixed_files),
                                       "circuit release packaged archive=" + project.archive().string(),
                                   }));
  EXPECT_FALSE(fs::exists(project.dist()));
  EXPECT_FALSE(stand_ins.called("git"));
  EXPECT_FALSE(stand_ins.called("tar"));
}

TEST(PackageCircuit, OnlyRegularSourceFilesWithTheRightExtensionJoinTheList) {
  ReleaseProject project;
  const fs::path sources = project.artifacts() / "circuits/main/main_c_cpp";
  for (const char* name : {"util.cpp", "util.hpp", "fr.asm", "notes.txt", "Z.CPP", ".cpp", "main_c.hpp.bak",
                           "no_extension", "\xff\xfe.cpp"}) {
    write_file(sources / name, "x\n");
  }
  fs::create_directory(sources / "x.cpp");
  fs::create_symlink("util.cpp", sources / "y.cpp");

  auto run = project.run({"--dry-run", "package-circuit"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(event_fields(run.out).at(0),
            dry_run_line(project, {"circuits/main/main_c.r1cs", "circuits/main/main_c_cpp/Makefile",
                                   "circuits/main/main_c_cpp/fr.asm", "circuits/main/main_c_cpp/main_c.cpp",
                                   "circuits/main/main_c_cpp/main_c.dat", "circuits/main/main_c_cpp/util.cpp",
                                   "circuits/main/main_c_cpp/util.hpp", "proving/main_final.zkey",
                                   "verifying/verification_key.json"}));
}

TEST(PackageCircuit, MissingArtifactsAreNamed) {
  struct Case {
    std::vector<std::string> removed;
    std::string expected_message;  // after the artifacts root
  };
  const Case cases[] = {
      {{"proving/main_final.zkey", "verifying/verification_key.json"},
       ": [\"proving/main_final.zkey\", \"verifying/verification_key.json\"]"},
      {{"circuits/main/main_c.r1cs"}, ": [\"circuits/main/main_c.r1cs\"]"},
  };
  for (const auto& [removed, expected] : cases) {
    ReleaseProject project;
    for (const auto& file : removed) fs::remove(project.artifacts() / file);
    auto run = project.run({"--dry-run", "package-circuit"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err,
              error_report("missing required circuit artifacts under " + project.artifacts().string() + expected));
    EXPECT_EQ(run.out, "");
  }

  ReleaseProject project;
  // A directory where a file belongs is missing too; a link to a file is a file.
  fs::remove(project.artifacts() / "circuits/main/main_c_cpp/main_c.dat");
  fs::create_directory(project.artifacts() / "circuits/main/main_c_cpp/main_c.dat");
  fs::rename(project.artifacts() / "proving/main_final.zkey", project.root() / "main_final.zkey");
  fs::create_symlink(project.root() / "main_final.zkey", project.artifacts() / "proving/main_final.zkey");
  auto run = project.run({"--dry-run", "package-circuit"});
  EXPECT_EQ(run.err, error_report("missing required circuit artifacts under " + project.artifacts().string() +
                            ": [\"circuits/main/main_c_cpp/main_c.dat\"]"));

  // The generator's directory is looked at before any other file.
  fs::remove_all(project.artifacts() / "circuits/main/main_c_cpp");
  fs::remove(project.artifacts() / "verifying/verification_key.json");
  run = project.run({"--dry-run", "package-circuit"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, error_report("missing cpp witness generator directory " + project.artifacts().string() +
                            "/circuits/main/main_c_cpp"));
}

TEST(PackageCircuit, ExactlyOnePowersOfTauEntry) {
  ReleaseProject project;
  const fs::path setup = project.artifacts() / "setup";
  const std::string none = error_report("no .ptau file found in " + setup.string() +
                                  "; the ceremony inputs must be present when packaging");
  fs::remove_all(setup);
  auto run = project.run({"--dry-run", "package-circuit"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, none);

  write_file(setup / "A.PTAU", "upper case does not count\n");
  write_file(setup / "notes.txt", "\n");
  run = project.run({"--dry-run", "package-circuit"});
  EXPECT_EQ(run.err, none);

  write_file(setup / "a.ptau", "a\n");
  write_file(setup / "b.ptau", "b\n");
  run = project.run({"--dry-run", "package-circuit"});
  EXPECT_EQ(run.exit_status, 1);
  const std::string multiple = "multiple .ptau files in " + setup.string() + ": ";
  const std::string advice = "; remove the ones this ceremony did not use";
  EXPECT_TRUE(run.err == error_report(multiple + "[\"a.ptau\", \"b.ptau\"]" + advice) ||
              run.err == error_report(multiple + "[\"b.ptau\", \"a.ptau\"]" + advice))
      << run.err;

  // Whatever its type, the one entry's name is recorded.
  fs::remove(setup / "a.ptau");
  fs::remove(setup / "b.ptau");
  fs::create_directory(setup / "x.ptau");
  run = project.run({"package-circuit", "--source-commit", "c0ffee"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(read_file(project.dist() / "manifest.json").find("\n  \"ptau\": \"x.ptau\",\n"), std::string::npos);
}

TEST(PackageCircuit, VersionFileHoldsOneToken) {
  struct Case {
    std::string content;
    std::optional<std::string> token;  // absent: rejected with the debug form below
    std::string shown;
  };
  const Case cases[] = {
      {"1.2.0\n", "1.2.0", ""},
      {"\xC2\xA0\t v2_rc-1.0\r\n\xE2\x80\x83", "v2_rc-1.0", ""},
      {"1.2.0 beta\n", std::nullopt, "\"1.2.0 beta\""},
      {"", std::nullopt, "\"\""},
      {" \n\t\n", std::nullopt, "\"\""},
      {"1.2/0", std::nullopt, "\"1.2/0\""},
      {"1.2.0+build", std::nullopt, "\"1.2.0+build\""},
      {"1.2.0\n1.3.0\n", std::nullopt, "\"1.2.0\\n1.3.0\""},
      {"caf\xC3\xA9", std::nullopt, "\"caf\xC3\xA9\""},
  };
  for (const auto& [content, token, shown] : cases) {
    ReleaseProject project(content);
    auto run = project.run({"--dry-run", "package-circuit"});
    if (token) {
      EXPECT_EQ(run.exit_status, 0) << run.err;
      EXPECT_EQ(event_fields(run.out).at(0), dry_run_line(project, fixed_files, *token)) << content;
    } else {
      EXPECT_EQ(run.exit_status, 1) << content;
      EXPECT_EQ(run.err,
                error_report("circom/VERSION must contain a single version token of [0-9A-Za-z._-], got " + shown));
    }
  }
}

TEST(PackageCircuit, UnreadableVersionFile) {
  ReleaseProject project("1.2.\xff\n");
  auto run = project.run({"--dry-run", "package-circuit"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err,
            "Error: failed to read circuit version file circom/VERSION\n\nCaused by:\n    stream did not contain valid "
            "UTF-8\n");

  run = project.run({"--dry-run", "package-circuit", "--version-file", "VERSION"});
  EXPECT_EQ(run.err,
            "Error: failed to read circuit version file VERSION\n\nCaused by:\n    No such file or directory (os error "
            "2)\n");
}

TEST(PackageCircuit, ArtifactsRootMustBeNamedArtifacts) {
  ReleaseProject project;
  fs::rename(project.artifacts(), project.root() / "artefacts");
  const std::string wrong_name = error_report("the artifacts root must be a directory named `artifacts` (got " +
                                        (project.root() / "artefacts").string() +
                                        "); the archive stores paths under artifacts/ verbatim");
  auto run = project.run({"--artifacts", "artefacts", "--dry-run", "package-circuit"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, wrong_name);
  // The name is looked at only after everything else has passed.
  fs::remove(project.root() / "artefacts/setup/ppot_0080_21.ptau");
  run = project.run({"--artifacts", "artefacts", "--dry-run", "package-circuit"});
  EXPECT_NE(run.err.find("no .ptau file found in "), std::string::npos) << run.err;

  // A root ending in ".." has no name of its own, even where the tree is complete.
  const fs::path tree = project.root() / "tree";
  write_artifacts_tree(tree);
  fs::create_directory(tree / "artifacts");
  run = project.run({"--artifacts", "tree/artifacts/..", "--dry-run", "package-circuit"});
  EXPECT_EQ(run.err, error_report("the artifacts root must be a directory named `artifacts` (got " +
                            (project.root() / "tree/artifacts/..").string() +
                            "); the archive stores paths under artifacts/ verbatim"));
}

TEST(PackageCircuit, TrailingSlashOrDotRootArchivesFromItsParent) {
  for (const std::string suffix : {"/", "/."}) {
    ReleaseProject project;
    auto run = project.run({"--artifacts", project.artifacts().string() + suffix, "package-circuit",
                            "--source-commit", "c0ffee"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string prepared = event_fields(run.out).at(0);
    EXPECT_NE(prepared.find("\"-C\", \"" + project.root().string() + "\", \"artifacts/circuits/main/main_c.r1cs\""),
              std::string::npos)
        << prepared;
    EXPECT_TRUE(prepared.ends_with(" work_dir=" + project.root().string() + " execute=true")) << prepared;
    EXPECT_EQ(archive_members(project.archive()).front(), "artifacts/circuits/main/main_c.r1cs");
  }
}

TEST(PackageCircuit, GivenSourceCommitIsRecordedWithoutAskingGit) {
  for (const std::string given : {"", "release 7 \"candidate\""}) {
    ReleaseProject project;
    project.commit_all();
    write_file(project.root() / "uncommitted.txt", "dirty\n");
    StandIns stand_ins;
    stand_ins.add_forbidden("git");
    auto run = project.run({"package-circuit", "--source-commit", given}, {{"PATH", stand_ins.path_first()}});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_FALSE(stand_ins.called("git"));
    EXPECT_NE(read_file(project.dist() / "manifest.json")
                  .find("\n  \"source_commit\": \"" + std::string(given == "" ? "" : "release 7 \\\"candidate\\\"") +
                        "\",\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("circuit release packaged version=1.2.0 source_commit=" + given + " vk_sha256="),
              std::string::npos);
  }
}

// The lines `sh` splits a command line into, one word each.
std::vector<std::string> shell_words(const std::string& command_line) {
  const auto run = run_program({"sh", "-c", "printf '%s\\n' " + command_line});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  std::vector<std::string> words;
  for (std::size_t start = 0; start < run.out.size();) {
    const std::size_t end = run.out.find('\n', start);
    words.push_back(run.out.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// A compile after the ceremony leaves keys that most likely belong to another circuit.
// The advice is a command line to paste as it stands, from any directory.
TEST(PackageCircuit, KeysOlderThanTheCompiledCircuitAreWarnedAbout) {
  struct Case {
    std::string trace;
    std::string templates;    // --templates, below the project; empty: the default circom/templates
    std::string tree_parent;  // of the artifacts root (--artifacts), below the project; empty: the default
    std::string ptau;         // the one name in setup/
    // The paths after --templates, --artifacts and --ptau as the advice shows them.
    std::function<std::vector<std::string>(const fs::path& root)> shown;
  };
  const Case cases[] = {
      {"defaults", "", "", "ppot_0080_21.ptau",
       [](const fs::path& root) {
         return std::vector<std::string>{(root / "circom/templates").string(), (root / "artifacts").string(),
                                         (root / "artifacts/setup/ppot_0080_21.ptau").string()};
       }},
      {"every character a shell leaves alone", "t_1/+=:,@%-v.2", "", "pot+13=a:b,c@d%e-f_g.ptau",
       [](const fs::path& root) {
         return std::vector<std::string>{(root / "t_1/+=:,@%-v.2").string(), (root / "artifacts").string(),
                                         (root / "artifacts/setup/pot+13=a:b,c@d%e-f_g.ptau").string()};
       }},
      // Shown as U+FFFD, a byte that is not UTF-8 would name another file.
      {"a name that is not UTF-8", "", "", "pot\xff\xfe.ptau",
       [](const fs::path& root) {
         return std::vector<std::string>{(root / "circom/templates").string(), (root / "artifacts").string(),
                                         "'" + (root / "artifacts/setup/pot").string() +
                                             "'\"$(printf '\\377')\"''\"$(printf '\\376')\"'.ptau'"};
       }},
      {"paths a shell would split or end", "circuit templates", "ceremony's", "pot $13.ptau",
       [](const fs::path& root) {
         return std::vector<std::string>{"'" + (root / "circuit templates").string() + "'",
                                         "'" + root.string() + "/ceremony'\\''s/artifacts'",
                                         "'" + root.string() + "/ceremony'\\''s/artifacts/setup/pot $13.ptau'"};
       }},
  };
  for (const auto& [trace, templates, tree_parent, ptau, shown] : cases) {
    for (const bool dry_run : {true, false}) {
      SCOPED_TRACE(trace + (dry_run ? ", dry run" : ""));
      ReleaseProject project;
      std::vector<std::string> args;
      if (!templates.empty()) args.insert(args.end(), {"--templates", templates});
      const fs::path artifacts = project.root() / tree_parent / "artifacts";
      if (!tree_parent.empty()) {
        fs::create_directories(artifacts.parent_path());
        fs::rename(project.artifacts(), artifacts);
        args.insert(args.end(), {"--artifacts", tree_parent + "/artifacts"});
      }
      fs::rename(artifacts / "setup/ppot_0080_21.ptau", artifacts / "setup" / ptau);
      const fs::path zkey = artifacts / "proving/main_final.zkey";
      const fs::path r1cs = artifacts / "circuits/main/main_c.r1cs";
      fs::last_write_time(zkey, fs::last_write_time(r1cs) - std::chrono::seconds(1));
      if (dry_run) args.push_back("--dry-run");
      args.insert(args.end(), {"package-circuit", "--source-commit", "c0ffee"});

      auto run = project.run(args);
      ASSERT_EQ(run.exit_status, 0) << run.err;
      const std::vector<std::string> paths = shown(project.root());
      const std::string command = "quarnel-circuit-runner --templates " + paths[0] + " --artifacts " + paths[1] +
                                  " setup --force --ptau " + paths[2];
      const std::string warning = level_and_fields(run.out).front();
      EXPECT_EQ(warning,
                "WARN the proving key is older than the compiled circuit and may not belong to it; run `" + command +
                    "` to make keys for this circuit proving_key=" + zkey.string() + " constraints=" + r1cs.string());
      // Each path of the command the tool shows reaches setup as one word, the one this run used.
      const std::size_t opening = warning.find('`');
      const std::size_t closing = warning.find('`', opening + 1);
      ASSERT_NE(closing, std::string::npos) << warning;
      const fs::path templates_used = project.root() / (templates.empty() ? "circom/templates" : templates);
      EXPECT_EQ(shell_words(warning.substr(opening + 1, closing - opening - 1)),
                (std::vector<std::string>{"quarnel-circuit-runner", "--templates", templates_used.string(),
                                          "--artifacts", artifacts.string(), "setup", "--force", "--ptau",
                                          (artifacts / "setup" / ptau).string()}));
    }
  }
}

TEST(PackageCircuit, RepackagingReplacesTheEarlierRelease) {
  ReleaseProject project;
  ASSERT_EQ(project.run({"package-circuit", "--source-commit", "first"}).exit_status, 0);
  const std::string first_key = read_file(project.artifacts() / "proving/main_final.zkey");
  project.replace_proving_key();
  const std::string second_key = read_file(project.artifacts() / "proving/main_final.zkey");
  ASSERT_NE(second_key, first_key);
  auto run = project.run({"package-circuit", "--source-commit", "second"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(archive_member(project.archive(), "artifacts/proving/main_final.zkey"), second_key);
  EXPECT_EQ(read_file(project.dist() / "circuit-v1.2.0.tar.gz.sha256"),
            openssl_file_sha256_hex(project.archive()) + "  circuit-v1.2.0.tar.gz\n");
  EXPECT_EQ(archive_member(project.archive(), "artifacts/manifest.json"), read_file(project.dist() / "manifest.json"));
}

TEST(PackageCircuit, OutputDirectoryThatCannotBeCreated) {
  ReleaseProject project;
  write_file(project.root() / "taken", "a file, not a directory\n");
  auto run = project.run({"package-circuit", "--source-commit", "c0ffee", "--output", "taken/dist"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "Error: failed to create output directory " + (project.root() / "taken/dist").string() +
                         "\n\nCaused by:\n    Not a directory (os error 20)\n");
}

TEST(PackageCircuit, RelativeOutputWithUnreadableCurrentDirectory) {
  ReleaseProject project;
  fs::create_directory(project.root() / "gone");
  // The shell removes its own current directory before it becomes the runner.
  auto run = quarnel_testing::run_program(
      {"/bin/sh", "-c", "cd gone && rmdir ../gone && exec \"$0\" \"$@\"", quarnel_testing::runner_binary().string(),
       "--artifacts", project.artifacts().string(), "--dry-run", "package-circuit", "--version-file",
       (project.root() / "circom/VERSION").string()},
      {.work_dir = project.root(), .env = {{"NO_COLOR", "1"}}});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const auto events = event_fields(run.out);
  ASSERT_EQ(events.size(), 2u) << run.out;
  EXPECT_NE(events[0].find(" archive=./dist/circuit-v1.2.0.tar.gz files="), std::string::npos) << events[0];
  EXPECT_EQ(events[1], "circuit release packaged archive=./dist/circuit-v1.2.0.tar.gz");
}

}  // namespace
}  // namespace quarnel_testing
