#include "circuit-runner/snark_files/constraint_file.hpp"

#include <bit>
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

constexpr std::string_view noun = "constraint file";

// The header section: u32 n8 (bytes per field element), the field's prime in n8 bytes,
// then u32 wires, public outputs, public inputs, private inputs, u64 labels and u32
// constraints.
constexpr std::size_t header_size = 64;
constexpr std::size_t wires_at = 36;
constexpr std::size_t outputs_at = 40;
constexpr std::size_t public_inputs_at = 44;
constexpr std::size_t constraints_at = 60;

std::string not_bn254(const fs::path& r1cs) { return display_path(r1cs) + " is not a BN254 circuit"; }

}  // namespace

std::uint32_t domain_power(std::uint64_t rows) {
  // snarkjs computes log2(rows) + 1, its log2 rounding down and giving 0 for 0; past
  // 2^32 rows its 32-bit arithmetic wraps, but no BN254 domain is that large anyway.
  return rows == 0 ? 1 : static_cast<std::uint32_t>(std::bit_width(rows));
}

Result<CircuitSize> read_circuit_size(const fs::path& r1cs) {
  auto opened = QUARNEL_TRY(open_snark_file(r1cs, "r1cs"));
  if (const auto* flaw = std::get_if<ContainerFlaw>(&opened)) return fail(describe_container_flaw(noun, r1cs, *flaw));
  const SnarkFile& file = std::get<SnarkFile>(opened);

  const std::string bytes = QUARNEL_TRY(
      read_field_header(file, noun, header_size, quarnel_bn254::scalar_modulus, not_bn254(r1cs)));

  CircuitSize size{
      .wires = u32_at(bytes, wires_at),
      .constraints = u32_at(bytes, constraints_at),
      .public_inputs = u32_at(bytes, public_inputs_at),
      .outputs = u32_at(bytes, outputs_at),
  };
  size.required_power = domain_power(std::uint64_t{size.constraints} + size.public_inputs + size.outputs);
  return size;
}

}  // namespace quarnel_circuit_runner::snark_files
