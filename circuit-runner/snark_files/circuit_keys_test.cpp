#include "circuit-runner/snark_files/circuit_keys.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "testing/pipeline.hpp"
#include "testing/powers_of_tau.hpp"
#include "testing/snarkjs_files.hpp"

namespace quarnel_circuit_runner::snark_files {
namespace {

namespace fs = std::filesystem;

// A circuit's constraint file and the keys snarkjs made for it, with what snarkjs
// itself reports of them.
struct Ceremony {
  fs::path r1cs;
  fs::path proving_key;
  fs::path verification_key;
  quarnel_testing::SnarkjsCircuitInfo circuit;
  quarnel_testing::SnarkjsKeyCounts key;
};

Ceremony ceremony(const fs::path& r1cs, const fs::path& proving_key, const fs::path& verification_key) {
  return Ceremony{.r1cs = r1cs,
                  .proving_key = proving_key,
                  .verification_key = verification_key,
                  .circuit = quarnel_testing::snarkjs_r1cs_info(r1cs),
                  .key = quarnel_testing::snarkjs_zkey_counts(proving_key)};
}

Ceremony tiny_ceremony() {
  const fs::path keys = quarnel_testing::tiny_circuit_keys();
  return ceremony(quarnel_testing::compiled_tiny_circuit() / "main_c.r1cs", keys / "proving" / "main_final.zkey",
                  keys / "verifying" / "verification_key.json");
}

template <class T>
T read_or_throw(quarnel_common::Result<T> read) {
  if (!read) throw std::runtime_error(read.error().report());
  return *std::move(read);
}

// The keys of `ceremony` as this tool's readers see them.
KeyPair key_pair(const Ceremony& ceremony) {
  return KeyPair{.proving_key = ceremony.proving_key,
                 .proving = read_or_throw(check_proving_key(ceremony.proving_key)),
                 .verification_key = ceremony.verification_key,
                 .verifying = read_or_throw(check_verification_key(ceremony.verification_key))};
}

// The message for a proving key of `keys` against a circuit with these counts.
std::string proving_key_mismatch(const Ceremony& keys, const fs::path& r1cs, std::uint32_t wires,
                                 std::uint32_t public_signals, std::uint32_t domain_size) {
  return fmt::format(
      "proving key {} was not made for the circuit {}: it has {} variables, {} public signals and a domain of {} "
      "points; the circuit has {} wires, {} public inputs and outputs and a domain of {} points",
      keys.proving_key.string(), r1cs.string(), keys.key.variables, keys.key.public_signals, keys.key.domain_size,
      wires, public_signals, domain_size);
}

// The same against the circuit of `circuit`, whose domain, as snarkjs builds it, is the
// one in its own key.
std::string proving_key_mismatch(const Ceremony& keys, const Ceremony& circuit) {
  return proving_key_mismatch(keys, circuit.r1cs, circuit.circuit.wires,
                              circuit.circuit.public_inputs + circuit.circuit.outputs, circuit.key.domain_size);
}

TEST(CircuitKeys, FitTheCircuitTheyWereMadeForAlone) {
  const fs::path multiplier = quarnel_testing::multiplier_ceremony();
  const Ceremony tiny = tiny_ceremony();
  Ceremony tiny_contributed = tiny;
  tiny_contributed.proving_key = quarnel_testing::tiny_circuit_keys() / "proving" / "main_0001.zkey";
  const Ceremony other =
      ceremony(multiplier / "multiplier.r1cs", multiplier / "multiplier.zkey", multiplier / "verification_key.json");
  Ceremony tiny_with_other_verification_key = tiny;
  tiny_with_other_verification_key.verification_key = other.verification_key;

  struct Case {
    const Ceremony& keys;
    const Ceremony& circuit;
    std::string expected;  // empty when the keys fit
  };
  const std::vector<Case> cases = {
      {tiny, tiny, ""},
      {tiny_contributed, tiny, ""},
      {other, other, ""},
      {tiny, other, proving_key_mismatch(tiny, other)},
      {other, tiny, proving_key_mismatch(other, tiny)},
      {tiny_with_other_verification_key, tiny,
       fmt::format("verification key {} was not made for the circuit {}: it has {} public signals; the circuit has {} "
                   "public inputs and outputs",
                   other.verification_key.string(), tiny.r1cs.string(), other.key.public_signals,
                   tiny.circuit.public_inputs + tiny.circuit.outputs)},
  };
  for (const auto& [keys, circuit, expected] : cases) {
    auto fits = require_keys_of_circuit(key_pair(keys), circuit.r1cs, read_or_throw(read_circuit_size(circuit.r1cs)));
    if (expected.empty()) {
      EXPECT_TRUE(fits) << fits.error().report();
    } else {
      ASSERT_FALSE(fits) << keys.proving_key << " " << circuit.r1cs;
      EXPECT_EQ(fits.error().chain(), std::vector<std::string>{expected});
    }
  }
}

TEST(CircuitKeys, DifferInWiresPublicSignalsOrDomainAlone) {
  const Ceremony tiny = tiny_ceremony();
  const CircuitSize size = read_or_throw(read_circuit_size(tiny.r1cs));
  const std::uint32_t public_signals = tiny.circuit.public_inputs + tiny.circuit.outputs;

  // Circuits like the tiny one but for one count, as a constraint file would state it,
  // and the counts the message gives of each.
  struct Case {
    CircuitSize circuit;
    std::uint32_t wires;
    std::uint32_t public_signals;
    std::uint32_t domain_size;
  };
  CircuitSize more_wires = size;
  ++more_wires.wires;
  CircuitSize fewer_inputs = size;
  --fewer_inputs.public_inputs;
  CircuitSize larger_domain = size;
  ++larger_domain.required_power;
  const std::vector<Case> cases = {
      {more_wires, tiny.circuit.wires + 1, public_signals, tiny.key.domain_size},
      {fewer_inputs, tiny.circuit.wires, public_signals - 1, tiny.key.domain_size},
      {larger_domain, tiny.circuit.wires, public_signals, 2 * tiny.key.domain_size},
  };
  for (const auto& [circuit, wires, signals, domain_size] : cases) {
    auto fits = require_keys_of_circuit(key_pair(tiny), "other.r1cs", circuit);
    ASSERT_FALSE(fits) << wires << " " << signals << " " << domain_size;
    EXPECT_EQ(fits.error().chain(),
              std::vector<std::string>{proving_key_mismatch(tiny, "other.r1cs", wires, signals, domain_size)});
  }
}

}  // namespace
}  // namespace quarnel_circuit_runner::snark_files
