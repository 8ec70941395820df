/*
 * Checks the two- and three-component vectors and the line type against hand-worked values.
 * Factories and operators must return new objects and leave their operands unchanged, and
 * normalisation is tried on zero, tiny and NaN input. Other tests cover the tie rules for picking
 * an orthogonal unit vector and the sign rule of the angle between two vectors. The line test
 * shows that from_points keeps the caller's endpoint objects, and the last test passes empty
 * pointers and checks the error text.
 */
#include "MathTestSupport.h"

#include <kelvo/Math/Line.h>
#include <kelvo/Math/Vec2.h>
#include <kelvo/Math/Vec3.h>

#include <cmath>
#include <limits>

using namespace MathTest;
using Kelvo::Math::Line;
using Kelvo::Math::Vec2;
using Kelvo::Math::Vec3;

TEST(Vec2Test, FactoriesLengthNormalDot) {
    auto x = Vec2::X_AXIS();
    auto y = Vec2::Y_AXIS();
    EXPECT_EQ(x->x(), 1.0);
    EXPECT_EQ(x->y(), 0.0);
    EXPECT_EQ(y->x(), 0.0);
    EXPECT_EQ(y->y(), 1.0);
    EXPECT_NE(Vec2::X_AXIS(), x) << "every call makes a new object";

    auto v = Vec2::from_xy(-3.0, 4.0);
    // (−3, 4) has length √(9 + 16) = 5, so its unit vector is (−0.6, 0.8).
    EXPECT_DOUBLE_EQ(v->length(), 5.0);
    auto n = v->normal();
    EXPECT_NE(n, v);
    EXPECT_NEAR(n->x(), -0.6, kTol);
    EXPECT_NEAR(n->y(), 0.8, kTol);
    EXPECT_EQ(v->x(), -3.0) << "operand unchanged";
    EXPECT_DOUBLE_EQ(v->dot(Vec2::from_xy(2.0, 0.5)), -6.0 + 2.0);

    // A zero vector normalises to zeros rather than to the NaN of 0/0.
    auto zero = Vec2::from_xy(0.0, 0.0)->normal();
    EXPECT_EQ(zero->x(), 0.0);
    EXPECT_EQ(zero->y(), 0.0);
}

TEST(Vec3Test, FactoriesAndProducts) {
    expectVec3(Vec3::X_AXIS(), 1, 0, 0);
    expectVec3(Vec3::Y_AXIS(), 0, 1, 0);
    expectVec3(Vec3::Z_AXIS(), 0, 0, 1);

    auto a = vec(1.5, -2.0, 3.0);
    auto b = vec(-0.5, 4.0, 2.0);
    EXPECT_DOUBLE_EQ(a->dot(b), 1.5 * -0.5 + -2.0 * 4.0 + 3.0 * 2.0);
    // Hand-worked: (−2·2 − 3·4, 3·(−0.5) − 1.5·2, 1.5·4 − (−2)(−0.5))
    expectVec3(a->cross(b), -16.0, -4.5, 5.0);
    // The cross product must be perpendicular to both operands.
    EXPECT_NEAR(a->cross(b)->dot(a), 0.0, kTol);
    EXPECT_NEAR(a->cross(b)->dot(b), 0.0, kTol);
    expectVec3(Vec3::X_AXIS()->cross(Vec3::Y_AXIS()), 0, 0, 1);
}

