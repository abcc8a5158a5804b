// A run stopped or killed while its external program works, as `timeout`, a supervisor
// or a terminal does it: the program and whatever it started go the same way, and a
// killed run ends by the signal it was sent.
#include <signal.h>
#include <string.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/program.hpp"
#include "testing/search_path.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quarnel_testing::event_fields;
using quarnel_testing::eventually;
using quarnel_testing::ProgramRun;
using quarnel_testing::read_file;
using quarnel_testing::StartedProgram;
using quarnel_testing::TempDir;
using quarnel_testing::write_file;

// Every process of a test's tool and stand-in carries this variable, set to the test's
// directory, so that a reused pid is never taken for one of them.
constexpr const char* marker_variable = "QUARNEL_SIGNAL_TEST";

// The state letter of a process ('S' sleeping, 'T' stopped, 'Z' ended but not yet
// reaped, ...), or 'X' when no process with that pid carries `marker`.
char process_state(pid_t pid, const std::string& marker) {
  const fs::path proc = fs::path("/proc") / std::to_string(pid);
  if (read_file(proc / "environ").find(marker_variable + ("=" + marker) + '\0') == std::string::npos) return 'X';
  // "pid (name) S ...": the name may hold spaces and parentheses, the last ")" ends it.
  const std::string stat = read_file(proc / "stat");
  const std::size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= stat.size() ? 'X' : stat[name_end + 2];
}

// A directory to run the tool in, with stand-ins for the programs it starts first on
// PATH; the stand-ins' files live in it too.
struct RunWithStandIns {
  TempDir tmp;
  fs::path key = tmp / "main_final.zkey";
  fs::path witness = tmp / "witness.wtns";
  fs::path proofs = tmp / "proofs";
  fs::path proof = proofs / "proof.json";
  fs::path bin = tmp / "bin";

  RunWithStandIns() {
    write_file(key, "key");
    write_file(witness, "witness");
  }

  void write_stand_in(const std::string& name, const std::string& body) const {
    quarnel_testing::write_script(bin / name, body);
  }
  void write_prover(const std::string& body) const { write_stand_in("rapidsnark", body); }

  fs::path file(const std::string& name) const { return tmp / name; }
  std::string quoted(const std::string& name) const { return "'" + file(name).string() + "'"; }

  // The tool with `args`, through `launcher` (such as nohup) when one is given.
  StartedProgram start_tool(const std::vector<std::string>& args, std::vector<std::string> launcher = {}) const {
    std::vector<std::string> argv = std::move(launcher);
    argv.push_back(quarnel_testing::runner_binary().string());
    argv.insert(argv.end(), args.begin(), args.end());
    quarnel_testing::ProgramOptions options;
    options.env["NO_COLOR"] = "1";
    options.env["PATH"] = quarnel_testing::search_path_with_first(bin);
    options.env[marker_variable] = tmp.path().string();
    options.work_dir = tmp.path();
    return StartedProgram(argv, options);
  }

  // `prove`, through `launcher` when one is given.
  StartedProgram start(std::vector<std::string> launcher = {}) const {
    return start_tool({"--workspace", (tmp / "ws").string(), "prove", "--zkey", key.string(), "--witness",
                       witness.string(), "--output", proofs.string()},
                      std::move(launcher));
  }

  pid_t recorded_pid(const std::string& name) const { return std::stoi(read_file(file(name))); }
  char state_of(pid_t pid) const { return process_state(pid, tmp.path().string()); }
  bool running(pid_t pid) const { return state_of(pid) != 'Z' && state_of(pid) != 'X'; }

  // A stand-in that failed to go must not outlive the test that found it.
  void kill_if_running(pid_t pid) const {
    if (running(pid)) ::kill(pid, SIGKILL);
  }
};

