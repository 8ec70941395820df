#include "MathFields.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kelvo::Math {

using Detail::kVec3;
using Detail::makeVec3;
using Detail::require;

namespace {

std::shared_ptr<Vec3> normalOf(double x, double y, double z) {
    const Detail::SquareRootOfSquares<3> norm({x, y, z});
    // Only an exact zero keeps the components; a not-a-number length still divides.
    if (norm.root == 0.0) {
        return makeVec3(x, y, z);
    }
    const auto u = norm.unit();
    return makeVec3(u[0], u[1], u[2]);
}

// A vector scaled by a power of two so that its largest component lies in
// [0.5, 1): the scaling is exact and keeps the direction, and the cross and
// dot products of two such vectors cannot overflow, however long they were.
struct Scaled {
    double x, y, z;
    bool finite;
};

Scaled scaledToUnitRange(const Vec3& v) {
    if (!std::isfinite(v.x()) || !std::isfinite(v.y()) || !std::isfinite(v.z())) {
        return {v.x(), v.y(), v.z(), false};
    }
    const double largest = std::max({std::abs(v.x()), std::abs(v.y()), std::abs(v.z())});
    int exponent = 0;
    std::frexp(largest, &exponent);
    return {std::ldexp(v.x(), -exponent), std::ldexp(v.y(), -exponent), std::ldexp(v.z(), -exponent), true};
}
}  // namespace

std::shared_ptr<Vec3> Vec3::X_AXIS() { return makeVec3(1.0, 0.0, 0.0); }

std::shared_ptr<Vec3> Vec3::Y_AXIS() { return makeVec3(0.0, 1.0, 0.0); }

std::shared_ptr<Vec3> Vec3::Z_AXIS() { return makeVec3(0.0, 0.0, 1.0); }

std::shared_ptr<Vec3> Vec3::from_xyz(double x, double y, double z) { return makeVec3(x, y, z); }

double Vec3::length() const { return Detail::SquareRootOfSquares<3>({x(), y(), z()}).length(); }

std::shared_ptr<Vec3> Vec3::normal() const { return normalOf(x(), y(), z()); }

double Vec3::dot(const std::shared_ptr<Vec3>& rhs) const {
    const Vec3& r = require(rhs, "Vec3::dot", "rhs", kVec3);
    return x() * r.x() + y() * r.y() + z() * r.z();
}

std::shared_ptr<Vec3> Vec3::cross(const std::shared_ptr<Vec3>& rhs) const {
    const Vec3& r = require(rhs, "Vec3::cross", "rhs", kVec3);
    return makeVec3(y() * r.z() - z() * r.y(), z() * r.x() - x() * r.z(), x() * r.y() - y() * r.x());
}

std::shared_ptr<Vec3> Vec3::get_orthogonal_unit_vector() const {
    const double ax = std::abs(x());
    const double ay = std::abs(y());
    const double az = std::abs(z());
    // Cross with the coordinate axis along which this vector is shortest; ties
    // go to the later axis.
    double cx = 0.0;
    double cy = 0.0;
    double cz = 0.0;
    if (ax < ay && ax < az) {  // this × (1, 0, 0)
        cy = z();
        cz = -y();
    } else if (ay <= ax && ay < az) {  // this × (0, 1, 0)
        cx = -z();
        cz = x();
    } else {  // this × (0, 0, 1)
        cx = y();
        cy = -x();
    }
    return normalOf(cx, cy, cz);
}

double Vec3::angle_between_vectors(const std::shared_ptr<Vec3>& vector1, const std::shared_ptr<Vec3>& vector2,
                                   const std::shared_ptr<Vec3>& rot_vector) {
    const Vec3& v1 = require(vector1, "Vec3::angle_between_vectors", "vector1", kVec3);
    const Vec3& v2 = require(vector2, "Vec3::angle_between_vectors", "vector2", kVec3);
    const Vec3& ref = require(rot_vector, "Vec3::angle_between_vectors", "rot_vector", kVec3);
    if (v1.length() < Detail::kSqrtEpsilon || v2.length() < Detail::kSqrtEpsilon) {
        return 0.0;
    }
    const Scaled a = scaledToUnitRange(v1);
    const Scaled b = scaledToUnitRange(v2);
    if (!a.finite || !b.finite) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // The angle from its sine and cosine: the arc cosine of the dot product
    // alone loses half the digits near 0 and π, where the cosine is flat. The
    // angle does not depend on the lengths, so the products are taken on the
    // vectors as given (scaled by powers of two, which is exact): normalising
    // each first rounds the two differently, and exactly parallel vectors
    // would show a sine of a few ulps. atan2 of a non-negative sine lies in
    // [0, π] whatever the rounding.
    const double nx = a.y * b.z - a.z * b.y;
    const double ny = a.z * b.x - a.x * b.z;
    const double nz = a.x * b.y - a.y * b.x;
    const double angle = std::atan2(std::hypot(nx, ny, nz), a.x * b.x + a.y * b.y + a.z * b.z);
    const double s = nx * ref.x() + ny * ref.y() + nz * ref.z();
    return s < 0.0 ? -angle : angle;
}

std::shared_ptr<Vec3> operator*(std::shared_ptr<Vec3> const& v, double s) {
    const Vec3& a = require(v, "Vec3 operator*", "v", kVec3);
    return makeVec3(a.x() * s, a.y() * s, a.z() * s);
}

double operator*(std::shared_ptr<Vec3> const& a, std::shared_ptr<Vec3> const& b) {
    const Vec3& l = require(a, "Vec3 operator*", "a", kVec3);
    return l.dot(b);
}

std::shared_ptr<Vec3> operator-(std::shared_ptr<Vec3> const& a, std::shared_ptr<Vec3> const& b) {
    const Vec3& l = require(a, "Vec3 operator-", "a", kVec3);
    const Vec3& r = require(b, "Vec3 operator-", "b", kVec3);
    return makeVec3(l.x() - r.x(), l.y() - r.y(), l.z() - r.z());
}

}  // namespace Kelvo::Math
