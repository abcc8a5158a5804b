#include "circuit-runner/snark_files/circuit_keys.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::snark_files {

using quarnel_common::display_path;
using quarnel_common::fail;
using quarnel_common::Result;

Result<void> require_keys_of_circuit(const KeyPair& keys, const std::filesystem::path& r1cs,
                                     const CircuitSize& circuit) {
  const std::uint64_t public_signals = std::uint64_t{circuit.public_inputs} + circuit.outputs;
  const std::uint64_t domain_size = std::uint64_t{1} << circuit.required_power;
  const ProvingKeyHeader& proving = keys.proving;
  if (proving.variables != circuit.wires || proving.public_signals != public_signals ||
      proving.domain_size != domain_size) {
    return fail(fmt::format(
        "proving key {} was not made for the circuit {}: it has {} variables, {} public signals and a domain of {} "
        "points; the circuit has {} wires, {} public inputs and outputs and a domain of {} points",
        display_path(keys.proving_key), display_path(r1cs), proving.variables, proving.public_signals,
        proving.domain_size, circuit.wires, public_signals, domain_size));
  }
  if (keys.verifying.public_signals != public_signals) {
    return fail(fmt::format(
        "verification key {} was not made for the circuit {}: it has {} public signals; the circuit has {} public "
        "inputs and outputs",
        display_path(keys.verification_key), display_path(r1cs), keys.verifying.public_signals, public_signals));
  }
  return {};
}

}  // namespace quarnel_circuit_runner::snark_files
