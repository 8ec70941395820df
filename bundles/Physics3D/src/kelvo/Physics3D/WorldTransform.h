#pragma once

// Placements of three-dimensional bodies and systems: whether a placement still
// holds what its declaration gave it, and placements in the frame of the
// outermost enclosing system.

#include <kelvo/Math/AffineTransform.h>
#include <kelvo/Object.h>

#include <memory>

namespace Kelvo::Physics3D {

// True when the model gave the transform no placement of its own: its position
// and rotation are each empty or hold only fields at their declared defaults
// (by the objects' default-field sets; no number is compared). An empty
// transform counts as default too.
bool is_default_transform(const std::shared_ptr<Kelvo::Math::AffineTransform>& transform);

// The placement of a rigid body (its kinematics' local_transform) or of a system
// (its local_transform), composed with the local_transform of every
// three-dimensional system up its owner chain; any other object starts from the
// identity. A missing kinematics or transform, or a transform without position
// or rotation, counts as the identity (or its identity part). Without an owning
// system the result is the object's own transform object, else a new one.
// The walk stops at the first owner that is no three-dimensional system, and at
// an owner met a second time.
std::shared_ptr<Kelvo::Math::AffineTransform> reduce_object_to_world_system_transform(
    const Kelvo::Core::Object* object);

}  // namespace Kelvo::Physics3D
