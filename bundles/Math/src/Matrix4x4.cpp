/*
 * Builds 4×4 matrices from sixteen row-major elements, from four row or column vectors, or from a
 * position and a quaternion, and reads a translation and a rotation back out. from_vec3_quat
 * writes the normalised rotation from rotationBlock into the upper-left 3×3 block and the position
 * into the last column. get_affine_translation and get_affine_rotation read those same places
 * back. transpose and copy start from elementsOf, the row-major elements of this matrix, and
 * rebuild through makeMatrix4x4.
 */
#include "MathFields.h"

#include <cmath>

namespace Kelvo::Math {

using Detail::elementsOf;
using Detail::elementsOfLines;
using Detail::makeMatrix4x4;

// Returns the rotation matrix of q in row-major order after normalising q, so a quaternion of any
// nonzero norm gives a pure rotation. A zero quaternion comes back from Quat::normal unchanged and
// yields the identity. Example: q = (0, 0, √½, √½) gives rows (0, −1, 0), (1, 0, 0), (0, 0, 1), a
// quarter turn taking x to y.
std::array<double, 9> Detail::rotationBlock(const std::shared_ptr<Quat>& q) {
    const auto n = Quat::normal(q);
    const double x = n->x();
    const double y = n->y();
    const double z = n->z();
    const double w = n->w();
    return {1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y - w * z),       2.0 * (x * z + w * y),
            2.0 * (x * y + w * z),       1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z - w * x),
            2.0 * (x * z - w * y),       2.0 * (y * z + w * x),       1.0 - 2.0 * (x * x + y * y)};
}

std::shared_ptr<Matrix4x4> Matrix4x4::from_row_major(double r0c0, double r0c1, double r0c2, double r0c3, double r1c0,
                                                     double r1c1, double r1c2, double r1c3, double r2c0, double r2c1,
                                                     double r2c2, double r2c3, double r3c0, double r3c1, double r3c2,
                                                     double r3c3) {
    return makeMatrix4x4(
        {r0c0, r0c1, r0c2, r0c3, r1c0, r1c1, r1c2, r1c3, r2c0, r2c1, r2c2, r2c3, r3c0, r3c1, r3c2, r3c3});
}

std::shared_ptr<Matrix4x4> Matrix4x4::from_rows(const std::vector<double>& r0, const std::vector<double>& r1,
                                                const std::vector<double>& r2, const std::vector<double>& r3) {
    return makeMatrix4x4(
        elementsOfLines<4>({&r0, &r1, &r2, &r3}, false, "Matrix4x4::from_rows", {"r0", "r1", "r2", "r3"}));
}

std::shared_ptr<Matrix4x4> Matrix4x4::from_columns(const std::vector<double>& c0, const std::vector<double>& c1,
                                                   const std::vector<double>& c2, const std::vector<double>& c3) {
    return makeMatrix4x4(
        elementsOfLines<4>({&c0, &c1, &c2, &c3}, true, "Matrix4x4::from_columns", {"c0", "c1", "c2", "c3"}));
}

std::shared_ptr<Matrix4x4> Matrix4x4::from_vec3_quat(const std::shared_ptr<Vec3>& v, const std::shared_ptr<Quat>& q) {
    const Vec3& p = Detail::require(v, "Matrix4x4::from_vec3_quat", "v", "Kelvo::Math::Vec3");
    // q is only checked here, because rotationBlock takes the pointer itself.
    Detail::require(q, "Matrix4x4::from_vec3_quat", "q", "Kelvo::Math::Quat");
    const auto r = Detail::rotationBlock(q);
    return makeMatrix4x4(
        {r[0], r[1], r[2], p.x(), r[3], r[4], r[5], p.y(), r[6], r[7], r[8], p.z(), 0.0, 0.0, 0.0, 1.0});
}

std::shared_ptr<Matrix4x4> Matrix4x4::transpose() const {
    const auto e = elementsOf(*this);
    std::array<double, 16> t{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            t[r * 4 + c] = e[c * 4 + r];
        }
    }
    return makeMatrix4x4(t);
}

std::shared_ptr<Matrix4x4> Matrix4x4::copy() const { return makeMatrix4x4(elementsOf(*this)); }

std::shared_ptr<Vec3> Matrix4x4::get_affine_translation() const { return Detail::makeVec3(e03(), e13(), e23()); }

std::shared_ptr<Quat> Matrix4x4::get_affine_rotation() const {
    // For a pure rotation block these are 4w², 4x², 4y² and 4z². The four always sum to 4, so the
    // largest is at least 1 and the square root below never divides by zero. Identity: t = {4, 0,
    // 0, 0}, m = 0, w = 4, f = 0.25, giving (0, 0, 0, 1).
    const double t[4] = {1.0 + e00() + e11() + e22(), 1.0 + e00() - e11() - e22(), 1.0 - e00() + e11() - e22(),
                         1.0 - e00() - e11() + e22()};
    // The largest of the four traces gives the best conditioned formula; a tie
    // keeps the lower index.
    int m = 0;
    for (int i = 1; i < 4; ++i) {
        if (t[i] > t[m]) {
            m = i;
        }
    }
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 0.0;
    // Each branch holds four times the chosen component times each component. A half turn about z
    // has t = {0, 0, 0, 4}, so m = 3, z = 4, w = 0, and f = 0.25 gives (0, 0, 1, 0).
    switch (m) {
        case 0:
            x = e21() - e12();
            y = e02() - e20();
            z = e10() - e01();
            w = t[0];
            break;
        case 1:
            x = t[1];
            y = e10() + e01();
            z = e20() + e02();
            w = e21() - e12();
            break;
        case 2:
            x = e10() + e01();
            y = t[2];
            z = e21() + e12();
            w = e02() - e20();
            break;
        default:
            x = e20() + e02();
            y = e21() + e12();
            z = t[3];
            w = e10() - e01();
            break;
    }
    double f = std::sqrt(0.25 / t[m]);
    // q and −q are the same rotation; flipping the sign makes the returned w non-negative.
    if (w < 0.0) {
        f = -f;
    }
    return Detail::makeQuat(f * x, f * y, f * z, f * w);
}

}  // namespace Kelvo::Math
