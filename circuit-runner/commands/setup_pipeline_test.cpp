// The key ceremony for real: `setup` and `generate-key` on the tiny circuit with the
// pinned circom2, make and snarkjs, and the keys checked by snarkjs itself.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "testing/pipeline.hpp"
#include "testing/powers_of_tau.hpp"
#include "testing/program.hpp"

namespace {

namespace fs = std::filesystem;
using quarnel_testing::event_fields;
using quarnel_testing::read_file;
using quarnel_testing::TinyProject;

// The program of every "prepared command" event, in order, and whether it ran.
std::vector<std::string> announced_programs(const std::vector<std::string>& events) {
  const std::string prefix = "prepared command program=\"";
  std::vector<std::string> programs;
  for (const auto& event : events) {
    if (!event.starts_with(prefix)) continue;
    const std::string program = event.substr(prefix.size(), event.find('"', prefix.size()) - prefix.size());
    programs.push_back(program + (event.ends_with(" execute=true") ? "" : " (not run)"));
  }
  return programs;
}

// snarkjs's own check that the key belongs to the circuit and the powers of tau,
// with every contribution verified; returns its report.
std::string verified_by_snarkjs(const TinyProject& project, const fs::path& ptau) {
  const auto run = quarnel_testing::run_program(
      {"snarkjs", "zkey", "verify", (project.compiled_circuit() / "main_c.r1cs").string(), ptau.string(),
       (project.artifacts() / "proving" / "main_final.zkey").string()},
      {.env = {{"PATH", quarnel_testing::toolchain_path()},
               {"NODE_OPTIONS", std::string("--max-old-space-size=") +
                                    quarnel_testing::test_node_heap_mb}}});
  EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("ZKey Ok!"), std::string::npos) << run.out;
  return run.out;
}

// The tool's settings for the tiny ceremonies, with the heap snarkjs gets.
quarnel_testing::ProgramOptions ceremony_options(const std::string& node_heap_mb = quarnel_testing::test_node_heap_mb) {
  return {.env = {{"QUARNEL_NODE_HEAP_MB", node_heap_mb},
                  {"QUARNEL_ZKEY_BEACON", std::nullopt},
                  {"QUARNEL_ZKEY_BEACON_ROUNDS", std::nullopt}}};
}

TEST(SetupPipeline, CeremonyOnTheTinyCircuitThenSkipForceAndRegenerate) {
  TinyProject project;
  const fs::path ptau = quarnel_testing::small_powers_of_tau();
  const quarnel_testing::ProgramOptions options = ceremony_options();
  const fs::path proving = project.artifacts() / "proving";
  const fs::path final_key = proving / "main_final.zkey";
  const fs::path verification_key = project.artifacts() / "verifying" / "verification_key.json";
  const std::string setup_result =
      "setup_proving_key=" + final_key.string() + " setup_verifying_key=" + verification_key.string();
  const std::vector<std::string> full_setup{"circom", "make", "snarkjs", "snarkjs", "snarkjs", "snarkjs"};

  // On an empty tree: layout, compile, the four snarkjs steps.
  const auto first = project.run({"setup", "--ptau", ptau.string(), "--contributor", "pipeline contributor"}, options);
  ASSERT_EQ(first.exit_status, 0) << first.out << first.err;
  EXPECT_EQ(first.err, "");
  auto events = event_fields(first.out);
  EXPECT_EQ(announced_programs(events), full_setup);
  EXPECT_EQ(events.back(), setup_result);
  for (const char* directory : {"setup", "proving", "verifying", "circuits"}) {
    EXPECT_TRUE(fs::is_directory(project.artifacts() / directory)) << directory;
  }
  EXPECT_FALSE(fs::exists(proving / "main_0000.zkey"));
  EXPECT_TRUE(fs::is_regular_file(proving / "main_0001.zkey"));
  EXPECT_TRUE(fs::is_regular_file(final_key));

  const auto key = nlohmann::json::parse(read_file(verification_key));
  EXPECT_EQ(key.at("protocol"), "groth16");
  EXPECT_EQ(key.at("curve"), "bn128");
  EXPECT_EQ(key.at("nPublic"), 4);  // out, a, b, c
  EXPECT_EQ(key.at("IC").size(), 5u);
  EXPECT_EQ(key.at("vk_alpha_1").size(), 3u);
  const std::string report = verified_by_snarkjs(project, ptau);
  EXPECT_NE(report.find("contribution #1 pipeline contributor:"), std::string::npos) << report;
  EXPECT_NE(report.find("Beacon generator: 9c41e7a03b5d28f6170ce4ab8d3962f05e7b1c84a6d0392fb7e15c6048ad93e27f0b5c18d6e3a49"
                        "f20c7b8e1"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Beacon iterations Exp: 10"), std::string::npos) << report;
  const std::string first_key = read_file(final_key);

  // A complete tree: the second setup runs nothing.
  const auto second = project.run({"setup", "--ptau", ptau.string()}, options);
  ASSERT_EQ(second.exit_status, 0) << second.out << second.err;
  EXPECT_EQ(event_fields(second.out),
            (std::vector<std::string>{"setup_status=\"skipped\" proving_key=" + final_key.string() +
                                          " verification_key=" + verification_key.string() +
                                          " circuit_dir=" + project.compiled_circuit().string() +
                                          " reason=\"artifacts already exist\"",
                                      setup_result}));
  EXPECT_EQ(read_file(final_key), first_key);

  // Forced: everything again, with fresh entropy.
  const auto forced = project.run({"setup", "--ptau", ptau.string(), "--force"}, options);
  ASSERT_EQ(forced.exit_status, 0) << forced.out << forced.err;
  events = event_fields(forced.out);
  EXPECT_EQ(announced_programs(events), full_setup);
  EXPECT_EQ(events.back(), setup_result);
  EXPECT_FALSE(fs::exists(proving / "main_0000.zkey"));
  const std::string forced_key = read_file(final_key);
  EXPECT_NE(forced_key, first_key);

  // generate-key: new keys from the compiled circuit, no compile.
  const auto regenerated = project.run({"generate-key", "--ptau", ptau.string()}, options);
  ASSERT_EQ(regenerated.exit_status, 0) << regenerated.out << regenerated.err;
  events = event_fields(regenerated.out);
  EXPECT_EQ(announced_programs(events), (std::vector<std::string>{"snarkjs", "snarkjs", "snarkjs", "snarkjs"}));
  EXPECT_EQ(events.back(), "generate_key_proving_key=" + final_key.string() +
                               " generate_key_verifying_key=" + verification_key.string());
  EXPECT_FALSE(fs::exists(proving / "main_0000.zkey"));
  EXPECT_NE(read_file(final_key), forced_key);
  verified_by_snarkjs(project, ptau);
}

// snarkjs's groth16 setup with a powers-of-tau file too small for the circuit logs
// "circuit too big", leaves its key empty and exits 0. setup finds that out once the
// new circuit is compiled aside, before any key is made: the earlier compiled circuit
// and its keys stay as they were.
TEST(SetupPipeline, PowersOfTauTooSmallForTheNewCircuitCostsNothing) {
  TinyProject project;
  quarnel_testing::install_keyed_circuit(project);
  const fs::path circuit = project.templates() / "main.circom";
  std::string source = read_file(circuit);
  const std::string output_line = "out <== ab * c + dd;";
  const auto at = source.find(output_line);
  ASSERT_NE(at, std::string::npos) << source;
  quarnel_testing::write_file(circuit, source.replace(at, output_line.size(), "out <== ab * c + dd + d;"));
  // So that a setup without --force does not skip.
  fs::remove(project.compiled_circuit() / "main_c_cpp" / "main_c");
  fs::create_directories(project.artifacts() / "setup");
  const auto earlier = quarnel_testing::tree_of(project.artifacts());

  const fs::path too_small = quarnel_testing::too_small_powers_of_tau();
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "forced" : "not forced");
    std::vector<std::string> args{"setup", "--ptau", too_small.string()};
    if (force) args.push_back("--force");
    const auto run = project.run(args, ceremony_options());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "Error: powers-of-tau file " + too_small.string() + " holds 2^2 points, too few for the circuit " +
                           circuit.string() +
                           ", which needs 2^3 (3 constraints, 4 public inputs and outputs); use a larger "
                           "powers-of-tau file\n");
    for (const std::string& program : announced_programs(event_fields(run.out))) EXPECT_NE(program, "snarkjs");
    EXPECT_EQ(quarnel_testing::tree_of(project.artifacts()), earlier);
  }

  // generate-key does not compile: the circuit it is given is the earlier one.
  const auto regenerated = project.run({"generate-key", "--ptau", too_small.string()}, ceremony_options());
  EXPECT_EQ(regenerated.exit_status, 1);
  EXPECT_NE(regenerated.err.find("holds 2^2 points, too few for the circuit " +
                                 (project.compiled_circuit() / "main_c.r1cs").string()),
            std::string::npos)
      << regenerated.err;
}

