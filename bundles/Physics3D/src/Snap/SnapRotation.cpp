// Turning frames about the axes of their rotational degrees of freedom: one DOF
// (`rotateOneFrame`), two parallel DOFs (`rotateFrames`), and the range tests
// that every candidate angle passes first. A solver that fails logs why, moves
// nothing and returns false.

#include "Snap/Snap.h"
#include "Snap/SnapDetail.h"

#include <kelvo/Physics3D/Interactions/Cylindrical.h>
#include <kelvo/Physics3D/Interactions/LinearRange.h>
#include <kelvo/Physics3D/Interactions/Prismatic.h>
#include <kelvo/Physics3D/Interactions/RotationalRange.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kelvo::Physics3D::Snap {

using namespace Detail;
using Kelvo::Physics3D::Interactions::Cylindrical;
using Kelvo::Physics3D::Interactions::Prismatic;
using Kelvo::Physics3D::Interactions::RotationalRange;

namespace {
constexpr const char* kRotateFrame = "Kelvo::Physics3D::Snap::Snap::rotateFrame";
constexpr const char* kRotateOneFrame = "Kelvo::Physics3D::Snap::Snap::rotateOneFrame";
constexpr const char* kRotateFrames = "Kelvo::Physics3D::Snap::Snap::rotateFrames";
constexpr const char* kCircles = "Kelvo::Physics3D::Snap::try_solve_for_circle_intersection";

// The height over `base` of the triangle with sides base, s1 and s2: twice its
// area over the base, the area by Heron's formula in Kahan's arrangement. With
// the sides sorted, every factor is a sum of like terms or a difference that
// is exact, so a flat triangle keeps every digit of its small height. Zero or
// not a number when the sides make no triangle.
double heightOver(double base, double s1, double s2) {
    double sides[3] = {base, s1, s2};
    std::sort(sides, sides + 3, [](double l, double r) { return l > r; });
    const double a = sides[0], b = sides[1], c = sides[2];
    const double product = (a + (b + c)) * (c - (a - b)) * (c + (a - b)) * (a + (b - c));
    return product > 0.0 ? std::sqrt(product) / (2.0 * base) : 0.0;
}
}  // namespace

bool Snap::angleWithinRange(const RotationalRange& range, const Vec3Ptr& x, const Vec3Ptr& y, const Vec3Ptr& r,
                            double offset) {
    const double start = range.start();
    const double end = range.end();
    // A bound that is not finite sets no limit.
    if (!std::isfinite(start) || !std::isfinite(end)) return true;
    const double b = wrapAngle(angle(x, y, r) + offset);
    const double mid = wrapAngle((start + end) / 2.0);
    const double half = end - (start + end) / 2.0;
    double d = std::abs(b - mid);
    while (d > kPi) d = std::abs(d - kTwoPi);
    return d <= half + kLengthTolerance;
}

// The joint angle of a mate, measured from the first connector's normal to the
// second's about the first's axis, after the first connector turned by turn0
// about axis0 and the second by turn1 about axis1: every range of the mate must
// hold it.
static bool jointAngleWithinRanges(const SnapMatePtr& snap_mate, const TransformPtr& t0, const TransformPtr& t1,
                                   double turn0, const Vec3Ptr& axis0, double turn1, const Vec3Ptr& axis1) {
    if (snap_mate->m_rotationalRanges.empty()) return true;
    const auto connectors = connectorsOf(*snap_mate->m_mate);
    const auto n0 = vectorBy(t0, normalOf(connectors[0]));
    const auto n1 = vectorBy(t1, normalOf(connectors[1]));
    const auto r0 = vectorBy(t0, axisOf(connectors[0]));
    double offset = 0.0;
    if (turn0 != 0.0) offset -= turn0 * signOf(dot(axis0, r0));
    if (turn1 != 0.0) offset += turn1 * signOf(dot(axis1, r0));
    for (const auto* range : snap_mate->m_rotationalRanges) {
        if (!Snap::angleWithinRange(*range, n0, n1, r0, offset)) return false;
    }
    return true;
}

void Snap::rotateFrame(double angle_value, const SnapDOFPtr& dof) {
    const auto& frame = dof->m_frame;
    const auto& connector = dof->m_connector;
    const auto t = frameOf(connector, false)->relativeTransform(frame->m_parent);
    const auto p = pointBy(t, connector->position());
    const auto a = vectorBy(t, axisOf(connector));
    KELVO_SNAP_TRACE(kRotateFrame, "Rotating {} degrees {}", nameOf(frame->m_transform), angle_value);
    const auto r = AffineTransform::_from(vec(0.0, 0.0, 0.0), Quat::angle_axis(angle_value, a));
    const auto q = vectorBy(r, p);
    const auto s = AffineTransform::_from(p - q, Quat::angle_axis(0.0, vec(1.0, 0.0, 0.0)));
    written(frame->updateTransform(compose(s * r, frame->m_transform)));
    frameChanged(frame.get());
}

