// The key ceremony's command lines and environment variables, seen through dry runs
// of `generate-key` and through a recording snarkjs stand-in; the real ceremony
// runs in setup_pipeline_test.cpp.
#include "circuit-runner/commands/groth16_keygen.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testing/pipeline.hpp"
#include "testing/powers_of_tau.hpp"
#include "testing/program.hpp"

namespace {

namespace fs = std::filesystem;
using quarnel_testing::temporary_name;
using quarnel_testing::TinyProject;
using quarnel_testing::with_temporary_names_generic;
using Environment = std::map<std::string, std::optional<std::string>>;

constexpr const char* built_in_beacon =
    "9c41e7a03b5d28f6170ce4ab8d3962f05e7b1c84a6d0392fb7e15c6048ad93e27f0b5c18d6e3a49f20c7b8e1";

// The run's events, each temporary name in them in its generic form.
std::vector<std::string> event_fields(const std::string& out) {
  std::vector<std::string> events = quarnel_testing::event_fields(out);
  for (std::string& event : events) event = with_temporary_names_generic(event);
  return events;
}

// A project with a powers-of-tau file of its own that serves the tiny circuit. Each
// step writes its key under a temporary name beside the key's place.
struct KeygenProject {
  TinyProject project;
  fs::path ptau = project.root() / "given.ptau";
  fs::path proving = project.artifacts() / "proving";
  fs::path verifying = project.artifacts() / "verifying";
  fs::path circuits = project.artifacts() / "circuits";

  KeygenProject() { fs::copy_file(quarnel_testing::small_powers_of_tau(), ptau); }

  // The tiny circuit's constraint file where a ceremony reads it.
  void install_constraints() const {
    fs::create_directories(circuits / "main");
    fs::copy_file(quarnel_testing::compiled_tiny_circuit() / "main_c.r1cs", circuits / "main" / "main_c.r1cs");
  }

  // A dry-run generate-key with the two beacon variables removed unless `env` sets them.
  quarnel_testing::ProgramRun dry_run(std::vector<std::string> args = {}, Environment env = {}) const {
    env.try_emplace("QUARNEL_ZKEY_BEACON", std::nullopt);
    env.try_emplace("QUARNEL_ZKEY_BEACON_ROUNDS", std::nullopt);
    std::vector<std::string> argv{"--dry-run", "generate-key", "--ptau", ptau.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return project.run(argv, {.env = env});
  }

  std::string staged(const fs::path& place) const { return temporary_name(place).string(); }

  std::string setup_event(bool execute) const {
    return "prepared command program=\"snarkjs\" args=[\"groth16\", \"setup\", \"" +
           (circuits / "main" / "main_c.r1cs").string() + "\", \"" + ptau.string() + "\", \"" +
           staged(proving / "main_0000.zkey") + "\"] work_dir=" + circuits.string() +
           " execute=" + (execute ? "true" : "false");
  }

  // The contribution's event up to its entropy argument, which differs on every run.
  std::string contribution_event_start(const std::string& name_argument) const {
    return "prepared command program=\"snarkjs\" args=[\"zkey\", \"contribute\", \"" +
           staged(proving / "main_0000.zkey") + "\", \"" + staged(proving / "main_0001.zkey") +
           "\", \"-v\", " + name_argument + "\"-e=";
  }

  std::string beacon_event(const std::string& beacon, const std::string& rounds) const {
    return "prepared command program=\"snarkjs\" args=[\"zkey\", \"beacon\", \"" +
           staged(proving / "main_0001.zkey") + "\", \"" + staged(proving / "main_final.zkey") + "\", \"" +
           beacon + "\", \"" + rounds + "\"] work_dir=" + circuits.string() + " execute=false";
  }

  std::string export_event() const {
    return "prepared command program=\"snarkjs\" args=[\"zkey\", \"export\", \"verificationkey\", \"" +
           staged(proving / "main_final.zkey") + "\", \"" + staged(verifying / "verification_key.json") +
           "\"] work_dir=" + circuits.string() + " execute=false";
  }

  std::string result_event() const {
    return "generate_key_proving_key=" + (proving / "main_final.zkey").string() +
           " generate_key_verifying_key=" + (verifying / "verification_key.json").string();
  }
};

// The value of the contribution's "-e=" argument in `event`.
std::string entropy_of(const std::string& event) {
  const std::string marker = "\"-e=";
  const auto start = event.find(marker);
  if (start == std::string::npos) return "";
  const auto value = start + marker.size();
  return event.substr(value, event.find('"', value) - value);
}

bool is_lowercase_hex(const std::string& text) {
  return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(ParseU32, AcceptsDecimalWithOptionalPlusAndNamesTheReasonOtherwise) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> value;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"0", 0, ""},
      {"10", 10, ""},
      {"+5", 5, ""},
      {"+007", 7, ""},
      {"00000000004294967295", 4294967295u, ""},
      {"4294967295", 4294967295u, ""},
      {"", std::nullopt, "cannot parse integer from empty string"},
      {"+", std::nullopt, "invalid digit found in string"},
      {"-", std::nullopt, "invalid digit found in string"},
      {"-1", std::nullopt, "invalid digit found in string"},
      {"-0", std::nullopt, "invalid digit found in string"},
      {"++5", std::nullopt, "invalid digit found in string"},
      {" 5", std::nullopt, "invalid digit found in string"},
      {"5 ", std::nullopt, "invalid digit found in string"},
      {"5\n", std::nullopt, "invalid digit found in string"},
      {"1_000", std::nullopt, "invalid digit found in string"},
      {"0x10", std::nullopt, "invalid digit found in string"},
      {"\xd9\xa5", std::nullopt, "invalid digit found in string"},  // ARABIC-INDIC DIGIT FIVE
      {"4294967296", std::nullopt, "number too large to fit in target type"},
      {"99999999999999999999999", std::nullopt, "number too large to fit in target type"},
      // The first problem met from the left decides.
      {"42949672960x", std::nullopt, "number too large to fit in target type"},
      {"x42949672960", std::nullopt, "invalid digit found in string"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE("text: \"" + test.text + "\"");
    const auto parsed = quarnel_circuit_runner::commands::parse_u32("ROUNDS", test.text);
    if (test.value) {
      ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
      EXPECT_EQ(*parsed, *test.value);
    } else {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error().message(), "ROUNDS cannot be parsed as u32: " + test.reason);
      EXPECT_TRUE(parsed.error().causes().empty());
    }
  }
}

