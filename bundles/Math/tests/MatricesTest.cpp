/*
 * Checks Matrix3x3 and Matrix4x4 construction, transpose and copy, the homogeneous matrix built
 * from a translation and a quaternion, and the translation and rotation read back out of it.
 * Expected values are hand-written row-major arrays or come from the reference formulas in
 * MathTestSupport, never from the matrix code itself. The helpers flatten a matrix into a
 * row-major array, so one EXPECT_EQ compares a whole matrix exactly. The last test checks that bad
 * arguments throw a runtime_error naming the offending parameter.
 */
#include "MathTestSupport.h"

#include <kelvo/Math/Matrix3x3.h>
#include <kelvo/Math/Matrix4x4.h>

#include <array>
#include <cmath>
#include <vector>

using namespace MathTest;
using Kelvo::Math::Matrix3x3;
using Kelvo::Math::Matrix4x4;
using Kelvo::Math::Quat;

namespace {

using A9 = std::array<double, 9>;
using A16 = std::array<double, 16>;

// Reads the elements row by row, e00 to e22, so an A9 literal reads like the matrix written out
// row by row.
A9 elements(const Matrix3x3& m) {
    return {m.e00(), m.e01(), m.e02(), m.e10(), m.e11(), m.e12(), m.e20(), m.e21(), m.e22()};
}

A16 elements(const Matrix4x4& m) {
    return {m.e00(), m.e01(), m.e02(), m.e03(), m.e10(), m.e11(), m.e12(), m.e13(),
            m.e20(), m.e21(), m.e22(), m.e23(), m.e30(), m.e31(), m.e32(), m.e33()};
}

// The upper 3x3 block of a 4x4 matrix.
M3 block(const Matrix4x4& m) {
    // Drops the translation column and the bottom row, leaving the part that matrixOf's reference
    // rotation can be compared with.
    return M3{{{m.e00(), m.e01(), m.e02()}, {m.e10(), m.e11(), m.e12()}, {m.e20(), m.e21(), m.e22()}}};
}

}  // namespace

