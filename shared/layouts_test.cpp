#include "shared/layouts.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/current_directory.hpp"
#include "testing/program.hpp"

namespace quarnel_shared {
namespace {

namespace fs = std::filesystem;
using quarnel_testing::in_directory;
using quarnel_testing::TempDir;

// Compared as text: fs::path equality would hide a doubled separator.
struct LayoutCase {
  std::string root;
  std::string expected_root;
  std::string expected_setup;
};

TEST(ArtifactsLayout, MakesTheRootAbsoluteAndJoinsWithoutNormalising) {
  TempDir project;
  const std::string cwd = project.path().native();
  const LayoutCase cases[] = {
      {"artifacts", cwd + "/artifacts", cwd + "/artifacts/setup"},
      {"./artifacts", cwd + "/./artifacts", cwd + "/./artifacts/setup"},
      {"../x", cwd + "/../x", cwd + "/../x/setup"},
      {"a//b", cwd + "/a//b", cwd + "/a//b/setup"},
      {"/data/a/", "/data/a/", "/data/a/setup"},
      {"/data/a", "/data/a", "/data/a/setup"},
  };
  in_directory(project.path(), [&] {
    for (const LayoutCase& test : cases) {
      const ArtifactsLayout layout(test.root);
      EXPECT_EQ(layout.root.native(), test.expected_root) << test.root;
      EXPECT_EQ(layout.setup.native(), test.expected_setup) << test.root;
    }
  });
  in_directory("/", [] {
    const ArtifactsLayout layout("x");
    EXPECT_EQ(layout.root.native(), "/x");
    EXPECT_EQ(layout.verifying.native(), "/x/verifying");
  });
}

TEST(ArtifactsLayout, FieldsAndCircuitMainDir) {
  const ArtifactsLayout layout("/a");
  EXPECT_EQ(layout.root.native(), "/a");
  EXPECT_EQ(layout.setup.native(), "/a/setup");
  EXPECT_EQ(layout.proving.native(), "/a/proving");
  EXPECT_EQ(layout.verifying.native(), "/a/verifying");
  EXPECT_EQ(layout.circuits.native(), "/a/circuits");
  EXPECT_EQ(layout.circuit_main_dir().native(), "/a/circuits/main");
}

TEST(Layouts, StayRelativeWhenTheCurrentDirectoryIsGone) {
  TempDir parent;
  const fs::path removed = parent / "gone";
  fs::create_directory(removed);
  in_directory(removed, [&] {
    fs::remove(removed);
    const ArtifactsLayout layout("artifacts");
    EXPECT_EQ(layout.root.native(), "artifacts");
    EXPECT_EQ(layout.circuits.native(), "artifacts/circuits");
    const CircuitWorkspace workspace = CircuitWorkspace::with_templates("ws", "/t");
    EXPECT_EQ(workspace.root.native(), "ws");
    EXPECT_EQ(workspace.templates.native(), "/t");
    EXPECT_EQ(workspace.outputs.native(), "ws/outputs");
  });
}

TEST(CircuitWorkspace, MakesTemplatesAbsoluteOnTheirOwn) {
  TempDir project;
  in_directory(project.path(), [&] {
    const CircuitWorkspace workspace = CircuitWorkspace::with_templates("/w", "circom/templates");
    EXPECT_EQ(workspace.root.native(), "/w");
    EXPECT_EQ(workspace.templates.native(), project.path().native() + "/circom/templates");
    EXPECT_EQ(workspace.inputs.native(), "/w/inputs");
    EXPECT_EQ(workspace.outputs.native(), "/w/outputs");
  });
}

TEST(ArtifactsLayout, EnsureCreatesTheWholeChainWithTheMaskApplied) {
  TempDir temp;
  const ArtifactsLayout layout(temp / "deep" / "er" / "artifacts");
  const mode_t previous_mask = ::umask(002);
  const auto created = layout.ensure();
  ::umask(previous_mask);
  ASSERT_TRUE(created) << created.error().report();
  for (const fs::path& directory : {layout.root, layout.setup, layout.proving, layout.verifying, layout.circuits}) {
    struct stat status {};
    ASSERT_EQ(::stat(directory.c_str(), &status), 0) << directory;
    EXPECT_TRUE(S_ISDIR(status.st_mode)) << directory;
    EXPECT_EQ(status.st_mode & 0777, 0775u) << directory;
  }
  EXPECT_FALSE(fs::exists(layout.circuit_main_dir()));
  EXPECT_TRUE(layout.ensure()) << "a complete tree is accepted as it is";
}

TEST(ArtifactsLayout, EnsureUnderARootThatIsAFileFailsWithNotADirectory) {
  TempDir temp;
  const fs::path root = temp / "art\xff";
  quarnel_testing::write_file(root, "not a directory");
  const auto created = ArtifactsLayout(root).ensure();
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().message(), "failed to create directory: " + temp.path().native() + "/art\uFFFD/setup");
  ASSERT_EQ(created.error().causes().size(), 1u);
  EXPECT_EQ(created.error().causes()[0], "Not a directory (os error 20)");
}

TEST(ArtifactsLayout, EnsureOnALinkToNothingFailsWithFileExistsAndStops) {
  // A dangling link and a link to itself: neither can be followed, and mkdir finds
  // the name taken.
  for (const std::string target : {"nowhere", "proving"}) {
    TempDir temp;
    const ArtifactsLayout layout(temp / "artifacts");
    fs::create_directory(layout.root);
    fs::create_symlink(target, layout.proving);
    const auto created = layout.ensure();
    ASSERT_FALSE(created) << target;
    EXPECT_EQ(created.error().message(), "failed to create directory: " + layout.proving.native());
    ASSERT_EQ(created.error().causes().size(), 1u);
    EXPECT_EQ(created.error().causes()[0], "File exists (os error 17)");
    EXPECT_TRUE(fs::is_directory(layout.setup)) << "created before the failure, and kept";
    EXPECT_FALSE(fs::exists(layout.verifying)) << "not visited after the failure";
  }
}

TEST(CircuitWorkspace, EnsureLeavesMissingTemplatesAlone) {
  TempDir temp;
  const CircuitWorkspace workspace = CircuitWorkspace::with_templates(temp / "ws", temp / "templates");
  const auto created = workspace.ensure();
  ASSERT_TRUE(created) << created.error().report();
  EXPECT_TRUE(fs::is_directory(workspace.inputs));
  EXPECT_TRUE(fs::is_directory(workspace.outputs));
  EXPECT_FALSE(fs::exists(workspace.templates));
}

}  // namespace
}  // namespace quarnel_shared
