// Lengths and unit directions of vectors and quaternions over the whole range
// of finite doubles: far outside the range where the plain sum of squares is a
// normal number they still give the right length and a unit result, and inside
// it they give exactly the plain formula.

#include "MathTestSupport.h"

#include <kelvo/Math/Quat.h>
#include <kelvo/Math/Vec2.h>
#include <kelvo/Math/Vec3.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using Kelvo::Math::Quat;
using Kelvo::Math::Vec2;
using Kelvo::Math::Vec3;

// Scales of inputs whose plain sum of squares overflows, underflows to zero or
// is subnormal, next to ordinary ones.
const double kScales[] = {1.0, 1e-3, 1e150, 1e200, 1e300, 3e307, 1e-150, 1e-170, 1e-200, 1e-310, 4.9e-324};

TEST(NormsTest, LengthsAndUnitResultsAtEveryScale) {
    for (const double scale : kScales) {
        SCOPED_TRACE(scale);
        // (3, 4) and (3, 4, 0) have length 5; a denormal scale loses digits of
        // the components themselves, so the tolerance follows their precision.
        const double x = 3.0 * scale;
        const double y = 4.0 * scale;
        const double exact = std::hypot(x, y);
        const double tolerance = scale < 1e-300 ? 0.5 : 1e-15;
        EXPECT_NEAR(Vec2::from_xy(x, y)->length() / exact, 1.0, 1e-15);
        EXPECT_NEAR(Vec3::from_xyz(x, y, 0.0)->length() / exact, 1.0, 1e-15);

        const auto v2 = Vec2::from_xy(x, y)->normal();
        EXPECT_NEAR(v2->x(), x / exact, tolerance);
        EXPECT_NEAR(std::hypot(v2->x(), v2->y()), 1.0, 1e-15);
        const auto v3 = Vec3::from_xyz(x, y, -x)->normal();
        EXPECT_NEAR(std::hypot(v3->x(), v3->y(), v3->z()), 1.0, 1e-15);
        EXPECT_NEAR(v3->x(), -v3->z(), 1e-15);

        // A quarter turn about x: (sin 45°, 0, 0, cos 45°) times the scale.
        const double h = std::sqrt(0.5);
        const auto q = Quat::normal(Quat::from_xyzw(h * scale, 0.0, 0.0, h * scale));
        EXPECT_NEAR(q->x(), h, tolerance);
        EXPECT_NEAR(q->w(), h, tolerance);
        EXPECT_NEAR(q->x() * q->x() + q->w() * q->w(), 1.0, 1e-15);
    }
    // The largest finite components.
    const double big = std::numeric_limits<double>::max();
    EXPECT_EQ(Vec3::from_xyz(big, 0.0, 0.0)->length(), big);
    MathTest::expectVec3(Vec3::from_xyz(big, big, 0.0)->normal(), std::sqrt(0.5), std::sqrt(0.5), 0.0);
}

TEST(NormsTest, OrdinaryInputsKeepThePlainFormulaBitForBit) {
    std::mt19937_64 random(48);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-150, 150);
    for (int i = 0; i < 2000; ++i) {
        const double s = std::ldexp(1.0, exponent(random));
        const double x = mantissa(random) * s, y = mantissa(random) * s, z = mantissa(random) * s,
                     w = mantissa(random) * s;
        const double n3 = std::sqrt(x * x + y * y + z * z);
        ASSERT_EQ(Vec3::from_xyz(x, y, z)->length(), n3);
        const auto u = Vec3::from_xyz(x, y, z)->normal();
        ASSERT_EQ(u->x(), x * (1.0 / n3));
        ASSERT_EQ(u->z(), z * (1.0 / n3));
        const double n2 = std::sqrt(x * x + y * y);
        ASSERT_EQ(Vec2::from_xy(x, y)->length(), n2);
        ASSERT_EQ(Vec2::from_xy(x, y)->normal()->y(), y * (1.0 / n2));
        const double n4 = std::sqrt(x * x + y * y + z * z + w * w);
        const auto q = Quat::normal(Quat::from_xyzw(x, y, z, w));
        ASSERT_EQ(q->x(), x * (1.0 / n4));
        ASSERT_EQ(q->w(), w * (1.0 / n4));
    }
}

