#pragma once

// The Snap assembly solver: places the bodies and nested systems of an outermost
// three-dimensional system so that its snapping mates hold.
//
// The solver works on a tree of frames, one per body and per system, each
// holding the model's own placement object (a body's kinematics transform or a
// system's local transform) relative to the frame of the nearest enclosing body
// or system. Mates are satisfied by placing a free frame (`constrain`), by
// turning or sliding the degrees of freedom that earlier joints left
// (`rotateOneFrame`, `rotateFrames`, `rotateTranslateFrames`), or by moving an
// adaptive connector. Every placement is written straight into the model.
//
// One solver object serves one `snap` call; its frames, degrees of freedom and
// snap mates are released with it (the destructor breaks the links they hold to
// each other).

#include <kelvo/Math/AffineTransform.h>
#include <kelvo/Math/Vec3.h>
#include <kelvo/Object.h>
#include <kelvo/Physics3D/FindObjectFieldsOfType.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kelvo::Physics3D {
class System;
namespace Bodies {
class Body;
class RigidBody;
}  // namespace Bodies
namespace Charges {
class MateConnector;
class RedirectedMateConnector;
}  // namespace Charges
namespace Interactions {
class Mate;
class RotationalRange;
class LinearRange;
}  // namespace Interactions

}  // namespace Kelvo::Physics3D

namespace Kelvo::Physics3D::Snap {

using Kelvo::Math::AffineTransform;
using Kelvo::Math::Vec3;
using ConnectorPtr = std::shared_ptr<Kelvo::Physics3D::Charges::MateConnector>;
using MatePtr = std::shared_ptr<Kelvo::Physics3D::Interactions::Mate>;
using TransformPtr = std::shared_ptr<AffineTransform>;
using Vec3Ptr = std::shared_ptr<Vec3>;

class SnapFrame;
class SnapMate;
class SnapDOF;
class SnapConstraint;
class RangesByFirstCharge;
using SnapFramePtr = std::shared_ptr<SnapFrame>;
using SnapMatePtr = std::shared_ptr<SnapMate>;
using SnapDOFPtr = std::shared_ptr<SnapDOF>;
using SnapConstraintPtr = std::shared_ptr<SnapConstraint>;

// Ranges bound to a mate, in the order in which the system tree declares them
// (a system before its children, fields in their order), each once.
using RotationalRanges = std::vector<Kelvo::Physics3D::Interactions::RotationalRange*>;
using LinearRanges = std::vector<Kelvo::Physics3D::Interactions::LinearRange*>;

// What a degree of freedom lets its frame do about or along its axis.
enum class DofKind : std::int32_t { Rotational, Translational };
inline constexpr DofKind kRotational = DofKind::Rotational;
inline constexpr DofKind kTranslational = DofKind::Translational;

// Why a frame may no longer be moved by later mates.
enum class ConstraintSource : std::int32_t {
    PlacedByConstrain = 1,  // a mate placed it
    StaysInPlace = 2,       // the model placed it, its body is fixed, or the driver forced it
};

class SnapConstraint : public std::enable_shared_from_this<SnapConstraint> {
public:
    explicit SnapConstraint(ConstraintSource source) : m_source(source) {}
    ConstraintSource m_source;
};

class SnapFrame : public std::enable_shared_from_this<SnapFrame> {
public:
    explicit SnapFrame(TransformPtr transform);

    SnapFramePtr m_parent;
    TransformPtr m_transform;  // the model's own placement object, relative to the parent frame
    std::vector<SnapDOFPtr> m_dofs;
    bool m_defaultTransform = true;
    bool m_fixed = false;
    bool m_placed = false;
    std::int32_t m_depth = 0;

    // The mates whose way (the frames from a connector's frame up to the mate's
    // common ancestor) passes through this frame: the driver revisits them when
    // the frame changes. Indices into the solver's mate list, ascending.
    std::vector<std::uint32_t> m_wayMates;

    // A shortcut past frames that the walks along a mate's way have nothing to
    // do with (held in place, every freedom used), to the first frame above
    // them that matters; valid while m_skipEpoch is the solver's freedom epoch.
    SnapFrame* m_skip = nullptr;
    std::uint64_t m_skipEpoch = 0;

