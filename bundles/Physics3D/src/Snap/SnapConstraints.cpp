// Placing one frame so that a mate holds (`constrain`), the degrees of freedom a
// joint leaves (`updateDOFs`), and the small queries on frames and DOFs.

#include "Snap/Snap.h"
#include "Snap/SnapDetail.h"

#include <kelvo/Physics3D/Interactions/Cylindrical.h>
#include <kelvo/Physics3D/Interactions/Hinge.h>
#include <kelvo/Physics3D/Interactions/LinearRange.h>
#include <kelvo/Physics3D/Interactions/Prismatic.h>
#include <kelvo/Physics3D/Interactions/RotationalRange.h>

#include <cmath>

namespace Kelvo::Physics3D::Snap {

using namespace Detail;
using Kelvo::Physics3D::Interactions::Cylindrical;
using Kelvo::Physics3D::Interactions::Hinge;
using Kelvo::Physics3D::Interactions::Prismatic;

namespace {
constexpr const char* kConstrain = "Kelvo::Physics3D::Snap::Snap::constrain";
constexpr const char* kUpdateDOFs = "Kelvo::Physics3D::Snap::Snap::updateDOFs";

// The joint value that a range asks for when the zero position lies outside it:
// the end nearer to zero. For a rotational range the arc is taken as it is
// declared (it may cross ±π); an arc that holds a whole turn, or holds zero,
// asks for nothing, and a bound that is not finite means no limit.
bool rangeAngle(double start, double end, double& result) {
    if (!std::isfinite(start) || !std::isfinite(end)) return false;
    if (start <= 0.0 && end >= 0.0) return false;
    const double lo = std::min(start, end);
    const double hi = std::max(start, end);
    if (hi - lo >= kTwoPi) return false;
    if (std::ceil(lo / kTwoPi) * kTwoPi <= hi) return false;  // a whole turn of zero lies in the arc
    const double a = wrapAngle(lo);
    const double b = wrapAngle(hi);
    result = std::abs(b) < std::abs(a) ? b : a;
    return true;
}

bool rangePosition(double start, double end, double& result) {
    if (std::isnan(start) || std::isnan(end)) return false;
    if (start <= 0.0 && end >= 0.0) return false;
    result = start < 0.0 ? end : start;
    return std::isfinite(result);
}
}  // namespace

double wrapAngle(double x) {
    // Far-off values are reduced first so that the loops below run a few
    // times at most; a NaN or an infinity comes out as a NaN.
    if (!(std::abs(x) <= 64.0 * kPi)) x = std::fmod(x, kTwoPi);
    while (x < -kPi) x += kTwoPi;
    while (x > kPi) x -= kTwoPi;
    return x;
}

bool sameDirection(const Vec3Ptr& u, const Vec3Ptr& v) {
    if (!u || !v) return false;
    return dot(unit(u), unit(v)) >= 0.9999;
}

bool onSameAxis(const Vec3Ptr& axis1, const Vec3Ptr& origin1, const Vec3Ptr& axis2, const Vec3Ptr& origin2) {
    if (!sameDirection(axis1, axis2) || !origin1 || !origin2) return false;
    const auto e = origin2 - origin1;
    if (length(e) < 0.0001) return true;
    return dot(unit(e), unit(axis1)) >= 0.9999;
}

bool Snap::isDetermined(const SnapFramePtr& frame, const SnapFramePtr& ancestor) const {
    for (const SnapFrame* g = frame.get(); g && g != ancestor.get(); g = g->m_parent.get()) {
        // A fixed body is settled from the start, whatever its placement.
        if (!g->m_placed && g->m_defaultTransform && !g->m_fixed) return false;
        for (const auto& dof : g->m_dofs) {
            if (!dof->m_used) return false;
        }
    }
    return true;
}

SnapFramePtr Snap::branchRoot(const ConnectorPtr& c1, const ConnectorPtr& c2) const {
    const auto f1 = frameOf(c1, false);
    const auto f2 = frameOf(c2, false);
    const auto ca = commonAncestor(f1, f2);
    // When c1 sits on the common ancestor itself there is no branch below it:
    // the answer is that frame, which the caller never moves.
    if (!f1 || f1 == ca) return f1;
    auto g = f1;
    while (g->m_parent && g->m_parent != ca) g = g->m_parent;
    return g;
}

bool Snap::dofAxis(const SnapFramePtr& ancestor, const SnapDOFPtr& dof, Vec3Ptr& output) const {
    const auto frame = frameOf(dof->m_connector, false);
    if (!frame) return false;
    const auto t = frame->relativeTransform(ancestor);
    const auto& c = dof->m_connector;
    Vec3Ptr axis;
    if (dof->m_axisIndex == 0) {
        axis = axisOf(c);
    } else if (dof->m_axisIndex == 1) {
        axis = normalOf(c);
    } else {
        axis = axisOf(c)->cross(normalOf(c));
    }
    output = vectorBy(t, axis);
    return true;
}

bool Snap::dofOrigin(const SnapFramePtr& ancestor, const SnapDOFPtr& dof, Vec3Ptr& output) const {
    const auto frame = frameOf(dof->m_connector, false);
    if (!frame) return false;
    output = pointBy(frame->relativeTransform(ancestor), dof->m_connector->position());
    return true;
}

std::vector<SnapDOFPtr> Snap::updateDOFs(const SnapMatePtr& snap_mate, const ConnectorPtr& connector,
                                         const SnapFramePtr& frame) {
    std::vector<SnapDOFPtr> made;
    // Fixed bodies and the root never move, so they are offered no freedom.
    if (!frame || frame->m_fixed || !frame->m_parent) return made;
    const auto& mate = snap_mate->m_mate;
    const auto& ca = snap_mate->m_commonAncestor;
    auto rotational = [&] {
        auto dof = std::make_shared<SnapDOF>(DofKind::Rotational, 0, connector, frame, snap_mate);
        dof->m_rotationalRanges = snap_mate->m_rotationalRanges;
        made.push_back(std::move(dof));
    };
    auto translational = [&] {
        auto dof = std::make_shared<SnapDOF>(DofKind::Translational, 0, connector, frame, snap_mate);
        dof->m_linearRanges = snap_mate->m_linearRanges;
        made.push_back(std::move(dof));
    };
    if (std::dynamic_pointer_cast<Hinge>(mate)) {
        rotational();
    } else if (std::dynamic_pointer_cast<Prismatic>(mate)) {
        translational();
    } else if (std::dynamic_pointer_cast<Cylindrical>(mate)) {
        translational();
        rotational();
    }

    // A frame that already has freedoms keeps only those that share the
    // direction of the newcomers; the newcomers start used.
    for (const auto& j : made) {
        Vec3Ptr j_axis, j_origin;
        if (!dofAxis(ca, j, j_axis) || !dofOrigin(ca, j, j_origin)) continue;
        for (const auto& k : frame->m_dofs) {
            Vec3Ptr k_axis, k_origin;
            if (!dofAxis(ca, k, k_axis) || !dofOrigin(ca, k, k_origin)) continue;
            if (j->m_type != k->m_type) {
                if (!onSameAxis(j_axis, j_origin, k_axis, k_origin)) useDof(k);
            } else if (!sameDirection(j_axis, k_axis)) {
                useDof(k);
            }
            j->m_used = true;
        }
    }
    // Shortcuts may pass a frame held in place that now has freedoms.
    if (!made.empty() && hasConstraint(frame.get())) ++m_freedomEpoch;
    for (const auto& dof : made) {
        KELVO_SNAP_TRACE(kUpdateDOFs, "Mate {} add dof", nameOf(mate));
        frame->m_dofs.push_back(dof);
    }
    if (!made.empty()) frameChanged(frame.get());
    return made;
}

Snap::JointValues Snap::jointValuesOf(const SnapMate& snap_mate) {
    Snap::JointValues values;
    double initial_angle = 0.0;
    double initial_position = 0.0;
    const auto& mate = snap_mate.m_mate;
    if (const auto hinge = std::dynamic_pointer_cast<Hinge>(mate)) {
        initial_angle = hinge->initial_angle();
        values.angle_default = hinge->isDefault("initial_angle");
    } else if (const auto prismatic = std::dynamic_pointer_cast<Prismatic>(mate)) {
        initial_position = prismatic->initial_position();
        values.position_default = prismatic->isDefault("initial_position");
    } else if (const auto cylindrical = std::dynamic_pointer_cast<Cylindrical>(mate)) {
        initial_angle = cylindrical->initial_angle();
        values.angle_default = cylindrical->isDefault("initial_angle");
        initial_position = cylindrical->initial_position();
        values.position_default = cylindrical->isDefault("initial_position");
    }
    double range_turn = 0.0;
    if (values.angle_default) {
        for (const auto* range : snap_mate.m_rotationalRanges) {
            if (rangeAngle(range->start(), range->end(), range_turn)) break;
            range_turn = 0.0;
        }
    }
    double range_slide = 0.0;
    if (values.position_default) {
        for (const auto* range : snap_mate.m_linearRanges) {
            if (rangePosition(range->start(), range->end(), range_slide)) break;
            range_slide = 0.0;
        }
    }
    values.turn_asked = !values.angle_default || range_turn != 0.0;
    values.angle = values.angle_default ? range_turn : initial_angle;
    values.slide_asked = !values.position_default || range_slide != 0.0;
    values.position = values.position_default ? range_slide : initial_position;
    return values;
}

void Snap::constrain(const SnapFramePtr& frame, const SnapMatePtr& snap_mate, const ConnectorPtr& fromConnector,
                     const ConnectorPtr& toConnector) {
    KELVO_SNAP_TRACE(kConstrain, "Constraining from {} to {} by {}", nameOf(fromConnector), nameOf(toConnector),
                     nameOf(frame->m_transform));
    placeOnto(frame, snap_mate, fromConnector, toConnector);
    const auto dofs = updateDOFs(snap_mate, fromConnector, frame);
    const auto far = branchRoot(toConnector, fromConnector);
    addConstraint(frame, ConstraintSource::PlacedByConstrain);
    if (dofs.empty()) return;
    const JointValues values = jointValuesOf(*snap_mate);
    offerFarSideFreedoms(snap_mate, toConnector, far, values);
    // Joint values follow the joint convention: the angle turns the second
    // connector's normal away from the first's about the first's axis, the
    // position moves the second connector along the first's axis. Moving the
    // frame that carries the first connector therefore counts negatively.
    const auto connectors = connectorsOf(*snap_mate->m_mate);
    const double side = (!connectors.empty() && connectors[0] == fromConnector) ? -1.0 : 1.0;
    applyJointValues(dofs, values, side, snap_mate);
    frameChanged(frame.get());
}

// Places the frame so that fromConnector's connector frame coincides with
// toConnector's.
void Snap::placeOnto(const SnapFramePtr& frame, const SnapMatePtr& snap_mate, const ConnectorPtr& fromConnector,
                     const ConnectorPtr& toConnector) {
    const auto& ca = snap_mate->m_commonAncestor;
    const auto from_frame = frameOf(fromConnector, false);
    const auto to_frame = frameOf(toConnector, false);
    // The two connector frames, each in the coordinates of its own frame.
    const auto a = AffineTransform::from_axes(axisOf(fromConnector), normalOf(fromConnector),
                                              fromConnector->position());
    const auto b = AffineTransform::from_axes(axisOf(toConnector), normalOf(toConnector), toConnector->position());
    // Frame coordinates to fromConnector's connector frame.
    const auto p = inverseOf(a) * from_frame->inverseRelativeTransform(frame);
    // toConnector's connector frame in the common ancestor's coordinates.
    const auto q = to_frame->relativeTransform(ca) * b;
    // From the common ancestor's coordinates to those of the frame's parent: the
    // new placement depends only on the parent chain, not on where the frame
    // sat before.
    const auto o = frame->m_parent ? frame->m_parent->inverseRelativeTransform(ca) : AffineTransform::create();
    written(frame->updateTransform((o * q) * p));
}

// The far side: freedoms of the other branch join only when the value they
// would carry is not given.
void Snap::offerFarSideFreedoms(const SnapMatePtr& snap_mate, const ConnectorPtr& toConnector, const SnapFramePtr& far,
                                const JointValues& values) {
    const auto& ca = snap_mate->m_commonAncestor;
    if (!far || far == ca || isDetermined(far, ca)) return;
    for (const auto& dof : updateDOFs(snap_mate, toConnector, far)) {
        const bool given = dof->m_type == kRotational ? !values.angle_default : !values.position_default;
        if (given) useDof(dof);
    }
}

// Turns and slides apply to the side being placed only, so that the joint's
// relative value is the one asked for.
void Snap::applyJointValues(const std::vector<SnapDOFPtr>& dofs, const JointValues& values, double side,
                            const SnapMatePtr& snap_mate) {
    if (values.turn_asked) {
        bool turned = false;
        for (const auto& dof : dofs) {
            if (dof->m_type != kRotational || dof->m_used) continue;
            rotateFrame(side * values.angle, dof);
            if (!values.angle_default) useDof(dof);
            turned = true;
        }
        if (!turned) {
            KELVO_SNAP_TRACE(kConstrain, "Initial angle of {} could not be satisfied. Could not find a DOF to rotate",
                             nameOf(snap_mate->m_mate));
        }
    }
    if (!values.slide_asked) return;
    for (const auto& dof : dofs) {
        if (dof->m_type != kTranslational || dof->m_used) continue;
        // The connector's axis carried into the coordinates of the parent of
        // the moving frame, where translate adds its vector.
        const auto& dof_frame = dof->m_frame;
        const auto t = frameOf(dof->m_connector, false)->relativeTransform(dof_frame->m_parent);
        const auto direction = unit(vectorBy(t, axisOf(dof->m_connector)));
        written(dof_frame->translate((side * values.position) * direction));
        useDof(dof);
    }
}

}  // namespace Kelvo::Physics3D::Snap
