// The frame tree of the assembly solver: collecting frames, snap mates, ranges
// and fixed bodies from the system tree, linking frames to their parents, and
// reading and writing placements across the tree.

#include "Snap/Snap.h"
#include "Snap/SnapDetail.h"

#include <kelvo/Physics3D/Bodies/Body.h>
#include <kelvo/Physics3D/Bodies/Kinematics.h>
#include <kelvo/Physics3D/Bodies/RigidBody.h>
#include <kelvo/Physics3D/Charges/RedirectedMateConnector.h>
#include <kelvo/Physics3D/Interactions/LinearRange.h>
#include <kelvo/Physics3D/Interactions/Mate.h>
#include <kelvo/Physics3D/Interactions/RotationalRange.h>
#include <kelvo/Physics3D/System.h>
#include <kelvo/Physics3D/WorldTransform.h>

#include <unordered_set>

namespace Kelvo::Physics3D::Snap {

using namespace Detail;
using Kelvo::Physics3D::Bodies::Body;
using Kelvo::Physics3D::Bodies::RigidBody;
using Kelvo::Physics3D::Charges::RedirectedMateConnector;
using Kelvo::Physics3D::Interactions::LinearRange;
using Kelvo::Physics3D::Interactions::Mate;
using Kelvo::Physics3D::Interactions::RotationalRange;

namespace {
constexpr const char* kUpdateTransform = "Kelvo::Physics3D::Snap::SnapFrame::updateTransform";
constexpr const char* kTranslate = "Kelvo::Physics3D::Snap::SnapFrame::translate";

// The systems of the tree below `system`, itself first, each before its children
// and each once: systems that hold each other, or themselves, are not entered
// again.
std::vector<System*> systemsOfTree(System* system) {
    std::vector<System*> order;
    if (!system) return order;
    std::unordered_set<const System*> seen{system};
    std::vector<System*> stack{system};
    while (!stack.empty()) {
        System* current = stack.back();
        stack.pop_back();
        order.push_back(current);
        const auto children = childrenOfType<System>(*current);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (seen.insert(it->get()).second) stack.push_back(it->get());
        }
    }
    return order;
}

template <class Range>
bool sameCharges(const Range& range, const std::vector<ConnectorPtr>& connectors) {
    const auto charges = range.charges();
    if (charges.size() != connectors.size()) return false;
    for (std::size_t i = 0; i < charges.size(); ++i) {
        const Kelvo::Core::Object* a = charges[i].get();
        const Kelvo::Core::Object* b = connectors[i].get();
        if (a != b) return false;
    }
    return true;
}
}  // namespace

// Ranges by the identity of their first charge, so that binding does not
// compare every mate with every range.
class RangesByFirstCharge {
public:
    RangesByFirstCharge(const RotationalRanges& rotational, const LinearRanges& linear) {
        index(rotational, m_rotational);
        index(linear, m_linear);
    }

    // Appends the ranges whose charges are exactly `connectors`, in order, in
    // the order in which they were collected.
    void bind(const std::vector<ConnectorPtr>& connectors, RotationalRanges& rotational, LinearRanges& linear) const {
        bindFrom(m_rotational, connectors, rotational);
        bindFrom(m_linear, connectors, linear);
    }

private:
    template <class Range>
    using Index = std::unordered_map<const Kelvo::Core::Object*, std::vector<Range*>>;

    template <class Range>
    static void index(const std::vector<Range*>& ranges, Index<Range>& output) {
        for (Range* range : ranges) {
            const auto charges = range->charges();
            if (!charges.empty()) output[charges.front().get()].push_back(range);
        }
    }

    template <class Range>
    static void bindFrom(const Index<Range>& index, const std::vector<ConnectorPtr>& connectors,
                         std::vector<Range*>& output) {
        const auto found = index.find(connectors.front().get());
        if (found == index.end()) return;
        for (Range* range : found->second) {
            if (sameCharges(*range, connectors)) output.push_back(range);
        }
    }

    Index<RotationalRange> m_rotational;
    Index<LinearRange> m_linear;
};

// ---- SnapFrame

SnapFrame::SnapFrame(TransformPtr transform)
    : m_transform(std::move(transform)), m_defaultTransform(Kelvo::Physics3D::is_default_transform(m_transform)) {}

