/*
 * Test helpers that turn an object's reflection calls into plain values: entry names, object
 * fields, a list of objects wrapped in one Any, and the message an action throws. The helpers keep
 * no state. thrownBy catches only std::runtime_error, so other exception types still reach the
 * test.
 */
#pragma once

// Small helpers of the Physics bundle tests.

#include <kelvo/Any.h>
#include <kelvo/Object.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace PhysicsTest {

using Kelvo::Core::Any;
using Kelvo::Core::AnyVector;
using Kelvo::Core::ObjectPtr;

// The message that `action` throws, or "(nothing thrown)".
template <class F>
std::string thrownBy(F&& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

inline std::vector<std::string> entryNames(const Kelvo::Core::Object& object) {
    Kelvo::Core::EntryVector entries;
    object.extractEntriesTo(entries);
    std::vector<std::string> names;
    // The names keep the order that extractEntriesTo gives, so tests can compare the listing order
    // as well as the set of names.
    for (const auto& [name, value] : entries) names.push_back(name);
    return names;
}

inline Kelvo::Core::ObjectVector objectFields(const Kelvo::Core::Object& object) {
    Kelvo::Core::ObjectVector fields;
    object.extractObjectFieldsTo(fields);
    return fields;
}

inline Any objects(std::initializer_list<ObjectPtr> elements) {
    AnyVector values;
    for (const auto& element : elements) values.emplace_back(element);
    return Any(std::move(values));
}

}  // namespace PhysicsTest
