// The driver of the assembly solver: builds the frame tree, then satisfies the
// snapping mates from the deepest common ancestor up to the root, forcing a
// pending degree of freedom or frame to stay where it is whenever a sweep makes
// no progress.
//
// A pass visits the mates of the level table in the order of the mate list:
// the order in which buildFrames found them, except that the mates of a tree
// mechanism come outward from the frames that stay (orderMatesOutward). A
// mate's decision reads only the frames on its way (from its connectors'
// frames up to its common ancestor) and its connectors, so a pass visits only
// the mates whose way changed since their last visit: a visit of any other mate
// would find what it found before. This keeps long chains linear without
// changing any result.

#include "Snap/Snap.h"
#include "Snap/SnapDetail.h"

#include <kelvo/Physics3D/Bodies/Body.h>
#include <kelvo/Physics3D/Bodies/RigidBody.h>
#include <kelvo/Physics3D/Charges/AdaptiveMateConnector.h>
#include <kelvo/Physics3D/Charges/RedirectedMateConnector.h>
#include <kelvo/Physics3D/Interactions/Ball.h>
#include <kelvo/Physics3D/Interactions/Cylindrical.h>
#include <kelvo/Physics3D/Interactions/Hinge.h>
#include <kelvo/Physics3D/Interactions/LinearRange.h>
#include <kelvo/Physics3D/Interactions/Prismatic.h>
#include <kelvo/Physics3D/Interactions/RotationalRange.h>
#include <kelvo/Physics3D/System.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_set>