TEST(Matrix3x3Test, Construction) {
    auto m = Matrix3x3::from_row_major(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(elements(*m), (A9{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(m->e12(), 6.0);
    EXPECT_EQ(m->e21(), 8.0);

    const std::vector<double> a = {1, 2, 3}, b = {4, 5, 6}, c = {7, 8, 9, 100};  // extra element ignored
    EXPECT_EQ(elements(*Matrix3x3::from_rows(a, b, c)), (A9{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The same vectors as columns give the transpose: row 0 is (a[0], b[0], c[0]) = (1, 4, 7).
    EXPECT_EQ(elements(*Matrix3x3::from_columns(a, b, c)), (A9{1, 4, 7, 2, 5, 8, 3, 6, 9}));

    EXPECT_EQ(elements(*Matrix3x3::diag(1, 2, 3)), (A9{1, 0, 0, 0, 2, 0, 0, 0, 3}));
}

TEST(Matrix4x4Test, ConstructionTransposeCopy) {
    A16 rowMajor{};
    // Element (r, c) is 4r + c + 0.5, so e13 = 4 + 3 + 0.5 = 7.5 and e31 = 12 + 1 + 0.5 = 13.5.
    for (int i = 0; i < 16; ++i) rowMajor[i] = i + 0.5;
    auto m = Matrix4x4::from_row_major(0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5, 12.5, 13.5, 14.5,
                                       15.5);
    EXPECT_EQ(elements(*m), rowMajor);
    EXPECT_EQ(m->e13(), 7.5);
    EXPECT_EQ(m->e31(), 13.5);

    std::vector<std::vector<double>> rows(4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) rows[r].push_back(rowMajor[r * 4 + c]);
    rows[2].push_back(-1.0);  // further elements are ignored
    auto fromRows = Matrix4x4::from_rows(rows[0], rows[1], rows[2], rows[3]);
    auto fromColumns = Matrix4x4::from_columns(rows[0], rows[1], rows[2], rows[3]);
    EXPECT_EQ(elements(*fromRows), rowMajor);

    A16 transposed{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) transposed[r * 4 + c] = rowMajor[c * 4 + r];
    EXPECT_EQ(elements(*fromColumns), transposed);
    auto t = m->transpose();
    // Compares the pointers themselves, so transpose must return a separate object rather than its
    // operand.
    EXPECT_NE(t, m);
    EXPECT_EQ(elements(*t), transposed);
    EXPECT_EQ(elements(*t->transpose()), rowMajor);
    EXPECT_EQ(elements(*m), rowMajor) << "transpose leaves its operand alone";

    auto c = m->copy();
    EXPECT_NE(c, m);
    EXPECT_EQ(elements(*c), rowMajor);
}

TEST(Matrix4x4Test, FromVec3QuatIsTheHomogeneousMatrix) {
    // Quarter turn about z at (1, 2, 3), written out by hand.
    const double h = std::sqrt(0.5);
    auto m = Matrix4x4::from_vec3_quat(vec(1, 2, 3), quat(0, 0, h, h));
    // The quaternion (0, 0, h, h) has 1 − 2h² = 0 and 2(−z·w) = −1, giving the rows (0, −1, 0) and
    // (1, 0, 0); the translation (1, 2, 3) fills the last column.
    const A16 expected = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    const A16 got = elements(*m);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], expected[i], kTol) << "element " << i;

    // The quaternion is normalised first; the zero quaternion gives the identity block.
    const A16 translationOnly = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    // (0, 0, 0, 2) normalises exactly to the identity, so an exact comparison holds here.
    EXPECT_EQ(elements(*Matrix4x4::from_vec3_quat(vec(1, 2, 3), quat(0, 0, 0, 2))), translationOnly);
    EXPECT_EQ(elements(*Matrix4x4::from_vec3_quat(vec(1, 2, 3), quat(0, 0, 0, 0))), translationOnly);

    // A non-unit quaternion gives the rotation of its direction.
    for (const auto& s : sampleAxisAngles()) {
        auto unit = Quat::angle_axis(s[3], vec(s[0], s[1], s[2]));
        // Scaling by 3 keeps the direction, so the block must equal the reference matrix of the
        // unit quaternion.
        auto scaled = quat(unit->x() * 3, unit->y() * 3, unit->z() * 3, unit->w() * 3);
        expectMatrixNear(block(*Matrix4x4::from_vec3_quat(vec(0, 0, 0), scaled)), matrixOf(*unit));
    }
}

TEST(Matrix4x4Test, TranslationAndRotationComeBackOut) {
    auto v = vec(-4, 0.5, 9);
    expectVec3(Matrix4x4::from_vec3_quat(v, quat(0, 0, 0, 1))->get_affine_translation(), -4, 0.5, 9);

    // Rotations that make each of the four traces the largest, plus skew ones.
    const double h = std::sqrt(0.5);
    // Each case is expected back divided by its length n; for example (3, −1, 2, 0.5) has n =
    // √14.25 ≈ 3.775, so x ≈ 0.795.
    const std::array<double, 4> quats[] = {
        {0, 0, 0, 1},          {1, 0, 0, 0},          {0, 1, 0, 0},           {0, 0, 1, 0},
        {h, 0, 0, h},          {0.1, 0.9, -0.3, 0.2}, {0.5, -0.5, 0.5, -0.5},  // w < 0: comes back negated
        {-0.7, 0.1, 0.7, 0.1}, {3, -1, 2, 0.5},                                // not unit: comes back normalised
    };
    for (const auto& c : quats) {
        SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << "," << c[2] << "," << c[3]);
        auto q = quat(c[0], c[1], c[2], c[3]);
        auto back = Matrix4x4::from_vec3_quat(v, q)->get_affine_rotation();
        const double n = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
        // q and −q give the same matrix, and the extracted rotation has w ≥ 0, so an input with
        // negative w comes back negated.
        const double sign = c[3] < 0 ? -1.0 : 1.0;
        EXPECT_GE(back->w(), 0.0);
        expectQuat(back, sign * c[0] / n, sign * c[1] / n, sign * c[2] / n, sign * c[3] / n);
    }

    // Half turn about x, given as elements: t1 = 4 wins.
    auto halfTurn = Matrix4x4::from_row_major(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
    // Here w is exactly 0, the edge of the w ≥ 0 rule; the x part comes back as +1.
    expectQuat(halfTurn->get_affine_rotation(), 1, 0, 0, 0);

    // From a hand-built rotation matrix (Euler angles composed by matrix product).
    const M3 r = multiply(axisRotation(2, 0.8), multiply(axisRotation(1, -0.4), axisRotation(0, 2.2)));
    auto m = Matrix4x4::from_row_major(r[0][0], r[0][1], r[0][2], 0, r[1][0], r[1][1], r[1][2], 0, r[2][0], r[2][1],
                                       r[2][2], 0, 0, 0, 0, 1);
    // Comparing matrices rather than quaternions makes the check independent of the sign of the
    // extracted quaternion.
    expectMatrixNear(matrixOf(*m->get_affine_rotation()), r);
}

TEST(MatricesTest, BadArgumentsRaiseInsteadOfCrashing) {
    const std::vector<double> three = {1, 2, 3}, two = {1, 2}, four = {1, 2, 3, 4};
    // Argument names use 0-based indices: the two-element second row is 'r1', and the empty third
    // column in the next line is 'c2'.
    expectRuntimeError([&] { Matrix3x3::from_rows(three, two, three); }, "'r1'");
    expectRuntimeError([&] { Matrix3x3::from_columns(three, three, {}); }, "'c2'");
    expectRuntimeError([&] { Matrix4x4::from_rows(four, four, four, three); }, "'r3'");
    expectRuntimeError([&] { Matrix4x4::from_columns(three, four, four, four); }, "'c0'");
    expectRuntimeError([&] { Matrix4x4::from_vec3_quat(nullptr, quat(0, 0, 0, 1)); }, "'v'");
    expectRuntimeError([&] { Matrix4x4::from_vec3_quat(vec(0, 0, 0), nullptr); }, "'q'");
}