bool Snap::dofWithinRanges(const SnapDOFPtr& dof, double angle_value) const {
    if (dof->m_rotationalRanges.empty()) return true;
    const auto connectors = connectorsOf(*dof->m_snapMate->m_mate);
    const auto f0 = frameOf(connectors[0], false);
    const auto f1 = frameOf(connectors[1], false);
    const auto z = commonAncestor(f0, f1);
    const auto t0 = f0->relativeTransform(z);
    const auto t1 = f1->relativeTransform(z);
    const auto w0 = vectorBy(t0, normalOf(connectors[0]));
    const auto w1 = vectorBy(t1, normalOf(connectors[1]));
    const auto r = vectorBy(t0, axisOf(connectors[0]));
    const double offset = dof->m_connector == connectors[0] ? -angle_value : angle_value;
    for (const auto* range : dof->m_rotationalRanges) {
        if (!angleWithinRange(*range, w0, w1, r, offset)) return false;
    }
    return true;
}

bool Snap::rotateOneFrame(const SnapDOFPtr& dof, const SnapMatePtr& snap_mate) {
    const auto& mate = snap_mate->m_mate;
    const auto connectors = connectorsOf(*mate);
    const auto& a = connectors[0];
    const auto& b = connectors[1];
    const auto fa = frameOf(a, false);
    const auto fb = frameOf(b, false);
    const auto z1 = commonAncestor(fa, dof->m_frame);
    const auto z2 = commonAncestor(fb, dof->m_frame);
    const auto z = commonAncestor(z1, z2);
    if (!z) {
        KELVO_SNAP_TRACE(kRotateOneFrame, "SNAP failed to rotated frames for mate: {}", nameOf(mate));
        KELVO_SNAP_TRACE(kRotateOneFrame, "{}, {} and {} does not have a common ancestor", nameOf(a), nameOf(b),
                         nameOf(dof->m_connector));
        return false;
    }
    const bool a_fixed = z1 == z;
    const auto& fixed_connector = a_fixed ? a : b;
    const auto& moving_connector = a_fixed ? b : a;
    const auto td = frameOf(dof->m_connector, false)->relativeTransform(z);
    const auto tf = (a_fixed ? fa : fb)->relativeTransform(z);
    const auto tm = (a_fixed ? fb : fa)->relativeTransform(z);

    const auto c = pointBy(td, dof->m_connector->position());
    const auto u = unit(vectorBy(td, axisOf(dof->m_connector)));
    const auto af = unit(vectorBy(tf, axisOf(fixed_connector)));
    const auto am = unit(vectorBy(tm, axisOf(moving_connector)));
    if (dot(af, am) < kParallelLimit) {
        KELVO_SNAP_TRACE(kRotateOneFrame, "SNAP failed to rotated frames for mate: {}", nameOf(mate));
        KELVO_SNAP_TRACE(kRotateOneFrame, "Rotation axes of the mate connectors does not point in the same direction");
        return false;
    }
    const auto o = inPlane(c, u);
    const auto f = inPlane(pointBy(tf, fixed_connector->position()), u) - o;
    const auto m = inPlane(pointBy(tm, moving_connector->position()), u) - o;
    if (std::abs(length(m) - length(f)) > kLengthTolerance) {
        KELVO_SNAP_TRACE(kRotateOneFrame,
                         "Rotational dof can't satisfy mate: {} since the rotated position would not align.",
                         nameOf(mate));
        return false;
    }
    if (length(f) < kLengthTolerance) {
        KELVO_SNAP_TRACE(kRotateOneFrame, "Rotational dof can't satisfy mate: {}. Can't rotate a zero length vector.",
                         nameOf(mate));
        return false;
    }
    const double theta = angle(m, f, u);
    // The moving connector turns by theta about u; the joint convention decides
    // the sign of that turn in the joint angle.
    const auto& ta = a_fixed ? tf : tm;
    const auto& tb = a_fixed ? tm : tf;
    if (!jointAngleWithinRanges(snap_mate, ta, tb, a_fixed ? 0.0 : theta, u, a_fixed ? theta : 0.0, u)) return false;
    if (!dofWithinRanges(dof, theta)) return false;
    rotateFrame(theta, dof);
    return true;
}

