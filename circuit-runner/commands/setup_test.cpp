// Whole-program tests of `setup` and `generate-key` that need no real ceremony:
// errors, dry runs, the skip rule, the powers-of-tau download and the lock on the
// artifacts tree, with stand-ins for curl, circom, make and snarkjs where a test
// watches how they are called. The files the tool itself reads (the powers-of-tau
// file, the constraint file, the keys) are real ones from the tiny circuit. The real
// ceremony runs in setup_pipeline_test.cpp.
#include <fcntl.h>
#include <sys/file.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_descriptor.hpp"
#include "testing/pipeline.hpp"
#include "testing/powers_of_tau.hpp"
#include "testing/held_flock.hpp"
#include "testing/program.hpp"
#include "testing/search_path.hpp"
#include "testing/snarkjs_files.hpp"

namespace {

namespace fs = std::filesystem;
using quarnel_testing::HeldFlock;
using quarnel_testing::event_fields;
using quarnel_testing::level_and_fields;
using quarnel_testing::ProgramRun;
using quarnel_testing::read_file;
using quarnel_testing::TempDir;
using quarnel_testing::temporary_name;
using quarnel_testing::TinyProject;
using quarnel_testing::with_temporary_names_generic;
using quarnel_testing::write_file;
using quarnel_testing::write_script;

constexpr const char* download_url =
    "https://pse-trusted-setup-ppot.s3.eu-central-1.amazonaws.com/pot28_0080/ppot_0080_21.ptau";

// Stand-ins watched by the tests, put first on PATH. Each records its calls in
// $RECORD/<name>; `curl` copies $SOURCE to its -o destination, or with
// CURL_FAILS set writes half of it and fails as an interrupted transfer does, or
// with CURL_WRITES_NOTHING set writes nothing and still reports success.
const char* curl_stand_in = R"(destination=
while [ $# -gt 0 ]; do
  if [ "$1" = "-o" ]; then destination=$2; fi
  shift
done
if [ -e "$DEFAULT_PTAU" ]; then state=present; else state=absent; fi
echo "called in $(pwd) while the default file was $state" >> "$RECORD/curl"
if [ -n "$CURL_WRITES_NOTHING" ]; then exit 0; fi
if [ -n "$CURL_FAILS" ]; then
  head -c 1000 "$SOURCE" > "$destination"
  echo 'curl: (18) transfer closed with 1000 bytes remaining to read' >&2
  exit 18
fi
cp "$SOURCE" "$destination"
)";
// Stops a setup right after the compile has started.
const char* failing_circom = R"(echo called >> "$RECORD/circom"
echo 'circom stand-in: stopping here' >&2
exit 1
)";

// Copies `from` to `to`, creating the directories above `to` and replacing what is there.
void copy_into_place(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

struct SetupProject {
  TinyProject project;
  TempDir stand_ins;
  fs::path artifacts = project.artifacts();
  fs::path default_ptau = artifacts / "setup" / "ppot_0080_21.ptau";
  fs::path proving = artifacts / "proving";
  fs::path verifying = artifacts / "verifying";
  fs::path circuit_dir = artifacts / "circuits" / "main";
  // What the tests give as --ptau, relative to the project root, once write_given_ptau
  // has put a file there.
  fs::path given_ptau = project.root() / "given.ptau";
  // The tiny circuit compiled and keyed by the real circom and snarkjs: the stand-ins
  // copy their outputs from here ($CIRCUIT and $KEYS).
  fs::path real_circuit = quarnel_testing::compiled_tiny_circuit();
  fs::path real_keys = quarnel_testing::tiny_circuit_keys();

  SetupProject() {
    write_script(stand_ins / "bin" / "curl", curl_stand_in);
    write_script(stand_ins / "bin" / "circom", failing_circom);
    fs::copy_file(quarnel_testing::small_powers_of_tau(), stand_ins / "source.ptau");
  }

  ProgramRun run(const std::vector<std::string>& args, quarnel_testing::ProgramOptions options = {}) const {
    options.env.try_emplace("PATH", (stand_ins / "bin").string() + ":" + quarnel_testing::toolchain_path());
    options.env.try_emplace("RECORD", stand_ins.path().string());
    options.env.try_emplace("SOURCE", (stand_ins / "source.ptau").string());
    options.env.try_emplace("DEFAULT_PTAU", default_ptau.string());
    options.env.try_emplace("CIRCUIT", real_circuit.string());
    options.env.try_emplace("KEYS", real_keys.string());
    options.env.try_emplace("CURL_FAILS", std::nullopt);
    options.env.try_emplace("CURL_WRITES_NOTHING", std::nullopt);
    options.env.try_emplace("SNARKJS_WRITES_NOTHING", std::nullopt);
    options.env.try_emplace("SNARKJS_LEAVES_EMPTY", std::nullopt);
    options.env.try_emplace("SNARKJS_CUTS_SHORT", std::nullopt);
    options.env.try_emplace("SNARKJS_KILLED_IN", std::nullopt);
    options.env.try_emplace("SNARKJS_FAILS_IN", std::nullopt);
    options.env.try_emplace("SNARKJS_FAILURE", std::nullopt);
    for (const char* setting : {"QUARNEL_ZKEY_BEACON", "QUARNEL_ZKEY_BEACON_ROUNDS", "QUARNEL_NODE_HEAP_MB"}) {
      options.env.try_emplace(setting, std::nullopt);
    }
    return project.run(args, std::move(options));
  }

  // A PATH of the stand-ins, `which` and the C++ compiler alone, without `missing`.
  std::string search_path_without(const std::string& missing) const {
    const fs::path directory = stand_ins / ("bin-without-" + missing);
    std::vector<std::string> programs;
    for (const std::string program : {"which", "g++"}) {
      if (program != missing) programs.push_back(program);
    }
    quarnel_testing::directory_with_only(directory, programs);
    for (const auto& entry : fs::directory_iterator(stand_ins / "bin")) {
      if (entry.path().filename() != missing) fs::create_symlink(entry.path(), directory / entry.path().filename());
    }
    return directory.string();
  }

  // Everything below the artifacts root (quarnel_testing::tree_of), temporaries
  // included.
  std::map<std::string, std::string> artifact_files() const { return quarnel_testing::tree_of(artifacts); }

  // What a stand-in recorded, empty when it was never called.
  std::string calls_of(const std::string& program) const { return read_file(stand_ins / program); }

  // A powers-of-tau file at given_ptau, by default one that serves the tiny circuit.
  void write_given_ptau(const fs::path& source = quarnel_testing::small_powers_of_tau()) const {
    copy_into_place(source, given_ptau);
  }

  // The files a finished setup leaves, in the order a setup writes them: the compiled
  // circuit, then the keys. The constraint file and the keys, which the tool reads,
  // are the tiny circuit's real ones; the native witness generator is a stand-in.
  void fake_complete_setup(bool final_key = true, bool contributed_key = false) const {
    copy_into_place(real_circuit / "main_c.r1cs", circuit_dir / "main_c.r1cs");
    write_file(circuit_dir / "main_c_cpp" / "main_c", "generator");
    if (contributed_key) copy_into_place(real_keys / "proving" / "main_0001.zkey", proving / "main_0001.zkey");
    if (final_key) copy_into_place(real_keys / "proving" / "main_final.zkey", proving / "main_final.zkey");
    copy_into_place(real_keys / "verifying" / "verification_key.json", verifying / "verification_key.json");
  }

  std::string real_final_key() const { return read_file(real_keys / "proving" / "main_final.zkey"); }
  std::string real_verification_key() const { return read_file(real_keys / "verifying" / "verification_key.json"); }

  // A tree that an earlier setup completed, every key present, minus the native
  // witness generator, so that setup without --force does not skip.
  void earlier_setup_without_witness_generator() const {
    fake_complete_setup(true, true);
    fs::create_directories(artifacts / "setup");
    write_file(proving / "main_0000.zkey", "initial");
    fs::remove(circuit_dir / "main_c_cpp" / "main_c");
  }

  std::string skip_event(const fs::path& proving_key) const {
    return "setup_status=\"skipped\" proving_key=" + proving_key.string() + " verification_key=" +
           (verifying / "verification_key.json").string() + " circuit_dir=" + circuit_dir.string() +
           " reason=\"artifacts already exist\"";
  }

  std::string setup_result(const fs::path& proving_key) const {
    return "setup_proving_key=" + proving_key.string() +
           " setup_verifying_key=" + (verifying / "verification_key.json").string();
  }
};

// A compile and a key ceremony on stand-ins that record their calls like the ones
// above: circom writes the files a compile expects of it (its -o directory comes
// last), the constraint file a copy of the tiny circuit's from $CIRCUIT; make the
// native witness generator; and snarkjs each step's output file, a copy of the tiny
// circuit's key of that kind from $KEYS. The snarkjs step named by
// SNARKJS_WRITES_NOTHING ("zkey beacon", say) writes nothing and exits 0, the one
// named by SNARKJS_LEAVES_EMPTY leaves its output empty and exits 0, the one named by
// SNARKJS_CUTS_SHORT writes the first 100 bytes of its output and exits 0; in the step
// named by SNARKJS_KILLED_IN the tool itself is killed once 100 bytes are written.
const char* compiling_circom = R"(for output; do :; done
echo called >> "$RECORD/circom"
mkdir -p "$output/main_c_js" "$output/main_c_cpp"
cp "$CIRCUIT/main_c.r1cs" "$output/main_c.r1cs"
for f in main_c_js/main_c.wasm main_c_js/generate_witness.js main_c_cpp/Makefile main_c_cpp/main_c.cpp \
         main_c_cpp/main_c.dat; do
  echo compiled > "$output/$f"
done
)";
const char* building_make = R"(echo generator > main_c
)";
const char* ceremony_snarkjs = R"(step="$1 $2"
echo "$step" >> "$RECORD/snarkjs"
case "$step" in
  "groth16 setup") output=$5 key=$KEYS/proving/main_0001.zkey ;;
  "zkey contribute") output=$4 key=$KEYS/proving/main_0001.zkey ;;
  "zkey beacon") output=$4 key=$KEYS/proving/main_final.zkey ;;
  "zkey export") output=$5 key=$KEYS/verifying/verification_key.json ;;