// Records its pid and runs a helper (a grandchild of the tool, as a wrapper script
// runs node) that records its own, says it is ready and sleeps long; after the helper,
// the prover would write the proof. The helper does not share the tool's pipes, which
// the tool reads to their end: only the signal can end it soon.
std::string slow_prover(const RunWithStandIns& tree) {
  return "echo $$ > " + tree.quoted("prover.pid") + "\n" +
         "sh -c \"echo \\$\\$ > " + tree.quoted("helper.pid") + "; echo ready > " + tree.quoted("ready") +
         "; exec sleep 300\" > /dev/null 2>&1\n" +
         "echo '{}' > \"$3\"\n";
}

bool ends_with_the_prover_announced(const ProgramRun& run) {
  const std::vector<std::string> events = event_fields(run.out);
  return !events.empty() && events.back().starts_with("prepared command program=\"rapidsnark\"");
}

struct Kill {
  int signal;
  bool to_group;  // a terminal signals the whole foreground group; `timeout` or `kill` one pid
};

TEST(KilledRun, TakesItsProgramAlongAndEndsByTheSameSignal) {
  const Kill kills[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGQUIT, false},
                        {SIGTERM, true},  {SIGINT, true},  {SIGHUP, true},  {SIGQUIT, true}};
  for (const Kill& kill : kills) {
    const std::string shown = std::string(::strsignal(kill.signal)) + (kill.to_group ? " to the group" : "");
    RunWithStandIns tree;
    tree.write_prover(slow_prover(tree));
    StartedProgram tool = tree.start();
    ASSERT_TRUE(eventually([&] { return fs::exists(tree.file("ready")); })) << shown;
    const pid_t prover = tree.recorded_pid("prover.pid");
    const pid_t helper = tree.recorded_pid("helper.pid");

    ::kill(kill.to_group ? -tool.pid() : tool.pid(), kill.signal);
    const ProgramRun run = tool.finish();

    EXPECT_EQ(run.end_signal, kill.signal) << shown << "\n" << run.err;
    EXPECT_EQ(run.err, "") << shown;
    EXPECT_TRUE(ends_with_the_prover_announced(run)) << shown << "\n" << run.out;
    EXPECT_FALSE(tree.running(prover)) << shown << ": the prover is still running";
    EXPECT_TRUE(eventually([&] { return !tree.running(helper); })) << shown << ": the prover's helper runs on";
    EXPECT_FALSE(fs::exists(tree.proof)) << shown;
    tree.kill_if_running(prover);
    tree.kill_if_running(helper);
  }
}

// A program may leave a descendant in a session of its own that keeps its output open
// after it has ended. The signal does not reach that descendant, which is not the
// tool's to wait for or to kill: once the program has ended, the tool reads on for
// about a second, then ends by the signal.
TEST(KilledRun, ADescendantThatKeepsTheOutputOpenDoesNotHoldTheRun) {
  RunWithStandIns tree;
  // Ready only once it is in its session: until then the signal would reach it too.
  tree.write_prover("setsid sh -c \"echo \\$\\$ > " + tree.quoted("descendant.pid") + "; echo ready > " +
                    tree.quoted("ready") + "; exec sleep 300\" &\n");
  StartedProgram tool = tree.start();
  ASSERT_TRUE(eventually([&] { return fs::exists(tree.file("ready")); }));
  const pid_t descendant = tree.recorded_pid("descendant.pid");

  const auto signalled = std::chrono::steady_clock::now();
  ::kill(tool.pid(), SIGTERM);
  const ProgramRun run = tool.finish();
  const auto ended_after = std::chrono::steady_clock::now() - signalled;

  EXPECT_EQ(run.end_signal, SIGTERM) << run.err;
  EXPECT_LT(ended_after, 10s) << "the tool waited for the descendant";
  EXPECT_TRUE(tree.running(descendant)) << "the descendant was not the tool's to end";
  tree.kill_if_running(descendant);
}

