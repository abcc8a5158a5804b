#pragma once

// Helpers shared by the bn254 tests: the committed vectors, values parsed from their decimal text,
// random elements, and slow big-integer arithmetic (GMP) that serves as the independent reference.

#include <random>
#include <string>

#include <gmpxx.h>
#include <nlohmann/json.hpp>

#include "bn254/fq12.hpp"
#include "bn254/g1.hpp"
#include "bn254/g2.hpp"
#include "bn254/limbs.hpp"
#include "bn254/prime_field.hpp"

namespace quarnel_testing {

// bn254/testdata/<name>, parsed.
const nlohmann::json& bn254_test_data(const std::string& name);

mpz_class to_mpz(const quarnel_bn254::Limbs& limbs);
quarnel_bn254::Limbs to_limbs(const mpz_class& value);  // value must be in [0, 2^256)

template <class Field>
mpz_class to_mpz(const Field& element) {
  return to_mpz(element.to_canonical());
}

quarnel_bn254::Fq fq_from_json(const nlohmann::json& text);
quarnel_bn254::Fr fr_from_json(const nlohmann::json& text);
quarnel_bn254::Fq2 fq2_from_json(const nlohmann::json& pair);
// [x, y, ...] as snarkjs and the vectors write it; null is the point at infinity.
quarnel_bn254::G1Affine g1_from_json(const nlohmann::json& point);
quarnel_bn254::G2Affine g2_from_json(const nlohmann::json& point);
// [[c0.c0, c0.c1, c0.c2], [c1.c0, c1.c1, c1.c2]], each an Fq2 pair: the layout of vk_alphabeta_12.
quarnel_bn254::Fq12 fq12_from_json(const nlohmann::json& value);

std::mt19937_64& random_engine();
template <class Field>
Field random_element() {
  while (true) {
    quarnel_bn254::Limbs limbs{random_engine()(), random_engine()(), random_engine()(), random_engine()() >> 2};
    if (auto element = Field::from_canonical(limbs)) return *element;
  }
}
quarnel_bn254::Fq2 random_fq2();
quarnel_bn254::Fq6 random_fq6();
quarnel_bn254::Fq12 random_fq12();

// x^exponent by plain square-and-multiply over the exponent's bits: slow, and independent of the
// library's addition chains.
quarnel_bn254::Fq12 power(const quarnel_bn254::Fq12& x, const mpz_class& exponent);

}  // namespace quarnel_testing
