#include "circuit-runner/runner/process.hpp"

#include <signal.h>
#include <string.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "testing/program.hpp"

namespace quarnel_circuit_runner::runner {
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

// The bits of the "<field>:" line of a /proc/<pid>/status text, bit n - 1 for signal n.
std::uint64_t signal_bits(const std::string& status, const std::string& field) {
  const std::size_t line = status.find("\n" + field + ":");
  if (line == std::string::npos) return ~std::uint64_t{0};
  return std::stoull(status.substr(line + field.size() + 2), nullptr, 16);
}

bool has_bit(std::uint64_t bits, int signal) { return (bits >> (signal - 1)) & 1; }

// The child starts with no signal blocked, though this process holds some back while
// starting it, and ignores only what this process was started ignoring (as under
// `nohup`), but for SIGXFSZ, which this process ignores for its own writes alone.
// Afterwards this process handles every signal as it did before.
TEST(RunToCompletion, SignalsOfTheChildAndAfterIt) {
  const std::array<int, 4> by_default{SIGINT, SIGQUIT, SIGTERM, SIGTSTP};
  std::array<struct sigaction, 6> previous{};
  struct sigaction handling {};
  handling.sa_handler = SIG_DFL;
  for (std::size_t i = 0; i < by_default.size(); ++i) ::sigaction(by_default[i], &handling, &previous[i]);
  handling.sa_handler = SIG_IGN;
  ::sigaction(SIGHUP, &handling, &previous[4]);
  ::sigaction(SIGXFSZ, &handling, &previous[5]);
  sigset_t ours;
  sigemptyset(&ours);
  for (int signal : by_default) sigaddset(&ours, signal);
  sigaddset(&ours, SIGHUP);
  sigset_t previous_mask;
  ::sigprocmask(SIG_UNBLOCK, &ours, &previous_mask);

  const std::string args[] = {"/proc/self/status"};
  const auto finished = run_to_completion(ChildProcess{"cat", args, std::nullopt, {}});

  sigset_t mask_after;
  ::sigprocmask(SIG_BLOCK, nullptr, &mask_after);
  std::array<struct sigaction, 6> after{};
  for (std::size_t i = 0; i < by_default.size(); ++i) ::sigaction(by_default[i], &previous[i], &after[i]);
  ::sigaction(SIGHUP, &previous[4], &after[4]);
  ::sigaction(SIGXFSZ, &previous[5], &after[5]);
  ::sigprocmask(SIG_SETMASK, &previous_mask, nullptr);

  ASSERT_TRUE(finished) << finished.error().report();
  EXPECT_EQ(signal_bits(finished->out, "SigBlk"), 0u) << finished->out;
  const std::uint64_t ignored = signal_bits(finished->out, "SigIgn");
  EXPECT_TRUE(has_bit(ignored, SIGHUP)) << finished->out;
  EXPECT_FALSE(has_bit(ignored, SIGXFSZ)) << finished->out;
  for (std::size_t i = 0; i < by_default.size(); ++i) {
    EXPECT_FALSE(has_bit(ignored, by_default[i])) << ::strsignal(by_default[i]) << " in the child";
    EXPECT_TRUE(after[i].sa_handler == SIG_DFL) << ::strsignal(by_default[i]) << " afterwards";
    EXPECT_FALSE(sigismember(&mask_after, by_default[i])) << ::strsignal(by_default[i]) << " afterwards";
  }
  EXPECT_TRUE(after[4].sa_handler == SIG_IGN);
  EXPECT_TRUE(after[5].sa_handler == SIG_IGN);
  EXPECT_FALSE(sigismember(&mask_after, SIGHUP));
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
}  // namespace quarnel_circuit_runner::runner
