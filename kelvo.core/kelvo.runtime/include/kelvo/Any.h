#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace Kelvo::Core {

class Object;
using ObjectPtr = std::shared_ptr<Object>;

// The numbers are part of the Python interface (AnyType_Int, ...).
enum class AnyType : std::int32_t { Int = 0, Real = 1, Bool = 2, String = 3, Object = 4, Array = 5, Undefined = 6 };

// A dynamic value: exactly one Int, Real, Bool, String, Object or Array, or nothing.
class Any {
public:
    using Array = std::vector<Any>;

    Any();
    Any(double value);
    Any(std::int64_t value);
    Any(bool value);
    Any(std::string value);
    Any(Array value);
    Any(ObjectPtr value);
    Any(const Any& other) = default;
    Any(Any&& other) noexcept = default;
    Any& operator=(const Any& other) = default;
    Any& operator=(Any&& other) noexcept = default;
    ~Any() {
        if (value.index() == static_cast<std::size_t>(AnyType::Array)) releaseList();
    }

#ifndef SWIG
    // Literals mean what they say: Any(1) is an Int, Any("x") a String,
    // never a Bool through a pointer or integer conversion.
    template <class I,
              std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, std::int64_t>,
                               int> = 0>
    Any(I value) : Any(static_cast<std::int64_t>(value)) {}
    Any(const char* value) : Any(std::string(value)) {}
    Any(float value) : Any(static_cast<double>(value)) {}
    template <class T, std::enable_if_t<std::is_base_of_v<Object, T> && !std::is_same_v<Object, T>, int> = 0>
    Any(std::shared_ptr<T> value) : Any(ObjectPtr(std::move(value))) {}
#endif

    static Any fromString(std::string value);
    static Any fromArray(Array value);
    static Any fromObject(ObjectPtr value);

    AnyType getType() const;
    bool isInt() const { return getType() == AnyType::Int; }
    bool isReal() const { return getType() == AnyType::Real; }
    bool isBool() const { return getType() == AnyType::Bool; }
    bool isString() const { return getType() == AnyType::String; }
    bool isObject() const { return getType() == AnyType::Object; }
    bool isArray() const { return getType() == AnyType::Array; }
    bool isUndefined() const { return getType() == AnyType::Undefined; }

    std::int64_t asInt() const;
    double asReal() const;
    bool asBool() const;
    std::string asString() const;
    ObjectPtr asObject() const;
    const Array& asArray() const;

    static std::string typeToString(AnyType t);
    std::string typeAsString() const;

    bool equal(const Any& rhs) const;
    bool unequal(const Any& rhs) const { return !equal(rhs); }
    bool operator==(const Any& rhs) const { return equal(rhs); }
    bool operator!=(const Any& rhs) const { return !equal(rhs); }

#ifndef SWIG
    // How many values share the list an Array holds (0 for other kinds):
    // tells the teardown whether something besides the fields it knows holds it.
    long arrayHolders() const {
        const SharedArray* list = std::get_if<SharedArray>(&value);
        return list ? list->use_count() : 0;
    }
#endif

private:
    // No operation changes a held list, so copies share it: a copy of an
    // Array (a field read, an element taken from an array member) costs the
    // same whatever the list's length, and no copy sees a change to another.
    using SharedArray = std::shared_ptr<const Array>;
    // The alternatives stand in the order of the AnyType numbers, so the
    // held alternative is the type; Undefined is an empty object pointer.
    // Values are many (every field of every object): no separate type tag.
    using Value = std::variant<std::int64_t, double, bool, std::string, ObjectPtr, SharedArray>;
#ifndef SWIG
    template <AnyType type, class Alternative>
    static constexpr bool holds_at =
        std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(type), Value>, Alternative>;
    static_assert(holds_at<AnyType::Int, std::int64_t> && holds_at<AnyType::Real, double> &&
                  holds_at<AnyType::Bool, bool> && holds_at<AnyType::String, std::string> &&
                  holds_at<AnyType::Object, ObjectPtr> && holds_at<AnyType::Array, SharedArray>);
#endif
    Value value;

    // The destruction of a held list, whatever its nesting, on a stack of its own.
    void releaseList() noexcept;
};

#ifndef SWIG
inline AnyType Any::getType() const {
    const ObjectPtr* object = std::get_if<ObjectPtr>(&value);
    if (object && !*object) return AnyType::Undefined;
    return static_cast<AnyType>(value.index());
}
#endif

using AnyVector = std::vector<Any>;

}  // namespace Kelvo::Core
