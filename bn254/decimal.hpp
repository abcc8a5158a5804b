#pragma once

#include <optional>
#include <string_view>

#include "bn254/prime_field.hpp"

namespace quarnel_bn254 {

// The element of Fq or Fr written as decimal text, the form of snarkjs's JSON files:
//   - at most one sign: a leading "-" negates, a leading "+" is skipped;
//   - then a decimal digit, then digits and underscores in any order, the underscores ignored;
//   - any integer, reduced modulo the field's prime m; -v stands for m - (v mod m), 0 when m divides v.
// nullopt for any other text: empty, a sign alone or doubled, white space, a point, an exponent, a
// leading underscore, a hexadecimal prefix.
template <class Field>
std::optional<Field> from_decimal(std::string_view text);

extern template std::optional<Fq> from_decimal<Fq>(std::string_view text);
extern template std::optional<Fr> from_decimal<Fr>(std::string_view text);

}  // namespace quarnel_bn254
