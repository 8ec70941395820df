#pragma once

// Vector, matrix and transform operators that the assembly and the world
// transforms of three-dimensional systems compute with, beside those the Math
// bundle offers. Each returns a new object and changes no operand; none tests
// for empty operands.

#include <kelvo/Math/AffineTransform.h>
#include <kelvo/Math/Matrix4x4.h>
#include <kelvo/Math/Vec3.h>

#include <memory>

namespace Kelvo::Math {

// (v.x·s, v.y·s, v.z·s): the scalar on the left.
std::shared_ptr<Vec3> operator*(double s, std::shared_ptr<Vec3> const& v);
// Every component with its sign bit flipped (0 becomes -0).
std::shared_ptr<Vec3> operator-(std::shared_ptr<Vec3> const& v);
std::shared_ptr<Vec3> operator+(std::shared_ptr<Vec3> const& a, std::shared_ptr<Vec3> const& b);
// The transform that applies b first and then a: (a·b)(p) = a(b(p)).
std::shared_ptr<AffineTransform> operator*(std::shared_ptr<AffineTransform> const& a,
                                           std::shared_ptr<AffineTransform> const& b);
// The 4×4 matrix product, each element summed over k = 0..3 in that order.
std::shared_ptr<Matrix4x4> operator*(std::shared_ptr<Matrix4x4> const& a, std::shared_ptr<Matrix4x4> const& b);

}  // namespace Kelvo::Math
