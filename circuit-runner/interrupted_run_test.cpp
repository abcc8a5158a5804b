// Whole-program tests of a run that an ending signal reaches while the tool is doing its
// own work, not waiting for a program: the tool is held at one exact call (testing/
// held_call.hpp) and signalled there. Whatever it had in hand is finished or undone,
// it begins nothing more, and it ends by the first signal. Then a publication whose
// system call fails halfway, as a disk error would make it.
#include <errno.h>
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
#include "testing/pipeline.hpp"
#include "testing/powers_of_tau.hpp"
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

// A compiled circuit whose native witness generator runs `generator`, by default one
// that writes part of the witness and fails.
struct WitnessProject {
  TempDir dir;
  fs::path input = dir / "input.json";
  fs::path witness = dir / "witness.wtns";

  explicit WitnessProject(const std::string& generator = "printf 'wtns partial' > \"$2\"\nexit 1\n") {
    write_script(dir / "artifacts/circuits/main/main_c_cpp/main_c", generator);
    write_file(input, "{}");
  }

  std::vector<std::string> args(const std::string& backend = "cpp") const {
    return {"--artifacts", (dir / "artifacts").string(), "--workspace", (dir / "ws").string(), "witness",
            "--backend",   backend,                       "--input",     input.string(),        "--output",
            witness.string()};
  }
};

// Between the end of a program that wrote part of its output and failed, and the
// removal of that output: the removal still happens, and no temporary stays.
TEST(InterruptedRun, AStepsCleanUpIsFinished) {
  for (const int signal : ending_signals) {
    SCOPED_TRACE(name_of(signal));
    const WitnessProject circuit;
    const ProgramRun run = signalled_at({.call = "waitpid", .path = {}}, {signal}, circuit.args(),
                                        tool_options(circuit.dir.path()));

    EXPECT_EQ(run.exit_status, 128 + signal) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(entries_of(circuit.dir.path()), (std::vector<std::string>{"artifacts", "input.json", "ws"}))
        << "the partial witness stayed";
  }
}

// A run that fails before its program starts, and that a signal reaches meanwhile,
// still removes the earlier output, which must not pass for its own.
TEST(InterruptedRun, AFailedRunsEarlierOutputGoesWhateverTheSignal) {
  for (const int signal : ending_signals) {
    SCOPED_TRACE(name_of(signal));
    const WitnessProject circuit;
    write_file(circuit.witness, "earlier witness");
    write_file(circuit.dir / "artifacts/circuits/main/main_c_js/main_c.wasm", "module");
    write_file(circuit.dir / "artifacts/circuits/main/main_c_js/generate_witness.js", "script");
    ProgramOptions options = tool_options(circuit.dir.path());
    options.env["PATH"] = toolchain_path();
    // Held where the tool looks node up, before it would remove the earlier witness.
    const ProgramRun run = signalled_at({.call = "waitpid", .path = {}}, {signal}, circuit.args("node"), options);

    EXPECT_EQ(run.exit_status, 128 + signal) << run.err;
    EXPECT_FALSE(fs::exists(circuit.witness)) << "the earlier witness stayed";
  }
}

// A signal that comes once the program has ended does not cut it off: its output is
// checked, and kept when whole; the run still ends by the signal, with no result line.
TEST(InterruptedRun, AProgramThatHadEndedKeepsItsWholeOutput) {
  for (const int signal : ending_signals) {
    SCOPED_TRACE(name_of(signal));
    const WitnessProject circuit("printf 'wtns whole' > \"$2\"\n");
    // The tool reaps the generator once it has stopped passing signals on to it.
    const ProgramRun run = signalled_at({.call = "waitpid", .path = {}}, {signal}, circuit.args(),
                                        tool_options(circuit.dir.path()));

    EXPECT_EQ(run.exit_status, 128 + signal) << run.err;
    EXPECT_EQ(read_file(circuit.witness), "wtns whole");
    EXPECT_EQ(run.out.find("witness generated"), std::string::npos) << run.out;
  }
}