TEST(Groth16Keygen, DryRunAnnouncesTheFourStepsWithFreshEntropyAndCreatesNothing) {
  KeygenProject keygen;
  std::set<std::string> entropies;
  for (int run_number = 0; run_number < 2; ++run_number) {
    const auto run = keygen.dry_run();
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    const auto events = event_fields(run.out);
    ASSERT_EQ(events.size(), 5u) << run.out;
    EXPECT_EQ(events[0], keygen.setup_event(false));
    EXPECT_EQ(events[1].rfind(keygen.contribution_event_start(""), 0), 0u) << events[1];
    EXPECT_TRUE(events[1].ends_with("\"] work_dir=" + keygen.circuits.string() + " execute=false")) << events[1];
    const std::string entropy = entropy_of(events[1]);
    EXPECT_EQ(entropy.size(), 32u) << entropy;
    EXPECT_TRUE(is_lowercase_hex(entropy)) << entropy;
    entropies.insert(entropy);
    EXPECT_EQ(events[2], keygen.beacon_event(built_in_beacon, "10"));
    EXPECT_EQ(events[3], keygen.export_event());
    EXPECT_EQ(events[4], keygen.result_event());
  }
  EXPECT_EQ(entropies.size(), 2u) << "every run draws new entropy";
  EXPECT_FALSE(fs::exists(keygen.project.artifacts()));
}

TEST(Groth16Keygen, ContributorNamesTheContributionOnlyWhenGiven) {
  KeygenProject keygen;
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases{
      {std::nullopt, ""},
      {"", "\"--name=\", "},
      {"alice", "\"--name=alice\", "},
      {"Ada \"the first\" O'Hara", "\"--name=Ada \\\"the first\\\" O\\'Hara\", "},
  };
  for (const auto& [contributor, name_argument] : cases) {
    SCOPED_TRACE(contributor.value_or("(absent)"));
    std::vector<std::string> args;
    if (contributor) args = {"--contributor", *contributor};
    const auto run = keygen.dry_run(args);
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    const auto events = event_fields(run.out);
    ASSERT_EQ(events.size(), 5u) << run.out;
    EXPECT_EQ(events[1].rfind(keygen.contribution_event_start(name_argument), 0), 0u) << events[1];
  }
}