TransformPtr SnapFrame::relativeTransform(const SnapFramePtr& ancestor) const {
    if (ancestor && ancestor.get() == this) return AffineTransform::create();
    TransformPtr running = complete(m_transform);
    for (const SnapFrame* p = m_parent.get(); p && p != ancestor.get(); p = p->m_parent.get()) {
        running = compose(p->m_transform, running);
    }
    return running;
}

TransformPtr SnapFrame::inverseRelativeTransform(const SnapFramePtr& ancestor) const {
    if (ancestor && ancestor.get() == this) return AffineTransform::create();
    std::vector<const SnapFrame*> chain;
    for (const SnapFrame* p = m_parent.get(); p && p != ancestor.get(); p = p->m_parent.get()) chain.push_back(p);
    TransformPtr running = AffineTransform::create();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) running = inverseOf((*it)->m_transform) * running;
    return inverseOf(m_transform) * running;
}

bool SnapFrame::translate(const Vec3Ptr& v) {
    const auto position = m_transform->position() ? m_transform->position() : vec(0.0, 0.0, 0.0);
    const auto q = position + v;
    // A placement never takes a number that is not finite: the frame stays.
    if (!v || !finite(q)) return false;
    m_transform->setDynamic("position", Kelvo::Core::Any(Kelvo::Core::ObjectPtr(q)));
    KELVO_SNAP_TRACE(kTranslate, "Updating transform of {}: {} {} {}", ownerNameOf(m_transform), q->x(), q->y(),
                     q->z());
    return true;
}

bool SnapFrame::updateTransform(const TransformPtr& t) {
    const auto position = t->position();
    const auto rotation = t->rotation();
    // A placement never takes a number that is not finite: the frame stays.
    if (!position || !rotation || !finite(t)) return false;
    m_transform->setDynamic("position", Kelvo::Core::Any(Kelvo::Core::ObjectPtr(position)));
    m_transform->setDynamic("rotation", Kelvo::Core::Any(Kelvo::Core::ObjectPtr(rotation)));
    KELVO_SNAP_TRACE(kUpdateTransform, "Updating transform of {}: {} {} {} {} {} {} {}", ownerNameOf(m_transform),
                     position->x(), position->y(), position->z(), rotation->x(), rotation->y(), rotation->z(),
                     rotation->w());
    return true;
}

SnapFramePtr commonAncestor(const SnapFramePtr& a, const SnapFramePtr& b) {
    SnapFramePtr xs = a;
    SnapFramePtr ys = b;
    while (true) {
        if (!xs || !ys) return nullptr;
        if (xs == ys) return xs;
        if (xs->m_depth == ys->m_depth) {
            xs = xs->m_parent;
            ys = ys->m_parent;
        } else if (xs->m_depth > ys->m_depth) {
            xs = xs->m_parent;
        } else {
            ys = ys->m_parent;
        }
    }
}

// ---- Collection

void Snap::collectRanges(System* system, RotationalRanges& rotational, LinearRanges& linear) {
    std::unordered_set<const void*> seen(rotational.begin(), rotational.end());
    seen.insert(linear.begin(), linear.end());
    for (System* current : systemsOfTree(system)) {
        for (const auto& range : childrenOfType<RotationalRange>(*current)) {
            if (seen.insert(range.get()).second) rotational.push_back(range.get());
        }
        for (const auto& range : childrenOfType<LinearRange>(*current)) {
            if (seen.insert(range.get()).second) linear.push_back(range.get());
        }
    }
}

void Snap::buildFrames(System* system, std::vector<RigidBody*>& fixed, const RotationalRanges& rotational,
                       const LinearRanges& linear) {
    const RangesByFirstCharge ranges(rotational, linear);
    for (System* current : systemsOfTree(system)) {
        // Child systems come in their turn from systemsOfTree.
        addMates(*current, ranges);
        addFrames(*current, fixed);
    }
}

void Snap::addMates(System& system, const RangesByFirstCharge& ranges) {
    for (const auto& mate : childrenOfType<Mate>(system)) {
        const auto connectors = connectorsOf(*mate);
        bool usable = connectors.size() >= 2;
        for (const auto& connector : connectors) {
            if (!usable) break;
            usable = connector && connector->main_axis() && connector->position() && connector->normal();
        }
        if (!usable) continue;
        auto snap_mate = std::make_shared<SnapMate>(mate);
        ranges.bind(connectors, snap_mate->m_rotationalRanges, snap_mate->m_linearRanges);
        const auto [found, inserted] = m_mateIndex.emplace(mate.get(), static_cast<std::uint32_t>(m_mateList.size()));
        snap_mate->m_index = found->second;
        if (inserted) {
            m_mateList.push_back(std::move(snap_mate));
        } else {
            m_mateList[found->second] = std::move(snap_mate);
        }
    }
}

