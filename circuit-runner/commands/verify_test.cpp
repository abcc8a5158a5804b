// The `verify` subcommand run as a user runs it: both backends, with keys and proofs
// that snarkjs made (verifier/testdata) and a stand-in rapidsnark-verify that records
// how it was called.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/program.hpp"
#include "testing/search_path.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using quarnel_testing::event_fields;
using quarnel_testing::ProgramRun;
using quarnel_testing::read_file;
using quarnel_testing::TempDir;
using quarnel_testing::write_file;
using quarnel_testing::write_script;
using Lines = std::vector<std::string>;

const std::string prove_hint = "; run `quarnel-circuit-runner prove` first or supply ";

fs::path testdata(const std::string& name) {
  return quarnel_testing::source_dir() / "verifier" / "testdata" / "three_inputs" / name;
}

// A workspace and an artifacts tree in a fresh directory, the files at the tool's
// default places, and a directory for stand-in programs.
struct VerifyTree {
  TempDir tmp;
  fs::path ws = tmp / "ws";
  fs::path artifacts = tmp / "artifacts";
  fs::path key = artifacts / "verifying" / "verification_key.json";
  fs::path proof = ws / "outputs" / "proofs" / "proof.json";
  fs::path public_inputs = ws / "outputs" / "proofs" / "public.json";
  fs::path bin = tmp / "bin";
  fs::path record = tmp / "record";

  // The snarkjs proof of a = 3, b = 5, c = 7 (public signals 226, 3, 5, 7).
  void install_valid_proof() const {
    write_file(key, read_file(testdata("verification_key.json")));
    write_file(proof, read_file(testdata("proof_small.json")));
    write_file(public_inputs, read_file(testdata("public_small.json")));
  }

  // A rapidsnark-verify that records its working directory and arguments.
  void install_verifier_stand_in(const std::string& outcome = "exit 0") const {
    write_script(bin / "rapidsnark-verify", "printf '%s\\n' \"$PWD\" \"$@\" > '" + record.string() + "'\n" + outcome);
  }

  ProgramRun run(const std::vector<std::string>& args, bool dry_run = false, const fs::path& work_dir = {}) const {
    std::vector<std::string> full{"--workspace", ws.string(), "--artifacts", artifacts.string()};
    if (dry_run) full.push_back("--dry-run");
    full.push_back("verify");
    full.insert(full.end(), args.begin(), args.end());
    quarnel_testing::ProgramOptions options;
    options.env["PATH"] = quarnel_testing::search_path_with_first(bin);
    if (!work_dir.empty()) options.work_dir = work_dir;
    return quarnel_testing::run_runner(full, options);
  }
};

TEST(Verify, MissingPublicInputsAreReportedBeforeAMissingProof) {
  for (const char* backend : {"arkworks", "rapidsnark"}) {
    for (bool dry_run : {true, false}) {
      VerifyTree tree;
      tree.install_verifier_stand_in();
      ProgramRun neither = tree.run({"--backend", backend}, dry_run);
      EXPECT_EQ(neither.exit_status, 1);
      EXPECT_EQ(neither.err,
                "Error: missing required file: " + tree.public_inputs.string() + prove_hint + "`--public`\n");
      EXPECT_EQ(neither.out, "");

      write_file(tree.public_inputs, "[]");
      ProgramRun no_proof = tree.run({"--backend", backend}, dry_run);
      EXPECT_EQ(no_proof.exit_status, 1);
      EXPECT_EQ(no_proof.err, "Error: missing required file: " + tree.proof.string() + prove_hint + "`--proof`\n");

      const fs::path given = tree.tmp / "elsewhere" / "public.json";
      ProgramRun given_public = tree.run({"--backend", backend, "--public", given.string()}, dry_run);
      EXPECT_EQ(given_public.err, "Error: missing required file: " + given.string() + prove_hint + "`--public`\n");
      EXPECT_FALSE(fs::exists(tree.record));
    }
  }
}

TEST(Verify, ArkworksDryRunNeedsNoKeyAndStartsNothing) {
  VerifyTree tree;
  write_file(tree.public_inputs, "not even JSON");
  write_file(tree.proof, "");
  const fs::path empty_path = tree.tmp / "no-programs";
  fs::create_directories(empty_path);
  quarnel_testing::ProgramOptions options;
  options.env["PATH"] = empty_path.string();

  ProgramRun run = quarnel_testing::run_runner({"--workspace", tree.ws.string(), "--artifacts", tree.artifacts.string(),
                                                "--dry-run", "verify", "--backend", "arkworks"},
                                               options);

  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(event_fields(run.out), Lines{"backend=\"arkworks\" dry_run=true would verify proof using arkworks"});
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(fs::exists(tree.artifacts));
}

