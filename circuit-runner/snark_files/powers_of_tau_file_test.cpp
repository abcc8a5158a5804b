#include "circuit-runner/snark_files/powers_of_tau_file.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <string>
#include <vector>

#include <fmt/format.h>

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

// Prepared files that snarkjs made, with the power each was made with.
std::vector<std::pair<fs::path, std::uint32_t>> real_prepared_files() {
  return {{quarnel_testing::small_powers_of_tau(), 8},
          {quarnel_testing::too_small_powers_of_tau(), quarnel_testing::tiny_circuit_power - 1},
          {quarnel_testing::powers_of_tau(quarnel_testing::tiny_circuit_power), quarnel_testing::tiny_circuit_power},
          {quarnel_testing::no_contribution_ceremony() / "pot_final.ptau", quarnel_testing::tiny_circuit_power}};
}

TEST(ReadPowersOfTau, RealPreparedFilesGiveThePowerTheyWereMadeWith) {
  for (const auto& [path, power] : real_prepared_files()) {
    auto read = read_powers_of_tau(path);
    ASSERT_TRUE(read) << read.error().report();
    EXPECT_EQ(read->power, power) << path;
  }
}

// The sections of a powers-of-tau file that the pinned snarkjs's `groth16 setup`
// (zkey_new.js) reads, and the size of a point in each.
const std::vector<std::pair<std::uint32_t, std::uint64_t>> read_by_groth16_setup = {
    {2, 64}, {4, 64}, {5, 64}, {6, 128}, {12, 64}, {13, 128}, {14, 64}, {15, 64}};

