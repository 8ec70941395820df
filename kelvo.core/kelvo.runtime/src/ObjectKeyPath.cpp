/*
 * Reads values through a dotted key from this object. Each segment but the last names a dynamic
 * field holding an object, and the last names the value to read. The three scalar getters share
 * readScalar and pass it two conversions: one from an annotation and one from a field's Any. Both
 * return nullopt when the value has the wrong kind, and readScalar then throws runtime_error.
 * getObject walks every segment as an object and returns null instead of throwing.
 */
#include <kelvo/Annotation.h>
#include <kelvo/Object.h>
#include <kelvo/Utils.h>

#include <optional>
#include <stdexcept>

namespace Kelvo::Core {

// Walks `key` from this object and converts the value at its end. The walk
// keeps each object it passes alive, since getDynamic hands out copies.
template <class Result, class Convert, class FromAnnotation>
Result Object::readScalar(const std::string& key, const char* prefix, const char* kind, FromAnnotation fromAnnotation,
                          Convert convert) {
    // An empty key is rejected before splitting.
    if (key.empty()) throw std::runtime_error(std::string(prefix) + "Empty key is not valid");
    const auto notRepresented = [&] {
        return std::runtime_error(prefix + key + " does not represent a " + kind + " in " + name.str());
    };

    const std::vector<std::string> segments = Utils::split(key, ".");
    const std::size_t n = segments.size();
    Object* current = this;
    ObjectPtr held;
    for (std::size_t j = 0; j + 1 < n; ++j) {
        // When the segment just before the last is empty, the last one names an annotation of the
        // current object. If any annotation has that name, the first one that converts wins, and
        // if none converts the read fails without looking at fields. With no such annotation, the
        // empty segment is looked up as a field like any other.
        if (segments[j].empty() && j + 2 == n) {
            const AnnotationVector found = current->findAnnotations(segments[n - 1]);
            if (!found.empty()) {
                for (const auto& annotation : found) {
                    if (std::optional<Result> value = fromAnnotation(*annotation)) return *value;
                }
                throw notRepresented();
            }
        }
        const Any value = current->getDynamic(segments[j]);
        if (!value.isObject()) {
            throw std::runtime_error(prefix + key + " was not found in " + name.str());
        }
        // held owns the object that current points at, keeping it alive after the Any copy goes
        // out of scope.
        held = value.asObject();
        current = held.get();
    }
    const Any value = current->getDynamic(segments[n - 1]);
    // For a number, an Int field is accepted as well as a Real one and is read through asReal.
    if (std::optional<Result> converted = convert(value)) return *converted;
    throw notRepresented();
}

bool Object::getBool(const std::string& key) {
    return readScalar<bool>(
        key, "Object::getBool - ", "bool",
        [](const Annotation& a) -> std::optional<bool> {
            if (a.isTrue()) return true;
            if (a.isFalse()) return false;
            return std::nullopt;
        },
        [](const Any& v) -> std::optional<bool> {
            return v.isBool() ? std::optional<bool>(v.asBool()) : std::nullopt;
        });
}

double Object::getNumber(const std::string& key) {
    return readScalar<double>(
        key, "Object::getNumber - ", "numeric",
        [](const Annotation& a) -> std::optional<double> {
            return a.isNumber() ? std::optional<double>(a.asNumber()) : std::nullopt;
        },
        [](const Any& v) -> std::optional<double> {
            return v.isReal() || v.isInt() ? std::optional<double>(v.asReal()) : std::nullopt;
        });
}

std::string Object::getString(const std::string& key) {
    return readScalar<std::string>(
        key, "Object::getString - ", "string",
        [](const Annotation& a) -> std::optional<std::string> {
            return a.isString() ? std::optional<std::string>(a.asString()) : std::nullopt;
        },
        [](const Any& v) -> std::optional<std::string> {
            return v.isString() ? std::optional<std::string>(v.asString()) : std::nullopt;
        });
}

ObjectPtr Object::getObject(const std::string& key) {
    // An empty key, or any segment that is not an object field, gives null. Annotations are never
    // consulted here.
    if (key.empty()) return nullptr;
    ObjectPtr current;
    Object* reader = this;
    for (const std::string& segment : Utils::split(key, ".")) {
        const Any value = reader->getDynamic(segment);
        if (!value.isObject()) return nullptr;
        current = value.asObject();
        reader = current.get();
    }
    return current;
}

}  // namespace Kelvo::Core
