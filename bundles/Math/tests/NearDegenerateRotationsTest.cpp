// Angles and rotations between directions that are nearly parallel or nearly
// opposite, where an angle taken from its cosine alone loses half its digits.
// Every expected value is worked from the geometry of the case: a direction
// (1, t, 0) lies atan(t) from the x axis, and a half angle near π/2 is written
// with the half angle φ/2 of the small remainder, so no expected value itself
// suffers the loss under test.

#include "MathTestSupport.h"

#include <kelvo/Math/AffineTransform.h>
#include <kelvo/Math/Quat.h>
#include <kelvo/Math/Vec3.h>

#include <cmath>

using namespace MathTest;
using Kelvo::Math::AffineTransform;
using Kelvo::Math::Quat;
using Kelvo::Math::Vec3;

namespace {

constexpr double kExact = 1e-15;

V3 scaled(const V3& v, double s) { return {v[0] * s, v[1] * s, v[2] * s}; }
V3 sum(const V3& a, const V3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 unitOf(const V3& v) { return scaled(v, 1.0 / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])); }
std::shared_ptr<Vec3> vecOf(const V3& v) { return vec(v[0], v[1], v[2]); }

// A turn by φ, or by π − φ on the far side, about a unit axis: the angle and
// the quaternion (axis·sin(angle/2), cos(angle/2)). On the far side the half
// angle is π/2 − φ/2, whose sine and cosine are cos(φ/2) and sin(φ/2).
struct Turn {
    double phi;
    bool farSide;
    V3 axis;

    double angle() const { return farSide ? kPi - phi : phi; }
    double sinHalf() const { return farSide ? std::cos(phi / 2) : std::sin(phi / 2); }
    double cosHalf() const { return farSide ? std::sin(phi / 2) : std::cos(phi / 2); }
    void expectQuaternion(const std::shared_ptr<Quat>& q) const {
        expectQuat(q, axis[0] * sinHalf(), axis[1] * sinHalf(), axis[2] * sinHalf(), cosHalf(), kExact);
    }
};

// Two directions skew to the coordinate axes: u and p are orthogonal and of
// the same length 3, so u + t·p lies atan(t) from u and −u + t·p lies π − atan(t)
// from it, both turned about u × p = (−6, 6, −3). With t a power of two the
// sums are exact: the inputs are the very directions the expectations are
// worked for (a rounded input direction near π has a rounded axis as well).
const V3 kU = {1, 2, 2};
const V3 kP = {2, 1, -2};
const V3 kSkewAxis = {-2.0 / 3, 2.0 / 3, -1.0 / 3};

struct DirectionCase {
    const char* what;
    V3 from, to;
    Turn turn;  // the turn from `from` to `to`; exactly opposite ones about the axis of the half-turn rule
};

const DirectionCase kDirectionCases[] = {
    {"parallel, lengths 2 and 5", {2, 0, 0}, {5, 0, 0}, {0.0, false, {0, 0, 1}}},
    {"1e-12", {1, 0, 0}, {1, 1e-12, 0}, {std::atan(1e-12), false, {0, 0, 1}}},
    {"1e-8, lengths 1 and 1/4", {1, 0, 0}, {0.25, 0.25 * 1e-8, 0}, {std::atan(1e-8), false, {0, 0, 1}}},
    {"1e-6, lengths 4 and 1", {4, 0, 0}, {1, 1e-6, 0}, {std::atan(1e-6), false, {0, 0, 1}}},
    {"pi - 1e-8", {1, 0, 0}, {-1, 1e-8, 0}, {std::atan(1e-8), true, {0, 0, 1}}},
    {"pi - 1e-12 the other way, lengths 2 and 1/2",
     {2, 0, 0},
     {-0.5, -0.5 * 1e-12, 0},
     {std::atan(1e-12), true, {0, 0, -1}}},
    // (0, 3, 0) × (0, 0, 1) = (3, 0, 0): the half turn is about x.
    {"opposite, lengths 3 and 1/2", {0, 3, 0}, {0, -0.5, 0}, {0.0, true, {1, 0, 0}}},
    {"skew, 2^-27", kU, sum(kU, scaled(kP, 0x1p-27)), {std::atan(0x1p-27), false, kSkewAxis}},
    {"skew, pi - 2^-27", kU, sum(scaled(kU, -1), scaled(kP, 0x1p-27)), {std::atan(0x1p-27), true, kSkewAxis}},
    {"skew, pi - 2^-40, lengths 6 and 3/2",
     scaled(kU, 2),
     scaled(sum(scaled(kU, -1), scaled(kP, 0x1p-40)), 0.5),
     {std::atan(0x1p-40), true, kSkewAxis}},
    {"skew parallel, lengths 1 and 10", {1, 2, 3}, {10, 20, 30}, {0.0, false, {0, 0, 1}}},
    // (1, 2, 3) × (1, 0, 0) = (0, 3, −2): the half turn is about its direction.
    {"skew opposite, lengths 1 and 10",
     {1, 2, 3},
     {-10, -20, -30},
     {0.0, true, {0, 3 / std::sqrt(13.0), -2 / std::sqrt(13.0)}}},
};

}  // namespace

