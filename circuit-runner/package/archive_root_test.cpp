#include "circuit-runner/package/archive_root.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quarnel_circuit_runner::package {
namespace {

TEST(ArchiveBaseDirectory, IsTheParentOfARootNamedArtifacts) {
  const std::pair<std::string, std::string> cases[] = {
      {"/w/proj/artifacts", "/w/proj"},
      {"/w/proj/artifacts/", "/w/proj"},
      {"/w/proj/artifacts/.", "/w/proj"},
      {"/w/proj/artifacts/./", "/w/proj"},
      {"/w/proj/./artifacts", "/w/proj"},
      {"/w/proj//artifacts//", "/w/proj"},
      {"/w/../artifacts", "/w/.."},
      {"/artifacts", "/"},
      {"./artifacts", "."},
      {"proj/artifacts", "proj"},
  };
  for (const auto& [root, parent] : cases) {
    auto base = archive_base_directory(root);
    ASSERT_TRUE(base) << root << ": " << base.error().report();
    EXPECT_EQ(base->native(), parent) << root;
  }
}

TEST(ArchiveBaseDirectory, RejectsEveryOtherLastComponent) {
  for (std::string root : {"/w/proj/artefacts", "/w/proj/Artifacts", "/w/proj/artifacts/..", "/w/proj/artifacts.d",
                           "/", "/.", ".", "..", "/w/artifacts/x"}) {
    auto base = archive_base_directory(root);
    ASSERT_FALSE(base) << root;
    EXPECT_EQ(base.error().message(), "the artifacts root must be a directory named `artifacts` (got " + root +
                                          "); the archive stores paths under artifacts/ verbatim");
    EXPECT_TRUE(base.error().causes().empty());
  }
}

}  // namespace
}  // namespace quarnel_circuit_runner::package
