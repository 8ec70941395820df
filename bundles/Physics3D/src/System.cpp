// Stand-in initialisation of the three-dimensional system until the bundle's
// own lands: nested systems first, then the solver for an owner-less system.
#include "Snap/Snap.h"

#include <kelvo/Math/Quat.h>
#include <kelvo/Math/Vec3.h>

#include <kelvo/Physics3D/System.h>
#include <kelvo/Physics3D/WorldTransform.h>

#include <unordered_set>

namespace Kelvo::Physics3D {

bool is_default_transform(const std::shared_ptr<Kelvo::Math::AffineTransform>& transform) {
    if (!transform) return true;
    const auto position = transform->position();
    const auto rotation = transform->rotation();
    const bool defaultPosition =
        position && position->isDefault("x") && position->isDefault("y") && position->isDefault("z");
    const bool defaultRotation = rotation && rotation->isDefault("x") && rotation->isDefault("y") &&
                                 rotation->isDefault("z") && rotation->isDefault("w");
    return (!position && !rotation) || (!position && defaultRotation) || (defaultPosition && !rotation) ||
           (defaultPosition && defaultRotation);
}

void System::on_init() {
    Kelvo::Core::ObjectVector fields;
    extractObjectFieldsTo(fields);
    std::unordered_set<const Kelvo::Core::Object*> seen;
    for (const auto& field : fields) {
        auto nested = std::dynamic_pointer_cast<System>(field);
        if (nested && nested.get() != this && seen.insert(nested.get()).second) nested->triggerOnInit();
    }
    if (!getOwner()) {
        Snap::Snap solver;
        solver.snap(this);
    }
}

}  // namespace Kelvo::Physics3D