// A signal that comes after the last file is in place, as the run is about to report
// its result: the run ends by the signal, without a result line.
TEST(InterruptedRun, ARunThatASignalReachedReportsNoResult) {
  for (const int signal : ending_signals) {
    SCOPED_TRACE(name_of(signal));
    TempDir workspace;
    const ProgramRun run = signalled_at({.call = "rename", .path = workspace / "inputs/metadata.json"}, {signal},
                                        {"--workspace", workspace.path().string(), "sample-input"},
                                        tool_options(workspace.path()));

    EXPECT_EQ(run.exit_status, 128 + signal) << run.err;
    EXPECT_TRUE(fs::exists(workspace / "inputs/metadata.json"));
    EXPECT_EQ(run.out.find("sample input and metadata generated"), std::string::npos) << run.out;
  }
}

// Two signals that arrive while the tool reaps a program: the first decides, whatever
// their numbers.
TEST(InterruptedRun, TheFirstOfTwoSignalsDecides) {
  const std::pair<int, int> orders[] = {{SIGTERM, SIGINT}, {SIGTERM, SIGHUP}, {SIGINT, SIGHUP}, {SIGHUP, SIGTERM}};
  for (const auto& [first, second] : orders) {
    SCOPED_TRACE(name_of(first) + " then " + name_of(second));
    const WitnessProject circuit;
    const ProgramRun run = signalled_at({.call = "waitpid", .path = {}}, {first, second}, circuit.args(),
                                        tool_options(circuit.dir.path()));

    EXPECT_EQ(run.exit_status, 128 + first) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(circuit.witness)));
  }
}

// Once a file's temporary write has begun: the file goes into place whole, no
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
    const ProgramRun run = signalled_at({.call = "open", .path = (workspace / "inputs/.input.json.").string() + "*"},
                                        {signal},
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

// The tiny circuit, compiled and keyed by an earlier ceremony, and a snarkjs stand-in
// whose steps write other whole keys of it: each proving key a copy of the first
// contribution, the verification key without its spaces.
struct CeremonyProject {
  TinyProject project;
  TempDir stand_ins;
  fs::path ptau = project.root() / "given.ptau";
  fs::path final_key = project.artifacts() / "proving/main_final.zkey";
  fs::path verification_key = project.artifacts() / "verifying/verification_key.json";

  CeremonyProject() {
    install_keyed_circuit(project);
    fs::copy_file(small_powers_of_tau(), ptau);
    write_script(stand_ins / "snarkjs", R"(case "$1 $2" in
  "groth16 setup") cp "$KEYS/proving/main_0001.zkey" "$5" ;;
  "zkey export") tr -d ' ' < "$KEYS/verifying/verification_key.json" > "$5" ;;
  *) cp "$KEYS/proving/main_0001.zkey" "$4" ;;
esac
)");
  }

  std::vector<std::string> args() const { return {"generate-key", "--ptau", ptau.string()}; }

  ProgramOptions options() const {
    ProgramOptions options = tool_options(project.root());
    options.env["PATH"] = stand_ins.path().string() + ":" + toolchain_path();
    options.env["KEYS"] = tiny_circuit_keys().string();
    return options;
  }
};

// A signal that comes before the ceremony's keys are published, here as its last step
// ends: the earlier keys stay as they were, and none of the new ones is left.
TEST(InterruptedRun, ACeremonyStoppedBeforeItsPublicationChangesNothing) {
  for (const int signal : ending_signals) {
    SCOPED_TRACE(name_of(signal));
    const CeremonyProject ceremony;
    const auto earlier = tree_of(ceremony.project.artifacts());
    // The lookup of snarkjs, then the four steps: the fifth reap is the export's.
    const ProgramRun run = signalled_at({.call = "waitpid", .path = {}, .occurrence = 5}, {signal}, ceremony.args(),
                                        ceremony.options());

    EXPECT_EQ(run.exit_status, 128 + signal) << run.err;
    EXPECT_EQ(tree_of(ceremony.project.artifacts()), earlier);
  }
}

