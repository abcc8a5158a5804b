#include "circuit-runner/snark_files/key_files.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bn254/constants.hpp"
#include "circuit-runner/snark_files/snark_binary_file.hpp"
#include "common/text_forms.hpp"
#include "verifier/inputs.hpp"
#include "verifier/json_text.hpp"
#include "verifier/verifier_error.hpp"

namespace quarnel_circuit_runner::snark_files {

namespace fs = std::filesystem;
using quarnel_common::display_path;
using quarnel_common::fail;
using quarnel_common::Result;
using quarnel_common::with_context;

namespace {

constexpr std::uint32_t protocol_section = 1;
constexpr std::uint32_t groth16_header_section = 2;
constexpr std::uint32_t ic_section = 3;
constexpr std::uint32_t coefficients_section = 4;
constexpr std::uint32_t a_section = 5;
constexpr std::uint32_t b1_section = 6;
constexpr std::uint32_t b2_section = 7;
constexpr std::uint32_t c_section = 8;
constexpr std::uint32_t h_section = 9;
constexpr std::uint32_t contributions_section = 10;

// Section 1 holds the protocol as one u32.
constexpr std::size_t protocol_section_size = 4;
constexpr std::uint32_t groth16_protocol = 1;

// Section 2: u32 n8q, q in n8q bytes, u32 n8r, r in n8r bytes (both 32 on BN254), u32
// nVars, nPublic and domainSize, then alpha1 and beta1 in G1, beta2 and gamma2 in G2,
// delta1 in G1 and delta2 in G2.
constexpr std::size_t base_prime_at = 4;
constexpr std::size_t scalar_element_size_at = 36;
constexpr std::size_t scalar_prime_at = 40;
constexpr std::size_t variables_at = 72;
constexpr std::size_t public_signals_at = 76;
constexpr std::size_t domain_size_at = 80;
constexpr std::size_t groth16_header_size = 84 + 3 * g1_point_size + 3 * g2_point_size;

// Section 4: u32 count, then each coefficient as u32 matrix, constraint and signal and a
// scalar.
constexpr std::uint64_t coefficient_count_size = 4;
constexpr std::uint64_t coefficient_size = 12 + field_element_size;

// Section 10: the circuit's 64-byte hash, u32 count, then each contribution as snarkjs
// reads it (zkey_utils.js readContribution): delta after it in G1, its public key's g1_s
// and g1_sx in G1 and g2_spx in G2, a 64-byte transcript, u32 type, u32 length of its
// parameters and that many bytes of them.
constexpr std::uint64_t contributions_start = 64 + 4;
constexpr std::uint64_t contribution_fixed_size = 3 * g1_point_size + g2_point_size + 64 + 4 + 4;
// The most contributions a key may list: the largest public phase-2 ceremonies have had
// some thousands of contributors.
constexpr std::uint32_t most_contributions = 1u << 16;
constexpr std::uint64_t parameters_length_at = contribution_fixed_size - 4;

std::string container_flaw_detail(const ContainerFlaw& flaw) {
  switch (flaw.kind) {
    case ContainerFlaw::Kind::not_regular_file:
      return "it is not a regular file";
    case ContainerFlaw::Kind::empty:
      return "it is empty";
    case ContainerFlaw::Kind::wrong_magic:
      return "not a zkey file";
    case ContainerFlaw::Kind::unknown_version:
      return fmt::format("format version {}, not {}", flaw.version, snark_container_version);
    case ContainerFlaw::Kind::cut_short:
      return "cut short " + flaw.cut_place;
  }
  quarnel_common::internal_fault("unknown container flaw");
}

// The key's sections by type, each there exactly once: snarkjs reads every one of them
// with startReadUniqueSection, which refuses a section missing or repeated.
using Groth16Sections = std::array<SnarkSection, contributions_section + 1>;

Result<Groth16Sections> unique_sections(const SnarkFile& file, const std::string& not_whole) {
  Groth16Sections sections{};
  for (std::uint32_t type = protocol_section; type <= contributions_section; ++type) {
    const std::vector<SnarkSection> found = sections_of_type(file, type);
    if (found.empty()) return fail(fmt::format("{}section {} is missing", not_whole, type));
    if (found.size() > 1) return fail(fmt::format("{}section {} appears more than once", not_whole, type));
    sections[type] = found.front();
  }
  return sections;
}

Result<void> require_size(const SnarkSection& section, std::uint64_t size, const std::string& not_whole) {
  if (section.size == size) return {};
  return fail(fmt::format("{}section {} holds {} bytes, not {}", not_whole, section.type, section.size, size));
}

// The counts of the Groth16 header, for a key over BN254 alone.
Result<ProvingKeyHeader> read_groth16_header(const SnarkFile& file, const SnarkSection& section,
                                             const std::string& not_whole) {
  const std::string bytes = QUARNEL_TRY(read_section_start(file, section, groth16_header_size));
  const std::string other_curve = "proving key " + display_path(file.path) + " is not for the BN254 curve";
  // The element size first: another curve's header has a size of its own.
  if (bytes.size() >= 4 && u32_at(bytes, 0) != field_element_size) return fail(other_curve);
  QUARNEL_TRY(require_size(section, groth16_header_size, not_whole));
  if (field_element_at(bytes, base_prime_at) != quarnel_bn254::base_modulus ||
      u32_at(bytes, scalar_element_size_at) != field_element_size ||
      field_element_at(bytes, scalar_prime_at) != quarnel_bn254::scalar_modulus) {
    return fail(other_curve);
  }
  const ProvingKeyHeader header{.variables = u32_at(bytes, variables_at),
                                .public_signals = u32_at(bytes, public_signals_at),
                                .domain_size = u32_at(bytes, domain_size_at)};
  if (!std::has_single_bit(header.domain_size)) {
    return fail(fmt::format("{}its domain of {} points is not a power of two", not_whole, header.domain_size));
  }
  if (header.variables < std::uint64_t{header.public_signals} + 1) {
    return fail(fmt::format("{}its header counts {} variables, too few for {} public signals and the constant 1",
                            not_whole, header.variables, header.public_signals));
  }
  return header;
}

Result<void> check_coefficients(const SnarkFile& file, const SnarkSection& section, const std::string& not_whole) {
  const std::string count_bytes = QUARNEL_TRY(read_section_start(file, section, coefficient_count_size));
  if (count_bytes.size() < coefficient_count_size) {
    return fail(
        fmt::format("{}section 4 holds {} bytes, too few for its count of coefficients", not_whole, section.size));
  }
  const std::uint32_t count = u32_at(count_bytes, 0);
  const std::uint64_t size = coefficient_count_size + count * coefficient_size;
  if (section.size == size) return {};
  return fail(fmt::format("{}section 4 holds {} bytes, not {} for the {} coefficients it counts", not_whole,
                          section.size, size, count));
}

// Walks the contributions by their lengths alone. Each takes at least
// contribution_fixed_size bytes, so however many the count claims, the walk takes no
// more steps than the section's size over that.
Result<void> check_contributions(const SnarkFile& file, const SnarkSection& section, const std::string& not_whole) {
  // What a writer stopped inside the section leaves: binfileutils writes a section's
  // length as 0 before its contents and fills it in after them.
  if (section.size == 0) return fail(not_whole + "its contributions section is empty");
  const std::string start = QUARNEL_TRY(read_section_start(file, section, contributions_start));
  if (start.size() < contributions_start) {
    return fail(
        fmt::format("{}section 10 holds {} bytes, too few for the circuit's hash and the count of contributions",
                    not_whole, section.size));
  }
  const std::uint32_t count = u32_at(start, contributions_start - 4);
  // Each contribution is read on its own, so a count no ceremony reaches, in a section
  // that a sparse file can make as large as it likes, would take minutes to walk.
  if (count > most_contributions) {
    return fail(fmt::format("{}section 10 counts {} contributions; no key has more than {}", not_whole, count,
                            most_contributions));
  }
  const auto holding_only = [&](std::uint32_t whole) {
    return fail(fmt::format("{}section 10 holds {} of the {} contributions it counts", not_whole, whole, count));
  };
  std::uint64_t position = contributions_start;
  for (std::uint32_t whole = 0; whole < count; ++whole) {
    const std::uint64_t remaining = section.size - position;
    if (remaining < contribution_fixed_size) return holding_only(whole);
    const std::string length = QUARNEL_TRY(read_section_at(file, section, position + parameters_length_at, 4));
    const std::uint64_t parameters_size = u32_at(length, 0);
    if (remaining - contribution_fixed_size < parameters_size) return holding_only(whole);
    position += contribution_fixed_size + parameters_size;
  }
  if (position == section.size) return {};
  return fail(
      fmt::format("{}section 10 has {} bytes after its {} contributions", not_whole, section.size - position, count));
}

// snarkjs writes the point at infinity of G1 in its projective form (0, 1, 0); the
// verifier reads the first two coordinates as an affine point, (0, 1), off the curve.
bool is_written_at_infinity(const nlohmann::json& point) { return point == nlohmann::json{"0", "1", "0"}; }

// The IC points of a verification key's text that snarkjs wrote as the point at
// infinity, by index.
std::vector<std::size_t> ic_points_at_infinity(std::string_view text) {
  const auto root = quarnel_verifier::parse_json_text(text);
  if (!root || !root->is_object() || !root->contains("IC") || !root->at("IC").is_array()) return {};
  const nlohmann::json& ic = root->at("IC");
  std::vector<std::size_t> found;
  for (std::size_t index = 0; index < ic.size(); ++index) {
    if (is_written_at_infinity(ic[index])) found.push_back(index);
  }
  return found;
}

// "0", "0 and 1", "0, 1 and 4".
std::string listed(const std::vector<std::size_t>& numbers) {
  std::string text = std::to_string(numbers.front());
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    text += (i + 1 == numbers.size() ? " and " : ", ") + std::to_string(numbers[i]);
  }
  return text;
}

}  // namespace

