#include "circuit-runner/snark_files/key_files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "testing/pipeline.hpp"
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
fs::path contributed_key() { return quarnel_testing::tiny_circuit_keys() / "proving" / "main_0001.zkey"; }
fs::path verification_key() { return quarnel_testing::tiny_circuit_keys() / "verifying" / "verification_key.json"; }

const std::string not_whole = "proving key <path> is not whole: ";

quarnel_testing::ProgramOptions snarkjs_options(const fs::path& work_dir, const std::string& heap_mb) {
  quarnel_testing::ProgramOptions options;
  options.work_dir = work_dir;
  options.env["PATH"] = quarnel_testing::toolchain_path();
  options.env["NODE_OPTIONS"] = "--max-old-space-size=" + heap_mb;
  options.time_limit = std::chrono::minutes(2);
  return options;
}

TEST(CheckProvingKey, KeysOfRealCeremoniesAreWholeWithTheCountsSnarkjsExports) {
  const fs::path no_contribution = quarnel_testing::no_contribution_ceremony();
  const fs::path keys[] = {final_key(),
                           contributed_key(),
                           no_contribution / "main_0000.zkey",
                           no_contribution / "main_0001.zkey",
                           no_contribution / "main_final.zkey",
                           quarnel_testing::multiplier_ceremony() / "multiplier.zkey"};
  for (const fs::path& key : keys) {
    auto checked = check_proving_key(key);
    ASSERT_TRUE(checked) << checked.error().report();
    const auto snarkjs = quarnel_testing::snarkjs_zkey_counts(key);
    EXPECT_EQ(checked->variables, snarkjs.variables) << key;
    EXPECT_EQ(checked->public_signals, snarkjs.public_signals) << key;
    EXPECT_EQ(checked->domain_size, snarkjs.domain_size) << key;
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

// What the real snarkjs makes of a damaged copy of the tiny circuit's keys: whether it
// refuses it or goes on. `zkey verify` reads every section of a key and compares it with
// the key it makes itself from the circuit and the powers-of-tau file; `zkey export
// verificationkey` reads sections 1 to 3 alone and passes many a damaged key.
enum class Snarkjs { refuses, accepts };

struct DamagedKey {
  std::string name;
  std::string bytes;
  std::string expected;  // the one message, "<path>" standing for the key's path
  Snarkjs verify;
  Snarkjs export_verification_key;
  std::string verify_heap_mb = quarnel_testing::test_node_heap_mb;
};

Snarkjs snarkjs_verdict(const std::vector<std::string>& args, const fs::path& work_dir, const std::string& heap_mb) {
  std::vector<std::string> argv{"snarkjs"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto run = quarnel_testing::run_program(argv, snarkjs_options(work_dir, heap_mb));
  return run.exit_status == 0 ? Snarkjs::accepts : Snarkjs::refuses;
}

void expect_refused_as_snarkjs_judges(const std::vector<DamagedKey>& keys) {
  const fs::path r1cs = quarnel_testing::compiled_tiny_circuit() / "main_c.r1cs";
  TempDir dir;
  for (const auto& key : keys) {
    const fs::path path = dir.write(key.name + ".zkey", key.bytes);
    auto checked = check_proving_key(path);
    ASSERT_FALSE(checked) << key.name;
    EXPECT_EQ(checked.error().chain(), naming_path({key.expected}, path)) << key.name;
    EXPECT_EQ(snarkjs_verdict(
                  {"zkey", "verify", r1cs.string(), quarnel_testing::small_powers_of_tau().string(), path.string()},
                  dir.path(), key.verify_heap_mb),
              key.verify)
        << key.name;
    EXPECT_EQ(snarkjs_verdict({"zkey", "export", "verificationkey", path.string(), (dir / "exported.json").string()},
                              dir.path(), quarnel_testing::test_node_heap_mb),
              key.export_verification_key)
        << key.name;
  }
}

// The first section of `type` in `key`'s table, as snarkjs lists it.
quarnel_testing::SnarkjsSection section_in(const fs::path& key, std::uint32_t type) {
  return section_of_type(quarnel_testing::snarkjs_section_table(key, "zkey"), type);
}

TEST(CheckProvingKey, RepeatedSectionsAreRefusedAsSnarkjsRefusesThem) {
  const std::string bytes = quarnel_testing::read_file(final_key());
  std::vector<DamagedKey> keys;
  for (std::uint32_t type = 1; type <= 10; ++type) {
    keys.push_back({"two-sections-" + std::to_string(type),
                    quarnel_testing::with_section_repeated(bytes, section_in(final_key(), type)),
                    not_whole + "section " + std::to_string(type) + " appears more than once", Snarkjs::refuses,
                    type <= 3 ? Snarkjs::refuses : Snarkjs::accepts});
  }
  expect_refused_as_snarkjs_judges(keys);
}

TEST(CheckProvingKey, SectionsNotOfTheLengthsTheHeaderImpliesAreRefused) {
  const auto counts = quarnel_testing::snarkjs_zkey_counts(final_key());
  const std::string bytes = quarnel_testing::read_file(final_key());
  const auto header = section_in(final_key(), 2);
  const auto coefficients = section_in(final_key(), 4);
  const std::uint64_t a_size = section_in(final_key(), 5).size;
  const std::uint64_t h_size = section_in(final_key(), 9).size;
  const std::uint64_t coefficient_size = 12 + 32;
  const std::uint64_t coefficient_count = (coefficients.size - 4) / coefficient_size;
  std::vector<DamagedKey> keys = {
      {"one-coefficient-short",
       quarnel_testing::with_section_contents(bytes, coefficients,
                                              bytes.substr(coefficients.offset, coefficients.size - coefficient_size)),
       fmt::format("{}section 4 holds {} bytes, not {} for the {} coefficients it counts", not_whole,
                   coefficients.size - coefficient_size, coefficients.size, coefficient_count),
       Snarkjs::refuses, Snarkjs::accepts},
      {"coefficient-count-cut", quarnel_testing::with_section_contents(bytes, coefficients, std::string(2, '\0')),
       not_whole + "section 4 holds 2 bytes, too few for its count of coefficients", Snarkjs::refuses,
       Snarkjs::accepts},
      {"coefficient-count-2^32-1", with_u32_at(bytes, coefficients.offset, 0xffffffff),
       fmt::format("{}section 4 holds {} bytes, not {} for the 4294967295 coefficients it counts", not_whole,
                   coefficients.size, 4 + 4294967295 * coefficient_size),
       Snarkjs::refuses, Snarkjs::accepts},
      {"one-variable-more", with_u32_at(bytes, header.offset + 72, counts.variables + 1),
       fmt::format("{}section 5 holds {} bytes, not {}", not_whole, a_size, a_size + 64), Snarkjs::refuses,
       Snarkjs::accepts},
      {"domain-twice-as-large", with_u32_at(bytes, header.offset + 80, 2 * counts.domain_size),
       fmt::format("{}section 9 holds {} bytes, not {}", not_whole, h_size, 2 * h_size), Snarkjs::refuses,
       Snarkjs::accepts},
  };
  for (const auto& [type, point_size] :
       std::vector<std::pair<std::uint32_t, std::uint64_t>>{{3, 64}, {5, 64}, {6, 64}, {7, 128}, {8, 64}, {9, 64}}) {
    const auto section = section_in(final_key(), type);
    keys.push_back(
        {"one-point-short-" + std::to_string(type),
         quarnel_testing::with_section_contents(bytes, section,
                                                bytes.substr(section.offset, section.size - point_size)),
         fmt::format("{}section {} holds {} bytes, not {}", not_whole, type, section.size - point_size, section.size),
         Snarkjs::refuses, type == 3 ? Snarkjs::refuses : Snarkjs::accepts});
  }
  expect_refused_as_snarkjs_judges(keys);
}

TEST(CheckProvingKey, HeadersOfNoGroth16KeyOverBn254AreRefused) {
  const auto counts = quarnel_testing::snarkjs_zkey_counts(final_key());
  const std::string bytes = quarnel_testing::read_file(final_key());
  const auto header = section_in(final_key(), 2);
  const std::string not_bn254 = "proving key <path> is not for the BN254 curve";
  const std::vector<DamagedKey> keys = {
      {"public-signals-alone", with_u32_at(bytes, header.offset + 72, counts.public_signals),
       fmt::format("{}its header counts {} variables, too few for {} public signals and the constant 1", not_whole,
                   counts.public_signals, counts.public_signals),
       Snarkjs::refuses, Snarkjs::accepts},
      {"domain-of-7", with_u32_at(bytes, header.offset + 80, 7),
       not_whole + "its domain of 7 points is not a power of two", Snarkjs::refuses, Snarkjs::accepts},
      {"other-base-prime", with_u32_at(bytes, header.offset + 4, 0x12345678), not_bn254, Snarkjs::refuses,
       Snarkjs::refuses},
      {"other-scalar-prime", with_u32_at(bytes, header.offset + 40, 0x12345678), not_bn254, Snarkjs::refuses,
       Snarkjs::accepts},
      {"header-one-point-short",
       quarnel_testing::with_section_contents(bytes, header, bytes.substr(header.offset, header.size - 128)),
       fmt::format("{}section 2 holds {} bytes, not {}", not_whole, header.size - 128, header.size), Snarkjs::refuses,
       Snarkjs::refuses},
  };
  expect_refused_as_snarkjs_judges(keys);
}

TEST(CheckProvingKey, ContributionsNotAsSnarkjsWritesThemAreRefused) {
  const std::string final_bytes = quarnel_testing::read_file(final_key());
  const auto contributions = section_in(final_key(), 10);
  const std::uint64_t count_at = contributions.offset + 64;
  const auto with_contributions = [&](const std::string& contents) {
    return quarnel_testing::with_section_contents(final_bytes, contributions, contents);
  };
  const std::string whole_contributions = final_bytes.substr(contributions.offset, contributions.size);
  // The final key has two contributions, zkey contribute's and zkey beacon's.
  const std::vector<DamagedKey> keys = {
      {"stopped-contributing",
       quarnel_testing::as_left_by_stopped_writer(quarnel_testing::read_file(contributed_key()),
                                                  section_in(contributed_key(), 10)),
       not_whole + "its contributions section is empty", Snarkjs::refuses, Snarkjs::accepts},
      {"stopped-beacon", quarnel_testing::as_left_by_stopped_writer(final_bytes, contributions),
       not_whole + "its contributions section is empty", Snarkjs::refuses, Snarkjs::accepts},
      {"hash-alone", with_contributions(whole_contributions.substr(0, 64)),
       not_whole + "section 10 holds 64 bytes, too few for the circuit's hash and the count of contributions",
       Snarkjs::refuses, Snarkjs::accepts},
      {"one-contribution-more", with_u32_at(final_bytes, count_at, 3),
       not_whole + "section 10 holds 2 of the 3 contributions it counts", Snarkjs::refuses, Snarkjs::accepts},
      // snarkjs reads contributions until its heap runs out: with a small heap, in seconds
      // rather than half a minute.
      {"contribution-count-2^32-1", with_u32_at(final_bytes, count_at, 0xffffffff),
       not_whole + "section 10 counts 4294967295 contributions; no key has more than 65536", Snarkjs::refuses,
       Snarkjs::accepts,
       "256"},
      {"last-contribution-one-byte-short",
       with_contributions(whole_contributions.substr(0, whole_contributions.size() - 1)),
       not_whole + "section 10 holds 1 of the 2 contributions it counts", Snarkjs::refuses, Snarkjs::accepts},
      {"bytes-after-contributions", with_contributions(whole_contributions + std::string(4, '\0')),
       not_whole + "section 10 has 4 bytes after its 2 contributions", Snarkjs::refuses, Snarkjs::accepts},
  };
  expect_refused_as_snarkjs_judges(keys);
}

TEST(CheckVerificationKey, KeysOfRealCeremoniesAreWholeWithTheirNPublic) {
  for (const fs::path& key : {verification_key(), quarnel_testing::multiplier_ceremony() / "verification_key.json"}) {
    auto checked = check_verification_key(key);
    ASSERT_TRUE(checked) << checked.error().report();
    EXPECT_EQ(checked->public_signals,
              nlohmann::json::parse(quarnel_testing::read_file(key)).at("nPublic").get<std::uint64_t>());
  }
}

// The tiny circuit's verification key with `edit` made to its JSON.
std::string edited_verification_key(const std::function<void(nlohmann::json&)>& edit) {
  auto json = nlohmann::json::parse(quarnel_testing::read_file(verification_key()));
  edit(json);
  return json.dump(1);
}

TEST(CheckVerificationKey, DamagedKeysAreNotWholeAndCarryTheReadersError) {
  const std::string text = quarnel_testing::read_file(verification_key());
  TempDir dir;
  const std::vector<fs::path> keys = {
      dir / "missing.json",
      dir.path(),
      dir.write("empty.json", ""),
      dir.write("cut-short.json", text.substr(0, text.size() / 2)),
      dir.write("no-ic.json", text.substr(0, text.find("\"IC\"")) + "\"x\": 1}"),
      dir.write("one-coordinate.json", edited_verification_key([](auto& key) { key["IC"][1] = {"1"}; })),
      dir.write("coordinate-no-number.json", edited_verification_key([](auto& key) { key["IC"][1][0] = "x"; })),
      dir.write("g2-point-a-string.json", edited_verification_key([](auto& key) { key["vk_beta_2"] = "1"; })),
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

TEST(CheckVerificationKey, WholeKeysWithPointsTheVerifierRefusesCannotBeUsed) {
  TempDir dir;
  const std::string unusable = "verification key <path> cannot be used to verify proofs";
  const std::string no_contribution =
      ", which the verifier refuses; the powers-of-tau file it was made from may have had no contribution";
  const std::vector<FlawedFile> keys = {
      // snarkjs itself writes these IC points of the tiny circuit as ["0", "1", "0"] when
      // tau is 1.
      {quarnel_testing::no_contribution_ceremony() / "verification_key.json",
       {unusable, "its IC points 0, 1 and 4 are each the point at infinity" + no_contribution}},
      {dir.write("ic-0-at-infinity.json", edited_verification_key([](auto& key) {
                   key["IC"][0] = {"0", "1", "0"};
                 })),
       {unusable, "its IC point 0 is the point at infinity" + no_contribution}},
      {dir.write("ic-1-off-the-curve.json", edited_verification_key([](auto& key) { key["IC"][1][1] = "5"; })),
       {unusable, "IC entry", "point not on curve or wrong subgroup"}},
      {dir.write("delta-off-the-curve.json", edited_verification_key([](auto& key) { key["vk_delta_2"][1][0] = "5"; })),
       {unusable, "vk_delta_2", "point not on curve or wrong subgroup"}},
  };
  for (const auto& key : keys) {
    auto checked = check_verification_key(key.path);
    ASSERT_FALSE(checked) << key.path;
    EXPECT_EQ(checked.error().chain(), naming_path(key.expected, key.path));
  }
}

}  // namespace
}  // namespace quarnel_circuit_runner::snark_files
