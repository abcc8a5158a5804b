// Whole-program tests of `check`. PATH holds only a directory of stand-ins, so the
// outcome does not depend on what this machine has installed; the stand-in `which`
// records every name it is asked for before asking the real one.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/pipeline.hpp"
#include "testing/program.hpp"

namespace {

namespace fs = std::filesystem;
using quarnel_testing::level_and_fields;
using quarnel_testing::ProgramRun;
using quarnel_testing::TempDir;
using quarnel_testing::TinyProject;

const std::vector<std::string> all_programs{"circom", "node", "snarkjs", "make", "g++", "rapidsnark",
                                            "rapidsnark-verify"};

const std::string rapidsnark_warning = "WARN rapidsnark not found; install it inside Docker or on the host";
const std::string verifier_warning = "WARN rapidsnark-verify not found; build it for your platform";

class StandInPath {
 public:
  explicit StandInPath(const std::set<std::string>& missing) {
    quarnel_testing::write_script(bin() / "which",
                                  "echo \"$1\" >> '" + probes_file().string() + "'\nexec /usr/bin/which \"$@\"\n");
    for (const auto& program : all_programs) {
      if (!missing.contains(program)) quarnel_testing::write_script(bin() / program, "exit 0\n");
    }
  }

  std::string path() const { return bin().string(); }

  std::vector<std::string> probes() const {
    std::vector<std::string> names;
    std::istringstream lines(quarnel_testing::read_file(probes_file()));
    for (std::string name; std::getline(lines, name);) names.push_back(name);
    return names;
  }

 private:
  fs::path bin() const { return dir_ / "bin"; }
  fs::path probes_file() const { return dir_ / "probes"; }
  TempDir dir_;
};

ProgramRun run_check(const TinyProject& project, const StandInPath& path, bool dry_run,
                     std::vector<std::string> top_level = {}) {
  if (dry_run) top_level.push_back("--dry-run");
  top_level.push_back("check");
  return project.run(top_level, {.env = {{"PATH", path.path()}}});
}

struct ProbeCase {
  std::string name;
  std::set<std::string> missing;
  int exit_status;
  std::vector<std::string> lines;
  std::string err;
  std::vector<std::string> probes;
};

TEST(CheckEnvironment, ProbesRequiredProgramsFirstThenWarnsAboutOptionalOnes) {
  const std::vector<ProbeCase> cases{
      {"whole toolchain", {}, 0, {}, "", all_programs},
      {"rapidsnark missing", {"rapidsnark"}, 0, {rapidsnark_warning}, "", all_programs},
      {"both optional programs missing",
       {"rapidsnark", "rapidsnark-verify"},
       0,
       {rapidsnark_warning, verifier_warning},
       "",
       all_programs},
      {"g++ and rapidsnark missing",
       {"g++", "rapidsnark"},
       1,
       {},
       "Error: command `g++` not found; ensure it is in PATH\n",
       {"circom", "node", "snarkjs", "make", "g++"}},
      {"circom missing", {"circom"}, 1, {}, "Error: command `circom` not found; ensure it is in PATH\n", {"circom"}},
      {"snarkjs missing",
       {"snarkjs"},
       1,
       {},
       "Error: command `snarkjs` not found; ensure it is in PATH\n",
       {"circom", "node", "snarkjs"}},
  };
  for (const auto& test : cases) {
    for (bool dry_run : {false, true}) {
      SCOPED_TRACE(test.name + (dry_run ? " (dry run)" : ""));
      TinyProject project;
      StandInPath path(test.missing);
      auto run = run_check(project, path, dry_run);
      EXPECT_EQ(run.exit_status, test.exit_status);
      EXPECT_EQ(level_and_fields(run.out), test.lines);
      EXPECT_EQ(run.err, test.err);
      EXPECT_EQ(path.probes(), test.probes);
    }
  }
}

struct TemplateCase {
  std::string name;
  std::function<void(const TinyProject&)> arrange;
  bool passes;
};

TEST(CheckEnvironment, MainTemplateMustExistAfterFollowingLinks) {
  const auto main_template = [](const TinyProject& project) { return project.templates() / "main.circom"; };
  const std::vector<TemplateCase> cases{
      {"a regular file", [](const TinyProject&) {}, true},
      {"a directory",
       [&](const TinyProject& project) {
         fs::remove(main_template(project));
         fs::create_directory(main_template(project));
       },
       true},
      {"a link to a file",
       [&](const TinyProject& project) {
         fs::rename(main_template(project), project.root() / "elsewhere.circom");
         fs::create_symlink(project.root() / "elsewhere.circom", main_template(project));
       },
       true},
      {"missing", [&](const TinyProject& project) { fs::remove(main_template(project)); }, false},
      {"a dangling link",
       [&](const TinyProject& project) {
         fs::remove(main_template(project));
         fs::create_symlink(project.root() / "nothing.circom", main_template(project));
       },
       false},
      {"in a missing templates directory",
       [](const TinyProject& project) { fs::remove_all(project.templates()); },
       false},
  };
  for (const auto& test : cases) {
    for (bool dry_run : {false, true}) {
      SCOPED_TRACE(test.name + (dry_run ? " (dry run)" : ""));
      TinyProject project;
      test.arrange(project);
      StandInPath path({});
      auto run = run_check(project, path, dry_run);
      EXPECT_EQ(run.exit_status, test.passes ? 0 : 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, test.passes ? "" : "Error: missing required file: " + main_template(project).string() + "\n");
      EXPECT_EQ(path.probes(), all_programs);
    }
  }
}

TEST(CheckEnvironment, MissingTemplateIsReportedAfterTheWarnings) {
  TinyProject project;
  StandInPath path({"rapidsnark-verify"});
  auto run = run_check(project, path, false, {"--templates", "other/templates"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(level_and_fields(run.out), std::vector<std::string>{verifier_warning});
  EXPECT_EQ(run.err, "Error: missing required file: " + (project.root() / "other/templates/main.circom").string() + "\n");
}

TEST(CheckEnvironment, WhichThatCannotStartNamesTheFirstProgram) {
  TinyProject project;
  TempDir empty;
  auto run = project.run({"check"}, {.env = {{"PATH", empty.path().string()}}});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Error: unable to locate command: circom\n\nCaused by:\n    No such file or directory (os error 2)\n");
}

}  // namespace
