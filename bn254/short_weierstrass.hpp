#pragma once

#include <optional>
#include <span>
#include <vector>

namespace quarnel_bn254 {

// Points of a curve y^2 = x^3 + b (a = 0) over `Curve::Field`, with `Curve::b` its constant b. The
// same code serves G1 (over Fq) and the G2 twist (over Fq2).

// An affine point, or the point at infinity when `infinity` is set (x and y are then meaningless).
template <class Curve>
struct AffinePoint {
  using Field = typename Curve::Field;

  Field x;
  Field y;
  bool infinity = false;

  static constexpr AffinePoint identity() { return {Field{}, Field{}, true}; }

  // The point at infinity counts as on the curve.
  constexpr bool is_on_curve() const { return infinity || y.square() == x.square() * x + Curve::b; }

  constexpr AffinePoint operator-() const { return infinity ? *this : AffinePoint{x, -y, false}; }

  friend constexpr bool operator==(const AffinePoint& a, const AffinePoint& b) {
    if (a.infinity || b.infinity) return a.infinity == b.infinity;
    return a.x == b.x && a.y == b.y;
  }
};

// Jacobian coordinates: (X, Y, Z) stands for the affine point (X/Z^2, Y/Z^3); Z = 0 is the point at
// infinity. The formulas are those of the Explicit-Formulas Database for a = 0
// (https://hyperelliptic.org/EFD/g1p/auto-shortw-jacobian-0.html), named at each function.
template <class Curve>
struct JacobianPoint {
  using Field = typename Curve::Field;
  using Affine = AffinePoint<Curve>;

  Field x;
  Field y;
  Field z;

  static constexpr JacobianPoint identity() { return {Field::one(), Field::one(), Field::zero()}; }
  static constexpr JacobianPoint from_affine(const Affine& point) {
    return point.infinity ? identity() : JacobianPoint{point.x, point.y, Field::one()};
  }

  constexpr bool is_identity() const { return z.is_zero(); }

  // One field inversion.
  Affine to_affine() const {
    std::optional<Field> z_inverse = z.inverse();
    if (!z_inverse) return Affine::identity();
    Field z_inverse_squared = z_inverse->square();
    return {x * z_inverse_squared, y * z_inverse_squared * *z_inverse, false};
  }

  constexpr JacobianPoint operator-() const { return {x, -y, z}; }

  // dbl-2009-l: 2M + 5S. The identity (Z = 0) stays the identity, as Z3 = 2 Y Z.
  constexpr JacobianPoint doubled() const {
    Field a = x.square();
    Field b = y.square();
    Field c = b.square();
    Field d = ((x + b).square() - a - c).doubled();
    Field e = a.doubled() + a;
    Field x3 = e.square() - d.doubled();
    Field eight_c = c.doubled().doubled().doubled();
    return {x3, e * (d - x3) - eight_c, (y * z).doubled()};
  }

  // add-2007-bl: 11M + 5S, with the cases the formula cannot take (an identity operand, equal or
  // opposite points) handled first.
  friend constexpr JacobianPoint operator+(const JacobianPoint& p, const JacobianPoint& q) {
    if (p.is_identity()) return q;
    if (q.is_identity()) return p;
    Field z1z1 = p.z.square();
    Field z2z2 = q.z.square();
    Field u1 = p.x * z2z2;
    Field u2 = q.x * z1z1;
    Field s1 = p.y * q.z * z2z2;
    Field s2 = q.y * p.z * z1z1;
    Field h = u2 - u1;
    Field r = (s2 - s1).doubled();
    if (h.is_zero()) return r.is_zero() ? p.doubled() : identity();
    Field i = h.doubled().square();
    Field j = h * i;
    Field v = u1 * i;
    Field x3 = r.square() - j - v.doubled();
    return {x3, r * (v - x3) - (s1 * j).doubled(), ((p.z + q.z).square() - z1z1 - z2z2) * h};
  }

  // madd-2007-bl (the second point affine): 7M + 4S.
  friend constexpr JacobianPoint operator+(const JacobianPoint& p, const Affine& q) {
    if (q.infinity) return p;
    if (p.is_identity()) return from_affine(q);
    Field z1z1 = p.z.square();
    Field u2 = q.x * z1z1;
    Field s2 = q.y * p.z * z1z1;
    Field h = u2 - p.x;
    Field r = (s2 - p.y).doubled();
    if (h.is_zero()) return r.is_zero() ? p.doubled() : identity();
    Field hh = h.square();
    Field i = hh.doubled().doubled();
    Field j = h * i;
    Field v = p.x * i;
    Field x3 = r.square() - j - v.doubled();
    return {x3, r * (v - x3) - (p.y * j).doubled(), (p.z + h).square() - z1z1 - hh};
  }

  // Equal as points, whatever the Z of each representation.
  friend constexpr bool operator==(const JacobianPoint& p, const JacobianPoint& q) {
    if (p.is_identity() || q.is_identity()) return p.is_identity() == q.is_identity();
    Field z1z1 = p.z.square();
    Field z2z2 = q.z.square();
    return p.x * z2z2 == q.x * z1z1 && p.y * q.z * z2z2 == q.y * p.z * z1z1;
  }
};

// Affine forms of many points with one field inversion (Montgomery's simultaneous inversion).
template <class Curve>
std::vector<AffinePoint<Curve>> to_affine_batch(std::span<const JacobianPoint<Curve>> points) {
  using Field = typename Curve::Field;
  // prefix[i] = product of the non-zero Z of points[0..i).
  std::vector<Field> prefix(points.size() + 1, Field::one());
  for (std::size_t i = 0; i < points.size(); ++i) {
    prefix[i + 1] = points[i].is_identity() ? prefix[i] : prefix[i] * points[i].z;
  }
  Field running_inverse = prefix.back().inverse().value_or(Field::one());
  std::vector<AffinePoint<Curve>> affine(points.size(), AffinePoint<Curve>::identity());
  for (std::size_t i = points.size(); i-- > 0;) {
    const JacobianPoint<Curve>& point = points[i];
    if (point.is_identity()) continue;
    Field z_inverse = running_inverse * prefix[i];
    running_inverse *= point.z;
    Field z_inverse_squared = z_inverse.square();
    affine[i] = {point.x * z_inverse_squared, point.y * z_inverse_squared * z_inverse, false};
  }
  return affine;
}

}  // namespace quarnel_bn254
