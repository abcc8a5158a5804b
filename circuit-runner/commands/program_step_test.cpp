// The step runner on its own, with a stand-in program.
#include "circuit-runner/commands/program_step.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/program.hpp"

namespace quarnel_circuit_runner::commands {
namespace {

namespace fs = std::filesystem;
using quarnel_common::Result;
using quarnel_testing::read_file;
using quarnel_testing::TempDir;
using quarnel_testing::write_file;
using quarnel_testing::write_script;

// Two outputs in a scratch directory, and a stand-in that is handed both, notes which
// of them it found already there (a link counts, dangling or not), then runs `body`.
struct StepTree {
  TempDir tmp;
  fs::path first = tmp / "first.out";
  fs::path second = tmp / "second.out";
  fs::path program = tmp / "stand-in";
  fs::path found = tmp / "found";

  explicit StepTree(const std::string& body) {
    write_script(program,
                 "for f in \"$1\" \"$2\"; do if [ -e \"$f\" ] || [ -L \"$f\" ]; then echo \"$f\"; fi; done > '" +
                     found.string() + "'\n" + body);
  }

  void make_earlier_outputs() const {
    write_file(first, "earlier");
    write_file(second, "earlier");
  }

  Result<void> run(bool execute) const {
    const StepOutput outputs[] = {{.path = first}, {.path = second}};
    runner::CommandSpec command(program.native(), tmp.path());
    command.arg_path(first).arg_path(second);
    testing::internal::CaptureStdout();
    Result<void> result = run_step(command, "stand-in", outputs, execute);
    testing::internal::GetCapturedStdout();
    return result;
  }
};

TEST(RunStep, EarlierOutputsAndDanglingLinksGoBeforeTheProgramRuns) {
  StepTree tree("printf new > \"$1\"\nprintf new > \"$2\"\n");
  write_file(tree.first, "earlier");
  const fs::path target = tree.tmp / "elsewhere";
  fs::create_symlink(target, tree.second);

  const Result<void> result = tree.run(true);

  ASSERT_TRUE(result) << result.error().report();
  EXPECT_EQ(read_file(tree.found), "");
  EXPECT_EQ(read_file(tree.first), "new");
  EXPECT_FALSE(fs::is_symlink(tree.second));
  EXPECT_EQ(read_file(tree.second), "new");
  EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
}

TEST(RunStep, ProgramThatFailsOrWritesTooLittleLeavesNoOutput) {
  struct Case {
    std::string name;
    std::string body;
    std::string missing;  // the output the error names; empty for a program that fails
  };
  const Case cases[] = {
      {"exit 0 writing nothing", "exit 0\n", "first.out"},
      {"exit 0 writing one", "printf new > \"$1\"\n", "second.out"},
      {"exit 0 leaving one empty", "printf new > \"$1\"\n: > \"$2\"\n", "second.out"},
      {"exit 1 after a partial write", "printf new > \"$1\"\nexit 1\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StepTree tree(c.body);
    tree.make_earlier_outputs();

    const Result<void> result = tree.run(true);

    ASSERT_FALSE(result);
    if (c.missing.empty()) {
      EXPECT_TRUE(result.error().message().starts_with("command failed: ")) << result.error().report();
    } else {
      EXPECT_EQ(result.error().message(), "stand-in did not write " + (tree.tmp / c.missing).string());
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree.first)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree.second)));
  }
}

TEST(RunStep, DryRunTouchesNothing) {
  StepTree tree("printf new > \"$1\"\nprintf new > \"$2\"\n");
  write_file(tree.first, "earlier");
  fs::create_symlink(tree.tmp / "elsewhere", tree.second);

  const Result<void> result = tree.run(false);

  ASSERT_TRUE(result) << result.error().report();
  EXPECT_FALSE(fs::exists(tree.found));
  EXPECT_EQ(read_file(tree.first), "earlier");
  EXPECT_TRUE(fs::is_symlink(tree.second));
}

}  // namespace
}  // namespace quarnel_circuit_runner::commands