    // This frame's placement in the coordinates of `ancestor` (the root's when
    // empty or not an ancestor). The frame's own transform when its parent is
    // the ancestor, a new object otherwise.
    TransformPtr relativeTransform(const SnapFramePtr& ancestor) const;
    // The inverse of relativeTransform, always a new object.
    TransformPtr inverseRelativeTransform(const SnapFramePtr& ancestor) const;
    // Moves the frame by v, given in the parent's coordinates. A placement
    // that would not be finite is refused: the frame keeps its own, and the
    // result is false.
    bool translate(const Vec3Ptr& v);
    // Replaces the placement by t's position and rotation objects (shared);
    // refused, with false, when t is not finite.
    bool updateTransform(const TransformPtr& t);
};

class SnapMate : public std::enable_shared_from_this<SnapMate> {
public:
    explicit SnapMate(MatePtr mate) : m_mate(std::move(mate)) {}

    bool m_satisfied = false;
    SnapFramePtr m_pendingFrame;
    SnapDOFPtr m_pendingDof;
    SnapFramePtr m_commonAncestor;
    MatePtr m_mate;
    RotationalRanges m_rotationalRanges;
    LinearRanges m_linearRanges;

    // Driver bookkeeping: position in the solver's mate list, and whether the
    // state the mate's decision reads has changed since its last visit.
    std::uint32_t m_index = 0;
    bool m_dirty = true;
    // Whether every input of the mate is finite: 1 or 0 once known, -1 before.
    // Nothing the solver writes is non-finite, so the answer holds for the run.
    mutable std::int8_t m_inputsFinite = -1;
    // A placement or connector pose that solving the mate computed was not
    // finite and was refused: the mate does not hold as solved.
    bool m_writeRefused = false;
};

class SnapDOF : public std::enable_shared_from_this<SnapDOF> {
public:
    SnapDOF(DofKind type, std::int32_t axis_index, ConnectorPtr connector, SnapFramePtr frame, SnapMatePtr snap_mate)
        : m_type(type),
          m_axisIndex(axis_index),
          m_connector(std::move(connector)),
          m_frame(std::move(frame)),
          m_snapMate(std::move(snap_mate)) {}

    DofKind m_type;
    std::int32_t m_axisIndex;
    ConnectorPtr m_connector;
    SnapFramePtr m_frame;
    SnapMatePtr m_snapMate;
    RotationalRanges m_rotationalRanges;
    LinearRanges m_linearRanges;
    bool m_used = false;
};

// The lowest common ancestor of two frames; empty when either is empty or their
// chains of parents never meet.
SnapFramePtr commonAncestor(const SnapFramePtr& a, const SnapFramePtr& b);

// The objects of class T among a model object's object fields, each once, in
// the order of first appearance.
template <class T>
std::vector<std::shared_ptr<T>> childrenOfType(const Kelvo::Core::Object& object) {
    return Kelvo::Physics3D::findObjectFieldsOfType<T>(object);
}

// True when the unit directions of u and v have a dot product of at least 0.9999.
bool sameDirection(const Vec3Ptr& u, const Vec3Ptr& v);
// True when the axes have the same direction and origin2 lies on the half line
// from origin1 along axis1 (or within 0.0001 of origin1).
bool onSameAxis(const Vec3Ptr& axis1, const Vec3Ptr& origin1, const Vec3Ptr& axis2, const Vec3Ptr& origin2);
// The angle brought into [-π, π]. Terminates for every input: large values are
// reduced with fmod first; a NaN or an infinity comes back as a NaN.
double wrapAngle(double x);

// Intersects two circles in the plane perpendicular to `axis`: the first centred
// at the origin with radius r1, the second at `offset` with radius r2. On
// success `pair` holds the two unit directions from the first centre to the
// meeting points. Logs its failures, naming `mate`.
bool try_solve_for_circle_intersection(double r1, double r2, const Vec3Ptr& offset, const Vec3Ptr& axis,
                                       std::pair<Vec3Ptr, Vec3Ptr>& pair, const MatePtr& mate);

// The tolerances of the solvers.
inline constexpr double kParallelLimit = 0.9999999;
inline constexpr double kLengthTolerance = 1e-7;
// How closely a mate holds at the end of a run: its origins within this part
// of the size of the coordinates they are computed from, its directions
// within this angle in radians. The solver itself reaches about 1e-15.
inline constexpr double kHoldPrecision = 1e-9;

class Snap {
public:
    Snap();
    ~Snap();
    Snap(const Snap&) = delete;
    Snap& operator=(const Snap&) = delete;

