// The vector and transform operators the solver computes with.

#include <kelvo/Physics3D/TransformOperators.h>
#include "SnapTestSupport.h"

#include <cmath>

namespace {

using namespace SnapTest;
using Kelvo::Math::Matrix4x4;

// Checks the vector, transform and 4×4 matrix operators against hand-worked results: scaling,
// negation (including signed zero and NaN), and addition of vectors; the order in which composed
// transforms apply, and a transform times its inverse; and matrix products with the identity and
// with themselves.
TEST(SnapOperators, ScalarProductNegationAndSum) {
    struct Case {
        double s;
        V3 v, expected;
    };
    for (const Case& c :
         {Case{2.0, {1, -2, 3}, {2, -4, 6}}, Case{0.0, {1, 2, 3}, {0, 0, 0}}, Case{-0.5, {4, 0, -2}, {-2, -0.0, 1}}}) {
        EXPECT_EQ(arr(c.s * vec(c.v)), c.expected);
    }
    const auto negated = -vec(0, 1, -2);
    EXPECT_EQ(arr(negated), (V3{0, -1, 2}));
    EXPECT_TRUE(std::signbit(negated->x())) << "negation flips the sign of a zero";
    EXPECT_TRUE(std::isnan((-vec(NAN, 0, 0))->x()));
    EXPECT_EQ(arr(vec(1, 2, 3) + vec(-1, 0.5, 4)), (V3{0, 2.5, 7}));

    // Results are new objects; operands are unchanged.
    const auto a = vec(1, 2, 3);
    const auto sum = a + a;
    // Comparing the raw pointers shows that the sum is a distinct object and not the left operand
    // updated in place.
    EXPECT_NE(sum.get(), a.get());
    EXPECT_EQ(arr(a), (V3{1, 2, 3}));
}

TEST(SnapOperators, TransformCompositionAppliesTheRightOperandFirst) {
    const auto shift = placement({1, 0, 0});
    const auto quarterTurn = placement({0, 0, 0}, kPi / 2, {0, 0, 1});
    // The right operand acts first: (1,0,0) turns to (0,1,0), then shifts to (1,1,0). Reversed, it
    // shifts to (2,0,0), then turns to (0,2,0).
    EXPECT_V3_NEAR(arr((shift * quarterTurn)->transform_vec3_point(vec(1, 0, 0))), (V3{1, 1, 0}), 1e-15);
    EXPECT_V3_NEAR(arr((quarterTurn * shift)->transform_vec3_point(vec(1, 0, 0))), (V3{0, 2, 0}), 1e-15);

    // A transform composed with its inverse is the identity up to rounding and sign.
    const auto t = placement({0.3, -2, 5}, 1.1, {1, 2, -0.5});
    const auto identity = t * t->inverse();
    EXPECT_V3_NEAR(arr(identity->position()), (V3{0, 0, 0}), 1e-14);
    // A w of +1 or −1 both mean no rotation, since q and −q turn points alike.
    EXPECT_NEAR(std::abs(identity->rotation()->w()), 1.0, 1e-14);
}

TEST(SnapOperators, MatrixProduct) {
    const auto identity = Matrix4x4::from_row_major(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const auto m = Matrix4x4::from_row_major(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Entries are row then column: e23 is row 2 (9..12), column 3, so 12.
    for (const auto& product : {identity * m, m * identity}) {
        EXPECT_EQ(product->e01(), 2);
        EXPECT_EQ(product->e23(), 12);
        EXPECT_EQ(product->e30(), 13);
    }
    // Row 0 of m·m: (1,2,3,4)·columns.
    const auto square = m * m;
    // 1+10+27+52 = 90; e03 is 4+16+36+64 = 120.
    EXPECT_EQ(square->e00(), 1 * 1 + 2 * 5 + 3 * 9 + 4 * 13);
    EXPECT_EQ(square->e03(), 1 * 4 + 2 * 8 + 3 * 12 + 4 * 16);
}

}  // namespace