TEST(Verify, RapidsnarkDryRunLooksUpTheVerifierAndTheKeyThenAnnounces) {
  VerifyTree tree;
  tree.install_valid_proof();
  fs::remove(tree.key);

  const fs::path which_only = quarnel_testing::directory_with_only(tree.tmp / "which-only", {"which"});
  quarnel_testing::ProgramOptions options;
  options.env["PATH"] = which_only.string();
  ProgramRun not_found = quarnel_testing::run_runner(
      {"--workspace", tree.ws.string(), "--artifacts", tree.artifacts.string(), "--dry-run", "verify"}, options);
  EXPECT_EQ(not_found.exit_status, 1);
  EXPECT_EQ(not_found.err, "Error: command `rapidsnark-verify` not found; ensure it is in PATH\n");

  tree.install_verifier_stand_in();
  ProgramRun no_key = tree.run({}, true);
  EXPECT_EQ(no_key.exit_status, 1);
  EXPECT_EQ(no_key.err,
            "Error: missing verification key verification_key.json; provide --verification-key or place it at " +
                tree.key.string() + "\n");

  const fs::path given = tree.tmp / "given_key.json";
  ProgramRun given_missing = tree.run({"--verification-key", given.string()}, true);
  EXPECT_EQ(given_missing.err, "Error: missing required file: " + given.string() + "\n");

  write_file(tree.key, "{}");
  ProgramRun announced = tree.run({}, true);
  EXPECT_EQ(announced.exit_status, 0) << announced.err;
  EXPECT_EQ(event_fields(announced.out),
            Lines{"prepared command program=\"rapidsnark-verify\" args=[\"" + tree.key.string() + "\", \"" +
                  tree.public_inputs.string() + "\", \"" + tree.proof.string() + "\"] work_dir=. execute=false"});
  EXPECT_FALSE(fs::exists(tree.record));
}

TEST(Verify, RapidsnarkRunsInTheCurrentDirectoryWithPathsAsGiven) {
  VerifyTree tree;
  tree.install_valid_proof();
  tree.install_verifier_stand_in();
  const fs::path caller = tree.tmp / "caller";
  write_file(caller / "k.json", "{}");
  write_file(caller / "p.json", "{}");
  write_file(caller / "i.json", "[]");

  ProgramRun run = tree.run({"--verification-key", "k.json", "--public", "i.json", "--proof", "p.json"}, false, caller);

  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(read_file(tree.record), caller.string() + "\nk.json\ni.json\np.json\n");
  ASSERT_EQ(event_fields(run.out).size(), 1u);
  EXPECT_EQ(event_fields(run.out)[0],
            "prepared command program=\"rapidsnark-verify\" args=[\"k.json\", \"i.json\", \"p.json\"] work_dir=. "
            "execute=true");

  tree.install_verifier_stand_in("echo invalid; exit 1");
  ProgramRun rejected = tree.run({}, false, tree.tmp.path());
  EXPECT_EQ(rejected.exit_status, 1);
  EXPECT_TRUE(rejected.err.starts_with("Error: command failed: \"rapidsnark-verify\"")) << rejected.err;
  EXPECT_EQ(read_file(tree.record), tree.tmp.path().string() + "\n" + tree.key.string() + "\n" +
                                        tree.public_inputs.string() + "\n" + tree.proof.string() + "\n");
}

