// Whole-program tests of what `package-circuit` asks of the artifacts tree before it
// packages anything: keys that are whole, and no run writing the tree meanwhile. A
// refused run, dry or not, leaves an earlier release as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/powers_of_tau.hpp"
#include "testing/held_flock.hpp"
#include "testing/program.hpp"
#include "testing/release_project.hpp"
#include "testing/snarkjs_files.hpp"

namespace quarnel_testing {
namespace {

namespace fs = std::filesystem;

// A project with a release already in dist/.
struct ReleasedProject {
  ReleaseProject project;
  ReleasedProject() {
    const ProgramRun earlier = project.run({"package-circuit", "--source-commit", "earlier"});
    EXPECT_EQ(earlier.exit_status, 0) << earlier.err;
  }
};

std::vector<std::string> package_args(bool dry_run) {
  if (dry_run) return {"--dry-run", "package-circuit", "--source-commit", "later"};
  return {"package-circuit", "--source-commit", "later"};
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// Bytes with no structure, the same in every run.
std::string noise(std::size_t size) {
  std::mt19937 generator(20250102);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// A key cut short by a killed ceremony step, or overwritten by something else, would
// ship under the hash of what is left of it.
TEST(PackageArtifacts, KeysThatAreNotWholeAreRefused) {
  const fs::path keys = tiny_circuit_keys();
  const std::string zkey = "proving/main_final.zkey";
  const std::string verification_key = "verifying/verification_key.json";
  struct Case {
    std::string trace;
    std::string file;  // below the artifacts root
    std::string content;
    std::string headline;  // the error report's first line, after the key's path
  };
  const Case cases[] = {
      {"empty proving key", zkey, "", " is not whole: it is empty"},
      {"the first 100 bytes of the proving key", zkey, read_file(keys / zkey).substr(0, 100),
       " is not whole: cut short in section 2"},
      {"noise for a proving key", zkey, noise(4096), " is not whole: not a zkey file"},
      {"empty verification key", verification_key, "", " is not whole"},
      {"an opening brace for a verification key", verification_key, "{", " is not whole"},
      {"JSON that is no verification key", verification_key, "{\"protocol\": \"groth16\"}\n", " is not whole"},
  };
  for (const auto& [trace, file, content, headline] : cases) {
    for (const bool dry_run : {true, false}) {
      SCOPED_TRACE(trace + (dry_run ? ", dry run" : ""));
      const ReleasedProject released;
      const ReleaseProject& project = released.project;
      const auto before = tree_of(project.dist());
      write_file(project.artifacts() / file, content);

      const ProgramRun run = project.run(package_args(dry_run));
      EXPECT_EQ(run.exit_status, 1);
      const std::string kind = file == zkey ? "proving key " : "verification key ";
      EXPECT_EQ(first_line(run.err), "Error: " + kind + (project.artifacts() / file).string() + headline);
      EXPECT_EQ(run.out, "");
      // No staging directory either.
      EXPECT_EQ(tree_of(project.dist()), before);
    }
  }
}

// Whole keys of another circuit than the release's would ship as its keys: a prover
// given them fails, or makes proofs that do not verify.
TEST(PackageArtifacts, KeysOfAnotherCircuitAreRefused) {
  const std::string r1cs = "circuits/main/main_c.r1cs";
  const std::string zkey = "proving/main_final.zkey";
  const std::string verification_key = "verifying/verification_key.json";
  struct Case {
    std::string trace;
    std::function<void(const ReleaseProject&)> change;
    std::string mismatch;  // the cause, "<artifacts>" standing for the artifacts root
  };
  const Case cases[] = {
      {"a constraint file with another number of wires",
       [&](const ReleaseProject& project) {
         const fs::path file = project.artifacts() / r1cs;
         const auto header = section_of_type(snarkjs_section_table(file, "r1cs"), 1);
         write_file(file, with_u32_at(read_file(file), header.offset + 36, 9));
       },
       "proving key <artifacts>/" + zkey + " was not made for the circuit <artifacts>/" + r1cs +
           ": it has 8 variables, 4 public signals and a domain of 8 points; the circuit has 9 wires, 4 public "
           "inputs and outputs and a domain of 8 points"},
      {"the verification key of a circuit with two public inputs",
       [&](const ReleaseProject& project) {
         fs::copy_file(source_dir() / "bn254/testdata/verification_key.json", project.artifacts() / verification_key,
                       fs::copy_options::overwrite_existing);
       },
       "verification key <artifacts>/" + verification_key + " was not made for the circuit <artifacts>/" + r1cs +
           ": it has 2 public signals; the circuit has 4 public inputs and outputs"},
  };
  for (const auto& [trace, change, mismatch] : cases) {
    for (const bool dry_run : {true, false}) {
      SCOPED_TRACE(trace + (dry_run ? ", dry run" : ""));
      const ReleasedProject released;
      const ReleaseProject& project = released.project;
      const auto before = tree_of(project.dist());
      change(project);
      const std::string artifacts = project.artifacts().string();

      const ProgramRun run = project.run(package_args(dry_run));
      EXPECT_EQ(run.exit_status, 1);
      std::string cause = mismatch;
      for (auto at = cause.find("<artifacts>"); at != std::string::npos; at = cause.find("<artifacts>")) {
        cause.replace(at, 11, artifacts);
      }
      EXPECT_EQ(run.err, "Error: the keys " + artifacts + "/" + zkey + " and " + artifacts + "/" + verification_key +
                             " were not made for the compiled circuit " + artifacts + "/" + r1cs +
                             "; run `quarnel-circuit-runner --templates " + project.root().string() +
                             "/circom/templates --artifacts " + artifacts + " setup --force --ptau " + artifacts +
                             "/setup/ppot_0080_21.ptau` to make keys for it\n\nCaused by:\n    " + cause + "\n");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(tree_of(project.dist()), before);
    }
  }
}

// compile, setup and generate-key hold the tree alone while they write it; packaging
// then would hash one key and archive another. Readers share it.
TEST(PackageArtifacts, OnlyARunWritingTheTreeStopsPackaging) {
  struct Case {
    std::string holder;
    int operation;
    bool refused;
  };
  const Case cases[] = {
      {"a writer", LOCK_EX, true},
      {"another reader", LOCK_SH, false},
  };
  for (const auto& [holder, operation, refused] : cases) {
    for (const bool dry_run : {true, false}) {
      SCOPED_TRACE(holder + (dry_run ? ", dry run" : ""));
      const ReleasedProject released;
      const ReleaseProject& project = released.project;
      const auto before = tree_of(project.dist());

      const HeldFlock held(project.artifacts(), operation);
      const ProgramRun run = project.run(package_args(dry_run));
      if (refused) {
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, error_report("artifacts tree " + project.artifacts().string() +
                                        " is in use by another run of compile, setup, generate-key or "
                                        "package-circuit; run again once it has finished"));
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(tree_of(project.dist()), before);
      } else {
        EXPECT_EQ(run.exit_status, 0) << run.err;
        const std::string manifest = read_file(project.dist() / "manifest.json");
        EXPECT_EQ(manifest.find("\"source_commit\": \"later\"") != std::string::npos, !dry_run) << manifest;
      }
    }
  }
}

}  // namespace
}  // namespace quarnel_testing