// A signal that comes while setup reads the keys to decide whether to skip: the run
// ends by it, with the keys taken neither for broken ones nor for whole ones.
TEST(InterruptedRun, ASignalWhileSetupReadsTheKeysEndsTheRun) {
  for (const int signal : ending_signals) {
    SCOPED_TRACE(name_of(signal));
    const CeremonyProject ceremony;
    const auto earlier = tree_of(ceremony.project.artifacts());
    const ProgramRun run = signalled_at({.call = "open", .path = ceremony.final_key}, {signal},
                                        {"setup", "--ptau", ceremony.ptau.string()}, ceremony.options());

    EXPECT_EQ(run.exit_status, 128 + signal) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(tree_of(ceremony.project.artifacts()), earlier);
  }
}

// A signal that comes once the publication of new keys has begun, as it takes the
// earlier verification key away: the publication goes to its end, so that a whole set
// of keys stands.
TEST(InterruptedRun, APublicationOnceBegunGoesToItsEnd) {
  const std::string new_final_key = read_file(tiny_circuit_keys() / "proving/main_0001.zkey");
  for (const int signal : ending_signals) {
    SCOPED_TRACE(name_of(signal));
    const CeremonyProject ceremony;
    const ProgramRun run = signalled_at({.call = "unlink", .path = ceremony.verification_key}, {signal},
                                        ceremony.args(), ceremony.options());

    EXPECT_EQ(run.exit_status, 128 + signal) << run.err;
    EXPECT_TRUE(read_file(ceremony.final_key) == new_final_key) << "the final key is not the new one";
    EXPECT_EQ(read_file(ceremony.verification_key).find(' '), std::string::npos) << "the verification key is not the new one";
    EXPECT_EQ(entries_of(ceremony.project.artifacts() / "proving"),
              (std::vector<std::string>{"main_0001.zkey", "main_final.zkey"}));
    EXPECT_EQ(entries_of(ceremony.project.artifacts() / "verifying"),
              std::vector<std::string>{"verification_key.json"});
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

// A rename that fails once others have been done (a disk error) would leave half of a
// release, or keys without their verification key: the publication puts back every
// file it had changed, and leaves no temporary.
TEST(FailedPublication, PutsBackEverythingItHadChanged) {
  {
    SCOPED_TRACE("a release whose manifest cannot be renamed");
    const ReleaseProject project;
    ASSERT_EQ(project.run({"package-circuit", "--source-commit", "earlier"}).exit_status, 0);
    const auto earlier = tree_of(project.dist());
    ProgramOptions options = tool_options(project.root());
    const CallHold failing({.call = "rename", .path = project.dist() / "manifest.json", .failure = EIO}, options);

    const ProgramRun run = start_tool({"package-circuit", "--source-commit", "later"}, options).finish();
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "Error: failed to write " + (project.dist() / "manifest.json").string() +
                           "\n\nCaused by:\n    Input/output error (os error 5)\n");
    EXPECT_EQ(tree_of(project.dist()), earlier);
  }
  {
    SCOPED_TRACE("keys whose final key cannot be renamed");
    const CeremonyProject ceremony;
    const auto earlier = tree_of(ceremony.project.artifacts());
    ProgramOptions options = ceremony.options();
    const CallHold failing({.call = "rename", .path = ceremony.final_key, .failure = EIO}, options);

    const ProgramRun run = start_tool(ceremony.args(), options).finish();
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "Error: failed to write " + ceremony.final_key.string() +
                           "\n\nCaused by:\n    Input/output error (os error 5)\n");
    EXPECT_EQ(tree_of(ceremony.project.artifacts()), earlier);
  }
}

}  // namespace
}  // namespace quarnel_testing
