#pragma once

#include <cstdint>

#include "bn254/limbs.hpp"

namespace quarnel_bn254 {

// BN254 (alt_bn128: the curve of Ethereum's EIP-196/197 and snarkjs's "bn128"), the Barreto-Naehrig
// curve of seed x = 4965661367192848881 = 0x44e992b44a6909f1:
//
//   p = 36x^4 + 36x^3 + 24x^2 + 6x + 1
//     = 21888242871839275222246405745257275088696311157297823662689037894645226208583   (base field Fq)
//   r = 36x^4 + 36x^3 + 18x^2 + 6x + 1
//     = 21888242871839275222246405745257275088548364400416034343698204186575808495617   (scalar field Fr)
//
// G1 is E(Fq): y^2 = x^3 + 3, of prime order r (cofactor 1), generator (1, 2).
// Tower: Fq2 = Fq[u]/(u^2 + 1), Fq6 = Fq2[v]/(v^3 - xi) with xi = 9 + u, Fq12 = Fq6[w]/(w^2 - v), so
// w^6 = xi. G2 is the order-r subgroup of the sextic D-type twist E': y^2 = x^3 + 3/xi over Fq2, which
// maps into E(Fq12) by (x, y) -> (x w^2, y w^3).
// The optimal ate pairing (Vercauteren, "Optimal pairings", IEEE Trans. IT 2010) runs its Miller loop
// over 6x + 2 = 29793968203157093288 = 0x19d797039be763ba8, then adds the lines through pi(Q) and
// -pi^2(Q), pi being the p-power Frobenius; the final exponentiation is in final_exponentiation.hpp.
inline constexpr Limbs base_modulus = {0x3c208c16d87cfd47, 0x97816a916871ca8d, 0xb85045b68181585d,
                                       0x30644e72e131a029};
inline constexpr Limbs scalar_modulus = {0x43e1f593f0000001, 0x2833e84879b97091, 0xb85045b68181585d,
                                         0x30644e72e131a029};
inline constexpr std::uint64_t seed = 0x44e992b44a6909f1;
inline constexpr Uint128 ate_loop_count = static_cast<Uint128>(6) * seed + 2;

}  // namespace quarnel_bn254