bool try_solve_for_circle_intersection(double r1, double r2, const Vec3Ptr& offset, const Vec3Ptr& axis,
                                       std::pair<Vec3Ptr, Vec3Ptr>& pair, const MatePtr& mate) {
    const double tol = std::sqrt(std::numeric_limits<double>::epsilon());
    auto fail = [&](const char* reason) {
        KELVO_SNAP_TRACE(kCircles, "SNAP failed to rotated frames for mate: {}", nameOf(mate));
        KELVO_SNAP_TRACE(kCircles, "{}", reason);
        return false;
    };
    if (r1 < tol || r2 < tol) return fail("Zero radius rotation is not possible");
    const double d = length(offset);
    if (d < tol) return fail("Rotate frames failed since both rotation centers are the same");
    const auto n = unit(offset);
    if (std::max(r1, r2) > std::min(r1, r2) + d) return fail("Rotate frames did not reach, too close to each other");
    if (d > r1 + r2) {
        KELVO_SNAP_TRACE(kCircles, "Rotate frames did not reach, too far apart");
        return false;
    }
    // x: where the meeting points project onto the line of centres; k: their
    // distance from it, the height over d of the triangle of the centres and
    // a meeting point. As r1² − x², k² would vanish by cancellation where the
    // circles touch.
    const double x = (r1 * r1 - r2 * r2 + d * d) / (2.0 * d);
    const double k = heightOver(d, r1, r2);
    if (!(k > 0.0)) return fail("Unsolvable second degree equation");
    const auto w = unit(n->cross(axis));
    pair.first = unit(x * n + k * w);
    pair.second = unit(x * n - k * w);
    return true;
}

bool Snap::alignedAlongCenterLine(double theta1, double theta2, const Vec3Ptr& c, const Vec3Ptr& b, const Vec3Ptr& h,
                                  const Vec3Ptr& g, const Vec3Ptr& a1, const Vec3Ptr& a2,
                                  const SnapMatePtr& snap_mate) const {
    const auto c_turned = rotated(c, theta1, a1);
    const auto b_turned = rotated(b, theta2, a2);
    const auto pa = h + c_turned;
    const auto pb = g + b_turned;
    const auto v = pb - pa;
    const auto w = g - h;
    if (std::abs(dot(unit(w), unit(v))) < kParallelLimit) return false;
    const double s = dot(v, unit(w));
    for (const auto* range : snap_mate->m_linearRanges) {
        const double start = range->start();
        const double end = range->end();
        if (s < start - kLengthTolerance || s > end + kLengthTolerance) return false;
    }
    return true;
}

bool Snap::rotateFramesWithinRanges(double theta1, double theta2, const TransformPtr& t_a, const TransformPtr& t_b,
                                    const SnapMatePtr& snap_mate, const SnapDOFPtr& d1, const SnapDOFPtr& d2) const {
    // The joint angle is read from the connectors in the frames that carry them;
    // each DOF turns its connector about its own axis.
    const auto a1 = vectorBy(frameOf(d1->m_connector, false)->relativeTransform(snap_mate->m_commonAncestor),
                             axisOf(d1->m_connector));
    const auto a2 = vectorBy(frameOf(d2->m_connector, false)->relativeTransform(snap_mate->m_commonAncestor),
                             axisOf(d2->m_connector));
    if (!jointAngleWithinRanges(snap_mate, t_a, t_b, theta1, a1, theta2, a2)) return false;
    return dofWithinRanges(d1, theta1) && dofWithinRanges(d2, theta2);
}

// Where the two parallel turns of rotateFrames act, in the common ancestor's
// coordinates: the centres h and g of the turns, the radius vectors c and
// b_radius from them to the mate's connectors (all in the plane across a1), the
// axes a1 and a2 of the turns, the connectors' main axes main_a and main_b, and the
// placements t_a and t_b of the frames that carry the connectors.
struct Snap::TwoTurnGeometry {
    Vec3Ptr h, g, c, b_radius, a1, a2, main_a, main_b;
    TransformPtr t_a, t_b;
};

