/*
 * Checks AffineTransform against values worked out by hand or with the MathTestSupport helpers. It
 * covers default and empty-argument construction, transforming points and directions, inverses in
 * both orders, frames built by from_axes, and the runtime errors for empty arguments or fields.
 * Expected rotations go through matrixOf and transformBy rather than the transform's own code.
 */
#include "MathTestSupport.h"

#include <kelvo/Math/AffineTransform.h>

#include <cmath>

using namespace MathTest;
using Kelvo::Math::AffineTransform;
using Kelvo::Math::Quat;
using Kelvo::Math::Vec3;

namespace {

// s holds an axis in its first three entries and the angle in the last; angle_axis divides the
// axis by its length.
std::shared_ptr<Quat> sampleRotation(const std::array<double, 4>& s) {
    return Quat::angle_axis(s[3], vec(s[0], s[1], s[2]));
}

// R·v + p with R the textbook matrix of the normalised rotation.
V3 reference(const AffineTransform& t, const V3& v) {
    const auto& q = *t.rotation();
    // Dividing by the norm makes the expected value a pure rotation, whatever the norm of the
    // stored quaternion.
    const double n = std::sqrt(q.x() * q.x() + q.y() * q.y() + q.z() * q.z() + q.w() * q.w());
    const V3 r = transformBy(matrixOf(q.x() / n, q.y() / n, q.z() / n, q.w() / n), v);
    return {r[0] + t.position()->x(), r[1] + t.position()->y(), r[2] + t.position()->z()};
}

}  // namespace

TEST(AffineTransformTest, CreateAndFrom) {
    auto t = AffineTransform::create();
    // A tolerance of 0 demands the exact origin and the exact identity quaternion.
    expectVec3(t->position(), 0, 0, 0, 0.0);
    expectQuat(t->rotation(), 0, 0, 0, 1, 0.0);

    auto p = vec(1, 2, 3);
    auto r = quat(0, 0, 1, 0);
    auto held = AffineTransform::_from(p, r);
    // EXPECT_EQ on shared pointers compares addresses, so this checks that the same object is
    // held, not merely an equal value.
    EXPECT_EQ(held->position(), p) << "the very objects are kept";
    EXPECT_EQ(held->rotation(), r);

    // Empty arguments fall back to the origin and the identity rotation.
    auto defaults = AffineTransform::_from(nullptr, nullptr);
    expectVec3(defaults->position(), 0, 0, 0, 0.0);
    expectQuat(defaults->rotation(), 0, 0, 0, 1, 0.0);
}

TEST(AffineTransformTest, TransformPointsAndDirections) {
    const double h = std::sqrt(0.5);
    // A quarter turn about z takes (1, 0, 0) to (0, 1, 0). The point then moves by (0, 0, 5),
    // while the direction ignores the position.
    auto t = AffineTransform::_from(vec(0, 0, 5), quat(0, 0, h, h));
    expectVec3(t->transform_vec3_point(vec(1, 0, 0)), 0, 1, 5);
    expectVec3(t->transform_vec3_vector(vec(1, 0, 0)), 0, 1, 0);

    // A non-unit rotation still turns without scaling.
    auto scaled = AffineTransform::_from(vec(1, -1, 2), quat(0.3, -0.6, 1.2, 2.0));
    const V3 in = {0.5, 2.0, -1.5};
    const V3 expected = reference(*scaled, in);
    expectVec3(scaled->transform_vec3_point(vec(in[0], in[1], in[2])), expected[0], expected[1], expected[2]);
}

TEST(AffineTransformTest, InverseUndoesTheTransform) {
    const V3 points[] = {{0, 0, 0}, {1, -2, 3}, {-0.5, 7, 0.25}};
    for (const auto& s : sampleAxisAngles()) {
        auto p = vec(s[2], -3.0, s[0] * 4);
        auto r = sampleRotation(s);
        auto forward = AffineTransform::_from(p, r);
        auto backward = AffineTransform::inverse_of(p, r);
        auto viaMember = forward->inverse();
        // Each point is sent forward and then back by both inverses, and back and then forward,
        // and must return to itself.
        for (const auto& v : points) {
            auto there = forward->transform_vec3_point(vec(v[0], v[1], v[2]));
            expectVec3(backward->transform_vec3_point(there), v[0], v[1], v[2]);
            expectVec3(viaMember->transform_vec3_point(there), v[0], v[1], v[2]);
            auto back = backward->transform_vec3_point(vec(v[0], v[1], v[2]));
            expectVec3(forward->transform_vec3_point(back), v[0], v[1], v[2]);
        }
        expectVec3(p, s[2], -3.0, s[0] * 4, 0.0);  // the operands are not modified
    }

    // A rotation of another norm: the rotation keeps its norm (conjugate), the
    // position uses the normalised rotation.
    auto t = AffineTransform::_from(vec(1, 0, 0), quat(0, 0, 2, 0));  // half turn about z, norm 2
    // (0, 0, 2, 0) is a half turn about z with norm 2, and its conjugate keeps that norm. The
    // inverse position is −R⁻¹p with R normalised: R⁻¹ takes (1, 0, 0) to (−1, 0, 0), which
    // negates to (1, 0, 0).
    auto inv = t->inverse();
    expectQuat(inv->rotation(), 0, 0, -2, 0, 0.0);
    expectVec3(inv->position(), 1, 0, 0);
}