Result<ProvingKeyHeader> check_proving_key(const fs::path& zkey) {
  const std::string not_whole = "proving key " + display_path(zkey) + " is not whole: ";
  auto opened = QUARNEL_TRY(open_snark_file(zkey, "zkey"));
  if (const auto* flaw = std::get_if<ContainerFlaw>(&opened)) return fail(not_whole + container_flaw_detail(*flaw));
  const SnarkFile& file = std::get<SnarkFile>(opened);
  const Groth16Sections sections = QUARNEL_TRY(unique_sections(file, not_whole));

  QUARNEL_TRY(require_size(sections[protocol_section], protocol_section_size, not_whole));
  const std::string protocol_bytes =
      QUARNEL_TRY(read_section_start(file, sections[protocol_section], protocol_section_size));
  const std::uint32_t protocol = u32_at(protocol_bytes, 0);
  if (protocol != groth16_protocol) {
    return fail(fmt::format("proving key {} is not a Groth16 key: its header names protocol {}", display_path(zkey),
                            protocol));
  }

  const ProvingKeyHeader header = QUARNEL_TRY(read_groth16_header(file, sections[groth16_header_section], not_whole));
  const std::uint64_t variables = header.variables;
  const std::uint64_t public_variables = std::uint64_t{header.public_signals} + 1;  // the constant 1 among them
  QUARNEL_TRY(require_size(sections[ic_section], public_variables * g1_point_size, not_whole));
  QUARNEL_TRY(check_coefficients(file, sections[coefficients_section], not_whole));
  QUARNEL_TRY(require_size(sections[a_section], variables * g1_point_size, not_whole));
  QUARNEL_TRY(require_size(sections[b1_section], variables * g1_point_size, not_whole));
  QUARNEL_TRY(require_size(sections[b2_section], variables * g2_point_size, not_whole));
  QUARNEL_TRY(require_size(sections[c_section], (variables - public_variables) * g1_point_size, not_whole));
  QUARNEL_TRY(require_size(sections[h_section], header.domain_size * g1_point_size, not_whole));
  QUARNEL_TRY(check_contributions(file, sections[contributions_section], not_whole));
  return header;
}

