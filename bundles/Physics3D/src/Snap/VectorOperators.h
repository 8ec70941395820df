#pragma once

// Vector and transform operators that the assembly solver and the world-transform
// queries compute with, beside the ones the Math bundle offers (vector times
// scalar, dot product, difference). Every result is a new object; operands are
// never changed and never share components with a result.

#include <kelvo/Math/AffineTransform.h>
#include <kelvo/Math/Matrix4x4.h>
#include <kelvo/Math/Quat.h>
#include <kelvo/Math/Vec3.h>

#include <memory>

namespace Kelvo::Math {

// (s·v.x, s·v.y, s·v.z).
std::shared_ptr<Vec3> operator*(double s, std::shared_ptr<Vec3> const& v);
// Flips the sign bit of each component: 0 becomes -0, a NaN stays a NaN.
std::shared_ptr<Vec3> operator-(std::shared_ptr<Vec3> const& v);
std::shared_ptr<Vec3> operator+(std::shared_ptr<Vec3> const& a, std::shared_ptr<Vec3> const& b);
// The transform that applies b first and then a: (a × b)(p) = a(b(p)). An empty
// operand, or an empty position or rotation, reads as the identity part.
std::shared_ptr<AffineTransform> operator*(std::shared_ptr<AffineTransform> const& a,
                                           std::shared_ptr<AffineTransform> const& b);
// Row-by-column product, each element summed from column 0 to 3.
std::shared_ptr<Matrix4x4> operator*(std::shared_ptr<Matrix4x4> const& a, std::shared_ptr<Matrix4x4> const& b);

}  // namespace Kelvo::Math
