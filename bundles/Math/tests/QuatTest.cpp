/*
 * Checks the quaternion class against values built without it: rotation matrices composed from
 * single-axis turns, Rodrigues' formula, and products worked by hand. Each Euler factory is looked
 * up in a table by its order name, and eulerMatrix rebuilds the expected matrix from that same
 * name, so one loop covers every order. Rotations are compared as matrices where possible, because
 * q and −q give the same rotation. The last test passes empty pointers to each entry point and
 * expects a runtime error that names the empty parameter.
 */
#include "MathTestSupport.h"

#include <kelvo/Math/Quat.h>
#include <kelvo/Math/Vec3.h>

#include <cmath>
#include <limits>
#include <string>

using namespace MathTest;
using Kelvo::Math::Quat;
using Kelvo::Math::Vec3;
using Kelvo::Math::operator*;

namespace {

using EulerFn = std::shared_ptr<Quat> (*)(double, double, double);

// Pairs an order name with its factory, so the name can drive eulerMatrix while the function
// pointer drives the code under test.
struct EulerOrder {
    const char* name;  // axis letters, then s (static axes) or r (rotating axes)
    EulerFn fn;
};

// Twelve static orders are followed by twelve rotating ones. Each name must match its factory,
// because the test trusts the name to build the expected matrix.
const EulerOrder kOrders[] = {
    {"xyzs", &Quat::from_euler_angles_xyzs}, {"xyxs", &Quat::from_euler_angles_xyxs},
    {"xzys", &Quat::from_euler_angles_xzys}, {"xzxs", &Quat::from_euler_angles_xzxs},
    {"yzxs", &Quat::from_euler_angles_yzxs}, {"yzys", &Quat::from_euler_angles_yzys},
    {"yxzs", &Quat::from_euler_angles_yxzs}, {"yxys", &Quat::from_euler_angles_yxys},
    {"zxys", &Quat::from_euler_angles_zxys}, {"zxzs", &Quat::from_euler_angles_zxzs},
    {"zyxs", &Quat::from_euler_angles_zyxs}, {"zyzs", &Quat::from_euler_angles_zyzs},
    {"zyxr", &Quat::from_euler_angles_zyxr}, {"xyxr", &Quat::from_euler_angles_xyxr},
    {"yzxr", &Quat::from_euler_angles_yzxr}, {"xzxr", &Quat::from_euler_angles_xzxr},
    {"xzyr", &Quat::from_euler_angles_xzyr}, {"yzyr", &Quat::from_euler_angles_yzyr},
    {"zxyr", &Quat::from_euler_angles_zxyr}, {"yxyr", &Quat::from_euler_angles_yxyr},
    {"yxzr", &Quat::from_euler_angles_yxzr}, {"zxzr", &Quat::from_euler_angles_zxzr},
    {"xyzr", &Quat::from_euler_angles_xyzr}, {"zyzr", &Quat::from_euler_angles_zyzr},
};

// Maps x, y and z to 0, 1 and 2 by their distance from 'x'. Only those three lower-case letters
// give a valid axis.
int axisIndex(char letter) { return letter - 'x'; }

// Static axes: turn about the first axis by alpha, then about the fixed second
// axis by beta, then about the fixed third by gamma. Rotating axes: each turn
// is about the axis as already turned, which composes in the opposite order.
M3 eulerMatrix(const std::string& order, double alpha, double beta, double gamma) {
    const M3 a = axisRotation(axisIndex(order[0]), alpha);
    const M3 b = axisRotation(axisIndex(order[1]), beta);
    const M3 g = axisRotation(axisIndex(order[2]), gamma);
    // Any fourth letter other than 's' takes the rotating branch. With column vectors the
    // rightmost matrix acts first, so g·b·a applies alpha first.
    if (order[3] == 's') {
        return multiply(g, multiply(b, a));
    }
    return multiply(a, multiply(b, g));
}

double norm(const Quat& q) { return std::sqrt(q.x() * q.x() + q.y() * q.y() + q.z() * q.z() + q.w() * q.w()); }

std::shared_ptr<Quat> sampleRotation(const std::array<double, 4>& s) {
    return Quat::angle_axis(s[3], vec(s[0], s[1], s[2]));
}

}  // namespace

// Four angle triples for each of the 24 orders give 96 cases. The triples mix signs and include a
// middle angle of 3.0 and a zero first angle.
TEST(QuatEulerTest, AllTwentyFourOrdersMatchHandBuiltMatrices) {
    const double angles[][3] = {{0.3, -0.7, 1.1}, {2.5, 0.4, -2.9}, {-1.3, 1.5, 0.2}, {0.0, 3.0, -0.5}};
    for (const auto& order : kOrders) {
        for (const auto& a : angles) {
            SCOPED_TRACE(testing::Message() << order.name << " " << a[0] << " " << a[1] << " " << a[2]);
            auto q = order.fn(a[0], a[1], a[2]);
            ASSERT_TRUE(q);
            EXPECT_NEAR(norm(*q), 1.0, kTol);
            // Comparing matrices rather than components keeps the check independent of the
            // quaternion's sign.
            expectMatrixNear(matrixOf(*q), eulerMatrix(order.name, a[0], a[1], a[2]));
        }
    }
}