Result<VerificationKeyHeader> check_verification_key(const fs::path& verification_key) {
  const std::string named = "verification key " + display_path(verification_key);
  const std::string text =
      QUARNEL_TRY(with_context(quarnel_verifier::read_json_trimmed(verification_key), named + " is not whole"));
  auto key = quarnel_verifier::verification_key_from_json_str(text);
  if (key) return VerificationKeyHeader{.public_signals = key->ic.size() - 1};
  const std::string unusable = named + " cannot be used to verify proofs";
  if (quarnel_verifier::verifier_error_of(key.error()) != quarnel_verifier::VerifierError::InvalidPoint) {
    return std::unexpected(std::move(key.error()).context(named + " is not whole"));
  }
  const std::vector<std::size_t> at_infinity = ic_points_at_infinity(text);
  if (at_infinity.empty()) return std::unexpected(std::move(key.error()).context(unusable));
  // A ceremony over a powers-of-tau file with no contribution has tau = 1, a point of
  // every evaluation domain, at which most of the circuit's Lagrange polynomials vanish:
  // snarkjs then exports IC points at infinity.
  const std::string points =
      at_infinity.size() == 1 ? "point " + listed(at_infinity) + " is" : "points " + listed(at_infinity) + " are each";
  quarnel_common::Error cause(fmt::format(
      "its IC {} the point at infinity, which the verifier refuses; the powers-of-tau file it was made from may have "
      "had no contribution",
      points));
  return std::unexpected(std::move(cause).context(unusable));
}

}  // namespace quarnel_circuit_runner::snark_files
