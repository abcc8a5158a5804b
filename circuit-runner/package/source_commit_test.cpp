// Whole-program tests of the source commit that `package-circuit` records when no
// --source-commit is given: the real `git` in a temporary repository, or a stand-in.
#include <gtest/gtest.h>

#include "testing/program.hpp"
#include "testing/release_project.hpp"

namespace quarnel_testing {
namespace {

namespace fs = std::filesystem;

const std::string dirty_message =
    "working tree is dirty; the manifest's source_commit must describe the packaged source \xE2\x80\x94 commit your "
    "changes or pass --allow-dirty";

std::string recorded_commit(const ReleaseProject& project) {
  const std::string manifest = read_file(project.dist() / "manifest.json");
  const std::string key = "\"source_commit\": \"";
  const auto start = manifest.find(key);
  if (start == std::string::npos) return "<no source_commit in manifest>";
  return manifest.substr(start + key.size(), manifest.find('"', start + key.size()) - start - key.size());
}

TEST(SourceCommit, CleanTreeRecordsHeadWithAndWithoutAllowDirty) {
  for (bool allow_dirty : {false, true}) {
    ReleaseProject project;
    write_file(project.root() / ".gitignore", "dist/\n");
    const std::string commit = project.commit_all();
    std::vector<std::string> args{"package-circuit"};
    if (allow_dirty) args.push_back("--allow-dirty");
    auto run = project.run(args);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(recorded_commit(project), commit);
    EXPECT_EQ(run.out.find(" WARN "), std::string::npos) << run.out;
  }
}

TEST(SourceCommit, DirtyTreeNeedsAllowDirty) {
  ReleaseProject project;
  const std::string commit = project.commit_all();
  project.replace_proving_key();

  auto run = project.run({"package-circuit"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, error_report(dirty_message));
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(project.dist()));

  run = project.run({"package-circuit", "--allow-dirty"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(recorded_commit(project), commit);
  const auto warning = run.out.find(" WARN packaging from a dirty working tree; source_commit " + commit +
                                    " does not fully describe the packaged source\n");
  EXPECT_NE(warning, std::string::npos) << run.out;
  EXPECT_LT(warning, run.out.find("prepared command"));
}

TEST(SourceCommit, OutsideARepositoryGitsOwnMessageIsShown) {
  ReleaseProject project;
  // Keeps git from finding a repository that happens to enclose the temporary directory.
  std::map<std::string, std::optional<std::string>> env{
      {"GIT_CEILING_DIRECTORIES", project.root().parent_path().string()}};
  auto git = quarnel_testing::run_program({"git", "rev-parse", "HEAD"}, {.work_dir = project.root(), .env = env});
  ASSERT_NE(git.exit_status, 0);
  while (!git.err.empty() && git.err.back() == '\n') git.err.pop_back();

  auto run = project.run({"package-circuit"}, env);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, error_report("`git rev-parse HEAD` failed: " + git.err));
  EXPECT_FALSE(fs::exists(project.dist()));
}

TEST(SourceCommit, GitMissingFromPath) {
  ReleaseProject project;
  StandIns empty;
  auto run = project.run({"package-circuit"}, {{"PATH", empty.dir().string()}});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err,
            "Error: failed to run `git rev-parse HEAD`\n\nCaused by:\n    No such file or directory (os error 2)\n");
}

TEST(SourceCommit, FailingStatusQueryIsAnErrorNotACleanTree) {
  ReleaseProject project;
  StandIns stand_ins;
  stand_ins.add("git",
                "case \"$1\" in\n"
                "  rev-parse) echo 0123456789abcdef0123456789abcdef01234567 ;;\n"
                "  status) echo '  fatal: index file corrupt  ' >&2; exit 128 ;;\n"
                "esac\n");
  auto run = project.run({"package-circuit", "--allow-dirty"}, {{"PATH", stand_ins.path_first()}});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, error_report("`git status --porcelain` failed: fatal: index file corrupt"));
  EXPECT_FALSE(fs::exists(project.dist()));
}

TEST(SourceCommit, CommitIsTrimmedAndOnlyStandardOutputDecidesCleanliness) {
  ReleaseProject project;
  StandIns stand_ins;
  stand_ins.add("git",
                "case \"$1\" in\n"
                "  rev-parse) printf ' \\tabc123\\r\\n\\n'; echo 'warning: ignored' >&2 ;;\n"
                "  status) echo 'hint: nothing to report' >&2 ;;\n"
                "esac\n");
  auto run = project.run({"package-circuit"}, {{"PATH", stand_ins.path_first()}});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(recorded_commit(project), "abc123");
}

}  // namespace
}  // namespace quarnel_testing
