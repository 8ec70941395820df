#pragma once

// Small builders for the Physics3D tests: objects made as evaluation makes them
// (values through setDynamic, owners and default-field flags set directly).

#include <kelvo/Math/AffineTransform.h>
#include <kelvo/Math/Quat.h>
#include <kelvo/Math/Vec3.h>
#include <kelvo/Object.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Physics3DTest {

using Kelvo::Core::Any;
using Kelvo::Core::AnyVector;
using Kelvo::Core::Object;
using Kelvo::Core::ObjectPtr;

template <class T>
std::shared_ptr<T> make(const std::string& name = {}) {
    auto object = std::make_shared<T>();
    object->setName(name);
    return object;
}

inline void set(const ObjectPtr& object, const std::string& key, const ObjectPtr& value) {
    object->setDynamic(key, Any(value));
}

inline Any list(const std::vector<ObjectPtr>& objects) {
    AnyVector elements;
    for (const auto& object : objects) elements.emplace_back(object);
    return Any(std::move(elements));
}

// Stores `child` under `key` of `holder` and makes `holder` its owner.
inline void hold(const ObjectPtr& holder, const std::string& key, const ObjectPtr& child) {
    set(holder, key, child);
    child->owner = holder;
}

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
