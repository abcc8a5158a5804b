#include "circuit-runner/dispatch.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "circuit-runner/result_events.hpp"
#include "testing/program.hpp"

namespace quarnel_circuit_runner {
namespace {

namespace fs = std::filesystem;

Cli cli_for(CommandKind command, bool dry_run = false) {
  return Cli{"target/circuit/sample", "circom/templates", "artifacts", dry_run, std::move(command)};
}

// The planned call; a call of another kind throws, which fails the test.
template <class Call>
Call planned(CommandKind command) {
  return std::get<Call>(plan_run(cli_for(std::move(command))).call);
}

class PlanRun : public ::testing::Test {
 protected:
  const fs::path cwd = fs::current_path();
  const fs::path outputs = cwd / "target/circuit/sample/outputs";
};

// The artifacts root that the planned call's layout holds.
fs::path artifacts_root(const RunPlan& plan) { return std::get<CompileCall>(plan.call).layout.root; }

TEST_F(PlanRun, WorkspaceArtifactsAndExecute) {
  RunPlan plan = plan_run(cli_for(Compile{}));
  EXPECT_EQ(plan.workspace.root, cwd / "target/circuit/sample");
  EXPECT_EQ(plan.workspace.templates, cwd / "circom/templates");
  EXPECT_EQ(artifacts_root(plan), cwd / "artifacts");
  EXPECT_TRUE(plan.execute);
  EXPECT_FALSE(plan_run(cli_for(Check{}, true)).execute);

  // No normalisation: "." and ".." stay.
  Cli dotted = cli_for(Compile{});
  dotted.artifacts = "./a/../b";
  EXPECT_EQ(artifacts_root(plan_run(dotted)).string(), (cwd / "./a/../b").string());
  dotted.artifacts = "/abs/../art";
  EXPECT_EQ(artifacts_root(plan_run(dotted)).string(), "/abs/../art");
}

TEST_F(PlanRun, CompileDefaultsToTheArtifactsTree) {
  EXPECT_EQ(planned<CompileCall>(Compile{}).output.string(), (cwd / "artifacts/circuits/main").string());
  EXPECT_EQ(planned<CompileCall>(Compile{"out"}).output, "out");
}

TEST_F(PlanRun, ProveVerifyAndWitnessDefaultToTheWorkspace) {
  const ProveCall prove = planned<ProveCall>(Prove{});
  EXPECT_FALSE(prove.zkey);
  EXPECT_EQ(prove.witness.string(), (outputs / "main/witness.wtns").string());
  EXPECT_EQ(prove.output.string(), (outputs / "proofs").string());

  const VerifyCall verify = planned<VerifyCall>(Verify{{}, {}, {}, VerifyBackend::Arkworks});
  EXPECT_FALSE(verify.verification_key);
  EXPECT_EQ(verify.public_inputs.string(), (outputs / "proofs/public.json").string());
  EXPECT_EQ(verify.proof.string(), (outputs / "proofs/proof.json").string());
  EXPECT_EQ(verify.backend, VerifyBackend::Arkworks);
  EXPECT_EQ(verify.layout.root, cwd / "artifacts");

  const WitnessCall witness = planned<WitnessCall>(Witness{{}, {}, commands::WitnessBackend::Node});
  EXPECT_EQ(witness.input.string(), (cwd / "target/circuit/sample/inputs/input.json").string());
  EXPECT_EQ(witness.output.string(), (outputs / "main/witness.wtns").string());
  EXPECT_EQ(witness.backend, commands::WitnessBackend::Node);

  // The pipeline's defaults meet: witness writes what prove reads.
  EXPECT_EQ(witness.output, prove.witness);
}

TEST_F(PlanRun, GivenPathsReachTheOperationAsTyped) {
  const ProveCall prove = planned<ProveCall>(Prove{"k.zkey", "w.wtns", "proofs"});
  EXPECT_EQ(prove.zkey, fs::path("k.zkey"));
  EXPECT_EQ(prove.witness, "w.wtns");
  EXPECT_EQ(prove.output, "proofs");

  const VerifyCall verify = planned<VerifyCall>(Verify{"vk.json", "pub.json", "proof.json", VerifyBackend::Rapidsnark});
  EXPECT_EQ(verify.verification_key, fs::path("vk.json"));
  EXPECT_EQ(verify.public_inputs, "pub.json");
  EXPECT_EQ(verify.proof, "proof.json");

  const WitnessCall witness = planned<WitnessCall>(Witness{"in.json", "../w.wtns", commands::WitnessBackend::Cpp});
  EXPECT_EQ(witness.input, "in.json");
  EXPECT_EQ(witness.output, "../w.wtns");

  const PackageCircuitCall package = planned<PackageCircuitCall>(PackageCircuit{"dist", "circom/VERSION", "", true});
  EXPECT_EQ(package.output, "dist");
  EXPECT_EQ(package.version_file, "circom/VERSION");
  EXPECT_EQ(package.source_commit, std::optional<std::string>(""));
  EXPECT_TRUE(package.allow_dirty);
}

TEST_F(PlanRun, PtauIsMadeAbsolute) {
  EXPECT_EQ(planned<SetupCall>(quarnel_circuit_runner::Setup{"p.ptau", "me", true}).ptau, cwd / "p.ptau");
  EXPECT_EQ(planned<GenerateKeyCall>(GenerateKey{"/abs/p.ptau", {}}).ptau, fs::path("/abs/p.ptau"));
  EXPECT_FALSE(planned<GenerateKeyCall>(GenerateKey{}).ptau);

  const SetupCall setup = planned<SetupCall>(quarnel_circuit_runner::Setup{{}, "", false});
  EXPECT_EQ(setup.contributor, std::optional<std::string>(""));
  EXPECT_FALSE(setup.force);
}

TEST_F(PlanRun, UnreadableCurrentDirectoryLeavesPathsRelative) {
  quarnel_testing::TempDir scratch;
  const fs::path gone = scratch / "gone";
  fs::create_directory(gone);
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  fs::remove(gone);

  RunPlan plan = plan_run(cli_for(quarnel_circuit_runner::Setup{"p.ptau", {}, false}));
  const SetupCall setup = std::get<SetupCall>(plan.call);
  const fs::path workspace_root = plan.workspace.root;
  ASSERT_EQ(::chdir(cwd.c_str()), 0);

  EXPECT_EQ(workspace_root, "target/circuit/sample");
  EXPECT_EQ(setup.layout.root, "artifacts");
  EXPECT_EQ(setup.ptau, fs::path("./p.ptau"));
}

std::string fields_of(const ResultEvent& event) {
  constexpr std::string_view stamp = "2026-12-12T12:52:59.123456Z";
  const std::string line = quarnel_common::log::format_line(quarnel_common::log::Level::info, event.message,
                                                            event.fields, false, stamp);
  return quarnel_testing::event_fields(line + "\n").at(0);
}

TEST(ResultEvents, MessagesAndFieldsInOrder) {
  EXPECT_EQ(fields_of(witness_event("/work/target/circuit/sample/outputs/main/witness.wtns")),
            "witness generated witness=/work/target/circuit/sample/outputs/main/witness.wtns");
  EXPECT_EQ(fields_of(compile_event("/work/artifacts/circuits/main")), "compile_output=/work/artifacts/circuits/main");
  EXPECT_EQ(fields_of(sample_input_event("/w/inputs/input.json", "/w/inputs/metadata.json", InputBackend::Python)),
            "sample input and metadata generated input_path=/w/inputs/input.json "
            "metadata_path=/w/inputs/metadata.json input_backend=Python");
  EXPECT_EQ(fields_of(sample_input_event("i", "m", InputBackend::Rust)),
            "sample input and metadata generated input_path=i metadata_path=m input_backend=Rust");
  EXPECT_EQ(fields_of(prove_event("/p/proof.json", "/p/public.json")), "proof=/p/proof.json public=/p/public.json");
  EXPECT_EQ(fields_of(setup_event("/a/proving/main_final.zkey", "/a/verifying/verification_key.json")),
            "setup_proving_key=/a/proving/main_final.zkey setup_verifying_key=/a/verifying/verification_key.json");
  EXPECT_EQ(fields_of(generate_key_event("pk", "vk")), "generate_key_proving_key=pk generate_key_verifying_key=vk");
  EXPECT_EQ(fields_of(package_event("/d/circuit-v1.2.tar.gz")),
            "circuit release packaged archive=/d/circuit-v1.2.tar.gz");
}

TEST(ResultEvents, PathsInDisplayForm) {
  EXPECT_EQ(fields_of(witness_event("/a b/\"w\"\xff.wtns")), "witness generated witness=/a b/\"w\"\xEF\xBF\xBD.wtns");
}


// The result event as a fresh process writes it after installing the log output with
// NO_COLOR set to `no_color` (or unset).
std::string written_by_child(const std::optional<std::string>& no_color) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "(no pipe)";
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::close(pipe_ends[0]);
    if (no_color) ::setenv("NO_COLOR", no_color->c_str(), 1);
    else ::unsetenv("NO_COLOR");
    quarnel_common::log::install();
    write_info(compile_event("/work/artifacts/circuits/main"));
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) out.append(buffer, std::size_t(got));
  ::close(pipe_ends[0]);
  ::waitpid(child, nullptr, 0);
  return out;
}

TEST(ResultEvents, StyledUnlessNoColorHoldsAValue) {
  const std::string plain = written_by_child("1");
  EXPECT_EQ(quarnel_testing::event_fields(plain),
            std::vector<std::string>{"compile_output=/work/artifacts/circuits/main"});
  EXPECT_EQ(plain.find('\x1b'), std::string::npos) << plain;

  for (const std::optional<std::string>& no_color :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("\xff")}) {
    const std::string styled = written_by_child(no_color);
    const std::string expected_end =
        "\x1b[32m INFO\x1b[0m \x1b[3mcompile_output\x1b[0m\x1b[2m=\x1b[0m/work/artifacts/circuits/main\n";
    EXPECT_TRUE(styled.ends_with(expected_end)) << styled;
  }
}

}  // namespace
}  // namespace quarnel_circuit_runner