TEST(NearDegenerateRotations, AngleBetweenVectorsKeepsEveryDigitNearZeroAndPi) {
    for (const auto& c : kDirectionCases) {
        SCOPED_TRACE(c.what);
        const double expected = c.turn.angle();
        const auto from = vecOf(c.from);
        const auto to = vecOf(c.to);
        const auto along = vecOf(c.turn.axis);
        const auto against = vecOf(scaled(c.turn.axis, -1));
        if (c.turn.phi == 0.0) {
            // Exactly (anti)parallel: no turning sense, so only the size is fixed.
            EXPECT_NEAR(std::abs(Vec3::angle_between_vectors(from, to, along)), expected, kExact);
            continue;
        }
        EXPECT_NEAR(Vec3::angle_between_vectors(from, to, along), expected, kExact);
        EXPECT_NEAR(Vec3::angle_between_vectors(from, to, against), -expected, kExact);
    }
}

TEST(NearDegenerateRotations, FromToTurnsTheFirstDirectionOntoTheSecond) {
    for (const auto& c : kDirectionCases) {
        SCOPED_TRACE(c.what);
        const auto q = Quat::from_to(vecOf(c.from), vecOf(c.to));
        c.turn.expectQuaternion(q);
        const V3 target = unitOf(c.to);
        expectVec3(q->rotate(vecOf(unitOf(c.from))), target[0], target[1], target[2], kExact);
    }
    // Near a half turn the cross product keeps a rounding part along _from; a
    // rotation about that tilted axis misses `to` by far more than rounding.
    const double farCases[][2][3] = {{{0.6, 0.7, 0.9}, {-0.599999999999999, -0.7, -0.9}},
                                     {{3.0, 4.0, 12.0}, {-3.0, -4.0 - 3e-15, -12.0}},
                                     {{-0.3, 5.0, 0.1}, {3.0, -50.0, -1.0 + 1e-13}}};
    for (const auto& pair : farCases) {
        const V3 from = {pair[0][0], pair[0][1], pair[0][2]};
        const V3 to = {pair[1][0], pair[1][1], pair[1][2]};
        SCOPED_TRACE(testing::Message() << to[0] << "," << to[1] << "," << to[2]);
        const auto q = Quat::from_to(vecOf(from), vecOf(to));
        const V3 target = unitOf(to);
        expectVec3(q->rotate(vecOf(unitOf(from))), target[0], target[1], target[2], kExact);
    }
}