    // The driver: solves the whole tree of `system`.
    void snap(Kelvo::Physics3D::System* system);

    // ---- Frame tree and model collection
    void collectRanges(Kelvo::Physics3D::System* system, RotationalRanges& rotational, LinearRanges& linear);
    void buildFrames(Kelvo::Physics3D::System* system, std::vector<Kelvo::Physics3D::Bodies::RigidBody*>& fixed,
                     const RotationalRanges& rotational, const LinearRanges& linear);
    // The frame of the connector's owner, or of its redirected parent when
    // `ownerOnly` is false; empty when there is none.
    SnapFramePtr frameOf(const ConnectorPtr& connector, bool ownerOnly = false) const;
    // The frame of a body or system object; empty when it has none.
    SnapFramePtr frameOfObject(const Kelvo::Core::Object* object) const;
    // Links every frame to its parent frame and sets the depths; the frame of
    // `m_system` becomes the root.
    void linkFrames();

    // ---- Constraints and degrees of freedom
    void constrain(const SnapFramePtr& frame, const SnapMatePtr& snap_mate, const ConnectorPtr& fromConnector,
                   const ConnectorPtr& toConnector);
    std::vector<SnapDOFPtr> updateDOFs(const SnapMatePtr& snap_mate, const ConnectorPtr& connector,
                                       const SnapFramePtr& frame);
    bool isDetermined(const SnapFramePtr& frame, const SnapFramePtr& ancestor) const;
    SnapFramePtr branchRoot(const ConnectorPtr& c1, const ConnectorPtr& c2) const;
    bool dofAxis(const SnapFramePtr& ancestor, const SnapDOFPtr& dof, Vec3Ptr& output) const;
    bool dofOrigin(const SnapFramePtr& ancestor, const SnapDOFPtr& dof, Vec3Ptr& output) const;

    // ---- Rotation solvers
    void rotateFrame(double angle, const SnapDOFPtr& dof);
    bool rotateOneFrame(const SnapDOFPtr& dof, const SnapMatePtr& snap_mate);
    bool rotateFrames(const SnapDOFPtr& d1, const SnapDOFPtr& d2, const SnapMatePtr& snap_mate);
    static bool angleWithinRange(const Kelvo::Physics3D::Interactions::RotationalRange& range, const Vec3Ptr& x,
                                 const Vec3Ptr& y, const Vec3Ptr& r, double offset);
    bool dofWithinRanges(const SnapDOFPtr& dof, double angle) const;
    bool rotateFramesWithinRanges(double theta1, double theta2, const TransformPtr& t_a, const TransformPtr& t_b,
                                  const SnapMatePtr& snap_mate, const SnapDOFPtr& d1, const SnapDOFPtr& d2) const;
    bool alignedAlongCenterLine(double theta1, double theta2, const Vec3Ptr& c, const Vec3Ptr& b, const Vec3Ptr& h,
                                const Vec3Ptr& g, const Vec3Ptr& a1, const Vec3Ptr& a2,
                                const SnapMatePtr& snap_mate) const;

    // ---- Rotate and translate
    bool rotateTranslateFrames(const SnapDOFPtr& r, const SnapDOFPtr& t, const SnapMatePtr& snap_mate, bool first);
    void translateFrame(double distance, const SnapDOFPtr& dof);
    bool rotateTranslateWithinRanges(double angle, double distance, const TransformPtr& carried,
                                     const TransformPtr& target, const SnapMatePtr& snap_mate, const SnapDOFPtr& r,
                                     const SnapDOFPtr& t, const ConnectorPtr& carried_connector) const;
    bool translationWithinRange(const Kelvo::Physics3D::Interactions::LinearRange& range, const SnapMatePtr& snap_mate,
                                double distance) const;

