// Whole-program tests of a run that an ending signal reaches while the tool is doing its
// own work, not waiting for a program: the tool is held at one exact call (testing/
// held_call.hpp) and signalled there. Whatever it had in hand is finished or undone,
// it begins nothing more, and it ends by the first signal.
#include <signal.h>
#include <string.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/held_call.hpp"
#include "testing/program.hpp"
#include "testing/release_project.hpp"

namespace quarnel_testing {
namespace {

namespace fs = std::filesystem;

constexpr int ending_signals[] = {SIGTERM, SIGINT, SIGHUP};

std::string name_of(int signal) { return std::string("SIG") + ::sigabbrev_np(signal); }

ProgramOptions tool_options(const fs::path& work_dir) {
  ProgramOptions options;
  options.work_dir = work_dir;
  options.env["NO_COLOR"] = "1";
  return options;
}

StartedProgram start_tool(const std::vector<std::string>& args, const ProgramOptions& options) {
  std::vector<std::string> argv{runner_binary().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return StartedProgram(argv, options);
}

// Holds the tool at `held`, sends it `signals` there one after the other, lets it go
// on, and returns how it ended.
ProgramRun signalled_at(const HeldCall& held, const std::vector<int>& signals, const std::vector<std::string>& args,
                        ProgramOptions options) {
  const CallHold hold(held, options);
  StartedProgram tool = start_tool(args, options);
  if (!hold.wait_until_held()) {
    ADD_FAILURE() << "the tool never reached " << held.call << " " << held.path;
    return tool.finish();
  }
  for (std::size_t i = 0; i < signals.size(); ++i) {
    // Time for each to land before the next: of two pending at once, the lower number
    // would come first whatever the order they were sent in.
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(tool.pid(), signals[i]);
  }
  hold.release();
  return tool.finish();
}

// A compiled circuit whose native witness generator writes part of the witness and fails.
struct FailingWitnessGenerator {
  TempDir dir;
  fs::path input = dir / "input.json";
  fs::path witness = dir / "witness.wtns";

  FailingWitnessGenerator() {
    write_script(dir / "artifacts/circuits/main/main_c_cpp/main_c", "printf 'wtns partial' > \"$2\"\nexit 1\n");
    write_file(input, "{}");
  }

  std::vector<std::string> args() const {
    return {"--artifacts", (dir / "artifacts").string(), "--workspace", (dir / "ws").string(),
            "witness",     "--input",                    input.string(),                     "--output",
            witness.string()};
  }
};

// Between the end of a program that wrote part of its output and failed, and the
// removal of that output: the removal still happens.
TEST(InterruptedRun, AStepsCleanUpIsFinished) {
  for (const int signal : ending_signals) {
    SCOPED_TRACE(name_of(signal));
    const FailingWitnessGenerator circuit;
    // The first removal clears what an earlier run left, the second what the generator wrote.
    const ProgramRun run = signalled_at({.call = "unlink", .path = circuit.witness, .occurrence = 2}, {signal},
                                        circuit.args(), tool_options(circuit.dir.path()));

    EXPECT_EQ(run.exit_status, 128 + signal) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(circuit.witness))) << "the partial witness stayed";
  }
}

// Two signals that arrive while the tool reaps a program: the first decides, whatever
// their numbers.
TEST(InterruptedRun, TheFirstOfTwoSignalsDecides) {
  const std::pair<int, int> orders[] = {{SIGTERM, SIGINT}, {SIGTERM, SIGHUP}, {SIGINT, SIGHUP}, {SIGHUP, SIGTERM}};
  for (const auto& [first, second] : orders) {
    SCOPED_TRACE(name_of(first) + " then " + name_of(second));
    const FailingWitnessGenerator circuit;
    const ProgramRun run = signalled_at({.call = "waitpid", .path = {}}, {first, second}, circuit.args(),
                                        tool_options(circuit.dir.path()));

    EXPECT_EQ(run.exit_status, 128 + first) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(circuit.witness)));
  }
}

// Between a file's temporary write and its rename: the file goes into place whole, no
// temporary file stays, and the next file is not begun.
TEST(InterruptedRun, AFileWrittenIsRenamedIntoPlaceAndTheNextIsNotBegun) {
  TempDir reference;
  const ProgramRun complete = run_runner({"--workspace", reference.path().string(), "sample-input"});
  ASSERT_EQ(complete.exit_status, 0) << complete.err;
  const std::string whole_input = read_file(reference / "inputs/input.json");

  for (const int signal : ending_signals) {
    SCOPED_TRACE(name_of(signal));
    TempDir workspace;
    const fs::path input = workspace / "inputs/input.json";
    const ProgramRun run = signalled_at({.call = "rename", .path = input}, {signal},
                                        {"--workspace", workspace.path().string(), "sample-input"},
                                        tool_options(workspace.path()));

    EXPECT_EQ(run.exit_status, 128 + signal) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(entries_of(workspace / "inputs"), std::vector<std::string>{"input.json"});
    EXPECT_TRUE(read_file(input) == whole_input) << "input.json is not the whole sample input";
  }
}

// Between the renames of a release: all three files of the new release go into place,
// so that its checksum file vouches for its archive.
TEST(InterruptedRun, AReleaseGoesIntoPlaceWhole) {
  for (const int signal : ending_signals) {
    SCOPED_TRACE(name_of(signal));
    const ReleaseProject project;
    const ProgramRun earlier = project.run({"package-circuit", "--source-commit", "earlier"});
    ASSERT_EQ(earlier.exit_status, 0) << earlier.err;

    // The archive is renamed first, then the manifest.
    const ProgramRun run = signalled_at({.call = "rename", .path = project.dist() / "manifest.json"}, {signal},
                                        {"package-circuit", "--source-commit", "later"},
                                        tool_options(project.root()));

    EXPECT_EQ(run.exit_status, 128 + signal) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string manifest = read_file(project.dist() / "manifest.json");
    EXPECT_NE(manifest.find("\"source_commit\": \"later\""), std::string::npos) << manifest;
    EXPECT_EQ(archive_member(project.archive(), "artifacts/manifest.json"), manifest);
    ProgramOptions in_dist;
    in_dist.work_dir = project.dist();
    const ProgramRun check = run_program({"sha256sum", "-c", "circuit-v1.2.0.tar.gz.sha256"}, in_dist);
    EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
    EXPECT_EQ(entries_of(project.dist()),
              (std::vector<std::string>{"circuit-v1.2.0.tar.gz", "circuit-v1.2.0.tar.gz.sha256", "manifest.json"}));
  }
}

// Hashing a file of hundreds of gigabytes would take minutes: a signal that comes as
// it starts ends the run long before the test's time limit.
TEST(InterruptedRun, HashingALargeFileStopsAtTheSignal) {
  const ReleaseProject project;
  const fs::path constraints = project.artifacts() / "circuits/main/main_c.r1cs";
  fs::resize_file(constraints, std::uintmax_t{256} << 30);
  ProgramOptions options = tool_options(project.root());
  options.time_limit = std::chrono::seconds(30);

  const ProgramRun run = signalled_at({.call = "open", .path = constraints}, {SIGINT},
                                      {"package-circuit", "--source-commit", "c0ffee"}, options);

  EXPECT_EQ(run.exit_status, 128 + SIGINT) << run.err;
  EXPECT_FALSE(fs::exists(project.dist()));
}

}  // namespace
}  // namespace quarnel_testing
