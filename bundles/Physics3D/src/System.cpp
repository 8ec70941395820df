// Initialisation of three-dimensional systems and the placements of bodies and
// systems in the frame of their outermost system.

#include "Snap/Snap.h"

#include <kelvo/Math/AffineTransform.h>
#include <kelvo/Math/Quat.h>
#include <kelvo/Math/Vec3.h>
#include <kelvo/Physics3D/Bodies/RigidBody.h>
#include <kelvo/Physics3D/Bodies/RigidBodyKinematics.h>
#include <kelvo/Physics3D/FindObjectFieldsOfType.h>
#include <kelvo/Physics3D/System.h>
#include <kelvo/Physics3D/TransformOperators.h>
#include <kelvo/Physics3D/WorldTransform.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <unordered_set>
#include <vector>

namespace Kelvo::Physics3D {

using Kelvo::Math::AffineTransform;
using RigidBodyPtr = std::shared_ptr<Bodies::RigidBody>;

namespace {

// Byte order with each byte taken as a signed 8-bit value; a proper prefix
// sorts first.
bool signedByteLess(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<signed char>(a[i]);
        const auto y = static_cast<signed char>(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

bool allDefault(const Kelvo::Core::Object& object, std::initializer_list<const char*> fields) {
    for (const char* field : fields) {
        if (!object.isDefault(field)) return false;
    }
    return true;
}

std::shared_ptr<AffineTransform> bodyTransform(const Bodies::RigidBody& body) {
    const auto kinematics = body.kinematics();
    return kinematics ? kinematics->local_transform() : nullptr;
}

// The transform with an identity part in place of a missing position or rotation.
std::shared_ptr<AffineTransform> complete(const std::shared_ptr<AffineTransform>& transform) {
    if (!transform) return AffineTransform::create();
    if (transform->position() && transform->rotation()) return transform;
    return AffineTransform::_from(transform->position(), transform->rotation());
}

// Resets the re-entrancy mark of a system's initialisation, also on an exception.
class InitialisationMark {
public:
    explicit InitialisationMark(bool& mark) : mark(mark) { mark = true; }
    ~InitialisationMark() { mark = false; }
    InitialisationMark(const InitialisationMark&) = delete;
    InitialisationMark& operator=(const InitialisationMark&) = delete;

private:
    bool& mark;
};

// Initialises the systems nested below `system` (whose initialisation is
// running) that are not initialised yet, deepest first, walking them with an
// explicit stack: any depth that fits in memory initialises. Each nested system
// is triggered, through its own (virtual) triggerOnInit, only when every system
// nested in it is initialised or is one whose initialisation is running, so its
// own initialisation finds nothing left to descend into and completes before
// the call returns. Systems complete in the order of the nested recursion:
// each after the systems it holds, siblings in the order of their fields.
void initialiseNestedFirst(System& system) {
    struct Level {
        System* system;
        std::vector<std::shared_ptr<System>> nested;
        std::size_t next;
    };
    std::vector<Level> path{{&system, findObjectFieldsOfType<System>(system), 0}};
    // The systems on the path below `system` are marked as running, so that a
    // system holding one of them again returns at once, as it would in the
    // nested recursion. The marks go, also on an exception.
    struct Unmark {
        std::vector<Level>& path;
        ~Unmark() {
            for (std::size_t i = 1; i < path.size(); ++i) path[i].system->in_on_init_ = false;
        }
    } unmark{path};
    std::unordered_set<const System*> triggered;
    while (true) {
        Level& level = path.back();
        if (level.next < level.nested.size()) {
            System* nested = level.nested[level.next++].get();
            if (nested->isInitialized() || nested->in_on_init_ || triggered.count(nested)) continue;
            auto inner = findObjectFieldsOfType<System>(*nested);
            nested->in_on_init_ = true;
            path.push_back({nested, std::move(inner), 0});
            continue;
        }
        if (path.size() == 1) return;  // `system` itself completes in its caller
        System* complete = level.system;
        complete->in_on_init_ = false;
        path.pop_back();
        triggered.insert(complete);
        complete->triggerOnInit();
    }
}

}  // namespace

bool is_default_transform(const std::shared_ptr<AffineTransform>& transform) {
    if (!transform) return true;
    const auto position = transform->position();
    const auto rotation = transform->rotation();
    const bool position_default = !position || allDefault(*position, {"x", "y", "z"});
    const bool rotation_default = !rotation || allDefault(*rotation, {"x", "y", "z", "w"});
    return position_default && rotation_default;
}

std::shared_ptr<AffineTransform> reduce_object_to_world_system_transform(const Kelvo::Core::Object* object) {
    std::shared_ptr<AffineTransform> result;
    if (const auto* body = dynamic_cast<const Bodies::RigidBody*>(object)) {
        result = bodyTransform(*body);
    } else if (const auto* system = dynamic_cast<const System*>(object)) {
        result = system->local_transform();
    }
    if (!result) result = AffineTransform::create();

    // Owner links are meant to form chains; a loop built by hand ends the walk
    // where it closes.
    std::unordered_set<const Kelvo::Core::Object*> visited{object};
    for (auto owner = object ? std::dynamic_pointer_cast<System>(object->getOwner()) : nullptr;
         owner && visited.insert(owner.get()).second; owner = std::dynamic_pointer_cast<System>(owner->getOwner())) {
        result = complete(owner->local_transform()) * complete(result);
    }
    return result;
}

void System::triggerOnInit() {
    if (!isInitialized()) {
        // Re-entered from the initialisation of a system that this one holds:
        // the running initialisation marks it when it is done.
        if (in_on_init_) return;
        System::on_init();
    }
    Kelvo::Physics::System::triggerOnInit();
}

void System::on_init() {
    if (in_on_init_) return;
    InitialisationMark mark(in_on_init_);

    if (!std::dynamic_pointer_cast<Bodies::RigidBody>(reference_body())) {
        if (RigidBodyPtr chosen = find_reference_body()) {
            setDynamic("reference_body", Kelvo::Core::Any(Kelvo::Core::ObjectPtr(chosen)));
        }
    }
    initialiseNestedFirst(*this);
    for (const auto& nested : findObjectFieldsOfType<System>(*this)) nested->triggerOnInit();
    if (!getOwner()) {
        Snap::Snap solver;
        solver.snap(this);
    }
}

std::vector<std::pair<std::string, RigidBodyPtr>> System::rigid_body_entries() const {
    Kelvo::Core::EntryVector entries;
    extractEntriesTo(entries);
    std::vector<std::pair<std::string, RigidBodyPtr>> bodies;
    for (auto& [name, value] : entries) {
        if (!value.isObject()) continue;
        if (auto body = std::dynamic_pointer_cast<Bodies::RigidBody>(value.asObject())) {
            bodies.emplace_back(std::move(name), std::move(body));
        }
    }
    return bodies;
}

RigidBodyPtr System::find_reference_body() const {
    // A body without kinematics or placement has no frame to refer to.
    const auto entries = rigid_body_entries();
    const std::pair<std::string, RigidBodyPtr>* chosen = nullptr;
    for (const auto& entry : entries) {
        const auto transform = bodyTransform(*entry.second);
        if (transform && !is_default_transform(transform) && (!chosen || signedByteLess(entry.first, chosen->first))) {
            chosen = &entry;
        }
    }
    if (!chosen) {
        for (const auto& entry : entries) {
            if (bodyTransform(*entry.second) && (!chosen || signedByteLess(entry.first, chosen->first))) {
                chosen = &entry;
            }
        }
    }
    return chosen ? chosen->second : nullptr;
}

std::shared_ptr<AffineTransform> System::reduce_body_to_world_system_transform(
    const std::shared_ptr<Bodies::RigidBody>& rigid_body) const {
    if (!rigid_body) return nullptr;
    return reduce_object_to_world_system_transform(rigid_body.get());
}

std::shared_ptr<AffineTransform> System::reduce_to_world_system_transform() const {
    return reduce_object_to_world_system_transform(this);
}

}  // namespace Kelvo::Physics3D