esac
if [ "$step" = "$SNARKJS_FAILS_IN" ]; then
  if [ "$SNARKJS_FAILURE" = nothing ]; then exit 0; fi
  printf '{' > "$output"
  if [ "$SNARKJS_FAILURE" = exit ]; then exit 1; fi
  # The signal passed back may come before a sleep starts, and the shell then
  # holds it until that sleep ends: short sleeps, and the trap at the next one.
  trap 'exit 1' "$SNARKJS_FAILURE"
  kill -s "$SNARKJS_FAILURE" "$PPID"
  while :; do sleep 0.1; done
fi
if [ "$step" = "$SNARKJS_WRITES_NOTHING" ]; then exit 0; fi
# The export writes its file once it has read the final key; the other steps
# create their output first and fill it as they go.
if [ "$step" != "zkey export" ]; then : > "$output"; fi
if [ "$step" = "$SNARKJS_LEAVES_EMPTY" ]; then : > "$output"; exit 0; fi
if [ "$step" = "$SNARKJS_CUTS_SHORT" ]; then head -c 100 "$key" > "$output"; exit 0; fi
if [ "$step" = "$SNARKJS_KILLED_IN" ]; then
  head -c 100 "$key" > "$output"
  kill -KILL "$PPID"
  exit 1
fi
cp "$key" "$output"
)";

struct StandInCeremonyProject : SetupProject {
  StandInCeremonyProject() {
    write_script(stand_ins / "bin" / "circom", compiling_circom);
    write_script(stand_ins / "bin" / "make", building_make);
    write_script(stand_ins / "bin" / "snarkjs", ceremony_snarkjs);
    write_given_ptau();
  }
};

// `text` with every "<root>" in it replaced by `root`.
std::string with_root(std::string text, const fs::path& root) {
  const std::string marker = "<root>";
  for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + root.native().size())) {
    text.replace(at, marker.size(), root.native());
  }
  return text;
}

// What stands at given.ptau in a run.
enum class GivenPtau { serving, directory, empty, noise, unprepared, bls12_381, too_small, stopped_preparing };

void place_given_ptau(const SetupProject& setup, GivenPtau given) {
  switch (given) {
    case GivenPtau::serving:
      setup.write_given_ptau();
      return;
    case GivenPtau::directory:
      fs::remove(setup.given_ptau);
      fs::create_directory(setup.given_ptau);
      return;
    case GivenPtau::empty:
      write_file(setup.given_ptau, "");
      return;
    case GivenPtau::noise: {
      std::string noise;
      for (int byte = 0; byte < 4096; ++byte) noise += static_cast<char>(byte * 37 % 256);
      write_file(setup.given_ptau, noise);
      return;
    }
    case GivenPtau::unprepared:
      setup.write_given_ptau(quarnel_testing::unprepared_powers_of_tau());
      return;
    case GivenPtau::bls12_381:
      setup.write_given_ptau(quarnel_testing::bls12_381_powers_of_tau());
      return;
    case GivenPtau::too_small:
      setup.write_given_ptau(quarnel_testing::too_small_powers_of_tau());
      return;
    case GivenPtau::stopped_preparing: {
      // What a `snarkjs powersoftau prepare phase2` stopped in its last section leaves.
      const fs::path whole = quarnel_testing::small_powers_of_tau();
      const auto table = quarnel_testing::snarkjs_section_table(whole, "ptau");
      write_file(setup.given_ptau, quarnel_testing::as_left_by_stopped_writer(
                                       read_file(whole), quarnel_testing::section_of_type(table, 15)));
      return;
    }
  }
}

// The error of a ceremony of the tiny circuit named `circuit` (its constraint file, or
// the main.circom that setup compiles it from) with too_small_powers_of_tau() at `ptau`;
// the counts are those of `snarkjs r1cs info` (see tiny_circuit_power).
std::string too_few_points_error(const std::string& ptau, const std::string& circuit) {
  return "powers-of-tau file " + ptau + " holds 2^" + std::to_string(quarnel_testing::tiny_circuit_power - 1) +
         " points, too few for the circuit " + circuit + ", which needs 2^" +
         std::to_string(quarnel_testing::tiny_circuit_power) +
         " (3 constraints, 4 public inputs and outputs); use a larger powers-of-tau file";
}

TEST(Setup, DryRunWithoutPowersOfTauCreatesAndAnnouncesNothing) {
  SetupProject setup;
  const auto run = setup.run({"--dry-run", "setup"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "Error: missing required file: " + setup.default_ptau.string() + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(setup.artifacts));
  EXPECT_EQ(setup.calls_of("curl"), "");
}

TEST(GenerateKey, MissingDefaultPowersOfTauIsAnErrorInBothModes) {
  for (const bool dry_run : {true, false}) {
    SCOPED_TRACE(dry_run ? "dry run" : "executing");
    SetupProject setup;
    std::vector<std::string> args{"generate-key"};
    if (dry_run) args.insert(args.begin(), "--dry-run");
    const auto run = setup.run(args);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "Error: missing default PTAU " + setup.default_ptau.string() +
                           "; run setup first or provide --ptau\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(setup.artifacts));
    EXPECT_EQ(setup.calls_of("curl"), "");
  }
}

TEST(SetupAndGenerateKey, GivenPowersOfTauThatDoesNotExistFailsWithoutTryingTheDefault) {
  struct Case {
    std::vector<std::string> args;
    std::string given;  // as --ptau takes it
    bool relative;
  };
  const std::vector<Case> cases{
      {{"--dry-run", "setup"}, "missing.ptau", true},
      {{"setup"}, "missing.ptau", true},
      {{"setup", "--force"}, "absent/p.ptau", true},
      {{"--dry-run", "generate-key"}, "missing.ptau", false},
      {{"generate-key"}, "missing.ptau", false},
  };
  for (const auto& test : cases) {
    SetupProject setup;
    const fs::path given = test.relative ? fs::path(test.given) : setup.project.root() / test.given;
    std::vector<std::string> args = test.args;
    args.insert(args.end(), {"--ptau", given.string()});
    SCOPED_TRACE(::testing::PrintToString(args));
    const auto run = setup.run(args);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "Error: missing required file: " + (setup.project.root() / test.given).string() + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(setup.default_ptau));
    EXPECT_EQ(setup.calls_of("curl"), "");
  }
}