// Writes a file named after each of SIGTERM and SIGINT it is sent ("TERM", "INT") and
// carries on until released; then writes the proof, records that it finished, and
// succeeds.
std::string prover_that_carries_on(const RunWithStandIns& tree) {
  return "trap 'echo > " + tree.quoted("TERM") + "' TERM\n" +
         "trap 'echo > " + tree.quoted("INT") + "' INT\n" +
         "echo ready > " + tree.quoted("ready") + "\n" +
         // Until released, or until a failed test has removed its directory.
         "while [ -d " + tree.quoted("") + " ] && [ ! -e " + tree.quoted("release") + " ]; do sleep 0.05; done\n" +
         "echo '{}' > \"$3\"\n" +
         "echo > " + tree.quoted("finished") + "\n" +
         "echo proved\n";
}

// A program may take its time to finish after the signal, or ignore it: the tool
// waits for it however long it takes, logs nothing more, and then ends by the signal.
TEST(KilledRun, WaitsForAProgramThatCarriesOn) {
  RunWithStandIns tree;
  tree.write_prover(prover_that_carries_on(tree));
  StartedProgram tool = tree.start();
  ASSERT_TRUE(eventually([&] { return fs::exists(tree.file("ready")); }));

  ::kill(tool.pid(), SIGTERM);
  ASSERT_TRUE(eventually([&] { return fs::exists(tree.file("TERM")); }));
  EXPECT_TRUE(tree.running(tool.pid())) << "the tool ended before its program";
  write_file(tree.file("release"), "");
  const ProgramRun run = tool.finish();

  EXPECT_EQ(run.end_signal, SIGTERM) << run.err;
  // It ran to its end, yet what it wrote is not taken from a run cut off.
  EXPECT_TRUE(fs::exists(tree.file("finished")));
  EXPECT_FALSE(fs::exists(tree.proof));
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(ends_with_the_prover_announced(run)) << run.out;
}

// A second ending signal while the program finishes is passed on too, but the tool
// ends by the first, the one that cut the run off.
TEST(KilledRun, EndsByTheFirstOfTwoSignals) {
  const std::pair<int, int> orders[] = {{SIGTERM, SIGINT}, {SIGINT, SIGTERM}};
  for (const auto& [first, second] : orders) {
    const std::string shown = std::string("SIG") + ::sigabbrev_np(first) + " then SIG" + ::sigabbrev_np(second);
    RunWithStandIns tree;
    tree.write_prover(prover_that_carries_on(tree));
    StartedProgram tool = tree.start();
    ASSERT_TRUE(eventually([&] { return fs::exists(tree.file("ready")); })) << shown;

    // Each only once the one before was passed on: of two signals pending at once,
    // the lower number would come first whatever the order they were sent in.
    ::kill(tool.pid(), first);
    ASSERT_TRUE(eventually([&] { return fs::exists(tree.file(::sigabbrev_np(first))); })) << shown;
    ::kill(tool.pid(), second);
    ASSERT_TRUE(eventually([&] { return fs::exists(tree.file(::sigabbrev_np(second))); })) << shown;
    write_file(tree.file("release"), "");

    EXPECT_EQ(tool.finish().end_signal, first) << shown;
  }
}

// A program that stopped itself, as one reading the terminal in the background is
// stopped, acts on the signal only once it is continued.
TEST(KilledRun, ContinuesAProgramThatStoppedItself) {
  RunWithStandIns tree;
  tree.write_prover("echo $$ > " + tree.quoted("prover.pid") + "\n" +
                    "echo ready > " + tree.quoted("ready") + "\n" +
                    "kill -STOP $$\n"
                    "echo '{}' > \"$3\"\n");
  StartedProgram tool = tree.start();
  ASSERT_TRUE(eventually([&] { return fs::exists(tree.file("ready")); }));
  const pid_t prover = tree.recorded_pid("prover.pid");
  ASSERT_TRUE(eventually([&] { return tree.state_of(prover) == 'T'; })) << "prover " << tree.state_of(prover);

  ::kill(tool.pid(), SIGTERM);
  const ProgramRun run = tool.finish();

  EXPECT_EQ(run.end_signal, SIGTERM) << run.err;
  EXPECT_FALSE(tree.running(prover)) << "prover " << tree.state_of(prover);
  EXPECT_FALSE(fs::exists(tree.proof));
  tree.kill_if_running(prover);
}

