// Whole-program test of what `sample-input` leaves behind when it cannot write all of
// a file, as on a full disk: here the runner may write files of 8 KiB at most.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/program.hpp"

namespace quarnel_testing {
namespace {

namespace fs = std::filesystem;

TEST(SampleInputFiles, AWriteCutOffByTheFileSizeLimitLeavesTheEarlierInputWhole) {
  TempDir temp;
  const fs::path input = temp / "ws/inputs/input.json";
  const std::string earlier = "{\n  \"earlier\": \"" + std::string(17231, 'e') + "\"\n}";
  write_file(input, earlier);

  auto run = run_program({"prlimit", "--fsize=8192", runner_binary().string(), "--workspace", (temp / "ws").string(),
                          "sample-input"},
                         {.work_dir = temp.path(), .env = {{"NO_COLOR", "1"}}});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "Error: failed to write file: " + input.string() +
                         "\n\nCaused by:\n    File too large (os error 27)\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(read_file(input).size(), earlier.size());
  EXPECT_TRUE(read_file(input) == earlier);
  EXPECT_EQ(quarnel_testing::entries_of(input.parent_path()), std::vector<std::string>{"input.json"});
}

}  // namespace
}  // namespace quarnel_testing
