#pragma once

#include <span>

#include "bn254/g1.hpp"
#include "bn254/g2.hpp"
#include "bn254/limbs.hpp"
#include "bn254/prime_field.hpp"

namespace quarnel_bn254 {

// [scalar] point, for any integer scalar below 2^256 (not reduced modulo r: [r] Q tells whether a
// twist point has order r).
G1Jacobian scalar_mul(const G1Affine& point, const Limbs& scalar);
G2Jacobian scalar_mul(const G2Affine& point, const Limbs& scalar);

// The sum of scalars[i] points[i] (the spans must have equal lengths, or std::invalid_argument is
// thrown), sharing one chain of doublings among all terms: the input combination of a Groth16 check.
G1Jacobian multi_scalar_sum(std::span<const G1Affine> points, std::span<const Fr> scalars);

}  // namespace quarnel_bn254