// snarkjs judges the beacon only in its third step, and a bad one still exits 0;
// the settings are checked before the first step is announced.
TEST(Groth16Keygen, SettingsAreCheckedBeforeAnyStep) {
  struct Case {
    std::string name;
    Environment env;
    std::string beacon;  // with the rounds below, when the run succeeds
    std::string rounds;
    std::string error;   // otherwise
  };
  const std::string longest_beacon(510, 'a');
  const std::string rounds_error = "QUARNEL_ZKEY_BEACON_ROUNDS cannot be parsed as u32: ";
  const std::string rounds_range = "QUARNEL_ZKEY_BEACON_ROUNDS must be between 10 and 63, got ";
  const std::string beacon_error = "QUARNEL_ZKEY_BEACON cannot be empty (or set a non-empty default beacon)";
  const std::string hex_error =
      "QUARNEL_ZKEY_BEACON must be hexadecimal digits, an even number of them, at most 510, got ";
  const std::vector<Case> cases{
      {"both unset", {}, built_in_beacon, "10", ""},
      {"beacon not valid UTF-8", {{"QUARNEL_ZKEY_BEACON", "ab\xff"}}, "", "",
       "QUARNEL_ZKEY_BEACON must be valid UTF-8, got \"ab\\xFF\""},
      {"beacon with spaces around", {{"QUARNEL_ZKEY_BEACON", " \t0123abcd \n"}}, "0123abcd", "10", ""},
      {"beacon in capitals", {{"QUARNEL_ZKEY_BEACON", "09AF"}}, "09AF", "10", ""},
      {"beacon of one byte", {{"QUARNEL_ZKEY_BEACON", "00"}}, "00", "10", ""},
      {"beacon of 255 bytes", {{"QUARNEL_ZKEY_BEACON", longest_beacon}}, longest_beacon, "10", ""},
      {"beacon of 256 bytes", {{"QUARNEL_ZKEY_BEACON", longest_beacon + "aa"}}, "", "",
       hex_error + "\"" + longest_beacon + "aa\""},
      {"beacon with inner space", {{"QUARNEL_ZKEY_BEACON", "ab cd"}}, "", "", hex_error + "\"ab cd\""},
      {"beacon of an odd length", {{"QUARNEL_ZKEY_BEACON", " abc\n"}}, "", "", hex_error + "\" abc\\n\""},
      {"beacon with 0x", {{"QUARNEL_ZKEY_BEACON", "0x0123"}}, "", "", hex_error + "\"0x0123\""},
      {"beacon not hex", {{"QUARNEL_ZKEY_BEACON", "xyz0"}}, "", "", hex_error + "\"xyz0\""},
      {"beacon of white space only", {{"QUARNEL_ZKEY_BEACON", " \t\n\u3000"}}, "", "", beacon_error},
      {"beacon empty", {{"QUARNEL_ZKEY_BEACON", ""}}, "", "", beacon_error},
      {"rounds +010", {{"QUARNEL_ZKEY_BEACON_ROUNDS", "+010"}}, built_in_beacon, "10", ""},
      {"rounds 63", {{"QUARNEL_ZKEY_BEACON_ROUNDS", "63"}}, built_in_beacon, "63", ""},
      {"rounds not valid UTF-8", {{"QUARNEL_ZKEY_BEACON_ROUNDS", "\xff"}}, "", "",
       "QUARNEL_ZKEY_BEACON_ROUNDS must be valid UTF-8, got \"\\xFF\""},
      {"rounds 0", {{"QUARNEL_ZKEY_BEACON_ROUNDS", "0"}}, "", "", rounds_range + "0"},
      {"rounds 9", {{"QUARNEL_ZKEY_BEACON_ROUNDS", "+009"}}, "", "", rounds_range + "9"},
      {"rounds 64", {{"QUARNEL_ZKEY_BEACON_ROUNDS", "64"}}, "", "", rounds_range + "64"},
      {"rounds at the maximum", {{"QUARNEL_ZKEY_BEACON_ROUNDS", "4294967295"}}, "", "", rounds_range + "4294967295"},
      {"rounds with a space before", {{"QUARNEL_ZKEY_BEACON_ROUNDS", " 15"}}, "", "",
       rounds_error + "invalid digit found in string"},
      {"rounds empty", {{"QUARNEL_ZKEY_BEACON_ROUNDS", ""}}, "", "", rounds_error + "cannot parse integer from empty string"},
      {"rounds above the maximum", {{"QUARNEL_ZKEY_BEACON_ROUNDS", "4294967296"}}, "", "",
       rounds_error + "number too large to fit in target type"},
      {"rounds negative", {{"QUARNEL_ZKEY_BEACON_ROUNDS", "-1"}}, "", "", rounds_error + "invalid digit found in string"},
      {"heap of two words", {{"QUARNEL_NODE_HEAP_MB", "8 192"}}, "", "",
       "QUARNEL_NODE_HEAP_MB must be a positive whole number of megabytes, got \"8 192\""},
      {"heap not valid UTF-8", {{"QUARNEL_NODE_HEAP_MB", "8192\xff"}}, "", "",
       "QUARNEL_NODE_HEAP_MB must be valid UTF-8, got \"8192\\xFF\""},
      {"empty beacon reported before bad rounds",
       {{"QUARNEL_ZKEY_BEACON", " "}, {"QUARNEL_ZKEY_BEACON_ROUNDS", "x"}}, "", "", beacon_error},
      {"bad rounds reported before a bad heap",
       {{"QUARNEL_ZKEY_BEACON_ROUNDS", "5"}, {"QUARNEL_NODE_HEAP_MB", "0"}}, "", "", rounds_range + "5"},
  };
  KeygenProject keygen;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Environment env = test.env;
    env.try_emplace("QUARNEL_NODE_HEAP_MB", std::nullopt);
    const auto run = keygen.dry_run({}, env);
    const auto events = event_fields(run.out);
    if (test.error.empty()) {
      ASSERT_EQ(run.exit_status, 0) << run.err;
      ASSERT_EQ(events.size(), 5u) << run.out;
      EXPECT_EQ(events[2], keygen.beacon_event(test.beacon, test.rounds));
    } else {
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "Error: " + test.error + "\n");
    }
  }
}