TEST(PowersOfTauSections, ReadByGroth16SetupHaveTheLengthsOfRealPreparedFiles) {
  for (const auto& [path, power] : real_prepared_files()) {
    const auto table = quarnel_testing::snarkjs_section_table(path, "ptau");
    std::vector<std::pair<std::uint32_t, std::uint64_t>> snarkjs;
    for (const auto& [type, point_size] : read_by_groth16_setup) {
      snarkjs.emplace_back(type, section_of_type(table, type).size);
    }
    std::vector<std::pair<std::uint32_t, std::uint64_t>> ours;
    for (const PowersOfTauSection& section : sections_read_by_groth16_setup(power)) {
      ours.emplace_back(section.type, section.size);
    }
    EXPECT_EQ(ours, snarkjs) << path;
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

// `snarkjs groth16 setup` on the tiny circuit with `ptau`: whether it made a key. It logs
// some refusals ("circuit too big for this power of tau ceremony", "Powers of tau is not
// prepared.") and still exits with 0, leaving an empty key or none.
bool snarkjs_sets_up_tiny_circuit(const fs::path& ptau, const fs::path& work_dir) {
  quarnel_testing::ProgramOptions options;
  options.work_dir = work_dir;
  options.env["PATH"] = quarnel_testing::toolchain_path();
  options.env["NODE_OPTIONS"] = std::string("--max-old-space-size=") + quarnel_testing::test_node_heap_mb;
  options.time_limit = std::chrono::minutes(2);
  const fs::path key = work_dir / (ptau.stem().string() + ".zkey");
  const auto run = quarnel_testing::run_program(
      {"snarkjs", "groth16", "setup", tiny_constraints().string(), ptau.string(), key.string()}, options);
  const bool logged_error = (run.out + run.err).find("[ERROR]") != std::string::npos;
  return run.exit_status == 0 && !logged_error && fs::exists(key) && fs::file_size(key) > 0;
}

// What `snarkjs groth16 setup` does with a damaged file for the tiny circuit. It reads
// the first of repeated sections, and of each section only as far as the circuit needs,
// so a file whose header's power is larger than the circuit's or whose sections 2, 4, 5
// and 6 lack their last points still gives a key: from its points and from whatever
// follows them. Such a file is not one a ceremony made and its points cannot be
// trusted, and the next, larger circuit fails on it late, after the tool has acted on
// it; this tool refuses them all alike.
enum class Snarkjs { refuses, makes_a_key };

struct DamagedPowersOfTau {
  std::string name;
  std::string bytes;
  std::string expected;  // the one message, "<path>" standing for the file's path
  Snarkjs snarkjs;
};

void expect_refused_as_snarkjs_judges(const std::vector<DamagedPowersOfTau>& files) {
  TempDir dir;
  for (const auto& file : files) {
    const fs::path path = dir.write(file.name + ".ptau", file.bytes);
    auto read = read_powers_of_tau(path);
    ASSERT_FALSE(read) << file.name;
    EXPECT_EQ(read.error().chain(), naming_path({file.expected}, path)) << file.name;
    EXPECT_EQ(snarkjs_sets_up_tiny_circuit(path, dir.path()), file.snarkjs == Snarkjs::makes_a_key) << file.name;
  }
}

// The file of the tiny circuit's own power, whose every point the circuit needs: snarkjs
// reads its sections 12 to 15 to their ends.
fs::path fitting_powers_of_tau() { return quarnel_testing::powers_of_tau(quarnel_testing::tiny_circuit_power); }

TEST(ReadPowersOfTau, MissingOrRepeatedSectionsAreRefused) {
  const std::string bytes = quarnel_testing::read_file(fitting_powers_of_tau());
  const auto table = quarnel_testing::snarkjs_section_table(fitting_powers_of_tau(), "ptau");
  std::vector<DamagedPowersOfTau> files;
  for (const auto& [type, point_size] : read_by_groth16_setup) {
    const auto section = section_of_type(table, type);
    const std::string number = std::to_string(type);
    files.push_back({"no-section-" + number, with_u32_at(bytes, section.offset - 12, 99),
                     type == 12 ? "powers-of-tau file <path> is not prepared for phase 2; run `snarkjs powersoftau "
                                  "prepare phase2` on it"
                                : "powers-of-tau file <path> has no section " + number,
                     Snarkjs::refuses});
    files.push_back({"two-sections-" + number, quarnel_testing::with_section_repeated(bytes, section),
                     "powers-of-tau file <path> has more than one section " + number, Snarkjs::makes_a_key});
  }
  expect_refused_as_snarkjs_judges(files);
}

TEST(ReadPowersOfTau, SectionsNotOfTheLengthsTheHeadersPowerImpliesAreRefused) {
  const auto sections_of = [](const fs::path& ptau) { return quarnel_testing::snarkjs_section_table(ptau, "ptau"); };
  const std::string bytes = quarnel_testing::read_file(fitting_powers_of_tau());
  const auto table = sections_of(fitting_powers_of_tau());
  const std::uint64_t power_at = section_of_type(table, 1).offset + 36;
  const std::string too_small = quarnel_testing::read_file(quarnel_testing::too_small_powers_of_tau());
  const auto too_small_table = sections_of(quarnel_testing::too_small_powers_of_tau());
  const auto tau_g1_size = [](const std::vector<quarnel_testing::SnarkjsSection>& sections) {
    return std::to_string(section_of_type(sections, 2).size);
  };
  const std::string out_of_range = "; BN254 powers-of-tau files have powers 1 to 28";

  std::vector<DamagedPowersOfTau> files = {
      {"stopped-preparing", quarnel_testing::as_left_by_stopped_writer(bytes, section_of_type(table, 15)),
       "powers-of-tau file <path> has an empty section 15, as `snarkjs powersoftau prepare phase2` leaves it when "
       "stopped; prepare the file again",
       Snarkjs::refuses},
      {"power-3-over-2", with_u32_at(too_small, section_of_type(too_small_table, 1).offset + 36, 3),
       "powers-of-tau file <path> has a section 2 of " + tau_g1_size(too_small_table) + " bytes, not " +
           tau_g1_size(table) + " as its power 3 implies",
       Snarkjs::refuses},
      {"power-8-over-3", with_u32_at(bytes, power_at, 8),
       "powers-of-tau file <path> has a section 2 of " + tau_g1_size(table) + " bytes, not " +
           tau_g1_size(sections_of(quarnel_testing::small_powers_of_tau())) + " as its power 8 implies",
       Snarkjs::makes_a_key},
      {"power-2-over-3", with_u32_at(bytes, power_at, 2),
       "powers-of-tau file <path> has a section 2 of " + tau_g1_size(table) + " bytes, not " +
           tau_g1_size(too_small_table) + " as its power 2 implies",
       Snarkjs::refuses},
      {"power-0", with_u32_at(bytes, power_at, 0), "powers-of-tau file <path> states a power of 0" + out_of_range,
       Snarkjs::refuses},
      {"power-29", with_u32_at(bytes, power_at, 29), "powers-of-tau file <path> states a power of 29" + out_of_range,
       Snarkjs::makes_a_key},
      {"power-2^32-1", with_u32_at(bytes, power_at, 0xffffffff),
       "powers-of-tau file <path> states a power of 4294967295" + out_of_range, Snarkjs::makes_a_key},
  };
  for (const auto& [type, point_size] : read_by_groth16_setup) {
    const auto section = section_of_type(table, type);
    const std::uint64_t short_size = section.size - point_size;
    files.push_back(
        {"one-point-short-" + std::to_string(type),
         quarnel_testing::with_section_contents(bytes, section, bytes.substr(section.offset, short_size)),
         fmt::format("powers-of-tau file <path> has a section {} of {} bytes, not {} as its power 3 implies", type,
                     short_size, section.size),
         type >= 12 ? Snarkjs::refuses : Snarkjs::makes_a_key});
  }
  expect_refused_as_snarkjs_judges(files);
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