TEST(Vec3Test, LengthAndNormal) {
    auto v = vec(3, 4, 0);
    EXPECT_DOUBLE_EQ(v->length(), 5.0);
    expectVec3(v->normal(), 0.6, 0.8, 0.0);
    // 1e-150 squared is 1e-300, still above the smallest normal double (about 2.2e-308). The
    // length therefore stays non-zero and the result is (1, 0, 0).
    EXPECT_NEAR(vec(1e-150, 0, 0)->normal()->x(), 1.0, kTol) << "tiny but non-zero still normalises";

    auto zero = vec(0, 0, 0);
    auto n = zero->normal();
    EXPECT_NE(n, zero) << "a zero vector gives a new zero vector";
    expectVec3(n, 0, 0, 0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN component makes the length NaN, and dividing by it makes every component NaN,
    // including the finite y.
    EXPECT_TRUE(std::isnan(vec(nan, 1, 0)->normal()->y())) << "not-a-number length still divides";
}

TEST(Vec3Test, OrthogonalUnitVectorChoosesAxisByMagnitude) {
    const double r2 = std::sqrt(0.5);
    const double r5 = 1.0 / std::sqrt(5.0);
    struct Case {
        V3 in;
        V3 expected;
    };
    // The expected result is v crossed with the axis of its smallest-magnitude component, then
    // normalised, and ties go to the later axis. For (0, 3, 4): (0, 3, 4) × (1, 0, 0) = (0, 4,
    // −3), which divided by 5 gives (0, 0.8, −0.6).
    const Case cases[] = {
        {{0, 3, 4}, {0, 0.8, -0.6}},              // |x| strictly smallest: X axis
        {{0, 0, 5}, {-1, 0, 0}},                  // |x| == |y|: Y axis
        {{1, 1, 1}, {r2, -r2, 0}},                // all equal: Z axis
        {{2, 1, 1}, {r5, -2 * r5, 0}},            // |y| == |z|: Z axis
        {{-4, 0.5, 3}, {-3 / 5.0, 0, -4 / 5.0}},  // |y| smallest: Y axis, (−z, 0, x)/|.|
        {{0, 0, 0}, {0, 0, 0}},                   // zero stays zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in[0] << "," << c.in[1] << "," << c.in[2]);
        auto v = vec(c.in[0], c.in[1], c.in[2]);
        auto o = v->get_orthogonal_unit_vector();
        expectVec3(o, c.expected[0], c.expected[1], c.expected[2]);
        // Whichever axis is chosen, the result must be perpendicular to the input.
        EXPECT_NEAR(o->dot(v), 0.0, kTol);
    }
}

TEST(Vec3Test, AngleBetweenVectors) {
    struct Case {
        V3 a, b, ref;
        double expected;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, kPi / 2},  {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, -kPi / 2},
        {{1e-9, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.0},  // too short to have a direction
        {{1, 0, 0}, {0, 2e-9, 0}, {0, 0, 1}, 0.0},   {{2, 0, 0}, {5, 0, 0}, {0, 0, 1}, 0.0},  // parallel
        {{0, 3, 0}, {0, -0.5, 0}, {0, 0, 1}, kPi},    // opposite: clamped, not NaN
        {{1, 0, 0}, {1, 1, 0}, {1, 0, 0}, kPi / 4},   // reference in the plane: unsigned
        {{1, 0, 0}, {1, -1, 0}, {0, 0, 0}, kPi / 4},  // zero reference: unsigned
        {{0, 0, 3}, {0, -1, 1}, {1, 0, 0}, kPi / 4},  // z × (−y+z) points along +x
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a[0] << "," << c.a[1] << "," << c.a[2] << " / " << c.b[0] << "," << c.b[1]
                                        << "," << c.b[2]);
        // Independent sign: the reference against the plain cross product.
        const double got = Vec3::angle_between_vectors(vec(c.a[0], c.a[1], c.a[2]), vec(c.b[0], c.b[1], c.b[2]),
                                                       vec(c.ref[0], c.ref[1], c.ref[2]));
        // Magnitudes are compared first; the sign is checked separately below.
        EXPECT_NEAR(std::abs(got), std::abs(c.expected), kTol);
        // A sign only has meaning for a non-zero angle and a non-zero reference.
        if (c.expected != 0.0 && c.ref != V3{0, 0, 0}) {
            const V3 cr = {c.a[1] * c.b[2] - c.a[2] * c.b[1], c.a[2] * c.b[0] - c.a[0] * c.b[2],
                           c.a[0] * c.b[1] - c.a[1] * c.b[0]};
            const double s = cr[0] * c.ref[0] + cr[1] * c.ref[1] + cr[2] * c.ref[2];
            // The angle must be negative exactly when (a × b)·ref is clearly negative. A reference
            // lying in the plane gives 0 and so demands a non-negative angle. In the last case (0,
            // 0, 3) × (0, −1, 1) = (3, 0, 0), which points along the +x reference, so the angle is
            // +π/4.
            EXPECT_EQ(got < 0, s < -kTol);
        }
    }
}

TEST(Vec3Test, NativeOperators) {
    using Kelvo::Math::operator*;
    using Kelvo::Math::operator-;
    auto a = vec(1, -2, 3);
    auto b = vec(0.5, 4, -1);
    auto scaled = a * 2.5;
    expectVec3(scaled, 2.5, -5, 7.5);
    EXPECT_NE(scaled, a);
    // Vector times vector is the dot product: 0.5 − 8 − 3 = −10.5.
    EXPECT_DOUBLE_EQ(a * b, 0.5 - 8 - 3);
    expectVec3(a - b, 0.5, -6, 4);
    // Neither operator changed a.
    expectVec3(a, 1, -2, 3);
}

TEST(LineTest, FromPointsSharesItsPoints) {
    auto start = vec(1, 2, 3);
    auto end = vec(4, 5, 6);
    auto line = Line::from_points(start, end);
    // Pointer equality shows the line stores the very objects passed in, not copies.
    EXPECT_EQ(line->start(), start);
    EXPECT_EQ(line->end(), end);
    start->setDynamic("x", Kelvo::Core::Any(9.0));
    EXPECT_EQ(line->start()->x(), 9.0) << "the line sees changes made to its start object";

    // An empty end is accepted and stored as empty.
    auto open = Line::from_points(start, nullptr);
    EXPECT_EQ(open->start(), start);
    EXPECT_FALSE(open->end());
}

TEST(VectorsTest, EmptyArgumentsRaiseInsteadOfCrashing) {
    using Kelvo::Math::operator*;
    using Kelvo::Math::operator-;
    auto v = vec(1, 0, 0);
    std::shared_ptr<Vec3> none;
    // Member functions name their argument 'rhs', angle_between_vectors names each of its three
    // parameters, and the free operators only say that an operand is empty.
    expectRuntimeError([&] { v->dot(none); }, "'rhs'");
    expectRuntimeError([&] { v->cross(none); }, "'rhs'");
    expectRuntimeError([&] { Vec2::X_AXIS()->dot(nullptr); }, "'rhs'");
    expectRuntimeError([&] { Vec3::angle_between_vectors(none, v, v); }, "'vector1'");
    expectRuntimeError([&] { Vec3::angle_between_vectors(v, none, v); }, "'vector2'");
    expectRuntimeError([&] { Vec3::angle_between_vectors(v, v, none); }, "'rot_vector'");
    expectRuntimeError([&] { (void)(none * 2.0); }, "empty");
    expectRuntimeError([&] { (void)(v * none); }, "empty");
    expectRuntimeError([&] { (void)(v - none); }, "empty");
    expectRuntimeError([&] { (void)(none - v); }, "empty");
}