TEST(QuatEulerTest, RelationsBetweenOrders) {
    const double a = 0.4, b = -1.1, g = 2.3;
    auto xyzs = Quat::from_euler_angles_xyzs(a, b, g);
    auto plain = Quat::from_euler_angles(a, b, g);
    expectQuat(plain, xyzs->x(), xyzs->y(), xyzs->z(), xyzs->w(), 0.0);
    // The rotating order read backwards is the static one with the angles swapped.
    auto zyxr = Quat::from_euler_angles_zyxr(g, b, a);
    expectQuat(zyxr, xyzs->x(), xyzs->y(), xyzs->z(), xyzs->w(), 0.0);
    // With one non-zero angle the result is a half-angle turn about x: a = 0.4 gives (sin 0.2, 0,
    // 0, cos 0.2) ≈ (0.199, 0, 0, 0.980).
    expectQuat(Quat::from_euler_angles_xyzs(a, 0, 0), std::sin(a / 2), 0, 0, std::cos(a / 2));
}

TEST(QuatTest, HamiltonProductAndComposition) {
    // Unit quaternion algebra: i·j = k, j·i = −k, i·i = −1.
    auto i = quat(1, 0, 0, 0);
    auto j = quat(0, 1, 0, 0);
    expectQuat(i * j, 0, 0, 1, 0);
    expectQuat(j * i, 0, 0, -1, 0);
    expectQuat(i * i, 0, 0, 0, -1);
    // Components are (x, y, z, w): w = 4·8 − (1·5 + 2·6 + 3·7) = −6, x = 4·5 + 1·8 + 2·7 − 3·6 =
    // 24, y = 4·6 − 1·7 + 2·8 + 3·5 = 48, z = 4·7 + 1·6 − 2·5 + 3·8 = 48.
    expectQuat(quat(1, 2, 3, 4) * quat(5, 6, 7, 8), 24, 48, 48, -6);  // hand-worked

    // a ⊗ b turns by b first, then by a: as rotations and as matrices.
    const auto samples = sampleAxisAngles();
    auto v = vec(0.3, -2.0, 1.7);
    // Pairs each sample with the next one. Writing k + 1 < size avoids the unsigned wrap that size
    // − 1 would give on an empty list.
    for (std::size_t k = 0; k + 1 < samples.size(); ++k) {
        auto a = sampleRotation(samples[k]);
        auto b = sampleRotation(samples[k + 1]);
        auto ab = a * b;
        auto twice = a->rotate(b->rotate(v));
        auto once = ab->rotate(v);
        expectVec3(once, twice->x(), twice->y(), twice->z());
        // The matrix of a ⊗ b must equal matrix(a)·matrix(b), in that order.
        expectMatrixNear(matrixOf(*ab), multiply(matrixOf(*a), matrixOf(*b)));
    }
}

TEST(QuatTest, RotateMatchesMatrixAndScalesByNormSquared) {
    for (const auto& s : sampleAxisAngles()) {
        auto q = sampleRotation(s);
        const V3 v = {1.5, -0.25, 2.0};
        const V3 expected = transformBy(matrixOf(*q), v);
        expectVec3(q->rotate(vec(v[0], v[1], v[2])), expected[0], expected[1], expected[2]);
    }
    // A non-unit quaternion scales as well as turns, by its squared norm. (0, 0, 0, 2) has norm²
    // 4, so (1, −2, 3) becomes (4, −8, 12).
    expectVec3(quat(0, 0, 0, 2)->rotate(vec(1, -2, 3)), 4, -8, 12);
    // Quarter turn about z takes x to y.
    const double h = std::sqrt(0.5);
    // (0, 0, √½, √½) is a 90° turn about z, since sin 45° = cos 45° = √½.
    expectVec3(quat(0, 0, h, h)->rotate(Vec3::X_AXIS()), 0, 1, 0);
}

TEST(QuatTest, ConjugateInverseAndNormal) {
    auto q = quat(0.5, -1.0, 2.0, 3.0);
    expectQuat(q->conj(), -0.5, 1.0, -2.0, 3.0, 0.0);
    // q ⊗ q⁻¹ is the identity for any non-zero q, not only unit ones.
    expectQuat(q * q->inverse(), 0, 0, 0, 1);
    expectQuat(q->inverse() * q, 0, 0, 0, 1);
    expectQuat(quat(0, 0, 0, 2)->inverse(), 0, 0, 0, 0.5);
    expectQuat(quat(0, 0, 0, 2)->conj(), 0, 0, 0, 2);
    // A zero quaternion has no inverse. Its components come out NaN rather than raising an error.
    auto zeroInverse = quat(0, 0, 0, 0)->inverse();
    EXPECT_TRUE(std::isnan(zeroInverse->x()) && std::isnan(zeroInverse->w()));

    auto n = Quat::normal(q);
    EXPECT_NE(n, q);
    const double len = std::sqrt(0.25 + 1 + 4 + 9);
    expectQuat(n, 0.5 / len, -1.0 / len, 2.0 / len, 3.0 / len);
    expectQuat(q, 0.5, -1.0, 2.0, 3.0, 0.0);  // operand unchanged

    auto two = quat(0, 0, 0, 2);
    auto unit = Quat::normal(two);
    EXPECT_NE(unit, two);
    expectQuat(unit, 0, 0, 0, 1);

    // When there is nothing to scale, as with a zero quaternion or one holding NaN, normal returns
    // the same pointer rather than a new object.
    auto zero = quat(0, 0, 0, 0);
    EXPECT_EQ(Quat::normal(zero), zero) << "nothing to scale: the very object comes back";
    auto nan = quat(std::numeric_limits<double>::quiet_NaN(), 0, 0, 1);
    EXPECT_EQ(Quat::normal(nan), nan);
}

