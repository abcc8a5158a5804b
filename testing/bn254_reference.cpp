#include "testing/bn254_reference.hpp"

#include <fstream>
#include <map>
#include <stdexcept>

#include "bn254/decimal.hpp"

namespace quarnel_testing {

using namespace quarnel_bn254;

const nlohmann::json& bn254_test_data(const std::string& name) {
  static std::map<std::string, nlohmann::json> cache;
  auto found = cache.find(name);
  if (found != cache.end()) return found->second;
  std::ifstream file(std::string(QUARNEL_SOURCE_DIR) + "/bn254/testdata/" + name);
  if (!file) throw std::runtime_error("cannot open test data " + name);
  return cache.emplace(name, nlohmann::json::parse(file)).first->second;
}

mpz_class to_mpz(const Limbs& limbs) {
  mpz_class value;
  mpz_import(value.get_mpz_t(), limbs.size(), -1, sizeof(limbs[0]), 0, 0, limbs.data());
  return value;
}

Limbs to_limbs(const mpz_class& value) {
  if (value < 0 || mpz_sizeinbase(value.get_mpz_t(), 2) > 256) throw std::out_of_range("not a 256-bit integer");
  Limbs limbs{};
  mpz_export(limbs.data(), nullptr, -1, sizeof(limbs[0]), 0, 0, value.get_mpz_t());
  return limbs;
}

namespace {

template <class Field>
Field field_from_json(const nlohmann::json& text) {
  auto element = from_decimal<Field>(text.get<std::string>());
  if (!element) throw std::invalid_argument("bad decimal in test data: " + text.dump());
  return *element;
}

}  // namespace

Fq fq_from_json(const nlohmann::json& text) { return field_from_json<Fq>(text); }
Fr fr_from_json(const nlohmann::json& text) { return field_from_json<Fr>(text); }
Fq2 fq2_from_json(const nlohmann::json& pair) { return {fq_from_json(pair.at(0)), fq_from_json(pair.at(1))}; }

G1Affine g1_from_json(const nlohmann::json& point) {
  if (point.is_null()) return G1Affine::identity();
  return {fq_from_json(point.at(0)), fq_from_json(point.at(1)), false};
}

G2Affine g2_from_json(const nlohmann::json& point) {
  if (point.is_null()) return G2Affine::identity();
  return {fq2_from_json(point.at(0)), fq2_from_json(point.at(1)), false};
}

Fq12 fq12_from_json(const nlohmann::json& value) {
  auto fq6 = [](const nlohmann::json& half) {
    return Fq6{fq2_from_json(half.at(0)), fq2_from_json(half.at(1)), fq2_from_json(half.at(2))};
  };
  return {fq6(value.at(0)), fq6(value.at(1))};
}

std::mt19937_64& random_engine() {
  static std::mt19937_64 engine(20240611);
  return engine;
}

Fq2 random_fq2() { return {random_element<Fq>(), random_element<Fq>()}; }
Fq6 random_fq6() { return {random_fq2(), random_fq2(), random_fq2()}; }
Fq12 random_fq12() { return {random_fq6(), random_fq6()}; }

Fq12 power(const Fq12& x, const mpz_class& exponent) {
  Fq12 result = Fq12::one();
  for (std::size_t bit = mpz_sizeinbase(exponent.get_mpz_t(), 2); bit-- > 0;) {
    result = result * result;
    if (mpz_tstbit(exponent.get_mpz_t(), bit) != 0) result = result * x;
  }
  return result;
}

}  // namespace quarnel_testing