TEST(Verify, ArkworksValidProofLogsOneLine) {
  VerifyTree tree;
  tree.install_valid_proof();
  ProgramRun run = tree.run({"--backend", "arkworks"}, false, tree.tmp.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(event_fields(run.out), Lines{"backend=\"arkworks\" result=\"valid\""});
  EXPECT_EQ(run.err, "");
}

TEST(Verify, ArkworksInvalidProofFails) {
  VerifyTree tree;
  tree.install_valid_proof();
  write_file(tree.public_inputs, R"(["226", "3", "5", "8"])");
  ProgramRun run = tree.run({"--backend", "arkworks"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "Error: arkworks verification failed\n");
  EXPECT_EQ(run.out, "");
}

// Each error as the whole report a user reads.
TEST(Verify, ArkworksErrorReports) {
  const auto key_with = [](const char* field, const json& value) {
    json key = json::parse(read_file(testdata("verification_key.json")));
    key[field] = value;
    return key.dump(1);
  };
  const std::string r = "21888242871839275222246405745257275088548364400416034343698204186575808495617";
  struct Case {
    const char* name;
    std::string key;  // empty: the snarkjs key
    std::string proof;
    std::string public_inputs;
    std::string report;  // {key} stands for the key's path
  };
  const Case cases[] = {
      {"vk_alpha_1 off the curve", key_with("vk_alpha_1", {"1", "3", "1"}), "", "",
       "Error: failed to load verification key from {key}\n\nCaused by:\n    0: vk_alpha_1\n"
       "    1: point not on curve or wrong subgroup\n"},
      {"key not JSON", "{\"nPublic\": 4,", "", "",
       "Error: failed to load verification key from {key}\n\nCaused by:\n    [json.exception.parse_error.101] parse "
       "error at line 1, column 15: syntax error while parsing object key - unexpected end of input; expected "
       "string literal\n"},
      {"key with a short IC", key_with("IC", json::array({{"1", "2"}})), "", "",
       "Error: failed to load verification key from {key}\n\nCaused by:\n    IC length mismatch: expected 5 entries, "
       "found 1\n"},
      {"proof not an object", "", "[]", "", "Error: pi_a\n\nCaused by:\n    G1 point must be an array\n"},
      {"proof with a short pi_c", "", R"({"pi_a": ["1", "2"], "pi_b": [[["1", "2"]]], "pi_c": ["1"]})", "",
       "Error: pi_b\n\nCaused by:\n    invalid coordinate array: expected at least two coordinate pairs for G2\n"},
      {"one public input too many", "", "", R"(["226", "3", "5", "7", "0"])",
       "Error: verification failed: malformed verifying key\n"},
      {"one public input too few", "", "", R"(["226", "3", "5"])",
       "Error: verification failed: malformed verifying key\n"},
      {"a public input that is a number", "", "", R"(["226", 3, "5", "7"])", "Error: public input must be string\n"},
      {"a public input at r + 3", "", "", "[\"226\", \"" + r.substr(0, r.size() - 1) + "20\", \"5\", \"7\"]",
       "Error: public input #1\n\nCaused by:\n    invalid Fr element: " + r.substr(0, r.size() - 1) + "20\n"},
      {"a negative public input", "", "",
       R"(["226", "3", "5", "-21888242871839275222246405745257275088548364400416034343698204186575808495610"])",
       "Error: public input #3\n\nCaused by:\n    invalid Fr element: "
       "-21888242871839275222246405745257275088548364400416034343698204186575808495610\n"},
      {"public inputs not UTF-8", "", "", "[\"226\", \"\xff\"]",
       "Error: invalid utf-8 sequence of 1 bytes from index 9\n"},
  };
  for (const auto& c : cases) {
    VerifyTree tree;
    tree.install_valid_proof();
    if (!c.key.empty()) write_file(tree.key, c.key);
    if (!c.proof.empty()) write_file(tree.proof, c.proof);
    if (!c.public_inputs.empty()) write_file(tree.public_inputs, c.public_inputs);
    std::string report = c.report;
    if (auto at = report.find("{key}"); at != std::string::npos) report.replace(at, 5, tree.key.string());

    ProgramRun run = tree.run({"--backend", "arkworks"});

    EXPECT_EQ(run.exit_status, 1) << c.name;
    EXPECT_EQ(run.err, report) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
  }
}

TEST(Verify, ArkworksKeyResolution) {
  VerifyTree tree;
  tree.install_valid_proof();
  const fs::path given = tree.tmp / "keys" / "vk.json";
  ProgramRun given_missing = tree.run({"--backend", "arkworks", "--verification-key", given.string()});
  EXPECT_EQ(given_missing.err, "Error: missing required file: " + given.string() + "\n");

  fs::create_directories(given.parent_path());
  fs::rename(tree.key, given);
  ProgramRun default_missing = tree.run({"--backend", "arkworks"});
  EXPECT_EQ(default_missing.err,
            "Error: missing verification key verification_key.json; provide --verification-key or place it at " +
                tree.key.string() + "\n");

  ProgramRun given_present = tree.run({"--backend", "arkworks", "--verification-key", given.string()});
  EXPECT_EQ(given_present.exit_status, 0) << given_present.err;

  // A directory exists, so it is taken as the key, and reading it fails.
  fs::create_directories(tree.key);
  ProgramRun directory = tree.run({"--backend", "arkworks"});
  EXPECT_EQ(directory.err, "Error: failed to load verification key from " + tree.key.string() +
                               "\n\nCaused by:\n    Is a directory (os error 21)\n");
}

}  // namespace