TEST(SetupAndGenerateKey, MissingSnarkjsIsReportedFirst) {
  for (const char* subcommand : {"setup", "generate-key"}) {
    SCOPED_TRACE(subcommand);
    SetupProject setup;
    TempDir only_which;
    fs::create_symlink("/usr/bin/which", only_which / "which");
    const auto run = setup.run({"--dry-run", subcommand}, {.env = {{"PATH", only_which.path().string()}}});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "Error: command `snarkjs` not found; ensure it is in PATH\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST(GenerateKey, ExecutingWithoutCompiledCircuitFails) {
  SetupProject setup;
  setup.write_given_ptau();
  const auto run = setup.run({"generate-key", "--ptau", "given.ptau"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err,
            "Error: compiled circuit missing (main_c.r1cs not found); run `quarnel-circuit-runner compile` "
            "before generate-key\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(setup.artifacts));
}

TEST(Setup, SkipsWhenEveryArtifactOfAnEarlierSetupIsThere) {
  struct Case {
    std::string name;
    bool final_key;
    bool contributed_key;
    std::string expected_key;
  };
  const std::vector<Case> cases{
      {"final key", true, false, "main_final.zkey"},
      {"contributed key only", false, true, "main_0001.zkey"},
      {"both keys", true, true, "main_final.zkey"},
  };
  for (const auto& test : cases) {
    for (const bool dry_run : {true, false}) {
      SCOPED_TRACE(test.name + (dry_run ? ", dry run" : ", executing"));
      SetupProject setup;
      setup.fake_complete_setup(test.final_key, test.contributed_key);
      setup.write_given_ptau();
      std::vector<std::string> args{"setup", "--ptau", "given.ptau"};
      if (dry_run) args.insert(args.begin(), "--dry-run");
      const auto run = setup.run(args);
      ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
      EXPECT_EQ(run.err, "");
      const fs::path proving_key = setup.proving / test.expected_key;
      EXPECT_EQ(event_fields(run.out),
                (std::vector<std::string>{setup.skip_event(proving_key), setup.setup_result(proving_key)}));
      EXPECT_EQ(setup.calls_of("circom"), "");
    }
  }
}

// A key that a killed step or a full disk cut short, or that is no key at all, is
// nothing to skip over: the ceremony runs again.
TEST(Setup, BrokenKeysAreMadeAgainRatherThanSkippedOver) {
  struct Case {
    std::string name;
    bool final_key;      // else the contributed key alone
    std::string broken;  // below the artifacts root
    std::string content;
  };
  const fs::path real_keys = quarnel_testing::tiny_circuit_keys();
  const std::string final_key = read_file(real_keys / "proving" / "main_final.zkey");
  const std::string contributed_key = read_file(real_keys / "proving" / "main_0001.zkey");
  const std::vector<Case> cases{
      {"final key empty", true, "proving/main_final.zkey", ""},
      {"final key cut to its first 100 bytes", true, "proving/main_final.zkey", final_key.substr(0, 100)},
      {"final key of noise", true, "proving/main_final.zkey", std::string(final_key.size(), '\x5a')},
      {"contributed key alone, cut to its first 100 bytes", false, "proving/main_0001.zkey",
       contributed_key.substr(0, 100)},
      {"verification key empty", true, "verifying/verification_key.json", ""},
      {"verification key cut to its first byte", true, "verifying/verification_key.json", "{"},
      {"verification key that is JSON but no key", true, "verifying/verification_key.json",
       "{\"protocol\": \"groth16\", \"curve\": \"bn128\", \"nPublic\": 4}\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    StandInCeremonyProject setup;
    setup.fake_complete_setup(test.final_key, !test.final_key);
    write_file(setup.artifacts / test.broken, test.content);

    const auto run = setup.run({"setup", "--ptau", "given.ptau"});
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("setup_status=\"skipped\""), std::string::npos) << run.out;
    EXPECT_EQ(setup.calls_of("circom"), "called\n");
    EXPECT_EQ(setup.calls_of("snarkjs"), "groth16 setup\nzkey contribute\nzkey beacon\nzkey export\n");
    EXPECT_EQ(event_fields(run.out).back(), setup.setup_result(setup.proving / "main_final.zkey"));
    EXPECT_EQ(read_file(setup.proving / "main_final.zkey"), final_key);
    EXPECT_EQ(read_file(setup.verifying / "verification_key.json"), setup.real_verification_key());
  }
}

TEST(Setup, DryRunWithoutSkipAnnouncesCompileAndKeysAndRemovesNothing) {
  struct Case {
    std::string name;
    std::string missing;  // below the artifacts root, removed from a complete tree
    bool force;
  };
  const std::vector<Case> cases{
      {"verification key missing", "verifying/verification_key.json", false},
      {"constraint file missing", "circuits/main/main_c.r1cs", false},
      {"native witness generator missing", "circuits/main/main_c_cpp/main_c", false},
      {"forced on a complete tree", "", true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    SetupProject setup;
    setup.fake_complete_setup();
    if (!test.missing.empty()) fs::remove(setup.artifacts / test.missing);
    setup.write_given_ptau();
    std::vector<std::string> args{"--dry-run", "setup", "--ptau", "given.ptau"};
    if (test.force) args.push_back("--force");
    const auto run = setup.run(args);
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    const auto events = event_fields(run.out);
    ASSERT_EQ(events.size(), 8u) << run.out;
    EXPECT_EQ(events[0], "dry run - output directory was not created compile_dry_run=" + setup.circuit_dir.string());
    EXPECT_EQ(events[1].rfind("prepared command program=\"circom\"", 0), 0u) << events[1];
    EXPECT_EQ(events[2].rfind("prepared command program=\"make\"", 0), 0u) << events[2];
    for (std::size_t step = 3; step < 7; ++step) {
      EXPECT_EQ(events[step].rfind("prepared command program=\"snarkjs\"", 0), 0u) << events[step];
      EXPECT_TRUE(events[step].ends_with(" execute=false")) << events[step];
    }
    EXPECT_EQ(events[7], setup.setup_result(setup.proving / "main_final.zkey"));
    for (const char* file : {"proving/main_final.zkey", "verifying/verification_key.json", "circuits/main/main_c.r1cs",
                             "circuits/main/main_c_cpp/main_c"}) {
      EXPECT_EQ(fs::exists(setup.artifacts / file), file != test.missing) << file;
    }
  }
}

// A new circuit that cannot be compiled, or that the powers-of-tau file cannot serve,
// costs nothing of the earlier setup: its compiled circuit and its keys stay byte for
// byte, forced or not, and nothing of the new one is left behind.
TEST(Setup, ACompileThatFailsOrDoesNotFitChangesNothing) {
  struct Case {
    std::string name;
    bool force;
    bool compile_fails;  // else the compile succeeds and the powers-of-tau file holds too few points
  };
  const std::vector<Case> cases{
      {"forced, compile fails", true, true},
      {"not forced, witness generator missing, compile fails", false, true},
      {"forced, too few points for the new circuit", true, false},
      {"not forced, witness generator missing, too few points for the new circuit", false, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    StandInCeremonyProject setup;
    setup.earlier_setup_without_witness_generator();
    write_file(setup.circuit_dir / "main_c.sym", "earlier");
    if (test.compile_fails) {
      write_script(setup.stand_ins / "bin" / "circom", failing_circom);
    } else {
      setup.write_given_ptau(quarnel_testing::too_small_powers_of_tau());
    }
    const auto earlier = setup.artifact_files();
    std::vector<std::string> args{"setup", "--ptau", "given.ptau"};
    if (test.force) args.push_back("--force");

    const auto run = setup.run(args);
    EXPECT_EQ(run.exit_status, 1);
    if (test.compile_fails) {
      EXPECT_TRUE(run.err.starts_with("Error: command failed: \"circom\"\n")) << run.err;
    } else {
      EXPECT_EQ(run.err, "Error: " + too_few_points_error(setup.given_ptau.string(),
                                                           (setup.project.templates() / "main.circom").string()) +
                             "\n");
    }
    EXPECT_EQ(setup.calls_of("circom"), "called\n");
    EXPECT_EQ(setup.calls_of("snarkjs"), "");
    EXPECT_EQ(setup.artifact_files(), earlier);
  }
}

// The four snarkjs steps of a ceremony, each with its output and the steps run up to
// and with it, as the stand-in records them.
struct CeremonyStep {
  std::string step;
  std::string output;  // below the artifacts root
  std::string steps_run;
};
const std::vector<CeremonyStep> ceremony_steps{
    {"groth16 setup", "proving/main_0000.zkey", "groth16 setup\n"},
    {"zkey contribute", "proving/main_0001.zkey", "groth16 setup\nzkey contribute\n"},
    {"zkey beacon", "proving/main_final.zkey", "groth16 setup\nzkey contribute\nzkey beacon\n"},
    {"zkey export", "verifying/verification_key.json", "groth16 setup\nzkey contribute\nzkey beacon\nzkey export\n"},
};

// snarkjs reports some failures only in its log and exits 0 (zkey beacon with an
// iteration count outside 10 to 63, for one); an intermediate key of the earlier
// ceremony must not pass for the output of the step.
TEST(Setup, SnarkjsStepThatWritesNothingFailsNamingStepAndFile) {
  for (const std::string failure : {"SNARKJS_WRITES_NOTHING", "SNARKJS_LEAVES_EMPTY"}) {
    for (const CeremonyStep& test : ceremony_steps) {
      SCOPED_TRACE(failure + " " + test.step);
      StandInCeremonyProject setup;
      setup.earlier_setup_without_witness_generator();
      const auto earlier = setup.artifact_files();
      const auto run = setup.run({"setup", "--ptau", "given.ptau"}, {.env = {{failure, test.step}}});
      EXPECT_EQ(run.exit_status, 1) << run.out;
      EXPECT_EQ(run.err, "Error: snarkjs " + test.step + " did not write " +
                             (setup.artifacts / test.output).string() + "\n");
      EXPECT_EQ(setup.calls_of("snarkjs"), test.steps_run);
      EXPECT_EQ(setup.artifact_files(), earlier);
    }
  }
}

// snarkjs may exit 0 over a key it cut short; such a key must neither stay to pass
// for the step's work nor make the next setup skip.
TEST(Setup, CeremonyStepThatCutsItsOutputShortFailsNamingTheKey) {
  // The stand-in keeps the first 100 bytes, which end inside section 2 of either
  // proving key, as snarkjs's own reader lays them out.
  for (const char* key : {"main_0001.zkey", "main_final.zkey"}) {
    const fs::path real_key = quarnel_testing::tiny_circuit_keys() / "proving" / key;
    const auto table = quarnel_testing::snarkjs_section_table(real_key, "zkey");
    const auto section_two = quarnel_testing::section_of_type(table, 2);
    ASSERT_LT(section_two.offset, 100u) << key;
    ASSERT_GT(section_two.offset + section_two.size, 100u) << key;
  }
  for (const CeremonyStep& test : ceremony_steps) {
    SCOPED_TRACE(test.step);
    StandInCeremonyProject setup;
    setup.earlier_setup_without_witness_generator();
    const auto earlier = setup.artifact_files();
    const fs::path output = setup.artifacts / test.output;
    const auto run = setup.run({"setup", "--ptau", "given.ptau"}, {.env = {{"SNARKJS_CUTS_SHORT", test.step}}});
    EXPECT_EQ(run.exit_status, 1) << run.out;
    const std::string error = with_temporary_names_generic(run.err);
    const std::string staged = temporary_name(output).string();
    const std::string not_written =
        "Error: the file that snarkjs " + test.step + " wrote for " + output.string() + " cannot be used";
    if (test.step == "zkey export") {
      EXPECT_TRUE(error.starts_with(not_written + "\n\nCaused by:\n    0: verification key " + staged + " is not whole\n"))
          << error;
    } else {
      EXPECT_EQ(error, not_written + "\n\nCaused by:\n    proving key " + staged +
                           " is not whole: cut short in section 2\n");
    }
    EXPECT_EQ(setup.calls_of("snarkjs"), test.steps_run);
    EXPECT_EQ(setup.artifact_files(), earlier);

    const auto next = setup.run({"setup", "--ptau", "given.ptau"});
    ASSERT_EQ(next.exit_status, 0) << next.out << next.err;
    EXPECT_EQ(next.out.find("setup_status=\"skipped\""), std::string::npos) << next.out;
    EXPECT_EQ(read_file(setup.verifying / "verification_key.json"), setup.real_verification_key());
  }
}

// SIGKILL, which the tool cannot act on, while a step writes its key: what it leaves
// is a temporary beside the key's place, never a partial key at it. The earlier keys
// stay as they were, a setup still takes them, and the next ceremony clears the
// temporaries of the killed one.
TEST(GenerateKey, KilledWhileAStepWritesLeavesTheEarlierKeysAndOnlyTemporaries) {
  for (const CeremonyStep& test : ceremony_steps) {
    SCOPED_TRACE(test.step);
    StandInCeremonyProject setup;
    setup.fake_complete_setup(true, true);
    const auto earlier = setup.artifact_files();

    const auto killed = setup.run({"generate-key", "--ptau", "given.ptau"}, {.env = {{"SNARKJS_KILLED_IN", test.step}}});
    ASSERT_EQ(killed.end_signal, SIGKILL) << killed.out << killed.err;
    auto after_kill = setup.artifact_files();
    std::vector<std::string> left;
    for (auto file = after_kill.begin(); file != after_kill.end();) {
      if (earlier.contains(file->first)) {
        ++file;
      } else {
        left.push_back(with_temporary_names_generic("/" + file->first));
        file = after_kill.erase(file);
      }
    }
    EXPECT_EQ(after_kill, earlier);
    for (const std::string& name : left) EXPECT_TRUE(name.ends_with(".<pid>.<n>.tmp")) << name;
    EXPECT_NE(std::find(left.begin(), left.end(), "/" + temporary_name(test.output).string()), left.end())
        << ::testing::PrintToString(left);

    const auto skipped = setup.run({"setup", "--ptau", "given.ptau"});
    ASSERT_EQ(skipped.exit_status, 0) << skipped.out << skipped.err;
    EXPECT_NE(skipped.out.find("setup_status=\"skipped\""), std::string::npos) << skipped.out;

    const auto next = setup.run({"generate-key", "--ptau", "given.ptau"});
    ASSERT_EQ(next.exit_status, 0) << next.out << next.err;
    EXPECT_EQ(quarnel_testing::entries_of(setup.proving), (std::vector<std::string>{"main_0001.zkey", "main_final.zkey"}));
    EXPECT_EQ(quarnel_testing::entries_of(setup.verifying), std::vector<std::string>{"verification_key.json"});
  }
}

// A key's place that a rename cannot take over (a directory) would stop the run only
// once the whole ceremony had run; it ends the run before anything starts, dry run too.
TEST(SetupAndGenerateKey, KeyPlaceThatCannotTakeAKeyEndsTheRunBeforeItStarts) {
  struct Case {
    std::vector<std::string> args;
    std::string blocked;  // below the artifacts root, a directory in the key's place
  };
  const std::vector<Case> cases{
      {{"setup"}, "verifying/verification_key.json"},
      {{"setup", "--force"}, "proving/main_final.zkey"},
      {{"setup"}, "proving/main_0001.zkey"},
      {{"generate-key"}, "verifying/verification_key.json"},
      {{"generate-key"}, "proving/main_0000.zkey"},
  };
  for (const auto& test : cases) {
    for (const bool dry_run : {false, true}) {
      std::vector<std::string> args = test.args;
      args.insert(args.end(), {"--ptau", "given.ptau"});
      if (dry_run) args.insert(args.begin(), "--dry-run");
      SCOPED_TRACE(::testing::PrintToString(args) + " " + test.blocked);
      StandInCeremonyProject setup;
      setup.earlier_setup_without_witness_generator();
      const fs::path blocked = setup.artifacts / test.blocked;
      fs::remove(blocked);
      write_file(blocked / "inside", "");
      const auto earlier = setup.artifact_files();

      const auto run = setup.run(args);
      EXPECT_EQ(run.exit_status, 1) << run.out;
      EXPECT_EQ(run.err,
                "Error: failed to write " + blocked.string() + "\n\nCaused by:\n    Is a directory (os error 21)\n");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(setup.calls_of("circom"), "");
      EXPECT_EQ(setup.calls_of("snarkjs"), "");
      EXPECT_EQ(setup.artifact_files(), earlier);
    }
  }
}

TEST(Setup, DownloadsTheDefaultPowersOfTauThenCompiles) {
  SetupProject setup;
  const auto run = setup.run({"setup"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(run.err.starts_with("Error: command failed: \"circom\"\n")) << run.err;

  for (const char* directory : {"", "setup", "proving", "verifying", "circuits"}) {
    EXPECT_TRUE(fs::is_directory(setup.artifacts / directory)) << directory;
  }
  EXPECT_EQ(read_file(setup.default_ptau), read_file(setup.stand_ins / "source.ptau"));
  EXPECT_EQ(quarnel_testing::entries_of(setup.default_ptau.parent_path()),
            std::vector<std::string>{"ppot_0080_21.ptau"});
  EXPECT_EQ(setup.calls_of("curl"),
            "called in " + setup.project.root().string() + " while the default file was absent\n");

  const std::string partial = temporary_name(setup.default_ptau).string();
  auto events = event_fields(run.out);
  for (std::string& event : events) event = with_temporary_names_generic(event);
  ASSERT_GE(events.size(), 3u) << run.out;
  EXPECT_EQ(events[0], std::string("ready to download file download_url=\"") + download_url + "\" dest=" + partial +
                           " execute=true");
  EXPECT_EQ(events[1], std::string("prepared command program=\"curl\" args=[\"-fL\", \"") + download_url +
                           "\", \"-o\", \"" + partial + "\"] work_dir=. execute=true");
  EXPECT_EQ(events[2].rfind("prepared command program=\"circom\"", 0), 0u) << events[2];
}

TEST(Setup, FailedDownloadLeavesNoPowersOfTauBehind) {
  SetupProject setup;
  const auto run = setup.run({"setup"}, {.env = {{"CURL_FAILS", "1"}}});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err,
            "Error: command failed: \"curl\"\nstdout: \nstderr: curl: (18) transfer closed with 1000 bytes "
            "remaining to read\n\n");
  EXPECT_EQ(event_fields(run.out).size(), 2u) << run.out;
  EXPECT_TRUE(fs::is_empty(setup.default_ptau.parent_path()));
  EXPECT_EQ(setup.calls_of("circom"), "");

  // The next setup downloads again instead of trusting a truncated file.
  const auto retry = setup.run({"setup"});
  EXPECT_TRUE(retry.err.starts_with("Error: command failed: \"circom\"\n")) << retry.err;
  EXPECT_EQ(read_file(setup.default_ptau), read_file(setup.stand_ins / "source.ptau"));
}

// A transfer whose run was killed leaves its partial file under a temporary name; the
// next download removes it, and a curl that then writes nothing promotes nothing.
TEST(Setup, DownloadThatWritesNothingLeavesTheDefaultMissing) {
  for (const bool stale_partial : {false, true}) {
    SCOPED_TRACE(stale_partial ? "partial download of a killed run" : "no partial download");
    SetupProject setup;
    const fs::path killed_runs_partial =
        setup.default_ptau.parent_path() /
        (".ppot_0080_21.ptau." + std::to_string(quarnel_testing::ended_process()) + ".0.tmp");
    if (stale_partial) write_file(killed_runs_partial, std::string(100'000, 'p'));
    const auto run = setup.run({"setup"}, {.env = {{"CURL_WRITES_NOTHING", "1"}}});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "Error: curl did not write " + setup.default_ptau.string() + "\n");
    EXPECT_EQ(event_fields(run.out).size(), 2u) << run.out;
    EXPECT_EQ(setup.calls_of("curl"),
              "called in " + setup.project.root().string() + " while the default file was absent\n");
    EXPECT_TRUE(fs::is_empty(setup.default_ptau.parent_path()));
    EXPECT_EQ(setup.calls_of("circom"), "");
  }
}

// Every later setup trusts the default file by its presence, so a download that is
// no powers-of-tau file for BN254, an error page served with success say, must not
// land there.
TEST(Setup, DownloadThatIsNoPowersOfTauLeavesTheDefaultMissing) {
  struct Case {
    std::string name;
    std::string served;  // the file the stand-in curl serves, below its directory
    std::string error;   // after "Error: ", the partial download written as <part>
  };
  const std::string not_whole = "the file that curl wrote for <default> cannot be used\n\nCaused by:\n    ";
  const std::vector<Case> cases{
      {"an error page", "error-page.html", not_whole + "<part> is not a powers-of-tau file"},
      {"a file not prepared for phase 2", "unprepared.ptau",
       not_whole +
           "powers-of-tau file <part> is not prepared for phase 2; run `snarkjs powersoftau prepare phase2` on it"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    SetupProject setup;
    write_file(setup.stand_ins / "error-page.html",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>AccessDenied</Code></Error>\n");
    fs::copy_file(quarnel_testing::unprepared_powers_of_tau(), setup.stand_ins / "unprepared.ptau");
    std::string error = test.error;
    error.replace(error.find("<default>"), std::string_view("<default>").size(), setup.default_ptau.string());
    error.replace(error.find("<part>"), std::string_view("<part>").size(), temporary_name(setup.default_ptau).string());

    const auto run = setup.run({"setup"}, {.env = {{"SOURCE", (setup.stand_ins / test.served).string()}}});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(with_temporary_names_generic(run.err), "Error: " + error + "\n");
    EXPECT_EQ(setup.calls_of("curl"),
              "called in " + setup.project.root().string() + " while the default file was absent\n");
    EXPECT_TRUE(fs::is_empty(setup.default_ptau.parent_path()));
    EXPECT_EQ(setup.calls_of("circom"), "");
  }
}

// A ceremony step that fails or is cut off by a signal, at any step, costs nothing of
// the earlier setup, forced or not: its compiled circuit and keys stay byte for byte,
// nothing of the new ones is left, and the next setup takes the earlier keys.
TEST(Setup, CeremonyStepThatFailsOrIsCutOffLeavesTheEarlierSetupAsItWas) {
  struct Failure {
    std::string how;  // as SNARKJS_FAILURE takes it
    int signal;       // that ends the tool, 0 when it exits 1
  };
  const std::vector<Failure> failures{
      {"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}, {"exit", 0}, {"nothing", 0},
  };
  for (const auto& step : ceremony_steps) {
    for (const auto& failure : failures) {
      SCOPED_TRACE(step.step + ", " + failure.how);
      StandInCeremonyProject setup;
      setup.fake_complete_setup(true, true);
      fs::create_directories(setup.artifacts / "setup");
      const auto earlier = setup.artifact_files();
      const auto failed = setup.run({"setup", "--force", "--ptau", "given.ptau"},
                                    {.env = {{"SNARKJS_FAILS_IN", step.step}, {"SNARKJS_FAILURE", failure.how}}});
      EXPECT_EQ(failed.end_signal, failure.signal) << failed.out << failed.err;
      if (failure.signal == 0) {
        EXPECT_EQ(failed.exit_status, 1);
        EXPECT_TRUE(failed.err.starts_with("Error: ")) << failed.err;
      } else {
        EXPECT_EQ(failed.err, "");
      }
      EXPECT_EQ(setup.calls_of("snarkjs"), step.steps_run);
      EXPECT_EQ(setup.artifact_files(), earlier);

      const auto next = setup.run({"setup", "--ptau", "given.ptau"});
      ASSERT_EQ(next.exit_status, 0) << next.out << next.err;
      EXPECT_NE(next.out.find("setup_status=\"skipped\""), std::string::npos) << next.out;
    }
  }
}

// Whatever can be known before the run removes or starts anything is checked first:
// a program, the circuit source, a setting or a powers-of-tau file that would end the
// run halfway must not cost the keys of the earlier ceremony.
TEST(SetupAndGenerateKey, RunThatWouldFailFailsBeforeTouchingAnything) {
  enum class Tree {
    complete,                   // an earlier ceremony's files, every key among them
    without_witness_generator,  // so that setup does not skip
    without_circuit_source,     // main.circom gone too
  };
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::optional<std::string>> env;
    std::string missing_program;  // taken off PATH
    Tree tree;
    GivenPtau ptau;               // at given.ptau
    std::string error;            // after "Error: ", the project root written as <root>
    std::string dry_run_error;    // when it differs
  };
  const std::string hex_error =
      "QUARNEL_ZKEY_BEACON must be hexadecimal digits, an even number of them, at most 510, got ";
  const std::string heap_error = "QUARNEL_NODE_HEAP_MB must be a positive whole number of megabytes, got ";
  const std::string utf8_error = "QUARNEL_ZKEY_BEACON must be valid UTF-8, got \"ab\\xFF\"";
  const std::vector<std::string> forced{"setup", "--force", "--ptau", "given.ptau"};
  const std::vector<std::string> generate{"generate-key", "--ptau", "given.ptau"};
  std::vector<Case> cases{
      {"forced setup without circom", forced, {}, "circom", Tree::complete, GivenPtau::serving,
       "command `circom` not found; ensure it is in PATH", ""},
      {"forced setup without g++", forced, {}, "g++", Tree::complete, GivenPtau::serving,
       "command `g++` not found; ensure it is in PATH", ""},
      {"setup whose circuit source is gone", {"setup", "--ptau", "given.ptau"}, {}, "", Tree::without_circuit_source,
       GivenPtau::serving, "missing required file: <root>/circom/templates/main.circom", ""},
      {"forced setup that must download without curl", {"setup", "--force"}, {}, "curl", Tree::complete,
       GivenPtau::serving, "command `curl` not found; ensure it is in PATH",
       "missing required file: <root>/artifacts/setup/ppot_0080_21.ptau"},
      {"forced setup with an odd beacon", forced, {{"QUARNEL_ZKEY_BEACON", "abc"}}, "", Tree::complete,
       GivenPtau::serving, hex_error + "\"abc\"", ""},
      {"forced setup with a beacon that is not UTF-8", forced, {{"QUARNEL_ZKEY_BEACON", "ab\xff"}}, "",
       Tree::complete, GivenPtau::serving, utf8_error, ""},
      {"beacon that is not UTF-8", generate, {{"QUARNEL_ZKEY_BEACON", "ab\xff"}}, "", Tree::complete,
       GivenPtau::serving, utf8_error, ""},
      {"rounds not a number", generate, {{"QUARNEL_ZKEY_BEACON_ROUNDS", "abc"}}, "", Tree::complete,
       GivenPtau::serving, "QUARNEL_ZKEY_BEACON_ROUNDS cannot be parsed as u32: invalid digit found in string", ""},
      {"rounds 0", generate, {{"QUARNEL_ZKEY_BEACON_ROUNDS", "0"}}, "", Tree::complete, GivenPtau::serving,
       "QUARNEL_ZKEY_BEACON_ROUNDS must be between 10 and 63, got 0", ""},
      {"rounds 64", generate, {{"QUARNEL_ZKEY_BEACON_ROUNDS", "64"}}, "", Tree::complete, GivenPtau::serving,
       "QUARNEL_ZKEY_BEACON_ROUNDS must be between 10 and 63, got 64", ""},
      {"beacon not hex", generate, {{"QUARNEL_ZKEY_BEACON", "xyz"}}, "", Tree::complete, GivenPtau::serving,
       hex_error + "\"xyz\"", ""},
      {"heap with a space", generate, {{"QUARNEL_NODE_HEAP_MB", "8 192"}}, "", Tree::complete, GivenPtau::serving,
       heap_error + "\"8 192\"", ""},
      {"heap empty", generate, {{"QUARNEL_NODE_HEAP_MB", ""}}, "", Tree::complete, GivenPtau::serving,
       heap_error + "\"\"", ""},
      // generate-key knows the compiled circuit from the start, dry run or not.
      {"generate-key with too few points for the circuit", generate, {}, "", Tree::complete, GivenPtau::too_small,
       too_few_points_error("<root>/given.ptau", "<root>/artifacts/circuits/main/main_c.r1cs"), ""},
  };
  // A powers-of-tau file that cannot serve any circuit, for each run that would use it.
  struct UselessPtau {
    std::string name;
    GivenPtau ptau;
    std::string given;  // as --ptau takes it
    std::string error;
    std::string forced_error = {};  // of a forced setup, when it differs
  };
  const std::vector<UselessPtau> useless_ptaus{
      {"a directory", GivenPtau::directory, "given.ptau", "powers-of-tau file <root>/given.ptau is not a regular file"},
      {"an empty file", GivenPtau::empty, "given.ptau", "powers-of-tau file <root>/given.ptau is empty"},
      {"noise", GivenPtau::noise, "given.ptau", "<root>/given.ptau is not a powers-of-tau file"},
      // A forced setup would clear the file with the compiled circuit.
      {"the constraint file", GivenPtau::serving, "artifacts/circuits/main/main_c.r1cs",
       "<root>/artifacts/circuits/main/main_c.r1cs is not a powers-of-tau file",
       "--ptau <root>/artifacts/circuits/main/main_c.r1cs lies in the compiled-circuit directory "
       "<root>/artifacts/circuits/main, which setup --force clears; keep it elsewhere"},
      {"a file not prepared for phase 2", GivenPtau::unprepared, "given.ptau",
       "powers-of-tau file <root>/given.ptau is not prepared for phase 2; run `snarkjs powersoftau prepare phase2` "
       "on it"},
      {"a file for BLS12-381", GivenPtau::bls12_381, "given.ptau",
       "powers-of-tau file <root>/given.ptau is not for the BN254 curve"},
      {"a file whose preparation for phase 2 was stopped", GivenPtau::stopped_preparing, "given.ptau",
       "powers-of-tau file <root>/given.ptau has an empty section 15, as `snarkjs powersoftau prepare phase2` leaves "
       "it when stopped; prepare the file again"},
  };
  for (const auto& useless : useless_ptaus) {
    cases.push_back({"setup with " + useless.name, {"setup", "--ptau", useless.given}, {}, "",
                     Tree::without_witness_generator, useless.ptau, useless.error, ""});
    cases.push_back({"forced setup with " + useless.name, {"setup", "--force", "--ptau", useless.given}, {}, "",
                     Tree::complete, useless.ptau,
                     useless.forced_error.empty() ? useless.error : useless.forced_error, ""});
    cases.push_back({"generate-key with " + useless.name, {"generate-key", "--ptau", useless.given}, {}, "",
                     Tree::complete, useless.ptau, useless.error, ""});
  }
  for (const auto& test : cases) {
    for (const bool dry_run : {false, true}) {
      SCOPED_TRACE(test.name + (dry_run ? ", dry run" : ""));
      StandInCeremonyProject setup;
      setup.fake_complete_setup(true, true);
      if (test.tree != Tree::complete) fs::remove(setup.circuit_dir / "main_c_cpp" / "main_c");
      if (test.tree == Tree::without_circuit_source) fs::remove(setup.project.templates() / "main.circom");
      place_given_ptau(setup, test.ptau);
      const auto before = setup.artifact_files();
      auto env = test.env;
      if (!test.missing_program.empty()) env["PATH"] = setup.search_path_without(test.missing_program);
      std::vector<std::string> args = test.args;
      if (dry_run) args.insert(args.begin(), "--dry-run");

      const auto run = setup.run(args, {.env = env});
      const std::string& error = dry_run && !test.dry_run_error.empty() ? test.dry_run_error : test.error;
      EXPECT_EQ(run.exit_status, 1) << run.out;
      EXPECT_EQ(run.err, "Error: " + with_root(error, setup.project.root()) + "\n");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(setup.artifact_files(), before);
      for (const char* program : {"circom", "snarkjs", "curl"}) EXPECT_EQ(setup.calls_of(program), "") << program;
    }
  }
}

// Once a ceremony is complete its powers-of-tau file is no longer needed; it is
// gigabytes and may well have been deleted.
TEST(Setup, CompleteCeremonyNeedsNoPowersOfTau) {
  for (const bool dry_run : {false, true}) {
    SCOPED_TRACE(dry_run ? "dry run" : "executing");
    SetupProject setup;
    setup.fake_complete_setup();
    std::vector<std::string> args{"setup"};
    if (dry_run) args.insert(args.begin(), "--dry-run");
    const auto run = setup.run(args);
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    const fs::path final_key = setup.proving / "main_final.zkey";
    EXPECT_EQ(event_fields(run.out),
              (std::vector<std::string>{setup.skip_event(final_key), setup.setup_result(final_key)}));
    EXPECT_EQ(setup.calls_of("curl"), "");
    EXPECT_FALSE(fs::exists(setup.default_ptau.parent_path()));
  }
}

// The advice is a command to run as it stands, from any directory: the templates and
// the artifacts tree of this run, and a powers-of-tau file, since without one setup
// would download the default file of gigabytes.
TEST(Setup, SkipWarnsWhenTheProvingKeyPredatesTheCircuit) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string templates;  // below the project root, a copy of the project's own; empty for the default
    std::string ptau;       // below the project root, a serving powers-of-tau file; empty for none
    std::string advice;     // the command advised, the project root written as <root>
  };
  const std::string advice_start =
      "quarnel-circuit-runner --templates <root>/circom/templates --artifacts <root>/artifacts setup --force --ptau ";
  const std::vector<Case> cases{
      {"--ptau given", {"setup", "--ptau", "given.ptau"}, "", "given.ptau", advice_start + "<root>/given.ptau"},
      {"only the default file", {"setup"}, "", "artifacts/setup/ppot_0080_21.ptau",
       advice_start + "<root>/artifacts/setup/ppot_0080_21.ptau"},
      {"no powers-of-tau file", {"setup"}, "", "", advice_start + "<powers-of-tau file>"},
      {"--ptau with a space", {"setup", "--ptau", "my ceremony/given.ptau"}, "", "my ceremony/given.ptau",
       advice_start + "'<root>/my ceremony/given.ptau'"},
      {"--ptau with a quote", {"setup", "--ptau", "ceremony's/given.ptau"}, "", "ceremony's/given.ptau",
       advice_start + "'<root>/ceremony'\\''s/given.ptau'"},
      {"templates with a space", {"--templates", "my circuit", "setup", "--ptau", "given.ptau"}, "my circuit",
       "given.ptau",
       "quarnel-circuit-runner --templates '<root>/my circuit' --artifacts <root>/artifacts setup --force --ptau "
       "<root>/given.ptau"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    SetupProject setup;
    setup.fake_complete_setup();
    const fs::path root = setup.project.root();
    const fs::path final_key = setup.proving / "main_final.zkey";
    const fs::path constraints = setup.circuit_dir / "main_c.r1cs";
    fs::last_write_time(final_key, fs::last_write_time(constraints) - std::chrono::seconds(1));
    if (!test.templates.empty()) {
      copy_into_place(setup.project.templates() / "main.circom", root / test.templates / "main.circom");
    }
    // The circuit is compiled from the templates as they are.
    for (const fs::path& templates : {setup.project.templates(), root / test.templates}) {
      if (fs::exists(templates / "main.circom")) {
        fs::last_write_time(templates / "main.circom", fs::last_write_time(constraints) - std::chrono::seconds(1));
      }
    }
    if (!test.ptau.empty()) copy_into_place(quarnel_testing::small_powers_of_tau(), root / test.ptau);

    const auto run = setup.run(test.args);
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_EQ(level_and_fields(run.out),
              (std::vector<std::string>{
                  "INFO " + setup.skip_event(final_key),
                  "WARN the proving key is older than the compiled circuit and may not belong to it; run `" +
                      with_root(test.advice, root) +
                      "` to make keys for this circuit proving_key=" + final_key.string() +
                      " constraints=" + constraints.string(),
                  "INFO " + setup.setup_result(final_key)}));
    EXPECT_EQ(read_file(final_key), setup.real_final_key());
  }
}

// A setup that skips trusts the compiled circuit by its presence; a template changed
// since the compile, however deep in the templates directory, most likely means it is
// not compiled from them. The advice compiles it again and makes its keys.
TEST(Setup, SkipWarnsWhenATemplateIsNewerThanTheCompiledCircuit) {
  for (const std::string changed : {"main.circom", "lib/gadgets/part.circom"}) {
    SCOPED_TRACE(changed);
    SetupProject setup;
    setup.fake_complete_setup();
    const fs::path root = setup.project.root();
    const fs::path constraints = setup.circuit_dir / "main_c.r1cs";
    const fs::path templates = setup.project.templates();
    write_file(templates / "lib/gadgets/part.circom", "template Part() {}\n");
    for (const char* file : {"main.circom", "lib/gadgets/part.circom"}) {
      fs::last_write_time(templates / file, fs::last_write_time(constraints) - std::chrono::seconds(10));
    }
    fs::last_write_time(templates / changed, fs::last_write_time(constraints) + std::chrono::seconds(1));
    setup.write_given_ptau();

    const auto run = setup.run({"setup", "--ptau", "given.ptau"});
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    const fs::path final_key = setup.proving / "main_final.zkey";
    EXPECT_EQ(level_and_fields(run.out),
              (std::vector<std::string>{
                  "INFO " + setup.skip_event(final_key),
                  "WARN a template is newer than the compiled circuit, which may not be compiled from it; run `" +
                      with_root("quarnel-circuit-runner --templates <root>/circom/templates --artifacts "
                                "<root>/artifacts setup --force --ptau <root>/given.ptau",
                                root) +
                      "` to compile it again and make keys for it template=" + (templates / changed).string() +
                      " constraints=" + constraints.string(),
                  "INFO " + setup.setup_result(final_key)}));
  }
}

// Whole keys made for another circuit than the compiled one are finished keys all the
// same: setup neither skips over them nor replaces them unasked. --force makes keys for
// the compiled circuit.
TEST(Setup, KeysOfAnotherCircuitAreNeitherSkippedOverNorReplacedUnasked) {
  struct Case {
    std::string name;
    std::uint64_t header_offset;  // in the constraint file's header section, of the count changed
    std::uint32_t value;
    std::string mismatch;  // the cause, "<key>" and "<r1cs>" standing for the paths
  };
  const std::string proving_mismatch =
      "proving key <key> was not made for the circuit <r1cs>: it has 8 variables, 4 public signals and a domain of 8 "
      "points; the circuit has ";
  const std::vector<Case> cases{
      {"more wires", 36, 9, proving_mismatch + "9 wires, 4 public inputs and outputs and a domain of 8 points"},
      {"fewer public inputs", 44, 2, proving_mismatch + "8 wires, 3 public inputs and outputs and a domain of 8 points"},
      {"more constraints", 60, 20, proving_mismatch + "8 wires, 4 public inputs and outputs and a domain of 32 points"},
  };
  const auto header_of = [](const fs::path& r1cs) {
    return quarnel_testing::section_of_type(quarnel_testing::snarkjs_section_table(r1cs, "r1cs"), 1);
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    StandInCeremonyProject setup;
    setup.fake_complete_setup();
    const fs::path constraints = setup.circuit_dir / "main_c.r1cs";
    write_file(constraints, quarnel_testing::with_u32_at(read_file(constraints),
                                                         header_of(constraints).offset + test.header_offset,
                                                         test.value));
    const fs::path final_key = setup.proving / "main_final.zkey";
    const fs::path verification_key = setup.verifying / "verification_key.json";
    std::string mismatch = with_root(test.mismatch, setup.project.root());
    mismatch.replace(mismatch.find("<key>"), 5, final_key.string());
    mismatch.replace(mismatch.find("<r1cs>"), 6, constraints.string());
    const std::string advice = "; run `quarnel-circuit-runner --templates " + setup.project.templates().string() +
                               " --artifacts " + setup.artifacts.string() + " setup --force --ptau ";
    const auto earlier = setup.artifact_files();

    for (const bool dry_run : {false, true}) {
      std::vector<std::string> args{"setup", "--ptau", "given.ptau"};
      if (dry_run) args.insert(args.begin(), "--dry-run");
      const auto refused = setup.run(args);
      EXPECT_EQ(refused.exit_status, 1);
      EXPECT_EQ(refused.err, "Error: the keys " + final_key.string() + " and " + verification_key.string() +
                                 " were not made for the compiled circuit " + constraints.string() + advice +
                                 setup.given_ptau.string() + "` to make keys for it\n\nCaused by:\n    " + mismatch +
                                 "\n");
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(setup.artifact_files(), earlier);
      EXPECT_EQ(setup.calls_of("circom"), "");
    }

    const auto forced = setup.run({"setup", "--force", "--ptau", "given.ptau"});
    EXPECT_EQ(forced.exit_status, 0) << forced.err;
    EXPECT_EQ(setup.calls_of("snarkjs"), "groth16 setup\nzkey contribute\nzkey beacon\nzkey export\n");
  }
}

// setup --force clears the compiled-circuit directory when it publishes the new one: a
// powers-of-tau file or templates kept there would be read, then lost with it.
TEST(Setup, ForcedSetupRefusesAnInputKeptInTheDirectoryItClears) {
  struct Case {
    std::string option;
    std::string inside;  // below the compiled-circuit directory
  };
  const std::vector<Case> cases{{"--ptau", "kept.ptau"}, {"--templates", "templates"}};
  for (const auto& test : cases) {
    for (const bool dry_run : {false, true}) {
      SCOPED_TRACE(test.option + (dry_run ? ", dry run" : ""));
      StandInCeremonyProject setup;
      setup.fake_complete_setup(true, true);
      const fs::path inside = setup.circuit_dir / test.inside;
      if (test.option == "--ptau") {
        copy_into_place(quarnel_testing::small_powers_of_tau(), inside);
      } else {
        copy_into_place(setup.project.templates() / "main.circom", inside / "main.circom");
      }
      const auto earlier = setup.artifact_files();
      std::vector<std::string> args{test.option, inside.string(), "setup", "--force", "--ptau", "given.ptau"};
      if (test.option == "--ptau") args = {"setup", "--force", "--ptau", inside.string()};
      if (dry_run) args.insert(args.begin(), "--dry-run");

      const auto run = setup.run(args);
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.err, "Error: " + test.option + " " + inside.string() + " lies in the compiled-circuit directory " +
                             setup.circuit_dir.string() + ", which setup --force clears; keep it elsewhere\n");
      EXPECT_EQ(setup.calls_of("circom"), "");
      EXPECT_EQ(setup.artifact_files(), earlier);
    }
  }
}

// Left in place, a dangling link at a step's output would have snarkjs create the
// file wherever it points, outside the artifacts tree.
TEST(SetupAndGenerateKey, DanglingLinkAtTheInitialKeyIsRemovedNotFollowed) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"setup"}, {"setup", "--force"}, {"generate-key"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    StandInCeremonyProject setup;
    setup.earlier_setup_without_witness_generator();
    TempDir outside;
    const fs::path initial_key = setup.proving / "main_0000.zkey";
    fs::remove(initial_key);
    fs::create_symlink(outside / "planted.zkey", initial_key);
    std::vector<std::string> full_args = args;
    full_args.insert(full_args.end(), {"--ptau", "given.ptau"});
    const auto run = setup.run(full_args);
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside / "planted.zkey")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(initial_key)));
    EXPECT_EQ(read_file(setup.proving / "main_final.zkey"), setup.real_final_key());
  }
}

// One writer per artifacts tree: while another run writes the tree, or packages it, a
// run that would write it fails at once, before it removes or starts anything. A dry
// run writes nothing and is not refused.
TEST(ArtifactsLock, WritersFailAtOnceWhileAnotherRunHoldsTheTree) {
  struct Holder {
    std::string name;
    int operation;
  };
  const std::vector<Holder> holders{{"another writer", LOCK_EX}, {"a package-circuit reading the keys", LOCK_SH}};
  const std::vector<std::vector<std::string>> writers{
      {"compile"},
      {"setup", "--ptau", "given.ptau"},
      {"setup", "--force", "--ptau", "given.ptau"},
      {"generate-key", "--ptau", "given.ptau"},
  };
  for (const auto& holder : holders) {
    for (const auto& args : writers) {
      SCOPED_TRACE(holder.name + ": " + ::testing::PrintToString(args));
      StandInCeremonyProject setup;
      setup.earlier_setup_without_witness_generator();
      const auto before = setup.artifact_files();
      const HeldFlock held(setup.artifacts, holder.operation);

      const auto run = setup.run(args);
      EXPECT_EQ(run.exit_status, 1) << run.out;
      EXPECT_EQ(run.err, "Error: artifacts tree " + setup.artifacts.string() +
                             " is in use by another run of compile, setup, generate-key or package-circuit; run "
                             "again once it has finished\n");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(setup.artifact_files(), before);
      for (const char* program : {"circom", "snarkjs", "curl"}) EXPECT_EQ(setup.calls_of(program), "") << program;

      std::vector<std::string> dry_run_args = args;
      dry_run_args.insert(dry_run_args.begin(), "--dry-run");
      const auto dry_run = setup.run(dry_run_args);
      EXPECT_EQ(dry_run.exit_status, 0) << dry_run.out << dry_run.err;
      EXPECT_EQ(setup.artifact_files(), before);
    }
  }
}

}  // namespace
