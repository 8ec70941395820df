#pragma once

// Independent reference computations for the Math operation tests: plain
// arrays and textbook formulas, sharing no code with the operations.

#include <kelvo/Math/Quat.h>
#include <kelvo/Math/Vec3.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace MathTest {

inline constexpr double kTol = 1e-12;
inline constexpr double kPi = 3.14159265358979323846;

using V3 = std::array<double, 3>;
using M3 = std::array<std::array<double, 3>, 3>;

inline M3 multiply(const M3& a, const M3& b) {
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

inline V3 transformBy(const M3& m, const V3& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Right-handed rotation by `angle` about coordinate axis 0 (x), 1 (y) or 2 (z).
inline M3 axisRotation(int axis, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    switch (axis) {
        case 0: return M3{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
        case 1: return M3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
        default: return M3{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
    }
}

// Rotation matrix of a unit quaternion (x, y, z, w), textbook form.
inline M3 matrixOf(double x, double y, double z, double w) {
    return M3{{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
               {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
               {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
}

inline M3 matrixOf(const Kelvo::Math::Quat& q) { return matrixOf(q.x(), q.y(), q.z(), q.w()); }

inline void expectMatrixNear(const M3& actual, const M3& expected, double tol = kTol) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(actual[i][j], expected[i][j], tol) << "element " << i << j;
}

inline void expectVec3(const std::shared_ptr<Kelvo::Math::Vec3>& v, double x, double y, double z, double tol = kTol) {
    ASSERT_TRUE(v);
    EXPECT_NEAR(v->x(), x, tol);
    EXPECT_NEAR(v->y(), y, tol);
    EXPECT_NEAR(v->z(), z, tol);
}

inline void expectQuat(const std::shared_ptr<Kelvo::Math::Quat>& q, double x, double y, double z, double w,
                       double tol = kTol) {
    ASSERT_TRUE(q);
    EXPECT_NEAR(q->x(), x, tol);
    EXPECT_NEAR(q->y(), y, tol);
    EXPECT_NEAR(q->z(), z, tol);
    EXPECT_NEAR(q->w(), w, tol);
}

inline std::shared_ptr<Kelvo::Math::Vec3> vec(double x, double y, double z) {
    return Kelvo::Math::Vec3::from_xyz(x, y, z);
}

inline std::shared_ptr<Kelvo::Math::Quat> quat(double x, double y, double z, double w) {
    return Kelvo::Math::Quat::from_xyzw(x, y, z, w);
}

// A few unit rotations about skew axes, for identity checks.
inline std::array<std::array<double, 4>, 4> sampleAxisAngles() {
    return {{{0.3, -1.2, 0.5, 0.7}, {1.0, 1.0, 1.0, 2.9}, {-0.2, 0.1, -3.0, -1.4}, {0.0, 2.0, 0.0, 3.1}}};
}

// Runs `call` and checks that it throws std::runtime_error whose message
// mentions `needle`.
template <class F>
void expectRuntimeError(F&& call, const std::string& needle) {
    try {
        call();
        ADD_FAILURE() << "no exception; expected one mentioning " << needle;
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(needle), std::string::npos) << e.what();
    }
}

}  // namespace MathTest
