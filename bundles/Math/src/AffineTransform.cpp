/*
 * Builds and applies rigid transforms that are stored as a position vector and a rotation
 * quaternion. The factories replace an empty position or rotation with the origin or the identity
 * rotation. from_axes turns the Z axis onto new_Z and then twists about it toward new_X. inverse
 * and both transform methods work from the rotation block of the normalised quaternion, so a
 * quaternion that is not of unit length still acts as a pure rotation. Each operation checks its
 * arguments and fields first and throws std::runtime_error naming any that is empty.
 */
#include "MathFields.h"

#include <cmath>

namespace Kelvo::Math {

using Detail::kQuat;
using Detail::kVec3;
using Detail::makeQuat;
using Detail::makeVec3;
using Detail::require;
using Detail::requireField;

namespace {

// R·v with R the rotation block of the normalised rotation.
std::shared_ptr<Vec3> turn(const std::shared_ptr<Quat>& rotation, const Vec3& v, double ox, double oy, double oz) {
    const auto r = Detail::rotationBlock(rotation);
    // The rows r[0..2], r[3..5] and r[6..8] give the x, y and z of the result; the offset is added
    // after the rotation, so a point gets the position and a direction gets zero.
    return makeVec3(r[0] * v.x() + r[1] * v.y() + r[2] * v.z() + ox, r[3] * v.x() + r[4] * v.y() + r[5] * v.z() + oy,
                    r[6] * v.x() + r[7] * v.y() + r[8] * v.z() + oz);
}
}  // namespace

std::shared_ptr<AffineTransform> AffineTransform::create() {
    // With w as the last component, (0, 0, 0, 1) is the identity rotation, so the new transform
    // leaves every point where it is.
    return Detail::makeAffineTransform(makeVec3(0.0, 0.0, 0.0), makeQuat(0.0, 0.0, 0.0, 1.0));
}

std::shared_ptr<AffineTransform> AffineTransform::_from(const std::shared_ptr<Vec3>& p,
                                                        const std::shared_ptr<Quat>& r) {
    // Only empty inputs are replaced by fresh identity parts; given objects are stored themselves,
    // not copied.
    return Detail::makeAffineTransform(p ? p : makeVec3(0.0, 0.0, 0.0), r ? r : makeQuat(0.0, 0.0, 0.0, 1.0));
}

std::shared_ptr<AffineTransform> AffineTransform::from_axes(const std::shared_ptr<Vec3>& new_Z,
                                                            const std::shared_ptr<Vec3>& new_X,
                                                            const std::shared_ptr<Vec3>& position) {
    const Vec3& nz = require(new_Z, "AffineTransform::from_axes", "new_Z", kVec3);
    const Vec3& nx = require(new_X, "AffineTransform::from_axes", "new_X", kVec3);
    const auto z = nz.normal();
    // q1 alone fixes new_Z but leaves the twist about it arbitrary; the steps below choose that
    // twist from new_X.
    const auto q1 = Quat::from_to(Vec3::Z_AXIS(), z);
    // A new_X that points along new_Z has no part across it to aim at, so the twist is left as q1
    // gives it.
    if (std::abs(nx.normal()->dot(z) - 1.0) < Detail::kEpsilon) {
        return _from(position, q1);
    }
    // The part of new_X across z, compared with where q1 alone takes the x axis.
    const auto xp = (new_X - z * (new_X * z))->normal();
    const auto x1 = q1->rotate(Vec3::X_AXIS())->normal();
    // The signed angle about z from where q1 sends the x axis to new_X's across part; rotating by
    // it after q1 makes the transform's x axis follow new_X.
    const double a = Vec3::angle_between_vectors(x1, xp, z);
    return _from(position, Quat::angle_axis(a, z) * q1);
}

std::shared_ptr<AffineTransform> AffineTransform::inverse_of(const std::shared_ptr<Vec3>& p,
                                                             const std::shared_ptr<Quat>& r) {
    // Empty inputs count as the origin and the identity rotation, so inverse_of(nullptr, r)
    // inverts the rotation alone.
    return _from(p, r)->inverse();
}

std::shared_ptr<AffineTransform> AffineTransform::inverse() const {
    const Vec3& p = requireField(position(), "AffineTransform::inverse", "position", kVec3);
    const Quat& q = requireField(rotation(), "AffineTransform::inverse", "rotation", kQuat);
    const auto r = Detail::rotationBlock(rotation());
    // −Rᵀ·p: the transposed block undoes the normalised rotation.
    auto new_position = makeVec3(-(r[0] * p.x() + r[3] * p.y() + r[6] * p.z()),
                                 -(r[1] * p.x() + r[4] * p.y() + r[7] * p.z()),
                                 -(r[2] * p.x() + r[5] * p.y() + r[8] * p.z()));
    // The conjugate turns the other way about the same axis, which matches the transposed block
    // used for the position.
    return _from(new_position, q.conj());
}

std::shared_ptr<Vec3> AffineTransform::transform_vec3_point(const std::shared_ptr<Vec3>& _in) const {
    const Vec3& v = require(_in, "AffineTransform::transform_vec3_point", "_in", kVec3);
    const Vec3& p = requireField(position(), "AffineTransform::transform_vec3_point", "position", kVec3);
    // This check only raises the error for an empty rotation; turn reads the field again itself.
    requireField(rotation(), "AffineTransform::transform_vec3_point", "rotation", kQuat);
    return turn(rotation(), v, p.x(), p.y(), p.z());
}

std::shared_ptr<Vec3> AffineTransform::transform_vec3_vector(const std::shared_ptr<Vec3>& _in) const {
    const Vec3& v = require(_in, "AffineTransform::transform_vec3_vector", "_in", kVec3);
    requireField(rotation(), "AffineTransform::transform_vec3_vector", "rotation", kQuat);
    return turn(rotation(), v, 0.0, 0.0, 0.0);
}

}  // namespace Kelvo::Math
