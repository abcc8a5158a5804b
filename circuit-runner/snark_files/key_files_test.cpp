#include "circuit-runner/snark_files/key_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/powers_of_tau.hpp"
#include "testing/program.hpp"
#include "testing/snarkjs_files.hpp"
#include "verifier/inputs.hpp"

namespace quarnel_circuit_runner::snark_files {
namespace {

namespace fs = std::filesystem;
using quarnel_testing::FlawedFile;
using quarnel_testing::naming_path;
using quarnel_testing::section_of_type;
using quarnel_testing::TempDir;
using quarnel_testing::with_u32_at;

fs::path final_key() { return quarnel_testing::tiny_circuit_keys() / "proving" / "main_final.zkey"; }
fs::path verification_key() { return quarnel_testing::tiny_circuit_keys() / "verifying" / "verification_key.json"; }

TEST(CheckProvingKey, KeysOfARealCeremonyAreWhole) {
  for (const fs::path& key : {final_key(), quarnel_testing::tiny_circuit_keys() / "proving" / "main_0001.zkey"}) {
    auto checked = check_proving_key(key);
    EXPECT_TRUE(checked) << checked.error().report();
  }
}

TEST(CheckProvingKey, DamagedKeysAreNotWhole) {
  const std::string bytes = quarnel_testing::read_file(final_key());
  const auto table = quarnel_testing::snarkjs_section_table(final_key(), "zkey");
  const auto protocol = section_of_type(table, 1);
  const auto b2_points = section_of_type(table, 7);
  const auto h_points = section_of_type(table, 9);
  const auto c_points = section_of_type(table, 8);
  const auto type_at = [](const quarnel_testing::SnarkjsSection& section) { return section.offset - 12; };

  TempDir dir;
  const std::string not_whole = "proving key <path> is not whole: ";
  const std::vector<FlawedFile> files = {
      {dir / "missing.zkey", {"failed to read <path>", "No such file or directory (os error 2)"}},
      {dir.path(), {not_whole + "it is not a regular file"}},
      {dir.write("empty.zkey", ""), {not_whole + "it is empty"}},
      {dir.write("cut-in-header.zkey", bytes.substr(0, 9)), {not_whole + "cut short in its file header"}},
      {dir.write("cut-in-entry.zkey", bytes.substr(0, c_points.offset - 6)), {not_whole + "cut short in section 8"}},
      {dir.write("cut-mid-section.zkey", bytes.substr(0, b2_points.offset + b2_points.size / 2)),
       {not_whole + "cut short in section 7"}},
      {dir.write("cut-at-boundary.zkey", bytes.substr(0, h_points.offset + h_points.size)),
       {not_whole + "cut short after section 9"}},
      {dir.write("one-byte-short.zkey", bytes.substr(0, bytes.size() - 1)), {not_whole + "cut short in section 10"}},
      {quarnel_testing::small_powers_of_tau(), {not_whole + "not a zkey file"}},
      {verification_key(), {not_whole + "not a zkey file"}},
      {dir.write("version-2.zkey", with_u32_at(bytes, 4, 2)), {not_whole + "format version 2, not 1"}},
      {dir.write("no-section-1.zkey", with_u32_at(bytes, type_at(protocol), 11)), {not_whole + "section 1 is missing"}},
      {dir.write("no-section-9.zkey", with_u32_at(bytes, type_at(h_points), 11)), {not_whole + "section 9 is missing"}},
      {dir.write("no-section-10.zkey", with_u32_at(bytes, type_at(section_of_type(table, 10)), 11)),
       {not_whole + "section 10 is missing"}},
      {dir.write("longer-section-1.zkey", quarnel_testing::with_section_contents(
                                         bytes, protocol, bytes.substr(protocol.offset, 4) + std::string(4, '\1'))),
       {not_whole + "section 1 holds 8 bytes, not 4"}},
      {dir.write("plonk.zkey", with_u32_at(bytes, protocol.offset, 2)),
       {"proving key <path> is not a Groth16 key: its header names protocol 2"}},
  };
  for (const auto& file : files) {
    auto checked = check_proving_key(file.path);
    ASSERT_FALSE(checked) << file.path;
    EXPECT_EQ(checked.error().chain(), naming_path(file.expected, file.path));
  }
}

TEST(CheckVerificationKey, KeyOfARealCeremonyIsWhole) {
  auto checked = check_verification_key(verification_key());
  EXPECT_TRUE(checked) << checked.error().report();
}

TEST(CheckVerificationKey, DamagedKeysAreNotWholeAndCarryTheReadersError) {
  const std::string text = quarnel_testing::read_file(verification_key());
  TempDir dir;
  const std::vector<fs::path> keys = {dir / "missing.json",
                                      dir.path(),
                                      dir.write("empty.json", ""),
                                      dir.write("cut-short.json", text.substr(0, text.size() / 2)),
                                      dir.write("no-ic.json", text.substr(0, text.find("\"IC\"")) + "\"x\": 1}"),
                                      final_key()};
  for (const fs::path& key : keys) {
    auto reader = quarnel_verifier::load_verification_key(key);
    ASSERT_FALSE(reader) << key;
    auto checked = check_verification_key(key);
    ASSERT_FALSE(checked) << key;
    std::vector<std::string> expected{"verification key " + key.string() + " is not whole"};
    expected.insert(expected.end(), reader.error().chain().begin(), reader.error().chain().end());
    EXPECT_EQ(checked.error().chain(), expected);
  }
}

}  // namespace
}  // namespace quarnel_circuit_runner::snark_files
