#include "MathFields.h"

#include <cmath>
#include <utility>

namespace Kelvo::Math {

using Detail::kQuat;
using Detail::kVec3;
using Detail::makeQuat;
using Detail::makeVec3;
using Detail::require;

namespace {

// Euler angles to a quaternion after Shoemake. The order code packs, from the
// highest bit down: first axis (2 bits), parity, repetition, frame.
std::shared_ptr<Quat> fromEuler(int code, double alpha, double beta, double gamma) {
    static constexpr int kSafe[4] = {0, 1, 2, 0};
    static constexpr int kNext[4] = {1, 2, 0, 1};
    const int frame = code & 1;
    const int repetition = (code >> 1) & 1;
    const int parity = (code >> 2) & 1;
    const int i = kSafe[(code >> 3) & 3];
    const int j = kNext[i + parity];
    const int k = kNext[i + 1 - parity];

    if (frame == 1) {
        std::swap(alpha, gamma);
    }
    if (parity == 1) {
        beta = -beta;
    }
    const double ci = std::cos(alpha * 0.5);
    const double si = std::sin(alpha * 0.5);
    const double cj = std::cos(beta * 0.5);
    const double sj = std::sin(beta * 0.5);
    const double ch = std::cos(gamma * 0.5);
    const double sh = std::sin(gamma * 0.5);
    const double cc = ci * ch;
    const double cs = ci * sh;
    const double sc = si * ch;
    const double ss = si * sh;

    double a[3] = {0.0, 0.0, 0.0};
    double w = 0.0;
    if (repetition == 1) {
        a[i] = cj * (cs + sc);
        a[j] = sj * (cc + ss);
        a[k] = sj * (cs - sc);
        w = cj * (cc - ss);
    } else {
        a[i] = cj * sc - sj * cs;
        a[j] = cj * ss + sj * cc;
        a[k] = cj * cs - sj * sc;
        w = cj * cc + sj * ss;
    }
    if (parity == 1) {
        a[j] = -a[j];
    }
    return makeQuat(a[0], a[1], a[2], w);
}
}  // namespace

std::shared_ptr<Vec3> Quat::rotate(const std::shared_ptr<Vec3>& v) const {
    const Vec3& p = require(v, "Quat::rotate", "v", kVec3);
    const double qx = x();
    const double qy = y();
    const double qz = z();
    const double qw = w();
    // t = q ⊗ (v, 0), then the vector part of t ⊗ conj(q). q is not normalised,
    // so a quaternion of norm r scales the vector by r².
    const double tx = qw * p.x() + qy * p.z() - qz * p.y();
    const double ty = qw * p.y() + qz * p.x() - qx * p.z();
    const double tz = qw * p.z() + qx * p.y() - qy * p.x();
    const double tw = -qx * p.x() - qy * p.y() - qz * p.z();
    return makeVec3(tx * qw - tw * qx - ty * qz + tz * qy, ty * qw - tw * qy - tz * qx + tx * qz,
                    tz * qw - tw * qz - tx * qy + ty * qx);
}

std::shared_ptr<Quat> Quat::conj() const { return makeQuat(-x(), -y(), -z(), w()); }

std::shared_ptr<Quat> Quat::inverse() const {
    // A zero quaternion divides by zero and yields not-a-number components.
    const Detail::SquareRootOfSquares<4> norm({x(), y(), z(), w()});
    if (norm.exponent == 0) {
        const double n2 = x() * x() + y() * y() + z() * z() + w() * w();
        return makeQuat(-x() / n2, -y() / n2, -z() / n2, w() / n2);
    }
    // The squared norm would overflow or underflow: divide the scaled
    // components by the scaled norm twice, then undo the scale.
    const auto& c = norm.components;
    const double r = norm.root;
    const int e = -norm.exponent;
    return makeQuat(std::ldexp(-c[0] / r / r, e), std::ldexp(-c[1] / r / r, e), std::ldexp(-c[2] / r / r, e),
                    std::ldexp(c[3] / r / r, e));
}

std::shared_ptr<Quat> Quat::angle_axis(double angle, const std::shared_ptr<Vec3>& axis) {
    const Vec3& a = require(axis, "Quat::angle_axis", "axis", kVec3);
    const double l = a.length();
    if (l < Detail::kEpsilon) {
        return makeQuat(0.0, 0.0, 0.0, 1.0);
    }
    const double s = std::sin(angle * 0.5);
    const double c = std::cos(angle * 0.5);
    const double f = 1.0 / l;
    return makeQuat(a.x() * s * f, a.y() * s * f, a.z() * s * f, c);
}

namespace {
// The vector scaled by a power of two so that its largest component lies in
// [0.5, 1): the direction is kept exactly and the products below neither
// overflow nor fall under the fixed cut-offs. Zero and non-finite vectors are
// kept as they are.
std::shared_ptr<Vec3> ofUnitOrder(const std::shared_ptr<Vec3>& v) {
    const double largest = std::max({std::abs(v->x()), std::abs(v->y()), std::abs(v->z())});
    if (!(largest > 0.0) || !std::isfinite(largest)) return v;
    int exponent = 0;
    std::frexp(largest, &exponent);
    return makeVec3(std::ldexp(v->x(), -exponent), std::ldexp(v->y(), -exponent), std::ldexp(v->z(), -exponent));
}
}  // namespace

std::shared_ptr<Quat> Quat::from_to(const std::shared_ptr<Vec3>& _from, const std::shared_ptr<Vec3>& _to) {
    require(_from, "Quat::from_to", "_from", kVec3);
    require(_to, "Quat::from_to", "to", kVec3);
    // The result depends only on the directions.
    const auto from = ofUnitOrder(_from);
    const auto to = ofUnitOrder(_to);
    const Vec3& f = *from;
    // The cross product of nearly (anti)parallel vectors is a difference of
    // nearly equal products: its rounding leaves a part along _from, which
    // tilts the axis out of the plane across _from and, near a half turn, sends
    // _from far from `to`. Only the part across the unit _from is kept.
    const auto axis = f.cross(to);
    const auto u = f.normal();
    const double along = u->dot(axis);
    const auto across = makeVec3(axis->x() - u->x() * along, axis->y() - u->y() * along, axis->z() - u->z() * along);
    const double c = across->length();
    const double d = f.dot(to);
    if (c < Detail::kEpsilon) {
        if (d > 0.0) {
            return makeQuat(0.0, 0.0, 0.0, 1.0);
        }
        // Opposite (or zero) directions: a half turn about some axis across _from.
        const auto o = f.get_orthogonal_unit_vector();
        return makeQuat(o->x(), o->y(), o->z(), 0.0);
    }
    // Sine and cosine both carry the factor |_from|·|to|; atan2 keeps every
    // digit of the angle near 0 and π, where an arc cosine loses half of them.
    return angle_axis(std::atan2(c, d), across);
}

std::shared_ptr<Quat> Quat::normal(const std::shared_ptr<Quat>& q) {
    const Quat& p = require(q, "Quat::normal", "q", kQuat);
    const Detail::SquareRootOfSquares<4> norm({p.x(), p.y(), p.z(), p.w()});
    if (norm.root > 0.0) {
        const auto u = norm.unit();
        return makeQuat(u[0], u[1], u[2], u[3]);
    }
    // Zero or not a number: nothing to scale, hand back the very object.
    return q;
}

std::shared_ptr<Quat> Quat::from_xyzw(double x, double y, double z, double w) { return makeQuat(x, y, z, w); }

std::shared_ptr<Quat> Quat::from_euler_angles_xyzs(double alpha, double beta, double gamma) {
    return fromEuler(0, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_zyxr(double alpha, double beta, double gamma) {
    return fromEuler(1, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_xyxs(double alpha, double beta, double gamma) {
    return fromEuler(2, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_xyxr(double alpha, double beta, double gamma) {
    return fromEuler(3, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_xzys(double alpha, double beta, double gamma) {
    return fromEuler(4, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_yzxr(double alpha, double beta, double gamma) {
    return fromEuler(5, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_xzxs(double alpha, double beta, double gamma) {
    return fromEuler(6, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_xzxr(double alpha, double beta, double gamma) {
    return fromEuler(7, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_yzxs(double alpha, double beta, double gamma) {
    return fromEuler(8, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_xzyr(double alpha, double beta, double gamma) {
    return fromEuler(9, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_yzys(double alpha, double beta, double gamma) {
    return fromEuler(10, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_yzyr(double alpha, double beta, double gamma) {
    return fromEuler(11, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_yxzs(double alpha, double beta, double gamma) {
    return fromEuler(12, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_zxyr(double alpha, double beta, double gamma) {
    return fromEuler(13, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_yxys(double alpha, double beta, double gamma) {
    return fromEuler(14, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_yxyr(double alpha, double beta, double gamma) {
    return fromEuler(15, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_zxys(double alpha, double beta, double gamma) {
    return fromEuler(16, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_yxzr(double alpha, double beta, double gamma) {
    return fromEuler(17, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_zxzs(double alpha, double beta, double gamma) {
    return fromEuler(18, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_zxzr(double alpha, double beta, double gamma) {
    return fromEuler(19, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_zyxs(double alpha, double beta, double gamma) {
    return fromEuler(20, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_xyzr(double alpha, double beta, double gamma) {
    return fromEuler(21, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_zyzs(double alpha, double beta, double gamma) {
    return fromEuler(22, alpha, beta, gamma);
}
std::shared_ptr<Quat> Quat::from_euler_angles_zyzr(double alpha, double beta, double gamma) {
    return fromEuler(23, alpha, beta, gamma);
}

std::shared_ptr<Quat> Quat::from_euler_angles(double alpha, double beta, double gamma) {
    return fromEuler(0, alpha, beta, gamma);
}

std::shared_ptr<Quat> operator*(std::shared_ptr<Quat> const& a, std::shared_ptr<Quat> const& b) {
    const Quat& l = require(a, "Quat operator*", "a", kQuat);
    const Quat& r = require(b, "Quat operator*", "b", kQuat);
    // Hamilton product: rotation by b first, then by a.
    return makeQuat(l.x() * r.w() + l.w() * r.x() + l.y() * r.z() - l.z() * r.y(),
                    l.w() * r.y() - l.x() * r.z() + l.y() * r.w() + l.z() * r.x(),
                    l.x() * r.y() + l.w() * r.z() - l.y() * r.x() + l.z() * r.w(),
                    l.w() * r.w() - l.x() * r.x() - l.y() * r.y() - l.z() * r.z());
}

}  // namespace Kelvo::Math
