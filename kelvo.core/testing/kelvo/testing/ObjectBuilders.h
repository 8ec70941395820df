#pragma once

// Small builders for tests of native classes: objects made as evaluation makes
// them (values through setDynamic, names and owners set directly).

#include <kelvo/Object.h>

#include <memory>
#include <string>
#include <vector>

namespace Kelvo::Testing {

template <class T>
std::shared_ptr<T> make(const std::string& name = {}) {
    auto object = std::make_shared<T>();
    object->setName(name);
    return object;
}

inline void set(const Kelvo::Core::ObjectPtr& object, const std::string& key, const Kelvo::Core::ObjectPtr& value) {
    object->setDynamic(key, Kelvo::Core::Any(value));
}

// A list value of the objects, as evaluation stores a list of objects.
inline Kelvo::Core::Any list(const std::vector<Kelvo::Core::ObjectPtr>& objects) {
    Kelvo::Core::AnyVector elements;
    for (const auto& object : objects) elements.emplace_back(object);
    return Kelvo::Core::Any(std::move(elements));
}

inline void setList(const Kelvo::Core::ObjectPtr& object, const std::string& key,
                    const std::vector<Kelvo::Core::ObjectPtr>& elements) {
    object->setDynamic(key, list(elements));
}

// Stores `child` under `key` of `holder` and makes `holder` its owner.
inline void hold(const Kelvo::Core::ObjectPtr& holder, const std::string& key, const Kelvo::Core::ObjectPtr& child) {
    set(holder, key, child);
    child->owner = holder;
}

}  // namespace Kelvo::Testing
