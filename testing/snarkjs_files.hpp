#pragma once

// snarkjs's binary files (powers of tau, constraint systems, proving keys) as snarkjs's
// own readers see them, and small edits that damage a copy in one known place.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quarnel_testing {

struct SnarkjsSection {
  std::uint32_t type = 0;
  std::uint64_t offset = 0;  // of its first byte in the file
  std::uint64_t size = 0;
};

// The sections of `file` in file order, as the pinned snarkjs's container reader
// (@iden3/binfileutils readBinFile) lists them; `magic` is "ptau", "r1cs" or "zkey".
std::vector<SnarkjsSection> snarkjs_section_table(const std::filesystem::path& file, const std::string& magic);

// The first section of `type` in a table; throws when there is none.
SnarkjsSection section_of_type(const std::vector<SnarkjsSection>& table, std::uint32_t type);

// `bytes` with `value` written little-endian at `offset`.
std::string with_u32_at(std::string bytes, std::uint64_t offset, std::uint32_t value);

// `bytes` of a whole file with the contents of `section` replaced by `contents` and its
// size in the section table changed to match.
std::string with_section_contents(const std::string& bytes, const SnarkjsSection& section,
                                  const std::string& contents);

// `bytes` of a whole file with a copy of `section` added at its end, listed as one more
// section in the file header.
std::string with_section_repeated(const std::string& bytes, const SnarkjsSection& section);

// What a writer stopped inside `section`, the last of the file, leaves of `bytes`: the
// section's length still 0 in the section table, as binfileutils writes it before the
// contents and fills it in after them, and half its contents.
std::string as_left_by_stopped_writer(const std::string& bytes, const SnarkjsSection& section);

// A damaged or missing file, and the messages its check must fail with, "<path>"
// standing for its path (naming_path).
struct FlawedFile {
  std::filesystem::path path;
  std::vector<std::string> expected;
};

// `expected` with each "<path>" replaced by `path`: the messages that a check of the
// damaged copy at `path` should fail with.
std::vector<std::string> naming_path(std::vector<std::string> expected, const std::filesystem::path& path);

// What `snarkjs r1cs info` reports of a constraint file.
struct SnarkjsCircuitInfo {
  std::uint32_t wires = 0;
  std::uint32_t constraints = 0;
  std::uint32_t public_inputs = 0;
  std::uint32_t outputs = 0;
};

// Runs the pinned `snarkjs r1cs info` on `r1cs` and reads its "# of ...: N" lines;
// throws when it fails or leaves one out.
SnarkjsCircuitInfo snarkjs_r1cs_info(const std::filesystem::path& r1cs);

// What `snarkjs zkey export json` gives of a Groth16 proving key's header.
struct SnarkjsKeyCounts {
  std::uint32_t variables = 0;       // nVars
  std::uint32_t public_signals = 0;  // nPublic
  std::uint32_t domain_size = 0;     // domainSize
};

// Runs the pinned `snarkjs zkey export json` on `zkey`; throws when it fails.
SnarkjsKeyCounts snarkjs_zkey_counts(const std::filesystem::path& zkey);

// The tiny circuit compiled by the real circom for BLS12-381 (`--prime bls12381`): its
// constraint file.
std::filesystem::path bls12_381_tiny_circuit();

}  // namespace quarnel_testing