TEST(NearDegenerateRotations, FromAxesTurnsFramesAHairOffTheAxes) {
    struct Case {
        const char* what;
        V3 newZ, newX;
        Turn turn;
    };
    const Case cases[] = {
        {"x along the x axis", {0, 0, 1}, {1, 0, 0}, {0.0, false, {0, 0, 1}}},
        {"x turned by 1e-12", {0, 0, 1}, {1, 1e-12, 0}, {std::atan(1e-12), false, {0, 0, 1}}},
        {"x turned by 1e-8", {0, 0, 2}, {4, 4e-8, 0}, {std::atan(1e-8), false, {0, 0, 1}}},
        {"x turned by pi - 1e-8", {0, 0, 1}, {-1, 1e-8, 0}, {std::atan(1e-8), true, {0, 0, 1}}},
        {"x turned by -(pi - 1e-12)", {0, 0, 1}, {-1, -1e-12, 0}, {std::atan(1e-12), true, {0, 0, -1}}},
        // A half turn about z: sin(π/2) about z and cos(π/2), zero to rounding.
        {"x turned by pi", {0, 0, 1}, {-2, 0, 0}, {0.0, true, {0, 0, 1}}},
        {"z tilted by 1e-8 about y", {2 * 1e-8, 0, 2}, {1, 0, 0}, {std::atan(1e-8), false, {0, 1, 0}}},
        {"z tilted by pi - 1e-12 about y", {1e-12, 0, -1}, {-1, 0, 0}, {std::atan(1e-12), true, {0, 1, 0}}},
        // (0, 0, 1) × (0, 1, 0) = (−1, 0, 0): the half turn is about −x, which keeps x.
        {"z turned over", {0, 0, -1}, {1, 0, 0}, {0.0, true, {-1, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.turn.expectQuaternion(AffineTransform::from_axes(vecOf(c.newZ), vecOf(c.newX), nullptr)->rotation());
    }

    // Skew frames a hair off a half turn: the z column is new_Z's direction
    // and the x column that of new_X's part across it.
    const V3 skew[][2] = {{sum(scaled(kU, -1), scaled(kP, 1e-12)), kP},
                          {{1e-9, -1e-9, -1}, {1, 1e-8, 1e-9}},
                          {sum(kU, scaled(kP, 1e-8)), sum(kP, scaled(kU, 1e-7))}};
    for (const auto& f : skew) {
        SCOPED_TRACE(testing::Message() << f[0][0] << "," << f[0][1] << "," << f[0][2]);
        const M3 r = matrixOf(*AffineTransform::from_axes(vecOf(f[0]), vecOf(f[1]), nullptr)->rotation());
        const V3 z = unitOf(f[0]);
        const double along = f[1][0] * z[0] + f[1][1] * z[1] + f[1][2] * z[2];
        const V3 x = unitOf(sum(f[1], scaled(z, -along)));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(r[i][2], z[i], kExact) << "z column " << i;
            EXPECT_NEAR(r[i][0], x[i], kExact) << "x column " << i;
        }
    }
}

// Integer vectors and their integer multiples are exactly parallel, and every
// product of their components is exact: the angle must come out exactly 0, or
// exactly π for opposite directions, not a rounding residue of a few 1e-17.
TEST(NearDegenerateRotations, AngleBetweenExactlyParallelVectorsIsExactlyZeroOrPi) {
    const auto z = vec(0, 0, 1);
    EXPECT_EQ(Vec3::angle_between_vectors(vec(1, 2, 5), vec(3, 6, 15), z), 0.0);
    for (int x = -3; x <= 3; ++x) {
        for (int y = -3; y <= 3; ++y) {
            for (int w = -4; w <= 4; w += 2) {
                if (x == 0 && y == 0 && w == 0) continue;
                const V3 p = {double(x * 7), double(y * 11 + x), double(w * 13 - y)};
                for (int k = 2; k <= 9; ++k) {
                    SCOPED_TRACE(testing::Message() << p[0] << "," << p[1] << "," << p[2] << " times " << k);
                    const auto v = vecOf(p);
                    EXPECT_EQ(Vec3::angle_between_vectors(v, vecOf(scaled(p, k)), z), 0.0);
                    EXPECT_EQ(Vec3::angle_between_vectors(vecOf(scaled(p, k)), v, z), 0.0);
                    EXPECT_EQ(Vec3::angle_between_vectors(v, vecOf(scaled(p, -k)), z), kPi);
                }
            }
        }
    }
}

// Lengths far outside the unit range still give the angle between the
// directions, where squaring a component would overflow or underflow.
TEST(NearDegenerateRotations, AngleBetweenVectorsOfExtremeLengths) {
    const struct {
        const char* what;
        V3 from, to;
        double expected;
    } cases[] = {
        {"right angle, 1e200", {1e200, 0, 0}, {0, 3e200, 0}, kPi / 2},
        {"1e-6 apart, 1e300", {1e300, 0, 0}, {1e300, 1e294, 0}, std::atan(1e-6)},
        {"opposite, 1e300 and 1e-3", {-1e300, 0, 0}, {1e-3, 0, 0}, kPi},
        {"2^-27 apart, 1e-7", {1e-7, 0, 0}, {1e-7, 1e-7 * 0x1p-27, 0}, std::atan(0x1p-27)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(Vec3::angle_between_vectors(vecOf(c.from), vecOf(c.to), vec(0, 0, 1)), c.expected, kExact);
    }
    EXPECT_TRUE(std::isnan(Vec3::angle_between_vectors(vec(1, 0, 0), vec(HUGE_VAL, 1, 0), vec(0, 0, 1))))
        << "an infinite component has no direction";
}
