#pragma once

// Small builders for the Physics3D tests: the shared object builders, and
// transforms and points as the solver's tests need them.

#include <kelvo/Math/AffineTransform.h>
#include <kelvo/Math/Quat.h>
#include <kelvo/Math/Vec3.h>
#include <kelvo/Object.h>
#include <kelvo/testing/ObjectBuilders.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Physics3DTest {

using Kelvo::Core::Any;
using Kelvo::Core::AnyVector;
using Kelvo::Core::Object;
using Kelvo::Core::ObjectPtr;

using Kelvo::Testing::hold;
using Kelvo::Testing::list;
using Kelvo::Testing::make;
using Kelvo::Testing::set;

// A transform as evaluation leaves it when the model gives no placement: every
// component flagged as still holding its declared default.
inline std::shared_ptr<Kelvo::Math::AffineTransform> declaredDefault() {
    auto transform = Kelvo::Math::AffineTransform::create();
    for (const char* field : {"x", "y", "z"}) transform->position()->defaultFields.insert(field);
    for (const char* field : {"x", "y", "z", "w"}) transform->rotation()->defaultFields.insert(field);
    return transform;
}

// A placement the model gave: position (x, y, z), rotation by `angle` about z.
inline std::shared_ptr<Kelvo::Math::AffineTransform> placed(double x, double y, double z, double angle = 0.0) {
    return Kelvo::Math::AffineTransform::_from(
        Kelvo::Math::Vec3::from_xyz(x, y, z),
        Kelvo::Math::Quat::angle_axis(angle, Kelvo::Math::Vec3::from_xyz(0, 0, 1)));
}

inline void expectPoint(const std::shared_ptr<Kelvo::Math::Vec3>& v, double x, double y, double z, double tol = 1e-12) {
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(v->x(), x, tol);
    EXPECT_NEAR(v->y(), y, tol);
    EXPECT_NEAR(v->z(), z, tol);
}

}  // namespace Physics3DTest