    // The outermost system of the run: set by `snap`, read by `linkFrames`.
    Kelvo::Physics3D::System* m_system = nullptr;

private:
    // Mates and frames in the order in which buildFrames found them (mates
    // the exclusion dropped are gone; the mates of tree mechanisms are then
    // put in outward order); m_mateIndex and m_frameIndex index them by the
    // identity of the model object.
    std::vector<SnapMatePtr> m_mateList;
    std::vector<std::pair<const Kelvo::Core::Object*, SnapFramePtr>> m_frameList;

public:
    // Read-only views of the two lists, for inspection.
    const std::vector<SnapMatePtr>& m_mates = m_mateList;
    const std::vector<std::pair<const Kelvo::Core::Object*, SnapFramePtr>>& m_frames = m_frameList;

private:
    struct MateCandidates;

    // ---- Driver steps
    void buildTree(Kelvo::Physics3D::System* system, std::vector<Kelvo::Physics3D::Bodies::RigidBody*>& fixed);
    void traceCommonAncestors() const;
    void holdPlacedFrames(const std::vector<Kelvo::Physics3D::Bodies::RigidBody*>& fixed);
    void orderMatesOutward();
    void solveMates();
    template <class Item>
    std::shared_ptr<Item> takePending(std::set<std::uint32_t>& waiting, std::shared_ptr<Item> SnapMate::*pending,
                                      std::uint32_t& index);
    bool forcePendingDof();
    bool forcePendingFrame();
    void reportUnsatisfied() const;

    // ---- Collection helpers
    void storeFrame(const Kelvo::Core::Object* object, const SnapFramePtr& frame);
    void addMates(Kelvo::Physics3D::System& system, const RangesByFirstCharge& ranges);
    void addFrames(Kelvo::Physics3D::System& system, std::vector<Kelvo::Physics3D::Bodies::RigidBody*>& fixed);
    // Sets the mate's common ancestor; false, with the object that lacks a
    // frame in `missing`, when the mate cannot be solved.
    bool settleCommonAncestor(SnapMate& snap_mate, Kelvo::Core::ObjectPtr& missing) const;
    void excludeMates();
    void indexWays();

    // ---- Visits
    void runSweeps(std::int32_t top_level);
    void runPasses();
    void visitMate(const SnapMatePtr& snap_mate);
    void solveMate(const SnapMatePtr& snap_mate);
    MateCandidates findMateCandidates(const SnapMatePtr& snap_mate) const;
    bool placeFreeFrame(const SnapMatePtr& snap_mate, const MateCandidates& candidates);
    bool recordPending(const SnapMatePtr& snap_mate, const MateCandidates& candidates);
    void moveFreedoms(const SnapMatePtr& snap_mate, const MateCandidates& candidates);
    void satisfiedBy(const SnapMatePtr& snap_mate, const std::vector<SnapDOFPtr>& dofs);
    void findCandidates(const ConnectorPtr& connector, const SnapMatePtr& snap_mate,
                        std::vector<SnapFramePtr>& list) const;
    void findDofs(const ConnectorPtr& connector, const SnapMatePtr& snap_mate, std::vector<SnapDOFPtr>& list) const;
    // The first frame at or above `frame` that is free or holds a freedom not
    // yet used (or the root); the frames between are passed by shortcuts.
    SnapFrame* nextOnWay(SnapFrame* frame) const;
    bool passedOnWay(const SnapFrame* frame) const;

