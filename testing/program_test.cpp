// Tests of the programs a test starts: what they are given.
#include "testing/program.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quarnel_testing {
namespace {

// The program gets the three standard streams and no other descriptor of this
// process: `ls` lists those and the one it reads the listing through.
TEST(RunProgram, PassesOnlyTheStandardStreams) {
  const ProgramRun run = run_program({"ls", "/proc/self/fd"});
  EXPECT_EQ(run.out, "0\n1\n2\n3\n") << run.err;
}

}  // namespace
}  // namespace quarnel_testing