// Records every call: its NODE_OPTIONS, then its arguments, one call per line; and
// leaves the step's output file whole, as snarkjs does, a copy of the tiny circuit's
// key of that kind from $KEYS.
const char* recording_snarkjs = R"(printf '%s|%s\n' "$NODE_OPTIONS" "$*" >> "$RECORD"
case "$1 $2" in
  "groth16 setup") cp "$KEYS/proving/main_final.zkey" "$5" ;;
  "zkey export") cp "$KEYS/verifying/verification_key.json" "$5" ;;
  *) cp "$KEYS/proving/main_final.zkey" "$4" ;;
esac
)";

TEST(Groth16Keygen, EverySnarkjsStepGetsTheHeapLimitAndTheInitialKeyGoes) {
  KeygenProject keygen;
  quarnel_testing::TempDir stand_ins;
  quarnel_testing::write_script(stand_ins / "snarkjs", recording_snarkjs);
  keygen.install_constraints();
  quarnel_testing::write_file(keygen.proving / "main_0000.zkey", "from an earlier ceremony");
  const fs::path record = stand_ins / "calls";

  const auto run = keygen.project.run(
      {"generate-key", "--ptau", keygen.ptau.string(), "--contributor", "alice"},
      {.env = {{"PATH", stand_ins.path().string() + ":" + quarnel_testing::toolchain_path()},
               {"RECORD", record.string()},
               {"KEYS", quarnel_testing::tiny_circuit_keys().string()},
               {"QUARNEL_NODE_HEAP_MB", "2048"},
               {"NODE_OPTIONS", "--inherited"},
               {"QUARNEL_ZKEY_BEACON", std::nullopt},
               {"QUARNEL_ZKEY_BEACON_ROUNDS", std::nullopt}}});
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;

  const std::string recorded = with_temporary_names_generic(quarnel_testing::read_file(record));
  const std::string heap = "--max-old-space-size=2048|";
  const auto staged = [&keygen](const std::string& key) { return keygen.staged(keygen.proving / key); };
  const std::string expected_start =
      heap + "groth16 setup " + (keygen.circuits / "main" / "main_c.r1cs").string() + " " + keygen.ptau.string() +
      " " + staged("main_0000.zkey") + "\n" + heap + "zkey contribute " + staged("main_0000.zkey") + " " +
      staged("main_0001.zkey") + " -v --name=alice -e=";
  EXPECT_EQ(recorded.rfind(expected_start, 0), 0u) << recorded;
  const std::string expected_end = "\n" + heap + "zkey beacon " + staged("main_0001.zkey") + " " +
                                   staged("main_final.zkey") + " " + built_in_beacon + " 10\n" + heap +
                                   "zkey export verificationkey " + staged("main_final.zkey") + " " +
                                   keygen.staged(keygen.verifying / "verification_key.json") + "\n";
  EXPECT_TRUE(recorded.ends_with(expected_end)) << recorded;
  EXPECT_EQ(quarnel_testing::entries_of(keygen.proving), (std::vector<std::string>{"main_0001.zkey", "main_final.zkey"}));
  EXPECT_EQ(quarnel_testing::entries_of(keygen.verifying), std::vector<std::string>{"verification_key.json"});
}