    // ---- Redirected and adaptive connectors
    bool hasAdaptiveConnector(const MatePtr& mate) const;
    bool hasUnresolvedRedirect(const MatePtr& mate) const;
    bool resolveRedirects(const MatePtr& mate);
    bool resolveRedirectedConnector(const ConnectorPtr& connector);
    bool snapAdaptiveMate(const MatePtr& mate);
    // Writes the connector's new pose; refused, with false, when any of its
    // numbers would not be finite (the connector keeps its pose).
    bool setConnectorPose(const ConnectorPtr& connector, const TransformPtr& transform, const Vec3Ptr& axis,
                          const Vec3Ptr& normal);
    // Records a write of the mate being solved that was refused.
    bool written(bool accepted);
    // Calls `visit` with every frame whose placement the mate's solution
    // reads or writes: from each connector's frame up to the common ancestor,
    // and for a redirected connector from its owner's and its redirected
    // parent's frames up to theirs. A frame may come more than once.
    template <class Visit>
    void forEachFrameOnWay(const SnapMate& snap_mate, Visit&& visit) const;
    // True when the mate's connectors meet as its kind demands, at the
    // precision of the solver: origins within a relative tolerance of the size
    // of the coordinates the mate is computed from, directions within an
    // absolute angle. Any residual that is not finite fails.
    bool mateHolds(const SnapMatePtr& snap_mate) const;
    // True when every number the mate is solved from is finite: its connectors,
    // its joint values and the placements on its way. A mate with any other is
    // never solved and never holds.
    bool inputsFinite(const SnapMate& snap_mate) const;
    bool checkInputsFinite(const SnapMate& snap_mate) const;

    // ---- Steps of the solvers
    struct TwoTurnGeometry;
    bool turnBoth(const TwoTurnGeometry& on, bool aligned, const SnapDOFPtr& d1, const SnapDOFPtr& d2,
                  const SnapMatePtr& snap_mate);
    struct TurnAndSlide;
    bool turnAndSlide(const TurnAndSlide& on, const SnapDOFPtr& r, const SnapDOFPtr& t, const SnapMatePtr& snap_mate);

    // ---- Steps of constrain
    struct JointValues;
    static JointValues jointValuesOf(const SnapMate& snap_mate);
    void placeOnto(const SnapFramePtr& frame, const SnapMatePtr& snap_mate, const ConnectorPtr& fromConnector,
                   const ConnectorPtr& toConnector);
    void offerFarSideFreedoms(const SnapMatePtr& snap_mate, const ConnectorPtr& toConnector, const SnapFramePtr& far,
                              const JointValues& values);
    void applyJointValues(const std::vector<SnapDOFPtr>& dofs, const JointValues& values, double side,
                          const SnapMatePtr& snap_mate);

    // ---- Bookkeeping
    // Records a constraint for the frame unless it has one; true when added.
    bool addConstraint(const SnapFramePtr& frame, ConstraintSource source);
    bool hasConstraint(const SnapFrame* frame) const { return m_constraints.count(frame) != 0; }
    void useDof(const SnapDOFPtr& dof);
    // The frame's state changed: the mates whose way passes through it are
    // visited again.
    void frameChanged(const SnapFrame* frame);
    void markDirty(std::uint32_t mate_index);

    SnapFramePtr m_rootFrame;
    std::unordered_map<const Kelvo::Core::Object*, std::uint32_t> m_mateIndex;
    std::unordered_map<const Kelvo::Core::Object*, std::size_t> m_frameIndex;
    std::unordered_map<const SnapFrame*, SnapConstraintPtr> m_constraints;
    std::set<std::shared_ptr<Kelvo::Physics3D::Charges::RedirectedMateConnector>> m_resolvedRedirects;
    std::vector<SnapFramePtr> m_allFrames;  // every frame made, for the release at the end
    // A dirty mate waits either in the queue of the running passes (its level is
    // in the level table) or in the set of its level.
    std::vector<std::set<std::uint32_t>> m_dirtyByLevel;
    std::set<std::int32_t> m_waitingLevels;  // every level whose set may hold a mate
    // Bumped when a frame held in place gains freedoms: the shortcuts past it
    // are void.
    std::uint64_t m_freedomEpoch = 0;
    std::set<std::uint32_t> m_queue;
    // Mates holding a pending DOF or frame, in mate order, for the forcing steps.
    std::set<std::uint32_t> m_pendingDofMates;
    std::set<std::uint32_t> m_pendingFrameMates;
    SnapMate* m_solving = nullptr;  // the mate being visited, which a refused write spoils
    std::int32_t m_level = -1;      // level of the running passes, -1 outside
    std::int64_t m_passCounter = 0;
    std::int64_t m_sweepCounter = 0;
    std::unordered_map<const Kelvo::Core::Object*, std::vector<std::uint32_t>> m_matesByConnector;
};

}  // namespace Kelvo::Physics3D::Snap