TEST(AffineTransformTest, FromAxes) {
    auto p = vec(4, 5, 6);
    auto identity = AffineTransform::from_axes(vec(0, 0, 1), vec(1, 0, 0), p);
    EXPECT_EQ(identity->position(), p) << "the position object itself is kept";
    expectQuat(identity->rotation(), 0, 0, 0, 1);

    // A new_X parallel to new_Z has no part across it, so the rotation stays the identity; the
    // empty position gives the origin.
    auto along = AffineTransform::from_axes(vec(0, 0, 2), vec(0, 0, 5), nullptr);
    expectQuat(along->rotation(), 0, 0, 0, 1);
    expectVec3(along->position(), 0, 0, 0, 0.0);

    const double h = std::sqrt(0.5);
    // A new_X along y is x turned a quarter turn about z, so the rotation is (0, 0, √½, √½).
    expectQuat(AffineTransform::from_axes(vec(0, 0, 1), vec(0, 1, 0), p)->rotation(), 0, 0, h, h);
    // new_X opposite to new_Z has no part across it: the x axis stays where q1 puts it.
    expectQuat(AffineTransform::from_axes(vec(0, 0, 1), vec(0, 0, -3), p)->rotation(), 0, 0, 0, 1);

    // General frames: z goes along new_Z and x along the part of new_X across it.
    const V3 frames[][2] = {
        {{1, 2, 3}, {-1, 0, 4}}, {{0, -3, 0.5}, {2, 2, 2}}, {{-1, 0, 0}, {0.2, 1, -0.3}}, {{0, 0, -1}, {1, 1, 0}}};
    for (const auto& f : frames) {
        SCOPED_TRACE(testing::Message() << f[0][0] << "," << f[0][1] << "," << f[0][2]);
        auto t = AffineTransform::from_axes(vec(f[0][0], f[0][1], f[0][2]), vec(f[1][0], f[1][1], f[1][2]), p);
        // The columns of the rotation matrix are the images of the axes, so column 2 must be the
        // unit new_Z and column 0 the unit part of new_X across it. For the first frame, new_X
        // minus its projection on (1, 2, 3)/√14 is (−25, −22, 23)/14, and its dot product with (1,
        // 2, 3) is 0.
        const M3 r = matrixOf(*t->rotation());
        const double zl = std::sqrt(f[0][0] * f[0][0] + f[0][1] * f[0][1] + f[0][2] * f[0][2]);
        const V3 z = {f[0][0] / zl, f[0][1] / zl, f[0][2] / zl};
        const double d = f[1][0] * z[0] + f[1][1] * z[1] + f[1][2] * z[2];
        V3 x = {f[1][0] - d * z[0], f[1][1] - d * z[1], f[1][2] - d * z[2]};
        const double xl = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        x = {x[0] / xl, x[1] / xl, x[2] / xl};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(r[i][2], z[i], kTol) << "z column " << i;
            EXPECT_NEAR(r[i][0], x[i], kTol) << "x column " << i;
        }
    }
}

TEST(AffineTransformTest, EmptyArgumentsAndFieldsRaiseInsteadOfCrashing) {
    auto t = AffineTransform::create();
    // Each expected message names the empty parameter.
    expectRuntimeError([&] { t->transform_vec3_point(nullptr); }, "'_in'");
    expectRuntimeError([&] { t->transform_vec3_vector(nullptr); }, "'_in'");
    expectRuntimeError([&] { AffineTransform::from_axes(nullptr, vec(1, 0, 0), nullptr); }, "'new_Z'");
    expectRuntimeError([&] { AffineTransform::from_axes(vec(0, 0, 1), nullptr, nullptr); }, "'new_X'");

    // A transform made by the bare constructor holds no position or rotation.
    auto bare = std::make_shared<AffineTransform>();
    // The error names the missing field: position for inverse and for points, rotation for
    // directions.
    expectRuntimeError([&] { bare->inverse(); }, "'position'");
    expectRuntimeError([&] { bare->transform_vec3_point(vec(1, 0, 0)); }, "'position'");
    expectRuntimeError([&] { bare->transform_vec3_vector(vec(1, 0, 0)); }, "'rotation'");

    // inverse_of accepts empty arguments the way _from does.
    auto inv = AffineTransform::inverse_of(nullptr, nullptr);
    expectVec3(inv->position(), 0, 0, 0);
    expectQuat(inv->rotation(), 0, 0, 0, 1);
}