TEST(QuatTest, AngleAxis) {
    // The axis (0, 0, 2) is normalised. Angle π gives z = sin(π/2) = 1 and w = cos(π/2), which is
    // only near zero in floating point.
    expectQuat(Quat::angle_axis(kPi, vec(0, 0, 2)), 0, 0, 1, std::cos(kPi / 2));
    // A zero axis, or one as short as 1e-17, has no direction, so the result is the identity
    // whatever the angle.
    expectQuat(Quat::angle_axis(1.2, vec(0, 0, 0)), 0, 0, 0, 1, 0.0);
    expectQuat(Quat::angle_axis(1.2, vec(1e-17, 0, 0)), 0, 0, 0, 1, 0.0);
    for (const auto& s : sampleAxisAngles()) {
        auto q = sampleRotation(s);
        const double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        // Rodrigues' formula, built independently.
        const double kx = s[0] / len, ky = s[1] / len, kz = s[2] / len, c = std::cos(s[3]), sn = std::sin(s[3]);
        // K is the cross-product matrix of the unit axis, and R = I + sin θ·K + (1 − cos θ)·K² is
        // the rotation by θ about that axis.
        const M3 K = {{{0, -kz, ky}, {kz, 0, -kx}, {-ky, kx, 0}}};
        const M3 K2 = multiply(K, K);
        M3 R{};
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                R[r][col] = (r == col ? 1.0 : 0.0) + sn * K[r][col] + (1 - c) * K2[r][col];
        expectMatrixNear(matrixOf(*q), R);
    }
}

TEST(QuatTest, FromTo) {
    const double h = std::sqrt(0.5);
    expectQuat(Quat::from_to(vec(1, 0, 0), vec(0, 1, 0)), 0, 0, h, h);
    // Parallel vectors of different lengths give the identity. Opposite vectors give a half turn,
    // here (0, −1, 0, 0). A zero _from gives the all-zero quaternion, which is not a rotation.
    expectQuat(Quat::from_to(vec(1, 0, 0), vec(2, 0, 0)), 0, 0, 0, 1, 0.0);
    expectQuat(Quat::from_to(vec(1, 0, 0), vec(-1, 0, 0)), 0, -1, 0, 0, 0.0);
    expectQuat(Quat::from_to(vec(0, 0, 0), vec(0, 1, 0)), 0, 0, 0, 0, 0.0);

    // General directions: the result turns the direction of _from onto that of to.
    const V3 pairs[][2] = {{{1, 2, 3}, {-2, 0.5, 1}}, {{0, 0, 1}, {0.3, -0.4, -5}}, {{-1, -1, 0}, {4, 0, 0.1}}};
    for (const auto& p : pairs) {
        auto f = vec(p[0][0], p[0][1], p[0][2]);
        auto t = vec(p[1][0], p[1][1], p[1][2]);
        auto q = Quat::from_to(f, t);
        EXPECT_NEAR(norm(*q), 1.0, kTol);
        auto turned = q->rotate(f);
        // Rotation keeps the length of f, so the turned vector is t rescaled to |f|, that is
        // t·|f|/|t|.
        const double scale = f->length() / t->length();
        expectVec3(turned, t->x() * scale, t->y() * scale, t->z() * scale);
    }
}

// The second argument of each check is the quoted parameter name expected in the error message.
TEST(QuatTest, EmptyArgumentsRaiseInsteadOfCrashing) {
    std::shared_ptr<Quat> noQuat;
    std::shared_ptr<Vec3> noVec;
    auto q = quat(0, 0, 0, 1);
    expectRuntimeError([&] { q->rotate(noVec); }, "'v'");
    expectRuntimeError([&] { Quat::angle_axis(1.0, noVec); }, "'axis'");
    expectRuntimeError([&] { Quat::from_to(noVec, vec(1, 0, 0)); }, "'_from'");
    expectRuntimeError([&] { Quat::from_to(vec(1, 0, 0), noVec); }, "'to'");
    expectRuntimeError([&] { Quat::normal(noQuat); }, "'q'");
    expectRuntimeError([&] { (void)(noQuat * q); }, "'a'");
    expectRuntimeError([&] { (void)(q * noQuat); }, "'b'");
}
