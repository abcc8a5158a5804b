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
// sections it adds and the one whose absence `groth16 setup` reports as a file not
// prepared.
constexpr std::uint32_t lagrange_tau_g1_section = 12;

// A header's power runs from smallest_power to bn254_largest_domain_power: `snarkjs
// powersoftau new` takes no other, 2^28 being the largest evaluation domain of BN254's
// scalar field, so no ceremony makes a file beyond them. The bound also keeps the
// section lengths a power implies, at most 2^30 points, far inside 64 bits.
constexpr std::uint32_t smallest_power = 1;

std::string named(const fs::path& ptau) { return std::string(noun) + " " + display_path(ptau); }

std::string circuit_counts(const CircuitSize& circuit) {
  return fmt::format("({} constraints, {} public inputs and outputs)", circuit.constraints,
                     std::uint64_t{circuit.public_inputs} + circuit.outputs);
}

// The section of `type` that `groth16 setup` reads, at its length. snarkjs itself reads
// the first of repeated sections and only as far as the circuit at hand needs, so it
// would make a key from a file with a section missing its last points, or fail late with
// "Reading out of the range of the section" after this tool has acted on the file: a
// file not as snarkjs writes it is refused here instead, whole or not at all.
Result<void> require_section(const SnarkFile& file, const PowersOfTauSection& expected, std::uint32_t power) {
  const std::vector<SnarkSection> found = sections_of_type(file, expected.type);
  if (found.empty()) return fail(fmt::format("{} has no section {}", named(file.path), expected.type));
  if (found.size() > 1) return fail(fmt::format("{} has more than one section {}", named(file.path), expected.type));
  const std::uint64_t size = found.front().size;
  if (size == expected.size) return {};
  // binfileutils writes a section's length as 0 first and fills it in once the section
  // is written, and prepare phase2 writes the Lagrange sections last.
  if (size == 0 && expected.type >= lagrange_tau_g1_section) {
    return fail(fmt::format(
        "{} has an empty section {}, as `snarkjs powersoftau prepare phase2` leaves it when stopped; prepare the "
        "file again",
        named(file.path), expected.type));
  }
  return fail(fmt::format("{} has a section {} of {} bytes, not {} as its power {} implies", named(file.path),
                          expected.type, size, expected.size, power));
}

}  // namespace

std::vector<PowersOfTauSection> sections_read_by_groth16_setup(std::uint32_t power) {
  const std::uint64_t points = std::uint64_t{1} << power;
  // prepare phase2 writes, in each of sections 12 to 15, the Lagrange forms of 2^0, 2^1,
  // ..., 2^power points one after another, 2^(power + 1) - 1 points in all; in section 12
  // also the form of 2^(power + 1) points, from which groth16 setup takes its H points.
  const std::uint64_t lagrange_points = 2 * points - 1;
  return {
      {.type = 2, .size = (2 * points - 1) * g1_point_size},
      {.type = 4, .size = points * g1_point_size},
      {.type = 5, .size = points * g1_point_size},
      {.type = 6, .size = g2_point_size},
      {.type = lagrange_tau_g1_section, .size = (lagrange_points + 2 * points) * g1_point_size},
      {.type = 13, .size = lagrange_points * g2_point_size},
      {.type = 14, .size = lagrange_points * g1_point_size},
      {.type = 15, .size = lagrange_points * g1_point_size},
  };
}

Result<PowersOfTau> read_powers_of_tau(const fs::path& ptau) {
  auto opened = QUARNEL_TRY(open_snark_file(ptau, "ptau"));
  if (const auto* flaw = std::get_if<ContainerFlaw>(&opened)) return fail(describe_container_flaw(noun, ptau, *flaw));
  const SnarkFile& file = std::get<SnarkFile>(opened);

  const std::string bytes = QUARNEL_TRY(read_field_header(file, noun, header_size, quarnel_bn254::base_modulus,
                                                          named(ptau) + " is not for the BN254 curve"));

  const std::uint32_t power = u32_at(bytes, power_at);
  if (power < smallest_power || power > bn254_largest_domain_power) {
    return fail(fmt::format("{} states a power of {}; BN254 powers-of-tau files have powers {} to {}", named(ptau),
                            power, smallest_power, bn254_largest_domain_power));
  }
  if (sections_of_type(file, lagrange_tau_g1_section).empty()) {
    return fail(named(ptau) + " is not prepared for phase 2; run `snarkjs powersoftau prepare phase2` on it");
  }
  for (const PowersOfTauSection& expected : sections_read_by_groth16_setup(power)) {
    QUARNEL_TRY(require_section(file, expected, power));
  }
  return PowersOfTau{.power = power};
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
