#include "circuit-runner/snark_files/key_files.hpp"

#include <cstdint>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "circuit-runner/snark_files/snark_binary_file.hpp"
#include "common/text_forms.hpp"
#include "verifier/inputs.hpp"

namespace quarnel_circuit_runner::snark_files {

namespace fs = std::filesystem;
using quarnel_common::display_path;
using quarnel_common::fail;
using quarnel_common::Result;
using quarnel_common::with_context;

namespace {

// Section 1 holds the protocol as one u32; sections 2 to 10 hold the Groth16 header,
// the points and the contributions.
constexpr std::uint32_t protocol_section = 1;
constexpr std::uint32_t last_groth16_section = 10;
constexpr std::size_t protocol_section_size = 4;
constexpr std::uint32_t groth16_protocol = 1;
// Section 2 begins with u32 n8q, q in n8q bytes, u32 n8r, r in n8r bytes (both 32 on
// BN254), then u32 nVars, nPublic and domainSize.
constexpr std::uint32_t groth16_header_section = 2;
constexpr std::size_t variables_at = 72;
constexpr std::size_t public_signals_at = 76;
constexpr std::size_t domain_size_at = 80;
constexpr std::size_t groth16_counts_end = 84;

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

}  // namespace

Result<ProvingKeyHeader> check_proving_key(const fs::path& zkey) {
  const std::string not_whole = "proving key " + display_path(zkey) + " is not whole: ";
  auto opened = QUARNEL_TRY(open_snark_file(zkey, "zkey"));
  if (const auto* flaw = std::get_if<ContainerFlaw>(&opened)) return fail(not_whole + container_flaw_detail(*flaw));
  const SnarkFile& file = std::get<SnarkFile>(opened);

  for (std::uint32_t type = protocol_section; type <= last_groth16_section; ++type) {
    if (sections_of_type(file, type).empty()) {
      return fail(fmt::format("{}section {} is missing", not_whole, type));
    }
  }
  const SnarkSection header = sections_of_type(file, protocol_section).front();
  if (header.size != protocol_section_size) {
    return fail(fmt::format("{}section 1 holds {} bytes, not {}", not_whole, header.size, protocol_section_size));
  }
  const std::string header_bytes = QUARNEL_TRY(read_section_start(file, header, protocol_section_size));
  const std::uint32_t protocol = u32_at(header_bytes, 0);
  if (protocol != groth16_protocol) {
    return fail(fmt::format("proving key {} is not a Groth16 key: its header names protocol {}", display_path(zkey),
                            protocol));
  }
  const SnarkSection groth16_header = sections_of_type(file, groth16_header_section).front();
  const std::string counts = QUARNEL_TRY(read_section_start(file, groth16_header, groth16_counts_end));
  if (counts.size() < groth16_counts_end) {
    return fail(fmt::format("{}section 2 holds {} bytes", not_whole, groth16_header.size));
  }
  return ProvingKeyHeader{.variables = u32_at(counts, variables_at),
                          .public_signals = u32_at(counts, public_signals_at),
                          .domain_size = u32_at(counts, domain_size_at)};
}

Result<VerificationKeyHeader> check_verification_key(const fs::path& verification_key) {
  const quarnel_verifier::VerificationKey key = QUARNEL_TRY(with_context(
      quarnel_verifier::load_verification_key(verification_key),
      "verification key " + display_path(verification_key) + " is not whole"));
  return VerificationKeyHeader{.public_signals = key.ic.size() - 1};
}

}  // namespace quarnel_circuit_runner::snark_files