bool Snap::rotateFrames(const SnapDOFPtr& d1, const SnapDOFPtr& d2, const SnapMatePtr& snap_mate) {
    const auto& mate = snap_mate->m_mate;
    const auto connectors = connectorsOf(*mate);
    const auto& a = connectors[0];
    const auto& b = connectors[1];
    const auto fa = frameOf(a, false);
    const auto fb = frameOf(b, false);
    const auto z = commonAncestor(commonAncestor(d1->m_frame, d2->m_frame),
                                  commonAncestor(commonAncestor(fa, d2->m_frame), commonAncestor(fb, d1->m_frame)));
    auto fail = [&](const char* reason) {
        KELVO_SNAP_TRACE(kRotateFrames, "SNAP failed to rotated frames for mate: {}", nameOf(mate));
        KELVO_SNAP_TRACE(kRotateFrames, "{}", reason);
        return false;
    };
    if (!z) {
        KELVO_SNAP_TRACE(kRotateFrames, "SNAP failed to rotated frames for mate: {}", nameOf(mate));
        KELVO_SNAP_TRACE(kRotateFrames, "{}, {}, {} and {} does not have a common ancestor", nameOf(a), nameOf(b),
                         nameOf(d1->m_connector), nameOf(d2->m_connector));
        return false;
    }
    const auto t1 = frameOf(d1->m_connector, false)->relativeTransform(z);
    const auto t2 = frameOf(d2->m_connector, false)->relativeTransform(z);
    TwoTurnGeometry on;
    on.t_a = fa->relativeTransform(z);
    on.t_b = fb->relativeTransform(z);
    on.a1 = unit(vectorBy(t1, axisOf(d1->m_connector)));
    on.a2 = unit(vectorBy(t2, axisOf(d2->m_connector)));
    if (std::abs(dot(on.a1, on.a2)) < kParallelLimit) {
        return fail("Rotation axes of the rotational degrees of freedom are not parallel.");
    }
    on.main_a = unit(vectorBy(on.t_a, axisOf(a)));
    on.main_b = unit(vectorBy(on.t_b, axisOf(b)));
    const bool aligned = dot(on.main_a, on.main_b) >= kParallelLimit &&
                         std::abs(dot(on.main_a, on.a2)) >= kParallelLimit;
    const bool slides = std::dynamic_pointer_cast<Cylindrical>(mate) || std::dynamic_pointer_cast<Prismatic>(mate);
    if (!aligned && !slides) return fail("The mate type can't be solved for this current situation");
    on.h = inPlane(pointBy(t1, d1->m_connector->position()), on.a1);
    on.g = inPlane(pointBy(t2, d2->m_connector->position()), on.a1);
    on.c = inPlane(pointBy(on.t_a, a->position()), on.a1) - on.h;
    on.b_radius = inPlane(pointBy(on.t_b, b->position()), on.a1) - on.g;
    return turnBoth(on, aligned, d1, d2, snap_mate);
}

bool Snap::turnBoth(const TwoTurnGeometry& on, bool aligned, const SnapDOFPtr& d1, const SnapDOFPtr& d2,
                    const SnapMatePtr& snap_mate) {
    struct Candidate {
        double theta1 = 0.0, theta2 = 0.0;
        bool valid = false;
    };
    Candidate candidates[2];
    if (aligned) {
        // The connectors meet where the two circles cross.
        std::pair<Vec3Ptr, Vec3Ptr> pair;
        if (!try_solve_for_circle_intersection(length(on.c), length(on.b_radius), on.g - on.h, on.a1, pair,
                                               snap_mate->m_mate)) {
            return false;
        }
        const Vec3Ptr directions[2] = {pair.first, pair.second};
        for (int i = 0; i < 2; ++i) {
            const auto x = on.h + length(on.c) * directions[i];
            candidates[i] = {angle(on.c, directions[i], on.a1), angle(on.b_radius, unit(x - on.g), on.a2), true};
        }
    } else {
        // A sliding mate: both connector axes turn onto the line through the centres.
        const auto f = on.g - on.h;
        const auto q_a = inPlane(on.main_a, on.a1);
        const auto q_b = inPlane(on.main_b, on.a2);
        const Vec3Ptr lines[2] = {f, -f};
        for (int i = 0; i < 2; ++i) {
            const double th1 = angle(q_a, lines[i], on.a1);
            const double th2 = angle(q_b, lines[i], on.a2);
            const bool valid = alignedAlongCenterLine(th1, th2, on.c, on.b_radius, on.h, on.g, on.a1, on.a2, snap_mate);
            candidates[i] = {th1, th2, valid};
        }
    }
    for (const auto& candidate : candidates) {
        if (!candidate.valid) continue;
        if (!rotateFramesWithinRanges(candidate.theta1, candidate.theta2, on.t_a, on.t_b, snap_mate, d1, d2)) continue;
        rotateFrame(candidate.theta1, d1);
        rotateFrame(candidate.theta2, d2);
        return true;
    }
    KELVO_SNAP_TRACE(kRotateFrames, "SNAP failed to rotate frames for mate: {}, due to range limits",
                     nameOf(snap_mate->m_mate));
    return false;
}

}  // namespace Kelvo::Physics3D::Snap
