#pragma once

// The tiny circuit's input, witness and proof for pipeline tests of the steps after
// the key ceremony (see pipeline.hpp and powers_of_tau.hpp).
#include <filesystem>

#include "testing/pipeline.hpp"

namespace quarnel_testing {

// testing/tiny_circuit/input.json: a = 3, b = 5, c = 7, d = 2, so out = 3*5*7 + 2*2 = 109
// and the public signals, output first, are 109, 3, 5, 7.
std::filesystem::path tiny_circuit_input();

// Copies the input to the workspace's inputs/input.json, where `witness` reads it
// by default.
void install_tiny_input(const TinyProject& project);

// proof.json and public.json of the tiny circuit, made once by `witness` and
// `prove` (the rapidsnark stand-in) with the keys of tiny_circuit_keys().
std::filesystem::path tiny_circuit_proof();

// The compiled circuit, its keys, the input and the proof in the workspace's
// outputs/proofs, as a successful `prove` would have left them.
void install_proved_circuit(const TinyProject& project);

}  // namespace quarnel_testing
