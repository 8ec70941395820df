// Stand-in initialisation of the three-dimensional system until the bundle's
// own lands: nested systems first, then the solver for an owner-less system.
#include "Snap/Snap.h"

#include <kelvo/Physics3D/System.h>

#include <unordered_set>

namespace Kelvo::Physics3D {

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
