#include "common/error.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace quarnel_common {
namespace {

TEST(ErrorReport, MessageAlone) { EXPECT_EQ(Error("top").report(), "Error: top\n"); }

TEST(ErrorReport, OneCauseIsIndentedByFourSpaces) {
  Error error = Error::with_os_cause("failed to create directory: /a/b", ENOTDIR);
  EXPECT_EQ(error.report(),
            "Error: failed to create directory: /a/b\n\nCaused by:\n    Not a directory (os error 20)\n");
}

TEST(ErrorReport, SeveralCausesAreNumberedFromTheNearest) {
  Error error = Error("point not on curve or wrong subgroup").context("vk_alpha_1").context("failed to load key");
  EXPECT_EQ(error.report(),
            "Error: failed to load key\n\nCaused by:\n"
            "    0: vk_alpha_1\n"
            "    1: point not on curve or wrong subgroup\n");
}

TEST(ErrorReport, ContinuationLinesAreIndentedToTheCauseText) {
  Error numbered = Error("deep").context("command failed: \"x\"\nstdout: a\n\nstderr: b\n").context("outer");
  EXPECT_EQ(numbered.report(),
            "Error: outer\n\nCaused by:\n"
            "    0: command failed: \"x\"\n"
            "       stdout: a\n"
            "       \n"
            "       stderr: b\n"
            "       \n"
            "    1: deep\n");
  Error single = Error("line one\nline two").context("outer");
  EXPECT_EQ(single.report(), "Error: outer\n\nCaused by:\n    line one\n    line two\n");
}

TEST(ErrorReport, ManyCausesKeepTheFiveColumnNumbers) {
  Error error("c11");
  // A false positive of GCC 12: inlined at -O3, the copy in "c" + std::string looks overlapping to it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
  for (int i = 10; i >= 0; --i) error = std::move(error).context("c" + std::to_string(i));
#pragma GCC diagnostic pop
  std::string report = error.report();
  EXPECT_NE(report.find("\n    9: c10\n   10: c11\n"), std::string::npos) << report;
}

TEST(Error, ContextKeepsTheKindAndTheChain) {
  Error error = Error("invalid", "tag").context("outer");
  EXPECT_EQ(error.message(), "outer");
  ASSERT_EQ(error.causes().size(), 1u);
  EXPECT_EQ(error.causes()[0], "invalid");
  EXPECT_EQ(error.kind(), "tag");
}

TEST(Error, WithContextOnlyTouchesFailures) {
  Result<int> ok = 5;
  EXPECT_EQ(with_context(ok, "x").value(), 5);
  Result<int> failed = fail("inner");
  EXPECT_EQ(with_context(failed, "outer").error().chain(), (std::vector<std::string>{"outer", "inner"}));
}

}  // namespace
}  // namespace quarnel_common
