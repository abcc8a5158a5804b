// The README's main command, step by step through the built binary, on a scratch
// copy of the demonstration circuit: each step's files and result event (the key
// steps of a first run and of a second one), and the proof checked once more by the
// real snarkjs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/powers_of_tau.hpp"
#include "testing/program.hpp"

namespace {

namespace fs = std::filesystem;
using quarnel_testing::event_fields;
using quarnel_testing::ProgramOptions;
using quarnel_testing::ProgramRun;
using quarnel_testing::read_file;

// The demonstration circuit has about 4,700 constraints: 2^13 points cover it.
constexpr unsigned demo_ptau_power = 13;

class DemoPipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(quarnel_testing::source_dir() / "circom", root() / "circom", fs::copy_options::recursive);
    // package-circuit records the commit of the tree it runs in.
    for (const auto& git_args : std::vector<std::vector<std::string>>{
             {"git", "init", "-q"},
             {"git", "add", "circom"},
             {"git", "-c", "user.name=quarnel tests", "-c", "user.email=tests@example.invalid", "commit", "-q", "-m",
              "demo circuit"}}) {
      ASSERT_EQ(quarnel_testing::run_program(git_args, options()).exit_status, 0);
    }
    fs::create_directories(root() / "artifacts" / "setup");
    fs::copy_file(quarnel_testing::powers_of_tau(demo_ptau_power), ptau());
  }

  const fs::path& root() const { return dir_.path(); }
  fs::path ptau() const { return root() / "artifacts" / "setup" / "demo_pot13.ptau"; }
  fs::path workspace() const { return root() / "target" / "circuit" / "sample"; }
  fs::path artifacts() const { return root() / "artifacts"; }

  ProgramOptions options() const {
    ProgramOptions result;
    result.work_dir = root();
    result.env["PATH"] = quarnel_testing::toolchain_path();
    result.env["QUARNEL_NODE_HEAP_MB"] = quarnel_testing::test_node_heap_mb;
    return result;
  }

  // Runs one step, which must succeed; returns the fields part of its last log line.
  std::string step(const std::vector<std::string>& args) const {
    ProgramRun run = quarnel_testing::run_runner(args, options());
    EXPECT_EQ(run.exit_status, 0) << "step " << args.front() << "\n" << run.out << run.err;
    EXPECT_EQ(run.err, "") << "step " << args.front();
    const auto lines = event_fields(run.out);
    return lines.empty() ? std::string() : lines.back();
  }

 private:
  quarnel_testing::TempDir dir_;
};

TEST_F(DemoPipeline, EveryStepFromSampleInputToAPackagedRelease) {
  const std::string ws = workspace().string();
  const std::string art = artifacts().string();

  ProgramRun check = quarnel_testing::run_runner({"check"}, options());
  EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
  EXPECT_EQ(check.out, "");

  EXPECT_EQ(step({"sample-input"}), "sample input and metadata generated input_path=" + ws +
                                        "/inputs/input.json metadata_path=" + ws +
                                        "/inputs/metadata.json input_backend=Rust");

  EXPECT_EQ(step({"compile"}), "compile_output=" + art + "/circuits/main");
  EXPECT_TRUE(fs::is_regular_file(artifacts() / "circuits/main/main_c.r1cs"));
  EXPECT_TRUE(fs::is_regular_file(artifacts() / "circuits/main/main_c_cpp/main_c"));

  // A first run makes the keys of the circuit it has just compiled without compiling it again.
  EXPECT_EQ(step({"generate-key", "--ptau", ptau().string()}),
            "generate_key_proving_key=" + art + "/proving/main_final.zkey generate_key_verifying_key=" + art +
                "/verifying/verification_key.json");
  EXPECT_FALSE(fs::exists(artifacts() / "proving/main_0000.zkey"));
  // A second run's setup finds all of it and runs nothing.
  ProgramRun setup = quarnel_testing::run_runner({"setup", "--ptau", ptau().string()}, options());
  EXPECT_EQ(setup.exit_status, 0) << setup.out << setup.err;
  EXPECT_EQ(event_fields(setup.out),
            (std::vector<std::string>{"setup_status=\"skipped\" proving_key=" + art +
                                          "/proving/main_final.zkey verification_key=" + art +
                                          "/verifying/verification_key.json circuit_dir=" + art +
                                          "/circuits/main reason=\"artifacts already exist\"",
                                      "setup_proving_key=" + art + "/proving/main_final.zkey setup_verifying_key=" +
                                          art + "/verifying/verification_key.json"}));

  const fs::path witness = workspace() / "outputs/main/witness.wtns";
  EXPECT_EQ(step({"witness"}), "witness generated witness=" + witness.string());
  const std::string native_witness = read_file(witness);
  EXPECT_EQ(step({"witness", "--backend", "node"}), "witness generated witness=" + witness.string());
  EXPECT_FALSE(native_witness.empty());
  EXPECT_EQ(read_file(witness), native_witness) << "the two witness generators disagree";

  EXPECT_EQ(step({"prove"}), "proof=" + ws + "/outputs/proofs/proof.json public=" + ws +
                                 "/outputs/proofs/public.json");
  // The circuit's public outputs: the sample's expiry time, its packed address and
  // the length of the signing input.
  const auto public_signals = nlohmann::json::parse(read_file(workspace() / "outputs/proofs/public.json"));
  ASSERT_EQ(public_signals.size(), 3u);
  EXPECT_EQ(public_signals[0], "1756186040");
  EXPECT_EQ(public_signals[2], "721");
  const auto input = nlohmann::json::parse(read_file(workspace() / "inputs/input.json"));
  EXPECT_EQ(public_signals[1], input["packed_address"][0]);

  EXPECT_EQ(step({"verify", "--backend", "arkworks"}), "backend=\"arkworks\" result=\"valid\"");
  step({"verify"});

  EXPECT_EQ(step({"package-circuit", "--allow-dirty"}),
            "circuit release packaged archive=" + root().string() + "/dist/circuit-v0.1.0.tar.gz");
  EXPECT_TRUE(fs::is_regular_file(root() / "dist/manifest.json"));
  EXPECT_TRUE(fs::is_regular_file(root() / "dist/circuit-v0.1.0.tar.gz.sha256"));

  ProgramRun snarkjs = quarnel_testing::run_program(
      {"snarkjs", "groth16", "verify", art + "/verifying/verification_key.json", ws + "/outputs/proofs/public.json",
       ws + "/outputs/proofs/proof.json"},
      options());
  EXPECT_EQ(snarkjs.exit_status, 0) << snarkjs.out << snarkjs.err;
  EXPECT_NE(snarkjs.out.find("OK!"), std::string::npos) << snarkjs.out;
}

}  // namespace
