#pragma once

// The assembly solver: places the frames of the bodies and nested systems of an
// outermost three-dimensional system so that its snapping mates are satisfied.
// The initialisation of a system without owner makes one, runs `snap` once and
// destroys it.

namespace Kelvo::Physics3D {
class System;
}  // namespace Kelvo::Physics3D

namespace Kelvo::Physics3D::Snap {

class Snap {
public:
    Snap();
    ~Snap();
    Snap(const Snap&) = delete;
    Snap& operator=(const Snap&) = delete;

    // Solves the whole tree of `system` in place: new placements land in the
    // model's own transform objects. Reports nothing into the error list.
    void snap(Kelvo::Physics3D::System* system);
};

}  // namespace Kelvo::Physics3D::Snap