// A heap too small for snarkjs makes it fail partway; no check can foresee that, and
// it costs nothing: the ceremony was made aside.
TEST(SetupPipeline, SnarkjsOutOfMemoryCostsNothing) {
  TinyProject project;
  quarnel_testing::install_keyed_circuit(project);
  fs::create_directories(project.artifacts() / "setup");
  const auto earlier = quarnel_testing::tree_of(project.artifacts());
  const fs::path ptau = quarnel_testing::small_powers_of_tau();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"generate-key", "--ptau", ptau.string()},
                                               std::vector<std::string>{"setup", "--force", "--ptau", ptau.string()}}) {
    SCOPED_TRACE(args.front());
    const auto run = project.run(args, ceremony_options("16"));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(run.err.starts_with("Error: command failed: \"snarkjs\"\n")) << run.err;
    EXPECT_NE(run.err.find("heap"), std::string::npos) << run.err;
    EXPECT_EQ(quarnel_testing::tree_of(project.artifacts()), earlier);
  }
}

// Keys made from a powers-of-tau file with no contribution have points at infinity
// that the in-process verifier cannot use (and anyone who knows that file could forge
// proofs): the ceremony says so, and its keys do not replace the earlier ones.
TEST(SetupPipeline, KeysTheVerifierCannotUseAreReportedAsSuchAndNotPublished) {
  TinyProject project;
  quarnel_testing::install_keyed_circuit(project);
  const auto earlier = quarnel_testing::tree_of(project.artifacts());
  const fs::path ptau = quarnel_testing::no_contribution_ceremony() / "pot_final.ptau";

  const auto run = project.run({"generate-key", "--ptau", ptau.string()}, ceremony_options());
  EXPECT_EQ(run.exit_status, 1);
  const std::string error = quarnel_testing::with_temporary_names_generic(run.err);
  const fs::path verification_key = project.artifacts() / "verifying" / "verification_key.json";
  EXPECT_TRUE(error.starts_with("Error: the file that snarkjs zkey export wrote for " + verification_key.string() +
                                " cannot be used\n\nCaused by:\n    0: verification key " +
                                quarnel_testing::temporary_name(verification_key).string() +
                                " cannot be used to verify proofs\n    1: its IC points "))
      << error;
  EXPECT_NE(error.find("the point at infinity"), std::string::npos) << error;
  EXPECT_EQ(quarnel_testing::tree_of(project.artifacts()), earlier);
}

}  // namespace
