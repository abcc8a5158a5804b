#include "circuit-runner/commands/process.hpp"

#include <signal.h>

#include <gtest/gtest.h>

#include "testing/program.hpp"

namespace quarnel_circuit_runner::commands {
namespace {

using quarnel_testing::TempDir;
using quarnel_testing::write_script;

// Each stream gets far more than a pipe holds, standard error first: a reader that
// waited for the end of standard output before touching standard error would stall.
TEST(RunToCompletion, ChattyChildOnBothStreamsCompletes) {
  TempDir temp;
  const auto program = temp / "chatty";
  write_script(program,
               "head -c 1500000 /dev/zero | tr '\\0' e >&2\n"
               "head -c 1500000 /dev/zero | tr '\\0' o\n"
               "head -c 70000 /dev/zero | tr '\\0' E >&2\n");
  const std::string program_text = program.native();
  const auto finished = run_to_completion(ChildProcess{program_text, {}, temp.path(), {}});
  ASSERT_TRUE(finished) << finished.error().report();
  EXPECT_TRUE(finished->succeeded);
  EXPECT_EQ(finished->out, std::string(1500000, 'o'));
  EXPECT_EQ(finished->err, std::string(1500000, 'e') + std::string(70000, 'E'));
}

// This process ignores SIGPIPE so that its own writes fail instead of killing it;
// the child must not inherit that, or `yes` would complain about a broken pipe
// instead of ending quietly.
TEST(RunToCompletion, ChildGetsTheDefaultSigpipe) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
  const std::string args[] = {"-c", "yes | head -n 1"};
  const auto finished = run_to_completion(ChildProcess{"sh", args, std::nullopt, {}});
  ::sigaction(SIGPIPE, &previous, nullptr);
  ASSERT_TRUE(finished) << finished.error().report();
  EXPECT_EQ(finished->out, "y\n");
  EXPECT_EQ(finished->err, "");
}

TEST(RunToCompletion, StandardInputIsEmpty) {
  const std::string args[] = {"-c", "wc -c"};
  const auto finished = run_to_completion(ChildProcess{"sh", args, std::nullopt, {}});
  ASSERT_TRUE(finished) << finished.error().report();
  EXPECT_EQ(finished->out, "0\n");
}

// Were the child started with the argument cut short at the NUL, it would leave a
// file behind.
TEST(RunToCompletion, ANulByteStartsNothing) {
  TempDir temp;
  const std::string args[] = {"-c", "touch started", std::string("a\0b", 3)};
  const auto finished = run_to_completion(ChildProcess{"sh", args, temp.path(), {}});
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().message(), "nul byte found in provided data");
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

}  // namespace
}  // namespace quarnel_circuit_runner::commands
