#pragma once

// The objects of one class among an object's object fields: its declared
// single-object fields, then the objects among its dynamic fields, as the
// object's extractObjectFieldsTo yields them. Shared by the initialisation of
// three-dimensional systems and by the bundles built on them.

#include <kelvo/Object.h>

#include <memory>
#include <unordered_set>
#include <vector>

namespace Kelvo::Physics3D {

// Every object among `object`'s object fields that is a T (or derives from it,
// or implements the trait T), each once, in the order of its first appearance.
// Empty fields and lists are passed over; never fails.
template <class T>
std::vector<std::shared_ptr<T>> findObjectFieldsOfType(const Kelvo::Core::Object& object) {
    Kelvo::Core::ObjectVector fields;
    object.extractObjectFieldsTo(fields);
    std::vector<std::shared_ptr<T>> found;
    std::unordered_set<const Kelvo::Core::Object*> kept;
    for (const auto& field : fields) {
        auto typed = std::dynamic_pointer_cast<T>(field);
        if (typed && kept.insert(field.get()).second) found.push_back(std::move(typed));
    }
    return found;
}

}  // namespace Kelvo::Physics3D
