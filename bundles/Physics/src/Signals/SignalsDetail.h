#pragma once

// Private helpers of the signal factories and conversions.

#include <kelvo/Math/Vec3.h>
#include <kelvo/Physics/Signals/Value.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace Kelvo::Physics::Signals::Detail {

// A new value object of class V whose value is `value` (a vector pointer is stored as given).
template <class V, class T>
std::shared_ptr<V> makeValue(T value) {
    auto made = std::make_shared<V>();
    made->value_ = std::move(value);
    return made;
}

// The value held by `value` read as the value class V, or the conversion's error
// naming V relative to Kelvo.
template <class V>
auto valueAs(const std::shared_ptr<Value>& value, const char* name) {
    if (const auto typed = std::dynamic_pointer_cast<V>(value)) return typed->value();
    throw std::runtime_error(std::string("Value is not a ") + name + "!");
}

}  // namespace Kelvo::Physics::Signals::Detail