// The keys of an earlier ceremony cannot be made again: a ceremony that fails leaves
// them byte for byte, whichever step fails, and none of its own.
TEST(Groth16Keygen, AFailedCeremonyLeavesTheEarlierKeysAsTheyWere) {
  for (const char* failing : {"groth16 setup", "zkey contribute", "zkey beacon", "zkey export"}) {
    SCOPED_TRACE(failing);
    KeygenProject keygen;
    quarnel_testing::TempDir stand_ins;
    quarnel_testing::write_script(stand_ins / "snarkjs", std::string("if [ \"$1 $2\" = '") + failing +
                                                             "' ]; then echo 'went wrong' >&2; exit 3; fi\n" +
                                                             recording_snarkjs);
    quarnel_testing::install_keyed_circuit(keygen.project);
    quarnel_testing::write_file(keygen.proving / "main_0000.zkey", "initial key of an earlier ceremony");
    const auto before = quarnel_testing::tree_of(keygen.project.artifacts());

    const auto run = keygen.project.run(
        {"generate-key", "--ptau", keygen.ptau.string()},
        {.env = {{"PATH", stand_ins.path().string() + ":" + quarnel_testing::toolchain_path()},
                 {"RECORD", (stand_ins / "calls").string()},
                 {"KEYS", quarnel_testing::tiny_circuit_keys().string()}}});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "Error: command failed: \"snarkjs\"\nstdout: \nstderr: went wrong\n\n");
    EXPECT_EQ(quarnel_testing::tree_of(keygen.project.artifacts()), before);
  }
}

// Through the binary a missing powers-of-tau file is caught earlier, when it is
// resolved; the ceremony's own checks guard callers that resolved it before.
TEST(Groth16Keygen, ChecksItsInputsBeforeTouchingTheTree) {
  quarnel_testing::TempDir dir;
  const quarnel_shared::ArtifactsLayout layout(dir / "artifacts");
  const fs::path ptau = dir / "p.ptau";
  const fs::path constraints = layout.circuit_main_dir() / "main_c.r1cs";
  using quarnel_circuit_runner::commands::run_groth16_keygen;
  const quarnel_circuit_runner::commands::CeremonySettings settings{.beacon = "00", .beacon_rounds = 10};

  testing::internal::CaptureStdout();
  auto both_missing = run_groth16_keygen(layout, ptau, std::nullopt, settings, true);
  ASSERT_FALSE(both_missing.has_value());
  EXPECT_EQ(both_missing.error().message(), "missing required file: " + ptau.string());

  quarnel_testing::write_file(ptau, "");
  auto constraints_missing = run_groth16_keygen(layout, ptau, std::nullopt, settings, true);
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(constraints_missing.has_value());
  EXPECT_EQ(constraints_missing.error().message(), "missing required file: " + constraints.string());
  EXPECT_FALSE(fs::exists(layout.root));
}

}  // namespace