void Snap::addFrames(System& system, std::vector<RigidBody*>& fixed) {
    for (const auto& body : childrenOfType<Body>(system)) {
        // A body without kinematics or placement has no frame; its mates are
        // excluded by the driver.
        const auto kinematics = body->kinematics();
        const auto transform = kinematics ? kinematics->local_transform() : nullptr;
        if (!transform) continue;
        storeFrame(body.get(), std::make_shared<SnapFrame>(transform));
        if (const auto rigid = std::dynamic_pointer_cast<RigidBody>(body); rigid && !rigid->is_dynamic()) {
            fixed.push_back(rigid.get());
        }
    }
    // A system without a placement of its own sits at the identity of its
    // parent and cannot be moved: it gets a private identity placement and
    // stays where it is.
    auto transform = system.local_transform();
    const bool placeable = transform != nullptr;
    if (!placeable) transform = AffineTransform::create();
    auto frame = std::make_shared<SnapFrame>(transform);
    if (!placeable) frame->m_fixed = true;
    storeFrame(&system, frame);
    for (const auto& body : system.kinematically_controlled()) {
        if (body) fixed.push_back(body.get());
    }
}

void Snap::storeFrame(const Kelvo::Core::Object* object, const SnapFramePtr& frame) {
    m_allFrames.push_back(frame);
    const auto [found, inserted] = m_frameIndex.emplace(object, m_frameList.size());
    if (inserted) {
        m_frameList.emplace_back(object, frame);
    } else {
        m_frameList[found->second].second = frame;
    }
}

SnapFramePtr Snap::frameOfObject(const Kelvo::Core::Object* object) const {
    if (!object) return nullptr;
    const auto found = m_frameIndex.find(object);
    return found == m_frameIndex.end() ? nullptr : m_frameList[found->second].second;
}

SnapFramePtr Snap::frameOf(const ConnectorPtr& connector, bool ownerOnly) const {
    if (!connector) return nullptr;
    if (!ownerOnly) {
        if (const auto redirected = std::dynamic_pointer_cast<RedirectedMateConnector>(connector)) {
            const auto parent = redirected->redirected_parent();
            return frameOfObject(parent.get());
        }
    }
    const auto owner = connector->getOwner();
    return frameOfObject(owner.get());
}

void Snap::linkFrames() {
    for (const auto& [object, frame] : m_frameList) {
        const auto owner = object->getOwner();
        frame->m_parent = nullptr;
        // The nearest system or body up the owner chain; other objects are
        // passed over, and a chain that comes back on itself ends the walk.
        std::unordered_set<const Kelvo::Core::Object*> seen{object};
        for (auto current = owner; current && seen.insert(current.get()).second; current = current->getOwner()) {
            if (!dynamic_cast<const System*>(current.get()) && !dynamic_cast<const Body*>(current.get())) continue;
            if (auto parent = frameOfObject(current.get())) {
                frame->m_parent = std::move(parent);
                break;
            }
            // A body without a frame of its own: its contents hang in the frame
            // of the next object up, as if it sat at the identity.
        }
    }
    if (m_system) {
        if (const auto root = frameOfObject(m_system)) root->m_parent = nullptr;
    }

    // Depths; a chain of parents that closes on itself is cut where it closes,
    // so that every walk up the tree ends.
    std::unordered_map<const SnapFrame*, int> state;  // 1 on the current path, 2 done
    for (const auto& entry : m_frameList) {
        std::vector<SnapFrame*> path;
        SnapFrame* current = entry.second.get();
        while (current && state[current] == 0) {
            state[current] = 1;
            path.push_back(current);
            SnapFrame* parent = current->m_parent.get();
            if (parent && state[parent] == 1) {
                current->m_parent = nullptr;
                parent = nullptr;
            }
            current = parent;
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            SnapFrame* frame = *it;
            frame->m_depth = frame->m_parent ? frame->m_parent->m_depth + 1 : 0;
            state[frame] = 2;
        }
    }
}

}  // namespace Kelvo::Physics3D::Snap