namespace Kelvo::Physics3D::Snap {

using namespace Detail;
using Kelvo::Core::ObjectPtr;
using Kelvo::Physics3D::Bodies::RigidBody;
using Kelvo::Physics3D::Charges::AdaptiveMateConnector;
using Kelvo::Physics3D::Charges::RedirectedMateConnector;

namespace {
constexpr const char* kSnap = "Kelvo::Physics3D::Snap::Snap::snap";

// Redirected connectors that an earlier run already rewrote into their
// redirected parent's frame, with the position object it wrote. While the
// connector still holds that object its numbers are in the parent's frame, so
// a later run does not rewrite them again; a new position set since is
// rewritten as any other.
struct RewrittenConnector {
    std::weak_ptr<const Kelvo::Core::Object> connector;
    std::weak_ptr<const Kelvo::Core::Object> position;
};
std::mutex rewritten_mutex;
std::unordered_map<const Kelvo::Core::Object*, RewrittenConnector>& rewrittenConnectors() {
    static std::unordered_map<const Kelvo::Core::Object*, RewrittenConnector> table;
    return table;
}
// The table's size at which connectors that died are next forgotten: twice
// what the last sweep left, so that a run recording many connectors sweeps
// a number of times that grows with the log of their count, not once each.
std::size_t rewritten_sweep_at = 64;

bool alreadyRewritten(const ConnectorPtr& connector) {
    std::lock_guard<std::mutex> lock(rewritten_mutex);
    auto& table = rewrittenConnectors();
    const auto found = table.find(connector.get());
    if (found == table.end()) return false;
    const auto same = found->second.connector.lock();
    const auto position = found->second.position.lock();
    if (same.get() != static_cast<const Kelvo::Core::Object*>(connector.get()) || !position ||
        position.get() != static_cast<const Kelvo::Core::Object*>(connector->position().get())) {
        table.erase(found);
        return false;
    }
    return true;
}

void recordRewritten(const ConnectorPtr& connector) {
    std::lock_guard<std::mutex> lock(rewritten_mutex);
    auto& table = rewrittenConnectors();
    // Forget connectors that died since, so that the table stays small.
    if (table.size() >= rewritten_sweep_at) {
        std::erase_if(table, [](const auto& entry) { return entry.second.connector.expired(); });
        rewritten_sweep_at = std::max<std::size_t>(64, 2 * table.size());
    }
    table[connector.get()] = {std::static_pointer_cast<const Kelvo::Core::Object>(connector),
                              std::static_pointer_cast<const Kelvo::Core::Object>(connector->position())};
}
}  // namespace

Snap::Snap() = default;

Snap::~Snap() {
    // Frames hold their DOFs, DOFs their frame and snap mate, snap mates their
    // pending DOF and frame: break every link so that nothing outlives the run.
    for (const auto& frame : m_allFrames) {
        frame->m_dofs.clear();
        frame->m_parent.reset();
    }
    for (const auto& snap_mate : m_mateList) {
        snap_mate->m_pendingDof.reset();
        snap_mate->m_pendingFrame.reset();
        snap_mate->m_commonAncestor.reset();
    }
}

bool Snap::addConstraint(const SnapFramePtr& frame, ConstraintSource source) {
    const bool added = m_constraints.emplace(frame.get(), std::make_shared<SnapConstraint>(source)).second;
    if (added) frameChanged(frame.get());
    return added;
}

void Snap::useDof(const SnapDOFPtr& dof) {
    if (dof->m_used) return;
    dof->m_used = true;
    frameChanged(dof->m_frame.get());
}

void Snap::frameChanged(const SnapFrame* frame) {
    if (!frame) return;
    for (const std::uint32_t index : frame->m_wayMates) markDirty(index);
}

void Snap::markDirty(std::uint32_t index) {
    if (index >= m_mateList.size()) return;
    const auto& snap_mate = m_mateList[index];
    if (snap_mate->m_dirty || !snap_mate->m_commonAncestor) return;
    snap_mate->m_dirty = true;
    const std::int32_t depth = snap_mate->m_commonAncestor->m_depth;
    if (m_level >= 0 && depth >= m_level) {
        m_queue.insert(index);
    } else if (static_cast<std::size_t>(depth) < m_dirtyByLevel.size()) {
        m_dirtyByLevel[static_cast<std::size_t>(depth)].insert(index);
        m_waitingLevels.insert(depth);
    }
}

bool Snap::passedOnWay(const SnapFrame* frame) const {
    if (!hasConstraint(frame)) return false;
    return std::all_of(frame->m_dofs.begin(), frame->m_dofs.end(), [](const SnapDOFPtr& dof) { return dof->m_used; });
}

// Frames only ever gain constraints and use up freedoms, so a frame once
// passed stays passed (until a held frame gains freedoms, which voids every
// shortcut): the shortcuts are compressed as a union-find, and a run walks
// each long way of frames held in place about once instead of once per visit.
SnapFrame* Snap::nextOnWay(SnapFrame* frame) const {
    auto step = [this](SnapFrame* f) {
        return f->m_skip && f->m_skipEpoch == m_freedomEpoch ? f->m_skip : f->m_parent.get();
    };
    SnapFrame* found = frame;
    while (found && found->m_parent && passedOnWay(found)) found = step(found);
    for (SnapFrame* f = frame; f != found;) {
        SnapFrame* next = step(f);
        f->m_skip = found;
        f->m_skipEpoch = m_freedomEpoch;
        f = next;
    }
    return found;
}

// Only whether a side has none, one or more free frames matters, and the
// first of them: the walk stops at the second.
void Snap::findCandidates(const ConnectorPtr& connector, const SnapMatePtr& snap_mate,
                          std::vector<SnapFramePtr>& list) const {
    const SnapFrame* ca = snap_mate->m_commonAncestor.get();
    const auto start = frameOf(connector, false);
    for (SnapFrame* f = nextOnWay(start.get()); f && f->m_parent && f != ca && (!ca || f->m_depth > ca->m_depth);
         f = nextOnWay(f->m_parent.get())) {
        if (hasConstraint(f)) continue;
        list.push_back(f->shared_from_this());
        if (list.size() == 2) return;
    }
}

void Snap::findDofs(const ConnectorPtr& connector, const SnapMatePtr& snap_mate, std::vector<SnapDOFPtr>& list) const {
    const SnapFrame* ca = snap_mate->m_commonAncestor.get();
    const auto start = frameOf(connector, false);
    for (SnapFrame* f = nextOnWay(start.get()); f && f->m_parent && f != ca && (!ca || f->m_depth > ca->m_depth);
         f = nextOnWay(f->m_parent.get())) {
        if (!hasConstraint(f)) return;
        for (const auto& dof : f->m_dofs) {
            if (!dof->m_used) list.push_back(dof);
        }
    }
}

bool Snap::hasAdaptiveConnector(const MatePtr& mate) const {
    const auto connectors = connectorsOf(*mate);
    for (std::size_t i = 0; i < std::min<std::size_t>(2, connectors.size()); ++i) {
        if (std::dynamic_pointer_cast<AdaptiveMateConnector>(connectors[i])) return true;
    }
    return false;
}

bool Snap::hasUnresolvedRedirect(const MatePtr& mate) const {
    const auto connectors = connectorsOf(*mate);
    for (std::size_t i = 0; i < std::min<std::size_t>(2, connectors.size()); ++i) {
        const auto redirected = std::dynamic_pointer_cast<RedirectedMateConnector>(connectors[i]);
        if (redirected && !m_resolvedRedirects.count(redirected)) return true;
    }
    return false;
}

bool Snap::resolveRedirects(const MatePtr& mate) {
    const auto connectors = connectorsOf(*mate);
    for (std::size_t i = 0; i < std::min<std::size_t>(2, connectors.size()); ++i) {
        const auto redirected = std::dynamic_pointer_cast<RedirectedMateConnector>(connectors[i]);
        if (redirected && !m_resolvedRedirects.count(redirected) && resolveRedirectedConnector(connectors[i])) {
            m_resolvedRedirects.insert(redirected);
        }
    }
    return !hasUnresolvedRedirect(mate);
}

bool Snap::resolveRedirectedConnector(const ConnectorPtr& connector) {
    const auto redirected = std::dynamic_pointer_cast<RedirectedMateConnector>(connector);
    if (!redirected) return false;
    // Rewritten by an earlier run and unchanged since: already in the parent's frame.
    if (alreadyRewritten(connector)) return true;
    const auto f0 = frameOf(connector, true);
    const auto f1 = frameOfObject(redirected->redirected_parent().get());
    if (!f0 || !f1) return false;
    const auto a = commonAncestor(f0, f1);
    if (!a || !isDetermined(f0, a) || !isDetermined(f1, a)) return false;
    const auto p = AffineTransform::_from(connector->position(), Quat::from_xyzw(0.0, 0.0, 0.0, 1.0));
    const auto t = f1->inverseRelativeTransform(a) * (f0->relativeTransform(a) * p);
    if (!setConnectorPose(connector, t, axisOf(connector), normalOf(connector))) return false;
    recordRewritten(connector);
    return true;
}

bool Snap::snapAdaptiveMate(const MatePtr& mate) {
    const auto connectors = connectorsOf(*mate);
    ConnectorPtr x, o;
    if (std::dynamic_pointer_cast<AdaptiveMateConnector>(connectors[0])) {
        x = connectors[0];
        o = connectors[1];
    } else if (std::dynamic_pointer_cast<AdaptiveMateConnector>(connectors[1])) {
        x = connectors[1];
        o = connectors[0];
    } else {
        return false;
    }
    const auto fx = frameOf(x, false);
    const auto fo = frameOf(o, false);
    const auto a = commonAncestor(fx, fo);
    const auto p = AffineTransform::_from(o->position(), Quat::from_xyzw(0.0, 0.0, 0.0, 1.0));
    const auto t = fx->inverseRelativeTransform(a) * (fo->relativeTransform(a) * p);
    return setConnectorPose(x, t, axisOf(o), normalOf(o));
}

bool Snap::setConnectorPose(const ConnectorPtr& connector, const TransformPtr& transform, const Vec3Ptr& axis,
                            const Vec3Ptr& normal) {
    const auto position = transform->position();
    const auto main_axis = unit(vectorBy(transform, axis));
    const auto normal_axis = unit(vectorBy(transform, normal));
    // A pose that cannot be represented is refused: the connector keeps its own.
    if (!position || !finite(position) || !finite(main_axis) || !finite(normal_axis)) return written(false);
    connector->setDynamic("position", Kelvo::Core::Any(Kelvo::Core::ObjectPtr(position)));
    connector->setDynamic("main_axis", Kelvo::Core::Any(Kelvo::Core::ObjectPtr(main_axis)));
    connector->setDynamic("normal", Kelvo::Core::Any(Kelvo::Core::ObjectPtr(normal_axis)));
    // Every mate of this connector now sees it elsewhere.
    if (const auto found = m_matesByConnector.find(connector.get()); found != m_matesByConnector.end()) {
        for (const std::uint32_t index : found->second) markDirty(index);
    }
    return true;
}

bool Snap::written(bool accepted) {
    if (!accepted && m_solving) m_solving->m_writeRefused = true;
    return accepted;
}

template <class Visit>
void Snap::forEachFrameOnWay(const SnapMate& snap_mate, Visit&& visit) const {
    const auto walk = [&visit](SnapFramePtr f, const SnapFramePtr& stop) {
        for (; f && f != stop; f = f->m_parent) visit(*f);
    };
    const auto connectors = connectorsOf(*snap_mate.m_mate);
    for (std::size_t side = 0; side < 2; ++side) {
        const auto& c = connectors[side];
        const auto frame = frameOf(c, false);
        walk(frame, snap_mate.m_commonAncestor);
        // A redirected connector is carried from its owner's frame into its
        // redirected parent's, through the frames up to where the two meet.
        if (std::dynamic_pointer_cast<RedirectedMateConnector>(c)) {
            const auto owner = frameOf(c, true);
            const auto meet = commonAncestor(owner, frame);
            walk(owner, meet);
            walk(frame, meet);
        }
    }
}

bool Snap::inputsFinite(const SnapMate& snap_mate) const {
    if (snap_mate.m_inputsFinite < 0) snap_mate.m_inputsFinite = checkInputsFinite(snap_mate) ? 1 : 0;
    return snap_mate.m_inputsFinite == 1;
}

bool Snap::checkInputsFinite(const SnapMate& snap_mate) const {
    const auto connectors = connectorsOf(*snap_mate.m_mate);
    for (std::size_t side = 0; side < 2; ++side) {
        const auto& c = connectors[side];
        if (!finite(c->position()) || !finite(c->main_axis()) || !finite(c->normal())) return false;
    }
    bool placements_finite = true;
    forEachFrameOnWay(snap_mate, [&](const SnapFrame& f) { placements_finite &= finite(f.m_transform); });
    if (!placements_finite) return false;
    // A range bound is an input of the mate it limits. An infinite bound on
    // its open side (a start of -inf, an end of +inf) means no limit there;
    // one that is not a number, or infinite on the closed side, limits
    // nothing that a placement could meet.
    const auto boundsUsable = [](double start, double end) {
        return !std::isnan(start) && !std::isnan(end) && start != std::numeric_limits<double>::infinity() &&
               end != -std::numeric_limits<double>::infinity();
    };
    for (const auto* range : snap_mate.m_rotationalRanges) {
        if (!boundsUsable(range->start(), range->end())) return false;
    }
    for (const auto* range : snap_mate.m_linearRanges) {
        if (!boundsUsable(range->start(), range->end())) return false;
    }
    const JointValues values = jointValuesOf(snap_mate);
    return std::isfinite(values.angle) && std::isfinite(values.position);
}

bool Snap::mateHolds(const SnapMatePtr& snap_mate) const {
    if (!inputsFinite(*snap_mate)) return false;
    const auto connectors = connectorsOf(*snap_mate->m_mate);
    const auto f0 = frameOf(connectors[0], false);
    const auto f1 = frameOf(connectors[1], false);
    const auto z = commonAncestor(f0, f1);
    if (!z) return false;
    const auto t0 = f0->relativeTransform(z);
    const auto t1 = f1->relativeTransform(z);
    const auto p0 = pointBy(t0, connectors[0]->position());
    const auto p1 = pointBy(t1, connectors[1]->position());
    // An origin that overflows cannot be shown to meet the other: with both
    // the gap and the size infinite, the comparison below would pass.
    const auto finite = [](const Vec3Ptr& v) {
        return v && std::isfinite(v->x()) && std::isfinite(v->y()) && std::isfinite(v->z());
    };
    if (!finite(p0) || !finite(p1)) return false;
    const auto a0 = unit(vectorBy(t0, axisOf(connectors[0])));
    const auto a1 = unit(vectorBy(t1, axisOf(connectors[1])));
    // A connector frame's x axis is its normal's part across its main axis,
    // as `constrain` builds it.
    const auto n0 = unit(inPlane(vectorBy(t0, normalOf(connectors[0])), a0));
    const auto n1 = unit(inPlane(vectorBy(t1, normalOf(connectors[1])), a1));
    const auto& mate = snap_mate->m_mate;
    const bool ball = static_cast<bool>(std::dynamic_pointer_cast<Kelvo::Physics3D::Interactions::Ball>(mate));
    const bool hinge = static_cast<bool>(std::dynamic_pointer_cast<Kelvo::Physics3D::Interactions::Hinge>(mate));
    const bool prismatic = static_cast<bool>(
        std::dynamic_pointer_cast<Kelvo::Physics3D::Interactions::Prismatic>(mate));
    const bool cylindrical = static_cast<bool>(
        std::dynamic_pointer_cast<Kelvo::Physics3D::Interactions::Cylindrical>(mate));

    // The size of the coordinates the two origins are computed from: the
    // connectors' positions, the placements on the mate's way and the origins
    // themselves. Rounding grows with it, so the origins may differ by a
    // fixed part of it; below the smallest normal double rounding is absolute.
    const auto largest = [](const Vec3Ptr& v) {
        return v ? std::max({std::abs(v->x()), std::abs(v->y()), std::abs(v->z())}) : 0.0;
    };
    double size = std::max(
        {largest(p0), largest(p1), largest(connectors[0]->position()), largest(connectors[1]->position())});
    forEachFrameOnWay(*snap_mate,
                      [&](const SnapFrame& f) { size = std::max(size, largest(f.m_transform->position())); });
    const double reach = kHoldPrecision * size + std::numeric_limits<double>::min();

    const auto offset = p1 - p0;
    // Sliding joints keep the second origin on the first's axis; the others
    // make the origins meet.
    const double apart = (prismatic || cylindrical) ? length(inPlane(offset, a0)) : length(offset);
    // Written so that a residual that is not a number fails. Directions are
    // compared by the chord between the unit vectors, which is the angle
    // between them to the last digit where it matters.
    if (!(apart <= reach)) return false;
    if (ball) return true;
    if (!(length(a1 - a0) <= kHoldPrecision)) return false;
    if (hinge || cylindrical) return true;
    return length(n1 - n0) <= kHoldPrecision;
}

// ---- Collection

void Snap::buildTree(System* system, std::vector<RigidBody*>& fixed) {
    RotationalRanges rotational;
    LinearRanges linear;
    collectRanges(system, rotational, linear);
    buildFrames(system, fixed, rotational, linear);
    m_rootFrame = frameOfObject(system);
    linkFrames();
    excludeMates();
}

bool Snap::settleCommonAncestor(SnapMate& snap_mate, ObjectPtr& missing) const {
    const auto connectors = connectorsOf(*snap_mate.m_mate);
    for (const auto& connector : connectors) {
        missing = connector->getOwner();
        if (!frameOfObject(missing.get())) return false;
        if (const auto redirected = std::dynamic_pointer_cast<RedirectedMateConnector>(connector)) {
            missing = redirected->redirected_parent();
            if (!frameOfObject(missing.get())) return false;
        }
    }
    const auto f0 = frameOf(connectors[0], false);
    const auto f1 = frameOf(connectors[1], false);
    snap_mate.m_commonAncestor = commonAncestor(f0, f1);
    if (snap_mate.m_commonAncestor) return true;
    // Name the side whose chain does not reach the snapped system.
    auto reachesRoot = [this](SnapFramePtr f) {
        while (f && f->m_parent) f = f->m_parent;
        return f == m_rootFrame;
    };
    missing = reachesRoot(f0) ? connectors[1]->getOwner() : connectors[0]->getOwner();
    return false;
}

void Snap::excludeMates() {
    // A mate whose connectors have no frame cannot be solved: it leaves the
    // run with a warning. So does one whose redirected parent has no frame, or
    // whose frames hang in trees that never meet.
    std::vector<SnapMatePtr> kept;
    for (const auto& snap_mate : m_mateList) {
        ObjectPtr missing;
        if (!settleCommonAncestor(*snap_mate, missing)) {
            KELVO_SNAP_WARN(kSnap, "Excluding mate {} from SNAP, missing corresponding frame for {}",
                            mateLabel(snap_mate->m_mate), nameOf(missing));
            m_mateIndex.erase(snap_mate->m_mate.get());
            continue;
        }
        kept.push_back(snap_mate);
    }
    m_mateList = std::move(kept);
    for (std::uint32_t i = 0; i < m_mateList.size(); ++i) {
        m_mateList[i]->m_index = i;
        m_mateIndex[m_mateList[i]->m_mate.get()] = i;
    }
}
void Snap::indexWays() {
    std::int32_t top = 0;
    for (const auto& snap_mate : m_mateList) top = std::max(top, snap_mate->m_commonAncestor->m_depth);
    // Every mate starts dirty: the first sweep visits them all.
    m_dirtyByLevel.assign(static_cast<std::size_t>(top) + 1, {});
    for (std::uint32_t i = 0; i < m_mateList.size(); ++i) {
        const auto& snap_mate = m_mateList[i];
        const auto& ca = snap_mate->m_commonAncestor;
        snap_mate->m_dirty = true;
        m_dirtyByLevel[static_cast<std::size_t>(ca->m_depth)].insert(i);
        m_waitingLevels.insert(ca->m_depth);
        const auto connectors = connectorsOf(*snap_mate->m_mate);
        for (std::size_t c = 0; c < 2; ++c) m_matesByConnector[connectors[c].get()].push_back(i);
        // A redirected connector also waits on the frames between its owner
        // and its redirected parent.
        forEachFrameOnWay(*snap_mate, [i](SnapFrame& f) {
            if (f.m_wayMates.empty() || f.m_wayMates.back() != i) f.m_wayMates.push_back(i);
        });
    }
    // Frames were visited mate by mate, so each list is ascending already; a
    // mate that passes a frame from both sides is listed once per side.
    for (const auto& frame : m_allFrames) {
        auto& list = frame->m_wayMates;
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
}

// ---- Visits

// The frames a mate may still place and the freedoms it may still move, on
// the way of each of its two connectors.
struct Snap::MateCandidates {
    std::vector<ConnectorPtr> connectors;
    std::vector<SnapFramePtr> frames[2];
    std::vector<SnapDOFPtr> dofs[2];
};

void Snap::visitMate(const SnapMatePtr& snap_mate) {
    // Writes refused while the mate is solved spoil it.
    m_solving = snap_mate.get();
    solveMate(snap_mate);
    m_solving = nullptr;
}

void Snap::solveMate(const SnapMatePtr& snap_mate) {
    snap_mate->m_dirty = false;
    snap_mate->m_pendingFrame.reset();
    snap_mate->m_pendingDof.reset();
    m_pendingDofMates.erase(snap_mate->m_index);
    m_pendingFrameMates.erase(snap_mate->m_index);
    const auto& mate = snap_mate->m_mate;
    if (!mate->enable_snap() || snap_mate->m_satisfied) return;
    // Nothing sound can be made of a number that is not finite: the mate stays
    // unsatisfied (and is reported at the end), its frames where they are.
    if (!inputsFinite(*snap_mate)) return;
    if (hasUnresolvedRedirect(mate) && !resolveRedirects(mate)) return;
    const bool adaptive = hasAdaptiveConnector(mate);
    const MateCandidates candidates = findMateCandidates(snap_mate);
    if (!adaptive && placeFreeFrame(snap_mate, candidates)) return;
    if (recordPending(snap_mate, candidates)) return;
    if (adaptive) {
        if (snapAdaptiveMate(mate)) snap_mate->m_satisfied = true;
        return;
    }
    moveFreedoms(snap_mate, candidates);
}

Snap::MateCandidates Snap::findMateCandidates(const SnapMatePtr& snap_mate) const {
    const auto& mate = snap_mate->m_mate;
    KELVO_SNAP_TRACE(kSnap, "Find candidates for {}", nameOf(mate));
    MateCandidates found;
    found.connectors = connectorsOf(*mate);
    for (std::size_t side = 0; side < 2; ++side) findCandidates(found.connectors[side], snap_mate, found.frames[side]);
    for (std::size_t side = 0; side < 2; ++side) findDofs(found.connectors[side], snap_mate, found.dofs[side]);
    KELVO_SNAP_TRACE(kSnap, "Candidates for {}: {} {}", nameOf(mate), found.frames[0].size(), found.frames[1].size());
    KELVO_SNAP_TRACE(kSnap, "Dofs for {}: {} {}", nameOf(mate), found.dofs[0].size(), found.dofs[1].size());
    return found;
}

// One free frame on one side and no freedom anywhere: the mate places it.
bool Snap::placeFreeFrame(const SnapMatePtr& snap_mate, const MateCandidates& candidates) {
    const auto& [c0, c1] = candidates.frames;
    const auto& [d0, d1] = candidates.dofs;
    if (!d0.empty() || !d1.empty()) return false;
    std::size_t side = 0;
    if (c0.size() == 1 && c1.empty()) {
        side = 0;
    } else if (c0.empty() && c1.size() == 1) {
        side = 1;
    } else {
        return false;
    }
    const auto& frame = candidates.frames[side].front();
    constrain(frame, snap_mate, candidates.connectors[side], candidates.connectors[1 - side]);
    snap_mate->m_satisfied = true;
    frame->m_placed = true;
    return true;
}

// Free frames remain on the mate's way: it waits for them, and names the
// freedom or frame that the driver forces when nothing else moves.
bool Snap::recordPending(const SnapMatePtr& snap_mate, const MateCandidates& candidates) {
    const auto& [c0, c1] = candidates.frames;
    const auto& [d0, d1] = candidates.dofs;
    if (c0.empty() && c1.empty()) return false;
    if (!d0.empty() || !d1.empty()) {
        snap_mate->m_pendingDof = !d0.empty() ? d0.front() : d1.front();
        m_pendingDofMates.insert(snap_mate->m_index);
    } else {
        snap_mate->m_pendingFrame = !c0.empty() ? c0.front() : c1.front();
        m_pendingFrameMates.insert(snap_mate->m_index);
    }
    return true;
}

void Snap::satisfiedBy(const SnapMatePtr& snap_mate, const std::vector<SnapDOFPtr>& dofs) {
    snap_mate->m_satisfied = true;
    for (const auto& dof : dofs) useDof(dof);
    const auto moved = static_cast<std::int64_t>(dofs.size());
    m_passCounter += moved;
    m_sweepCounter += moved;
}

// Every frame on the mate's way is placed: the mate turns or slides the
// freedoms that earlier joints left.
void Snap::moveFreedoms(const SnapMatePtr& snap_mate, const MateCandidates& candidates) {
    const auto& mate = snap_mate->m_mate;
    const auto& [d0, d1] = candidates.dofs;
    if (d0.size() == 1 && d0.front()->m_type == kRotational && d1.size() == 1) {
        if (d1.front()->m_type == kRotational && rotateFrames(d0.front(), d1.front(), snap_mate)) {
            KELVO_SNAP_TRACE(kSnap, "Satisfying {} by rotating {} and {}", nameOf(mate),
                             nameOf(d0.front()->m_connector), nameOf(d1.front()->m_connector));
            satisfiedBy(snap_mate, {d0.front(), d1.front()});
        }
        return;
    }
    if ((d0.size() == 2 && d1.empty()) || (d1.size() == 2 && d0.empty())) {
        const bool first_side = !d0.empty();
        const auto& dofs = first_side ? d0 : d1;
        const auto& r = dofs[0]->m_type == kRotational ? dofs[0] : dofs[1];
        const auto& t = dofs[1]->m_type == kTranslational ? dofs[1] : dofs[0];
        if (r->m_type != kRotational || t->m_type != kTranslational) return;
        if (rotateTranslateFrames(r, t, snap_mate, first_side)) {
            KELVO_SNAP_TRACE(kSnap, "Satisfying {} by rotating {} and translating {}", nameOf(mate),
                             nameOf(r->m_connector), nameOf(t->m_connector));
            satisfiedBy(snap_mate, {r, t});
        }
        return;
    }
    if (d0.size() + d1.size() == 1) {
        const auto& x = d0.empty() ? d1.front() : d0.front();
        if (x->m_type == kRotational && rotateOneFrame(x, snap_mate)) {
            KELVO_SNAP_TRACE(kSnap, "Satisfying {} by rotating {} ", nameOf(mate), nameOf(x->m_connector));
            satisfiedBy(snap_mate, {x});
        }
    }
}

void Snap::runPasses() {
    while (true) {
        const std::size_t constraints_before = m_constraints.size();
        m_passCounter = 0;
        bool started = false;
        std::uint32_t cursor = 0;
        while (true) {
            auto next = started ? m_queue.upper_bound(cursor) : m_queue.begin();
            if (next == m_queue.end()) break;
            cursor = *next;
            started = true;
            m_queue.erase(next);
            visitMate(m_mateList[cursor]);
        }
        if (m_constraints.size() == constraints_before && m_passCounter == 0) break;
    }
}

void Snap::runSweeps(std::int32_t top_level) {
    while (true) {
        const std::size_t constraints_before = m_constraints.size();
        m_sweepCounter = 0;
        for (std::int32_t level = top_level; level >= 0; --level) {
            // With nothing carried over, levels without waiting mates have
            // nothing to do: go to the next one that has.
            if (m_queue.empty()) {
                const auto below = m_waitingLevels.upper_bound(level);
                if (below == m_waitingLevels.begin()) break;
                level = *std::prev(below);
            }
            m_waitingLevels.erase(level);
            auto& waiting = m_dirtyByLevel[static_cast<std::size_t>(level)];
            m_queue.insert(waiting.begin(), waiting.end());
            waiting.clear();
            m_level = level;
            runPasses();
        }
        m_level = -1;
        // Mates still waiting go back to their levels for the next sweep.
        for (const std::uint32_t index : m_queue) {
            const std::int32_t depth = m_mateList[index]->m_commonAncestor->m_depth;
            m_dirtyByLevel[static_cast<std::size_t>(depth)].insert(index);
            m_waitingLevels.insert(depth);
        }
        m_queue.clear();
        if (m_constraints.size() == constraints_before && m_sweepCounter == 0) break;
    }
}

// ---- The driver

void Snap::traceCommonAncestors() const {
    for (const auto& snap_mate : m_mateList) {
        const auto connectors = connectorsOf(*snap_mate->m_mate);
        const auto f0 = frameOf(connectors[0], false);
        const auto f1 = frameOf(connectors[1], false);
        KELVO_SNAP_TRACE(kSnap, "Common ancestor of {} and {} is {}", ownerNameOf(f0->m_transform),
                         ownerNameOf(f1->m_transform), ownerNameOf(snap_mate->m_commonAncestor->m_transform));
    }
    KELVO_SNAP_TRACE(kSnap, "Collection counts: {}, {}, {}", m_mateList.size(), m_frameList.size(),
                     m_constraints.size());
}

// Fixed bodies and frames the model placed stay where they are.
void Snap::holdPlacedFrames(const std::vector<RigidBody*>& fixed) {
    for (RigidBody* body : fixed) {
        if (const auto frame = frameOfObject(body)) frame->m_fixed = true;
    }
    for (const auto& entry : m_frameList) {
        const auto& frame = entry.second;
        if (!frame->m_defaultTransform || frame->m_fixed) {
            m_constraints.emplace(frame.get(), std::make_shared<SnapConstraint>(ConstraintSource::StaysInPlace));
        }
    }
}

// The order in which passes visit the mates and the forcing steps read them:
// the mates of every connected part of the mate graph (frames joined by the
// mates that snap) whose mates form a tree are put in breadth-first order from
// the frames that stay where they are (placed, fixed or without parent), or
// from the first frame of the part's first mate when it has none. A mate is
// then visited, and its pending frame forced, only after the mates between it
// and the placed frames, so that forcing never takes the last freedom of a
// mate nearer to them: every tree assembles whatever the order of declaration
// and of charges. Each part keeps the places in the list that its mates held,
// and a part with a loop keeps its order of declaration.
void Snap::orderMatesOutward() {
    const std::size_t count = m_mateList.size();
    std::vector<std::array<const SnapFrame*, 2>> ends(count);
    std::unordered_map<const SnapFrame*, std::vector<std::uint32_t>> matesAt;  // ascending mate indices
    std::vector<bool> inGraph(count, false);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto& snap_mate = m_mateList[i];
        if (!snap_mate->m_mate->enable_snap()) continue;
        const auto connectors = connectorsOf(*snap_mate->m_mate);
        ends[i] = {frameOf(connectors[0], false).get(), frameOf(connectors[1], false).get()};
        inGraph[i] = true;
        matesAt[ends[i][0]].push_back(i);
        if (ends[i][1] != ends[i][0]) matesAt[ends[i][1]].push_back(i);
    }
    auto staysInPlace = [this](const SnapFrame* frame) { return !frame->m_parent || hasConstraint(frame); };

    std::vector<SnapMatePtr> ordered = m_mateList;
    std::vector<bool> seenMate(count, false);
    std::unordered_set<const SnapFrame*> seenFrame;
    for (std::uint32_t first = 0; first < count; ++first) {
        if (!inGraph[first] || seenMate[first]) continue;
        // The part of `first`: its mates in order of declaration and its frames.
        std::vector<std::uint32_t> part;
        std::vector<const SnapFrame*> frames;
        std::vector<const SnapFrame*> stack{ends[first][0]};
        seenFrame.insert(ends[first][0]);
        while (!stack.empty()) {
            const SnapFrame* frame = stack.back();
            stack.pop_back();
            frames.push_back(frame);
            for (const std::uint32_t m : matesAt[frame]) {
                if (!seenMate[m]) {
                    seenMate[m] = true;
                    part.push_back(m);
                }
                for (const SnapFrame* end : ends[m]) {
                    if (seenFrame.insert(end).second) stack.push_back(end);
                }
            }
        }
        if (part.size() + 1 != frames.size()) continue;  // a loop: the order of declaration stays
        std::sort(part.begin(), part.end());

        // Breadth-first from the frames that stay, in order of appearance.
        std::unordered_set<const SnapFrame*> reached;
        std::vector<const SnapFrame*> queue;
        for (const std::uint32_t m : part) {
            for (const SnapFrame* end : ends[m]) {
                if (staysInPlace(end) && reached.insert(end).second) queue.push_back(end);
            }
        }
        if (queue.empty()) {
            reached.insert(ends[part.front()][0]);
            queue.push_back(ends[part.front()][0]);
        }
        std::vector<std::uint32_t> outward;
        std::unordered_set<std::uint32_t> placedInOrder;
        for (std::size_t head = 0; head < queue.size(); ++head) {
            for (const std::uint32_t m : matesAt[queue[head]]) {
                if (!placedInOrder.insert(m).second) continue;
                outward.push_back(m);
                for (const SnapFrame* end : ends[m]) {
                    if (reached.insert(end).second) queue.push_back(end);
                }
            }
        }
        for (std::size_t k = 0; k < part.size(); ++k) ordered[part[k]] = m_mateList[outward[k]];
    }
    m_mateList = std::move(ordered);
    for (std::uint32_t i = 0; i < count; ++i) {
        m_mateList[i]->m_index = i;
        m_mateIndex[m_mateList[i]->m_mate.get()] = i;
    }
}

// Takes the item the first waiting mate recorded (its pending DOF or frame)
// and the mate's index; mates that no longer ask for it are passed over. Empty
// when none is left.
template <class Item>
std::shared_ptr<Item> Snap::takePending(std::set<std::uint32_t>& waiting, std::shared_ptr<Item> SnapMate::*pending,
                                        std::uint32_t& index) {
    while (!waiting.empty()) {
        index = *waiting.begin();
        waiting.erase(waiting.begin());
        SnapMate& snap_mate = *m_mateList[index];
        auto item = std::move(snap_mate.*pending);
        (snap_mate.*pending).reset();
        if (snap_mate.m_mate->enable_snap() && !snap_mate.m_satisfied && item) return item;
    }
    return nullptr;
}

// Force one pending degree of freedom to stay. The other mates would record
// their pending items again when revisited; as long as their way did not
// change (then they are revisited) they keep them, which spares a visit of
// every waiting mate per forcing.
bool Snap::forcePendingDof() {
    std::uint32_t index = 0;
    const auto dof = takePending(m_pendingDofMates, &SnapMate::m_pendingDof, index);
    if (!dof) return false;
    KELVO_SNAP_TRACE(kSnap, "Forcing DOF of {}", ownerNameOf(dof->m_frame->m_transform));
    useDof(dof);
    markDirty(index);
    return true;
}

// Force one pending frame to stay where it is.
bool Snap::forcePendingFrame() {
    std::uint32_t index = 0;
    const auto frame = takePending(m_pendingFrameMates, &SnapMate::m_pendingFrame, index);
    if (!frame) return false;
    KELVO_SNAP_TRACE(kSnap, "Forcing {}", ownerNameOf(frame->m_transform));
    addConstraint(frame, ConstraintSource::StaysInPlace);
    frame->m_placed = true;
    // The placement it keeps is written back as the solver's own, so that a
    // later run finds the frame placed and the assembly as it left it.
    const auto kept = complete(frame->m_transform);
    frame->updateTransform(AffineTransform::_from(
        vec(kept->position()->x(), kept->position()->y(), kept->position()->z()),
        Quat::from_xyzw(kept->rotation()->x(), kept->rotation()->y(), kept->rotation()->z(), kept->rotation()->w())));
    frameChanged(frame.get());
    markDirty(index);
    return true;
}

// Sweeps until nothing moves, then forces one pending freedom, or else one
// pending frame, and sweeps again.
void Snap::solveMates() {
    const std::int32_t top_level = static_cast<std::int32_t>(m_dirtyByLevel.size()) - 1;
    while (true) {
        if (top_level >= 0) runSweeps(top_level);
        if (forcePendingDof()) continue;
        if (m_mateList.empty() || !forcePendingFrame()) break;
    }
}

void Snap::reportUnsatisfied() const {
    for (const auto& snap_mate : m_mateList) {
        if (!snap_mate->m_mate->enable_snap()) continue;
        // A mate that holds is fine, whichever run satisfied it, unless a
        // write of its solution was refused or a redirected connector of it
        // was never carried into its parent's frame.
        if (!snap_mate->m_writeRefused && !hasUnresolvedRedirect(snap_mate->m_mate) && mateHolds(snap_mate)) continue;
        KELVO_SNAP_WARN(kSnap, "SNAP could not satisfy mate: {}", mateLabel(snap_mate->m_mate));
    }
}

void Snap::snap(System* system) {
    KELVO_SNAP_TRACE(kSnap, "Snapping {} {} {} {}", nameOf(system), m_mateList.size(), m_frameList.size(),
                     m_constraints.size());
    m_system = system;
    if (!system) return;
    std::vector<RigidBody*> fixed;
    buildTree(system, fixed);
    traceCommonAncestors();
    holdPlacedFrames(fixed);
    orderMatesOutward();
    indexWays();
    solveMates();
    reportUnsatisfied();
}

}  // namespace Kelvo::Physics3D::Snap
