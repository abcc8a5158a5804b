// witness and prove on the tiny circuit with the real generators (the one make
// built and node with the WebAssembly module) and the rapidsnark stand-in, checked
// by the real snarkjs.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/powers_of_tau.hpp"
#include "testing/program.hpp"
#include "testing/tiny_proof.hpp"

namespace {

namespace fs = std::filesystem;
using quarnel_testing::event_fields;
using quarnel_testing::ProgramOptions;
using quarnel_testing::ProgramRun;
using quarnel_testing::read_file;
using quarnel_testing::TempDir;
using quarnel_testing::TinyProject;
using quarnel_testing::write_file;
using quarnel_testing::write_script;

ProgramRun run_with_toolchain(const std::vector<std::string>& argv) {
  ProgramOptions options;
  options.env["PATH"] = quarnel_testing::toolchain_path();
  return quarnel_testing::run_program(argv, options);
}

ProgramRun snarkjs_verify(const fs::path& key, const fs::path& public_inputs, const fs::path& proof) {
  return run_with_toolchain({"snarkjs", "groth16", "verify", key.string(), public_inputs.string(), proof.string()});
}

TEST(WitnessProvePipeline, BothGeneratorsAgreeAndTheProofVerifies) {
  TinyProject project;
  quarnel_testing::install_keyed_circuit(project);
  quarnel_testing::install_tiny_input(project);
  const fs::path ws = project.workspace();
  const fs::path witness = ws / "outputs" / "main" / "witness.wtns";
  const fs::path node_witness = ws / "outputs" / "main" / "node.wtns";
  const fs::path proofs = ws / "outputs" / "proofs";

  ProgramRun cpp = project.run({"witness"});
  ASSERT_EQ(cpp.exit_status, 0) << cpp.out << cpp.err;
  EXPECT_EQ(quarnel_testing::with_temporary_names_generic(event_fields(cpp.out).front()),
            "prepared command program=\"" + (project.compiled_circuit() / "main_c_cpp" / "main_c").string() +
                "\" args=[\"" + (ws / "inputs" / "input.json").string() + "\", \"" +
                quarnel_testing::temporary_name(witness).string() + "\"] work_dir=" + ws.string() + " execute=true");
  EXPECT_EQ(event_fields(cpp.out).back(), "witness generated witness=" + witness.string());

  ProgramRun node = project.run({"witness", "--backend", "node", "--output", node_witness.string()});
  ASSERT_EQ(node.exit_status, 0) << node.out << node.err;
  EXPECT_EQ(event_fields(node.out).back(), "witness generated witness=" + node_witness.string());
  const std::string witness_bytes = read_file(witness);
  EXPECT_FALSE(witness_bytes.empty());
  EXPECT_EQ(witness_bytes, read_file(node_witness));

  ProgramRun prove = project.run({"prove"});
  ASSERT_EQ(prove.exit_status, 0) << prove.out << prove.err;
  EXPECT_EQ(event_fields(prove.out).back(),
            "proof=" + (proofs / "proof.json").string() + " public=" + (proofs / "public.json").string());
  EXPECT_EQ(nlohmann::json::parse(read_file(proofs / "public.json")),
            nlohmann::json::parse(R"(["109", "3", "5", "7"])"));

  ProgramRun verified = snarkjs_verify(project.artifacts() / "verifying" / "verification_key.json",
                                       proofs / "public.json", proofs / "proof.json");
  EXPECT_EQ(verified.exit_status, 0) << verified.out << verified.err;
  EXPECT_NE(verified.out.find("OK!"), std::string::npos) << verified.out;
}

TEST(WitnessProvePipeline, FailingProverLeavesNoProofBehind) {
  TinyProject project;
  quarnel_testing::install_proved_circuit(project);
  const fs::path proofs = project.workspace() / "outputs" / "proofs";
  write_file(project.workspace() / "outputs" / "main" / "witness.wtns", "not a witness");

  ProgramRun prove = project.run({"prove"});

  EXPECT_EQ(prove.exit_status, 1);
  EXPECT_TRUE(prove.err.starts_with("Error: command failed: \"rapidsnark\"\nstdout: ")) << prove.err;
  EXPECT_FALSE(fs::exists(proofs / "proof.json"));
  EXPECT_FALSE(fs::exists(proofs / "public.json"));
}

// An input that lacks a signal makes either generator fail; the witness of the
// earlier input must not stay behind for prove to take as this one's.
TEST(WitnessProvePipeline, FailingGeneratorLeavesNoWitnessToProve) {
  for (const std::string backend : {"cpp", "node"}) {
    SCOPED_TRACE(backend);
    TinyProject project;
    quarnel_testing::install_keyed_circuit(project);
    quarnel_testing::install_tiny_input(project);
    const fs::path witness = project.workspace() / "outputs" / "main" / "witness.wtns";
    ProgramRun earlier = project.run({"witness", "--backend", backend});
    ASSERT_EQ(earlier.exit_status, 0) << earlier.out << earlier.err;
    ASSERT_TRUE(fs::exists(witness));
    write_file(project.workspace() / "inputs" / "input.json", R"({"a": "3", "b": "5", "c": "7"})");

    ProgramRun failed = project.run({"witness", "--backend", backend});
    ProgramRun prove = project.run({"prove"});

    EXPECT_EQ(failed.exit_status, 1);
    EXPECT_TRUE(failed.err.starts_with("Error: command failed: ")) << failed.err;
    EXPECT_FALSE(fs::exists(witness));
    EXPECT_EQ(prove.exit_status, 1);
    EXPECT_EQ(prove.err, "Error: missing required file: " + witness.string() + "\n");
    EXPECT_FALSE(fs::exists(project.workspace() / "outputs" / "proofs"));
  }
}

TEST(RapidsnarkVerifyStandIn, AcceptsTheProofAndRejectsChangedPublicInputs) {
  TinyProject project;
  quarnel_testing::install_proved_circuit(project);
  const fs::path key = project.artifacts() / "verifying" / "verification_key.json";
  const fs::path proofs = project.workspace() / "outputs" / "proofs";

  ProgramRun valid = run_with_toolchain(
      {"rapidsnark-verify", key.string(), (proofs / "public.json").string(), (proofs / "proof.json").string()});
  EXPECT_EQ(valid.exit_status, 0) << valid.out << valid.err;

  write_file(proofs / "public.json", R"(["110", "3", "5", "7"])");
  ProgramRun invalid = run_with_toolchain(
      {"rapidsnark-verify", key.string(), (proofs / "public.json").string(), (proofs / "proof.json").string()});
  EXPECT_NE(invalid.exit_status, 0) << invalid.out << invalid.err;
  EXPECT_NE(invalid.out.find("Invalid proof"), std::string::npos) << invalid.out;
}

// Some snarkjs versions end with status 0 after "Invalid proof"; only "OK!" counts.
TEST(RapidsnarkVerifyStandIn, TrustsTheVerdictNotTheExitStatus) {
  struct Case {
    std::string snarkjs_says;
    int snarkjs_status;
    bool accepted;
  };
  const Case cases[] = {{"OK!", 0, true}, {"Invalid proof", 0, false}, {"Invalid proof", 1, false}, {"OK!", 3, false}};
  for (const Case& c : cases) {
    TempDir toolchain;
    fs::create_directories(toolchain / "bin");
    fs::copy_file(quarnel_testing::toolchain_bin_dir() / "rapidsnark-verify", toolchain / "bin" / "rapidsnark-verify");
    write_script(toolchain / "node_modules" / ".bin" / "snarkjs",
                 "echo '[INFO]  snarkJS: " + c.snarkjs_says + "'\nexit " + std::to_string(c.snarkjs_status) + "\n");

    ProgramRun run =
        quarnel_testing::run_program({(toolchain / "bin" / "rapidsnark-verify").string(), "vk", "pub", "proof"});

    EXPECT_EQ(run.exit_status == 0, c.accepted) << c.snarkjs_says << " " << c.snarkjs_status;
    EXPECT_EQ(run.out, "[INFO]  snarkJS: " + c.snarkjs_says + "\n");
  }
}

}  // namespace