TEST(NormsTest, InverseOfAQuaternionAtEveryScale) {
    const double h = std::sqrt(0.5);
    for (const double scale : kScales) {
        // The inverse of s·q for the unit q is conj(q)/s, where that is finite.
        if (!std::isfinite(1.0 / scale)) continue;
        SCOPED_TRACE(scale);
        const auto inverse = Quat::from_xyzw(h * scale, 0.0, 0.0, h * scale)->inverse();
        EXPECT_NEAR(inverse->x() * scale / -h, 1.0, scale < 1e-300 ? 1e-10 : 1e-15);
        EXPECT_NEAR(inverse->w() * scale / h, 1.0, scale < 1e-300 ? 1e-10 : 1e-15);
        EXPECT_EQ(inverse->y(), 0.0);
        EXPECT_EQ(inverse->z(), 0.0);
    }
    EXPECT_EQ(Quat::from_xyzw(0.0, 0.0, 0.0, 2.0)->inverse()->w(), 0.5);
    EXPECT_TRUE(std::isnan(Quat::from_xyzw(0.0, 0.0, 0.0, 0.0)->inverse()->w()));
}

TEST(NormsTest, FromToDependsOnlyOnTheDirections) {
    const double h = std::sqrt(0.5);
    // A quarter turn about x at any length of the two vectors.
    for (const double scale : kScales) {
        SCOPED_TRACE(scale);
        MathTest::expectQuat(Quat::from_to(Vec3::from_xyz(0.0, scale, 0.0), Vec3::from_xyz(0.0, 0.0, scale)), h, 0.0,
                             0.0, h, 1e-15);
        MathTest::expectQuat(Quat::from_to(Vec3::from_xyz(0.0, scale, 0.0), Vec3::from_xyz(0.0, 0.0, 1.0)), h, 0.0, 0.0,
                             h, 1e-15);
    }
    // Scaling either vector by a power of two changes no bit of the result,
    // whatever the scale: the ordinary results are those of unscaled input.
    std::mt19937_64 random(4802);
    std::uniform_real_distribution<double> component(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-900, 900);
    for (int i = 0; i < 2000; ++i) {
        const double f[3] = {component(random), component(random), component(random)};
        const double t[3] = {component(random), component(random), component(random)};
        const int ef = exponent(random);
        const int et = exponent(random);
        const auto plain = Quat::from_to(Vec3::from_xyz(f[0], f[1], f[2]), Vec3::from_xyz(t[0], t[1], t[2]));
        const auto scaled = Quat::from_to(
            Vec3::from_xyz(std::ldexp(f[0], ef), std::ldexp(f[1], ef), std::ldexp(f[2], ef)),
            Vec3::from_xyz(std::ldexp(t[0], et), std::ldexp(t[1], et), std::ldexp(t[2], et)));
        ASSERT_EQ(plain->x(), scaled->x()) << i;
        ASSERT_EQ(plain->y(), scaled->y()) << i;
        ASSERT_EQ(plain->z(), scaled->z()) << i;
        ASSERT_EQ(plain->w(), scaled->w()) << i;
    }
    // Opposite directions and a zero vector as before.
    MathTest::expectQuat(Quat::from_to(Vec3::from_xyz(1e-200, 0.0, 0.0), Vec3::from_xyz(-1e200, 0.0, 0.0)), 0.0, -1.0,
                         0.0, 0.0, 1e-15);
    MathTest::expectQuat(Quat::from_to(Vec3::from_xyz(0.0, 0.0, 0.0), Vec3::from_xyz(1.0, 0.0, 0.0)), 0.0, 0.0, 0.0,
                         0.0, 0.0);
}

TEST(NormsTest, ZeroAndNonFiniteInputsAsBefore) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Vec3::from_xyz(0.0, 0.0, 0.0)->length(), 0.0);
    MathTest::expectVec3(Vec3::from_xyz(0.0, -0.0, 0.0)->normal(), 0.0, 0.0, 0.0);
    EXPECT_EQ(Vec3::from_xyz(inf, 1.0, 0.0)->length(), inf);
    EXPECT_TRUE(std::isnan(Vec3::from_xyz(nan, 1.0, 0.0)->length()));
    EXPECT_TRUE(std::isnan(Vec2::from_xy(nan, 1.0)->normal()->y()));
    const auto zero = Quat::from_xyzw(0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(Quat::normal(zero), zero);
    const auto tiny = Quat::from_xyzw(0.0, 0.0, 0.0, 1e-320);
    EXPECT_NE(Quat::normal(tiny), tiny);
    EXPECT_DOUBLE_EQ(Quat::normal(tiny)->w(), 1.0);
}

}  // namespace