// Once a signal has cut a program off, the tool starts no other. `check` passes over a
// failed lookup of an optional program with a warning, but a lookup cut off is no
// finding: it neither warns nor goes on to the next program.
TEST(KilledRun, ACheckCutOffLooksNoFurtherAndWarnsOfNothing) {
  RunWithStandIns tree;
  for (const char* program : {"circom", "node", "snarkjs", "make", "g++", "rapidsnark", "rapidsnark-verify"}) {
    tree.write_stand_in(program, "exit 0\n");
  }
  tree.write_stand_in("which", "echo \"$1\" >> " + tree.quoted("probes") + "\n" +
                                   "if [ \"$1\" = rapidsnark ]; then echo ready > " + tree.quoted("ready") +
                                   "; exec sleep 300; fi\n"
                                   "exec /usr/bin/which \"$@\"\n");
  StartedProgram tool = tree.start_tool({"check"});
  ASSERT_TRUE(eventually([&] { return fs::exists(tree.file("ready")); }));

  ::kill(tool.pid(), SIGTERM);
  const ProgramRun run = tool.finish();

  EXPECT_EQ(run.end_signal, SIGTERM) << run.err;
  EXPECT_EQ(read_file(tree.file("probes")), "circom\nnode\nsnarkjs\nmake\ng++\nrapidsnark\n");
  // A lookup cut off found nothing missing.
  EXPECT_EQ(run.out, "");
}

// A run started under `nohup` ignores a hangup, and so does its program; a later
// SIGTERM still ends both.
TEST(KilledRun, UnderNohupAHangupChangesNothing) {
  RunWithStandIns tree;
  tree.write_prover(slow_prover(tree));
  StartedProgram tool = tree.start({"nohup"});
  ASSERT_TRUE(eventually([&] { return fs::exists(tree.file("ready")); }));
  const pid_t prover = tree.recorded_pid("prover.pid");
  const pid_t helper = tree.recorded_pid("helper.pid");

  // Should the hangup count, it comes first: of two pending signals the lower number
  // is delivered first.
  ::kill(tool.pid(), SIGHUP);
  ::kill(tool.pid(), SIGTERM);
  const ProgramRun run = tool.finish();

  EXPECT_EQ(run.end_signal, SIGTERM) << run.err;
  EXPECT_FALSE(tree.running(prover));
  EXPECT_TRUE(eventually([&] { return !tree.running(helper); }));
  tree.kill_if_running(prover);
  tree.kill_if_running(helper);
}

// Ctrl-Z stops the whole job, the program included; `fg` continues all of it.
TEST(StoppedRun, StopsAndContinuesItsProgram) {
  RunWithStandIns tree;
  tree.write_prover(slow_prover(tree));
  StartedProgram tool = tree.start();
  ASSERT_TRUE(eventually([&] { return fs::exists(tree.file("ready")); }));
  const pid_t prover = tree.recorded_pid("prover.pid");
  const pid_t helper = tree.recorded_pid("helper.pid");

  ::kill(-tool.pid(), SIGTSTP);
  EXPECT_TRUE(eventually([&] { return tree.state_of(prover) == 'T' && tree.state_of(helper) == 'T'; }))
      << "prover " << tree.state_of(prover) << ", helper " << tree.state_of(helper);
  EXPECT_TRUE(eventually([&] { return tree.state_of(tool.pid()) == 'T'; }));

  ::kill(-tool.pid(), SIGCONT);
  EXPECT_TRUE(eventually([&] { return tree.state_of(prover) != 'T' && tree.state_of(helper) != 'T'; }))
      << "prover " << tree.state_of(prover) << ", helper " << tree.state_of(helper);

  ::kill(tool.pid(), SIGTERM);
  EXPECT_EQ(tool.finish().end_signal, SIGTERM);
  EXPECT_FALSE(tree.running(prover));
  EXPECT_TRUE(eventually([&] { return !tree.running(helper); }));
  tree.kill_if_running(prover);
  tree.kill_if_running(helper);
}

}  // namespace
