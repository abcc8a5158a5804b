#include "circuit-runner/snark_files/powers_of_tau_file.hpp"

#include <string>
#include <variant>

#include <fmt/format.h>

#include "bn254/constants.hpp"
#include "circuit-runner/snark_files/snark_binary_file.hpp"
#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::snark_files {

namespace fs = std::filesystem;
using quarnel_common::display_path;
using quarnel_common::fail;
using quarnel_common::Result;

namespace {

constexpr std::string_view noun = "powers-of-tau file";

// The header section: u32 n8 (bytes per base-field element), the base field's prime in
// n8 bytes, u32 power, u32 power of the ceremony it came from.
constexpr std::size_t header_size = 44;
constexpr std::size_t power_at = 36;

// Where `powersoftau prepare phase2` puts tau in G1 in Lagrange form, the first of the
// sections it adds and `groth16 setup` reads.
constexpr std::uint32_t lagrange_tau_g1_section = 12;

std::string named(const fs::path& ptau) { return std::string(noun) + " " + display_path(ptau); }

std::string circuit_counts(const CircuitSize& circuit) {
  return fmt::format("({} constraints, {} public inputs and outputs)", circuit.constraints,
                     std::uint64_t{circuit.public_inputs} + circuit.outputs);
}

}  // namespace

Result<PowersOfTau> read_powers_of_tau(const fs::path& ptau) {
  auto opened = QUARNEL_TRY(open_snark_file(ptau, "ptau"));
  if (const auto* flaw = std::get_if<ContainerFlaw>(&opened)) return fail(describe_container_flaw(noun, ptau, *flaw));
  const SnarkFile& file = std::get<SnarkFile>(opened);

  const std::string bytes = QUARNEL_TRY(read_field_header(file, noun, header_size, quarnel_bn254::base_modulus,
                                                          named(ptau) + " is not for the BN254 curve"));

  if (sections_of_type(file, lagrange_tau_g1_section).empty()) {
    return fail(named(ptau) + " is not prepared for phase 2; run `snarkjs powersoftau prepare phase2` on it");
  }
  return PowersOfTau{.power = u32_at(bytes, power_at)};
}

Result<void> require_powers_of_tau_fits(const fs::path& ptau, const PowersOfTau& powers, const fs::path& r1cs,
                                        const CircuitSize& circuit) {
  if (circuit.required_power > bn254_largest_domain_power) {
    return fail(fmt::format("the circuit {} needs 2^{} points {}, more than BN254 allows (2^{})", display_path(r1cs),
                            circuit.required_power, circuit_counts(circuit), bn254_largest_domain_power));
  }
  if (circuit.required_power > powers.power) {
    return fail(fmt::format(
        "{} holds 2^{} points, too few for the circuit {}, which needs 2^{} {}; use a larger powers-of-tau file",
        named(ptau), powers.power, display_path(r1cs), circuit.required_power, circuit_counts(circuit)));
  }
  return {};
}

}  // namespace quarnel_circuit_runner::snark_files
