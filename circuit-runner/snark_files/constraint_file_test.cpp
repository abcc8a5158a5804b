#include "circuit-runner/snark_files/constraint_file.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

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

quarnel_testing::ProgramOptions toolchain_options() {
  quarnel_testing::ProgramOptions options;
  options.env["PATH"] = quarnel_testing::toolchain_path();
  options.env["NODE_OPTIONS"] = std::string("--max-old-space-size=") + quarnel_testing::test_node_heap_mb;
  return options;
}

// What `groth16 setup` computes for `rows`: log2(nConstraints + nPubInputs + nOutputs
// + 1 - 1) + 1 with the pinned snarkjs's own log2, one line per value.
std::vector<std::uint32_t> snarkjs_domain_powers(const std::vector<std::uint64_t>& rows) {
  const fs::path misc = quarnel_testing::source_dir() / "toolchain" / "node_modules" / "snarkjs" / "src" / "misc.js";
  const std::string script = R"(
import { pathToFileURL } from "node:url";
const [misc, ...rows] = process.argv.slice(1);
const { log2 } = await import(pathToFileURL(misc).href);
for (const row of rows) console.log(log2(Number(row) + 1 - 1) + 1);
)";
  std::vector<std::string> argv{"node", "--input-type=module", "-e", script, misc.string()};
  for (const auto row : rows) argv.push_back(std::to_string(row));
  const auto run = quarnel_testing::run_program(argv, toolchain_options());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  std::vector<std::uint32_t> powers;
  std::istringstream lines(run.out);
  for (std::uint32_t power = 0; lines >> power;) powers.push_back(power);
  return powers;
}

TEST(DomainPower, MatchesSnarkjsFromNoRowsToTheLargestThirtyTwoBitCount) {
  const std::vector<std::uint64_t> rows = {0,       1,       2,       3,       4,          5,          7,
                                           8,       9,       255,     256,     257,        1023,       1024,
                                           1048575, 1048576, 1048577, 1 << 28, (1u << 31), 4294967295u};
  std::vector<std::uint32_t> ours;
  for (const auto row : rows) ours.push_back(domain_power(row));
  EXPECT_EQ(ours, snarkjs_domain_powers(rows));
}

TEST(ReadCircuitSize, TinyCircuitHasTheCountsSnarkjsR1csInfoReports) {
  const auto info = quarnel_testing::snarkjs_r1cs_info(tiny_constraints());
  auto size = read_circuit_size(tiny_constraints());
  ASSERT_TRUE(size) << size.error().report();
  EXPECT_EQ(size->wires, info.wires);
  EXPECT_EQ(size->constraints, info.constraints);
  EXPECT_EQ(size->public_inputs, info.public_inputs);
  EXPECT_EQ(size->outputs, info.outputs);
  EXPECT_EQ(size->required_power, quarnel_testing::tiny_circuit_power);
}

TEST(ReadCircuitSize, FlawedFilesFailNamingTheFileAndTheFlaw) {
  const std::string bytes = quarnel_testing::read_file(tiny_constraints());
  const auto table = quarnel_testing::snarkjs_section_table(tiny_constraints(), "r1cs");
  const auto header = section_of_type(table, 1);
  const auto constraints = section_of_type(table, 2);
  const auto labels = section_of_type(table, 3);
  const std::string header_bytes = bytes.substr(header.offset, header.size);

  TempDir dir;
  const std::vector<FlawedFile> files = {
      {dir / "missing.r1cs", {"failed to read <path>", "No such file or directory (os error 2)"}},
      {dir.path(), {"constraint file <path> is not a regular file"}},
      {dir.write("empty.r1cs", ""), {"constraint file <path> is empty"}},
      {dir.write("cut-mid-section.r1cs", bytes.substr(0, constraints.offset + 10)),
       {"constraint file <path> is cut short in section 2"}},
      {dir.write("cut-at-boundary.r1cs", bytes.substr(0, header.offset + header.size)),
       {"constraint file <path> is cut short after section 1"}},
      {quarnel_testing::small_powers_of_tau(), {"<path> is not a constraint file"}},
      {dir.write("version-2.r1cs", with_u32_at(bytes, 4, 2)), {"constraint file <path> has format version 2, not 1"}},
      {dir.write("no-header.r1cs", with_u32_at(bytes, header.offset - 12, 99)),
       {"constraint file <path> has no header section"}},
      {dir.write("two-headers.r1cs", with_u32_at(bytes, labels.offset - 12, 1)),
       {"constraint file <path> has more than one header section"}},
      {dir.write("longer-header.r1cs",
            quarnel_testing::with_section_contents(bytes, header, header_bytes + std::string(4, '\0'))),
       {"constraint file <path> has a header section of 68 bytes, not 64"}},
      {dir.write("other-prime.r1cs", with_u32_at(bytes, header.offset + 4 + 28, 0x12345678)),
       {"<path> is not a BN254 circuit"}},
      {dir.write("other-element-size.r1cs", with_u32_at(bytes, header.offset, 48)), {"<path> is not a BN254 circuit"}},
      {quarnel_testing::bls12_381_tiny_circuit(), {"<path> is not a BN254 circuit"}},
  };
  for (const auto& file : files) {
    auto size = read_circuit_size(file.path);
    ASSERT_FALSE(size) << file.path;
    EXPECT_EQ(size.error().chain(), naming_path(file.expected, file.path));
  }
}

}  // namespace
}  // namespace quarnel_circuit_runner::snark_files
