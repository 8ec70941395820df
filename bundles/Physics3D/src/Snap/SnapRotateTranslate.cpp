// Satisfying a mate with a rotational and a translational degree of freedom that
// both carry the same connector, as a slider on an arm that turns.

#include "Snap/Snap.h"
#include "Snap/SnapDetail.h"

#include <kelvo/Physics3D/Interactions/LinearRange.h>
#include <kelvo/Physics3D/Interactions/RotationalRange.h>

#include <cmath>

namespace Kelvo::Physics3D::Snap {

using namespace Detail;
using Kelvo::Physics3D::Interactions::LinearRange;

namespace {
constexpr const char* kRotateTranslate = "Kelvo::Physics3D::Snap::Snap::rotateTranslateFrames";

// True when `ancestor` lies strictly above `frame`.
bool strictlyBelow(const SnapFramePtr& frame, const SnapFramePtr& ancestor) {
    for (const SnapFrame* p = frame ? frame->m_parent.get() : nullptr; p; p = p->m_parent.get()) {
        if (p == ancestor.get()) return true;
    }
    return false;
}

// Half the chord that the line through `point` along the unit vector d cuts
// from the circle of `radius` about the origin; false when the line passes
// wide of it. The square of the half chord is taken as (r − p)(r + p), p the
// line's distance from the centre: written as the difference of the squares
// of the point's length and of its part along d, it cancels where the line
// touches the circle.
bool halfChordOnCircle(const Vec3Ptr& point, const Vec3Ptr& d, double radius, double& result) {
    const double distance = length(inPlane(point, d));
    const double squared = (radius - distance) * (radius + distance);
    if (!(squared >= 0.0)) return false;  // not a number fails too
    result = std::sqrt(squared);
    return true;
}
}  // namespace

void Snap::translateFrame(double distance, const SnapDOFPtr& dof) {
    const auto& frame = dof->m_frame;
    const auto q = frameOf(dof->m_connector, false)->relativeTransform(frame->m_parent);
    // The distance is measured along the unit axis.
    const auto a = unit(vectorBy(q, axisOf(dof->m_connector)));
    const auto m = AffineTransform::_from(distance * a, Quat::from_xyzw(0.0, 0.0, 0.0, 1.0));
    written(frame->updateTransform(compose(m, frame->m_transform)));
    frameChanged(frame.get());
}

bool Snap::translationWithinRange(const LinearRange& range, const SnapMatePtr& snap_mate, double distance) const {
    const double start = range.start();
    const double end = range.end();
    if (std::isnan(start) || std::isnan(end)) return true;
    const auto connectors = connectorsOf(*snap_mate->m_mate);
    const auto f0 = frameOf(connectors[0], false);
    const auto f1 = frameOf(connectors[1], false);
    const auto z = commonAncestor(f0, f1);
    const auto t0 = f0->relativeTransform(z);
    const auto t1 = f1->relativeTransform(z);
    // The slide coordinate: how far the second connector sits from the first
    // along the first's axis.
    const auto p = pointBy(t1, connectors[1]->position()) - pointBy(t0, connectors[0]->position());
    const double s = dot(p, unit(vectorBy(t0, axisOf(connectors[0]))));
    return start - kLengthTolerance <= s + distance && s + distance <= end + kLengthTolerance;
}

bool Snap::rotateTranslateWithinRanges(double angle_value, double distance, const TransformPtr& carried,
                                       const TransformPtr& target, const SnapMatePtr& snap_mate, const SnapDOFPtr& r,
                                       const SnapDOFPtr& t, const ConnectorPtr& carried_connector) const {
    if (!t->m_linearRanges.empty()) {
        const auto t_connectors = connectorsOf(*t->m_snapMate->m_mate);
        const double signed_distance = t_connectors[1] == t->m_connector ? distance : -distance;
        for (const auto* range : t->m_linearRanges) {
            if (!translationWithinRange(*range, t->m_snapMate, signed_distance)) return false;
        }
    }
    if (!snap_mate->m_rotationalRanges.empty()) {
        const auto connectors = connectorsOf(*snap_mate->m_mate);
        const bool carries_first = connectors[0] == carried_connector;
        const auto& t0 = carries_first ? carried : target;
        const auto& t1 = carries_first ? target : carried;
        const auto n0 = vectorBy(t0, normalOf(connectors[0]));
        const auto n1 = vectorBy(t1, normalOf(connectors[1]));
        const auto r0 = vectorBy(t0, axisOf(connectors[0]));
        // The carried connector turns with R about R's axis.
        const auto axis = vectorBy(frameOf(r->m_connector, false)->relativeTransform(snap_mate->m_commonAncestor),
                                   axisOf(r->m_connector));
        const double turn = angle_value * signOf(dot(axis, r0));
        const double offset = carries_first ? -turn : turn;
        for (const auto* range : snap_mate->m_rotationalRanges) {
            if (!angleWithinRange(*range, n0, n1, r0, offset)) return false;
        }
    }
    return dofWithinRanges(r, angle_value);
}

// Where the turn and the slide of rotateTranslateFrames act, in the common
// ancestor's coordinates and in the plane across the turn's unit axis g: the
// carried point e and the target b, both from the turn's centre; the unit
// direction d of the slide in that plane and the axis length per unit of
// plane length (along_axis); whether the slide rides on the turning frame
// (slide_turns); and the placements of the carried and target connectors'
// frames with the carried connector.
struct Snap::TurnAndSlide {
    Vec3Ptr g, e, b, d;
    double along_axis = 0.0;
    bool slide_turns = false;
    TransformPtr carried, target;
    ConnectorPtr carried_connector;
};

bool Snap::rotateTranslateFrames(const SnapDOFPtr& r, const SnapDOFPtr& t, const SnapMatePtr& snap_mate, bool first) {
    const auto& mate = snap_mate->m_mate;
    const auto connectors = connectorsOf(*mate);
    const auto& k = first ? connectors[0] : connectors[1];
    const auto& g_connector = first ? connectors[1] : connectors[0];
    const auto fk = frameOf(k, false);
    const auto fg = frameOf(g_connector, false);
    const auto z = commonAncestor(commonAncestor(r->m_frame, t->m_frame),
                                  commonAncestor(commonAncestor(fk, t->m_frame), commonAncestor(fg, r->m_frame)));
    auto fail = [&](const char* reason) {
        KELVO_SNAP_TRACE(kRotateTranslate, "SNAP failed to rotate and translate frames for mate: {}", nameOf(mate));
        KELVO_SNAP_TRACE(kRotateTranslate, "{}", reason);
        return false;
    };
    if (!z) {
        KELVO_SNAP_TRACE(kRotateTranslate, "SNAP failed to rotate and translate frames for mate: {}", nameOf(mate));
        KELVO_SNAP_TRACE(kRotateTranslate, "{}, {}, {} and {} does not have a common ancestor", nameOf(k),
                         nameOf(g_connector), nameOf(r->m_connector), nameOf(t->m_connector));
        return false;
    }
    const auto tr = frameOf(r->m_connector, false)->relativeTransform(z);
    const auto tt = frameOf(t->m_connector, false)->relativeTransform(z);
    TurnAndSlide on;
    on.carried = fk->relativeTransform(z);
    on.target = fg->relativeTransform(z);
    on.carried_connector = k;
    const auto o = pointBy(tr, r->m_connector->position());
    on.g = unit(vectorBy(tr, axisOf(r->m_connector)));
    on.e = inPlane(pointBy(on.carried, k->position()) - o, on.g);
    const auto d_raw = inPlane(unit(vectorBy(tt, axisOf(t->m_connector))), on.g);
    if (length(d_raw) < kLengthTolerance) return fail("There is no vector to move along in the circle plane.");
    on.d = unit(d_raw);
    // A slide of s along the axis moves the carried point by s·|d_raw| in the plane.
    on.along_axis = 1.0 / length(d_raw);
    on.b = inPlane(pointBy(on.target, g_connector->position()), on.g) - inPlane(o, on.g);
    if (length(on.b) < kLengthTolerance) return fail("Vector to rotate has zero radius.");
    // The order in which the frames hang decides how turn and slide compose.
    // Slider below the turning frame: the slide runs along the turning arm, and
    // the carried point ends at turn(e + t·d). Otherwise the slide carries the
    // rotation axis along, and the point ends at turn(e) + t·d.
    on.slide_turns = strictlyBelow(t->m_frame, r->m_frame);
    return turnAndSlide(on, r, t, snap_mate);
}

bool Snap::turnAndSlide(const TurnAndSlide& on, const SnapDOFPtr& r, const SnapDOFPtr& t,
                        const SnapMatePtr& snap_mate) {
    const auto& mate = snap_mate->m_mate;
    double half_chord = 0.0;
    double roots[2];
    if (on.slide_turns && halfChordOnCircle(on.e, on.d, length(on.b), half_chord)) {
        const double ed = dot(on.e, on.d);
        roots[0] = half_chord - ed;
        roots[1] = -ed - half_chord;
    } else if (!on.slide_turns && halfChordOnCircle(on.b, on.d, length(on.e), half_chord)) {
        const double bd = dot(on.b, on.d);
        roots[0] = bd + half_chord;
        roots[1] = bd - half_chord;
    } else {
        KELVO_SNAP_TRACE(kRotateTranslate, "SNAP failed to rotate and translate frames for mate: {}", nameOf(mate));
        KELVO_SNAP_TRACE(kRotateTranslate, "{}", " Translational dof does not cut circle of rotational dof.");
        return false;
    }
    for (const double root : roots) {
        // The point before the turn and where the turn must bring it.
        const auto before = on.slide_turns ? on.e + root * on.d : on.e;
        const auto after = on.slide_turns ? on.b : on.b - root * on.d;
        const double theta = angle(unit(before), after, on.g);
        // The moved point, turned, must land on the target side.
        if (!(dot(rotated(before, theta, on.g), after) > 0.0)) continue;
        const double slide = root * on.along_axis;
        if (!rotateTranslateWithinRanges(theta, slide, on.carried, on.target, snap_mate, r, t, on.carried_connector)) {
            continue;
        }
        if (on.slide_turns) {
            rotateFrame(theta, r);
            translateFrame(slide, t);
        } else {
            translateFrame(slide, t);
            rotateFrame(theta, r);
        }
        return true;
    }
    KELVO_SNAP_TRACE(kRotateTranslate, "SNAP failed to rotate and translate frames for mate: {}, due to range limits",
                     nameOf(mate));
    return false;
}

}  // namespace Kelvo::Physics3D::Snap
