// Tests of the programs a test starts: what they are given, and that nothing they
// started outlives a test that gave up on them.
#include "testing/program.hpp"

#include <signal.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace quarnel_testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program gets the three standard streams and no other descriptor of this
// process: `ls` lists those and the one it reads the listing through.
TEST(RunProgram, PassesOnlyTheStandardStreams) {
  const ProgramRun run = run_program({"ls", "/proc/self/fd"});
  EXPECT_EQ(run.out, "0\n1\n2\n3\n") << run.err;
}

// Every process of a test's program carries this variable, set to the test's directory,
// so that a reused pid is never taken for one of them.
constexpr const char* marker_variable = "QUARNEL_PROGRAM_TEST";

bool carries_marker(pid_t pid, const fs::path& marker) {
  const std::string environment = read_file(fs::path("/proc") / std::to_string(pid) / "environ");
  return environment.find(marker_variable + ("=" + marker.string()) + '\0') != std::string::npos;
}

// A program that starts a helper in a session, and so a process group, of its own, as
// the tool starts each external program, and then hangs: the helper records its pid
// and hangs too. A test that gives up on the program, past its time limit or by letting
// it go unwaited for, must take the helper along.
TEST(StartedProgram, AProgramGivenUpOnGoesWithWhatItStartedInAGroupOfItsOwn) {
  for (const bool waited_for : {false, true}) {
    const std::string shown = waited_for ? "past the time limit" : "not waited for";
    TempDir dir;
    write_script(dir / "starter",
                 "setsid sh -c 'echo $$ > helper.pid; echo ready > ready; exec sleep 300' &\n"
                 "exec sleep 300\n");
    ProgramOptions options;
    options.work_dir = dir.path();
    options.env[marker_variable] = dir.path().string();
    options.time_limit = 1s;
    {
      StartedProgram program({(dir / "starter").string()}, options);
      ASSERT_TRUE(eventually([&] { return fs::exists(dir / "ready"); })) << shown;
      if (waited_for) EXPECT_NONFATAL_FAILURE(program.finish(), "still ran 1 s after it started");
    }
    const pid_t helper = std::stoi(read_file(dir / "helper.pid"));
    const bool survived = carries_marker(helper, dir.path());
    if (survived) ::kill(helper, SIGKILL);
    EXPECT_FALSE(survived) << shown << ": the helper runs on";
  }
}

}  // namespace
}  // namespace quarnel_testing
