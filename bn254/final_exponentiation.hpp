#pragma once

#include <optional>

#include "bn254/fq12.hpp"

namespace quarnel_bn254 {

// Raises a Miller-loop value to the power (p^12 - 1)/r * 2x(6x^2 + 3x + 1), x the curve seed: the
// textbook exponent (p^12 - 1)/r times the integer m = 2x(6x^2 + 3x + 1), which is prime to r. So the
// result is the m-th power of the textbook pairing, still a non-degenerate bilinear pairing, and
// exactly the value that snarkjs (vk_alphabeta_12), @noble/curves and mcl compute.
// nullopt when the value is zero (not invertible), which no genuine Miller loop produces.
std::optional<Fq12> final_exponentiation(const Fq12& value);

}  // namespace quarnel_bn254
