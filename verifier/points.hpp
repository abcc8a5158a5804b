#pragma once

#include <nlohmann/json.hpp>

#include "bn254/g1.hpp"
#include "bn254/g2.hpp"
#include "common/error.hpp"

namespace quarnel_verifier {

// A G1 point from a snarkjs array ["x", "y", ...]: the first two decimal strings are
// the affine coordinates, later elements (a projective z) are never read. `value` is
// the result of a key lookup, nullptr when the key is absent; a missing value and one
// of the wrong kind fail alike. The point must lie on the curve (G1 has cofactor 1, so
// that is the whole test), else InvalidPoint.
quarnel_common::Result<quarnel_bn254::G1Affine> parse_g1(const nlohmann::json* value);

// A G2 point from [["x.c0", "x.c1"], ["y.c0", "y.c1"], ...], read like parse_g1 one
// level deeper, then checked by validate_g2.
quarnel_common::Result<quarnel_bn254::G2Affine> parse_g2(const nlohmann::json* value);

// The point must lie on the twist curve and in its prime-order subgroup, else
// InvalidPoint.
quarnel_common::Result<void> validate_g2(const quarnel_bn254::G2Affine& point);

}  // namespace quarnel_verifier
