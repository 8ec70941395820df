#include "Snap/Snap.h"

namespace Kelvo::Physics3D::Snap {

Snap::Snap() = default;

Snap::~Snap() = default;

void Snap::snap(Kelvo::Physics3D::System* /*system*/) {
    // The assembly itself is not built yet: the system initialises without
    // moving any frame.
}

}  // namespace Kelvo::Physics3D::Snap
