#include "circuit-runner/snark_files/powers_of_tau_file.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <string>
#include <vector>

#include "bn254/constants.hpp"
#include "testing/pipeline.hpp"
#include "testing/powers_of_tau.hpp"
#include "testing/program.hpp"
#include "testing/snarkjs_files.hpp"

namespace quarnel_circuit_runner::snark_files {
namespace {

namespace fs = std::filesystem;
using quarnel_testing::FlawedFile;
using quarnel_testing::naming_path;
using quarnel_testing::section_of_type;
using quarnel_testing::TempDir;
using quarnel_testing::with_u32_at;

fs::path tiny_constraints() { return quarnel_testing::compiled_tiny_circuit() / "main_c.r1cs"; }

TEST(ReadPowersOfTau, RealPreparedFilesGiveThePowerTheyWereMadeWith) {
  const std::vector<std::pair<fs::path, std::uint32_t>> files = {
      {quarnel_testing::small_powers_of_tau(), 8},
      {quarnel_testing::too_small_powers_of_tau(), quarnel_testing::tiny_circuit_power - 1},
      {quarnel_testing::powers_of_tau(quarnel_testing::tiny_circuit_power), quarnel_testing::tiny_circuit_power}};
  for (const auto& [path, power] : files) {
    auto read = read_powers_of_tau(path);
    ASSERT_TRUE(read) << read.error().report();
    EXPECT_EQ(read->power, power) << path;
  }
}

TEST(ReadPowersOfTau, FlawedFilesFailNamingTheFileAndTheFlaw) {
  const fs::path real = quarnel_testing::small_powers_of_tau();
  const std::string bytes = quarnel_testing::read_file(real);
  const auto table = quarnel_testing::snarkjs_section_table(real, "ptau");
  const auto header = section_of_type(table, 1);
  const std::string header_bytes = bytes.substr(header.offset, header.size);

  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.ptau").c_str(), 0600), 0);
  const auto section_two = section_of_type(table, 2);
  const auto section_twelve = section_of_type(table, 12);
  const std::vector<FlawedFile> files = {
      {dir / "missing.ptau", {"failed to read <path>", "No such file or directory (os error 2)"}},
      {dir.path(), {"powers-of-tau file <path> is not a regular file"}},
      {dir / "fifo.ptau", {"powers-of-tau file <path> is not a regular file"}},
      {dir.write("empty.ptau", ""), {"powers-of-tau file <path> is empty"}},
      {dir.write("cut-in-header.ptau", bytes.substr(0, 7)), {"powers-of-tau file <path> is cut short in its file header"}},
      {dir.write("cut-mid-section.ptau", bytes.substr(0, section_two.offset + 100)),
       {"powers-of-tau file <path> is cut short in section 2"}},
      {dir.write("cut-at-boundary.ptau", bytes.substr(0, section_twelve.offset + section_twelve.size)),
       {"powers-of-tau file <path> is cut short after section 12"}},
      {dir.write("noise.ptau", std::string(1000, '\x5a')), {"<path> is not a powers-of-tau file"}},
      {tiny_constraints(), {"<path> is not a powers-of-tau file"}},
      {dir.write("version-2.ptau", with_u32_at(bytes, 4, 2)), {"powers-of-tau file <path> has format version 2, not 1"}},
      {dir.write("no-header.ptau", with_u32_at(bytes, header.offset - 12, 99)),
       {"powers-of-tau file <path> has no header section"}},
      {dir.write("two-headers.ptau", with_u32_at(bytes, section_two.offset - 12, 1)),
       {"powers-of-tau file <path> has more than one header section"}},
      {dir.write("longer-header.ptau",
            quarnel_testing::with_section_contents(bytes, header, header_bytes + std::string(4, '\0'))),
       {"powers-of-tau file <path> has a header section of 48 bytes, not 44"}},
      {dir.write("two-byte-header.ptau", quarnel_testing::with_section_contents(bytes, header, header_bytes.substr(0, 2))),
       {"powers-of-tau file <path> has a header section of 2 bytes, not 44"}},
      {dir.write("other-prime.ptau", with_u32_at(bytes, header.offset + 4, 0x12345678)),
       {"powers-of-tau file <path> is not for the BN254 curve"}},
      {dir.write("other-element-size.ptau", with_u32_at(bytes, header.offset, 48)),
       {"powers-of-tau file <path> is not for the BN254 curve"}},
      {quarnel_testing::bls12_381_powers_of_tau(), {"powers-of-tau file <path> is not for the BN254 curve"}},
      {quarnel_testing::unprepared_powers_of_tau(),
       {"powers-of-tau file <path> is not prepared for phase 2; run `snarkjs powersoftau prepare phase2` on it"}},
      {dir.write("section-12-renamed.ptau", with_u32_at(bytes, section_twelve.offset - 12, 99)),
       {"powers-of-tau file <path> is not prepared for phase 2; run `snarkjs powersoftau prepare phase2` on it"}},
  };
  for (const auto& file : files) {
    auto read = read_powers_of_tau(file.path);
    ASSERT_FALSE(read) << file.path;
    EXPECT_EQ(read.error().chain(), naming_path(file.expected, file.path));
  }
}

// `snarkjs groth16 setup` on the tiny circuit with `ptau`: whether it made a key. When the
// circuit is too big it logs so, writes an empty key and may still exit with 0.
bool snarkjs_sets_up_tiny_circuit(const fs::path& ptau, const fs::path& work_dir) {
  quarnel_testing::ProgramOptions options;
  options.work_dir = work_dir;
  options.env["PATH"] = quarnel_testing::toolchain_path();
  options.env["NODE_OPTIONS"] = std::string("--max-old-space-size=") + quarnel_testing::test_node_heap_mb;
  options.time_limit = std::chrono::minutes(2);
  const fs::path key = work_dir / (ptau.stem().string() + ".zkey");
  const auto run = quarnel_testing::run_program(
      {"snarkjs", "groth16", "setup", tiny_constraints().string(), ptau.string(), key.string()}, options);
  const bool too_big = (run.out + run.err).find("circuit too big for this power of tau ceremony") != std::string::npos;
  return run.exit_status == 0 && !too_big && fs::exists(key) && fs::file_size(key) > 0;
}

TEST(RequirePowersOfTauFits, AgreesWithSnarkjsOnEitherSideOfTheTinyCircuitsNeed) {
  auto circuit = read_circuit_size(tiny_constraints());
  ASSERT_TRUE(circuit) << circuit.error().report();
  TempDir dir;
  for (const fs::path& ptau : {quarnel_testing::too_small_powers_of_tau(),
                               quarnel_testing::powers_of_tau(quarnel_testing::tiny_circuit_power)}) {
    auto powers = read_powers_of_tau(ptau);
    ASSERT_TRUE(powers) << powers.error().report();
    const bool fits = require_powers_of_tau_fits(ptau, *powers, tiny_constraints(), *circuit).has_value();
    EXPECT_EQ(fits, snarkjs_sets_up_tiny_circuit(ptau, dir.path())) << ptau;
    EXPECT_EQ(fits, powers->power == quarnel_testing::tiny_circuit_power) << ptau;
  }
}

TEST(RequirePowersOfTauFits, TooSmallFileNamesBothFilesAndTheNumbers) {
  const CircuitSize circuit{.constraints = 3, .public_inputs = 3, .outputs = 1, .required_power = 3};
  auto fits = require_powers_of_tau_fits("setup/pot2.ptau", PowersOfTau{.power = 2}, "circuits/main_c.r1cs", circuit);
  ASSERT_FALSE(fits);
  EXPECT_EQ(fits.error().chain(),
            (std::vector<std::string>{
                "powers-of-tau file setup/pot2.ptau holds 2^2 points, too few for the circuit circuits/main_c.r1cs, "
                "which needs 2^3 (3 constraints, 4 public inputs and outputs); use a larger powers-of-tau file"}));
}

TEST(RequirePowersOfTauFits, NoFileServesACircuitBeyondBn254sLargestDomain) {
  const CircuitSize largest{.constraints = 200000000, .public_inputs = 2, .outputs = 1, .required_power = 28};
  EXPECT_TRUE(require_powers_of_tau_fits("pot28.ptau", PowersOfTau{.power = 28}, "main_c.r1cs", largest));

  const CircuitSize beyond{.constraints = 300000000, .public_inputs = 2, .outputs = 1, .required_power = 29};
  auto fits = require_powers_of_tau_fits("pot30.ptau", PowersOfTau{.power = 30}, "main_c.r1cs", beyond);
  ASSERT_FALSE(fits);
  EXPECT_EQ(fits.error().message(),
            "the circuit main_c.r1cs needs 2^29 points (300000000 constraints, 3 public inputs and outputs), more "
            "than BN254 allows (2^28)");
}

TEST(RequirePowersOfTauFits, LargestDomainIsTheLargestPowerOfTwoDividingRMinusOne) {
  EXPECT_EQ(std::countr_zero(quarnel_bn254::scalar_modulus[0] - 1), static_cast<int>(bn254_largest_domain_power));
}

}  // namespace
}  // namespace quarnel_circuit_runner::snark_files
