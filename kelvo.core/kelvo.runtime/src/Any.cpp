#include <kelvo/Any.h>

#include <stdexcept>
#include <utility>

namespace Kelvo::Core {

Any::Any() : value(ObjectPtr()) {}
Any::Any(double v) : value(v) {}
Any::Any(std::int64_t v) : value(v) {}
Any::Any(bool v) : value(v) {}
Any::Any(std::string v) : value(std::move(v)) {}
Any::Any(Array v) : value(std::move(v)) {}
Any::Any(ObjectPtr v) : value(std::move(v)) {}

Any Any::fromString(std::string v) { return Any(std::move(v)); }
Any Any::fromArray(Array v) { return Any(std::move(v)); }
Any Any::fromObject(ObjectPtr v) { return Any(std::move(v)); }

std::int64_t Any::asInt() const {
    if (getType() != AnyType::Int) throw std::runtime_error("Any does not represent an Int");
    return std::get<std::int64_t>(value);
}

double Any::asReal() const {
    if (getType() == AnyType::Real) return std::get<double>(value);
    if (getType() == AnyType::Int) return static_cast<double>(std::get<std::int64_t>(value));
    throw std::runtime_error("Any does not represent a Real");
}

bool Any::asBool() const {
    if (getType() != AnyType::Bool) throw std::runtime_error("Any does not represent a Bool");
    return std::get<bool>(value);
}

std::string Any::asString() const {
    if (getType() != AnyType::String) throw std::runtime_error("Any does not represent a String");
    return std::get<std::string>(value);
}

ObjectPtr Any::asObject() const {
    if (getType() != AnyType::Object) throw std::runtime_error("Any does not represent an Object");
    return std::get<ObjectPtr>(value);
}

const Any::Array& Any::asArray() const {
    if (getType() != AnyType::Array) throw std::runtime_error("Any does not represent an Array");
    return std::get<Array>(value);
}

std::string Any::typeToString(AnyType t) {
    static const char* const names[] = {"Int", "Real", "Bool", "String", "Object", "Array", "Undefined"};
    const auto index = static_cast<std::int32_t>(t);
    if (index < 0 || index > 6) {
        throw std::runtime_error("typeToString called with unknown value " + std::to_string(index));
    }
    return names[index];
}

std::string Any::typeAsString() const { return typeToString(getType()); }

namespace {

// Arrays nest to any depth; compare them with an explicit stack so that a
// hostile nesting cannot exhaust the native stack.
struct Pair {
    const Any* a;
    const Any* b;
};

bool equalScalar(const Any& a, const Any& b) {
    switch (a.getType()) {
        case AnyType::Int: return a.asInt() == b.asInt();
        case AnyType::Real: return a.asReal() == b.asReal();
        case AnyType::Bool: return a.asBool() == b.asBool();
        case AnyType::String: return a.asString() == b.asString();
        case AnyType::Object: return a.asObject() == b.asObject();
        default: return true;  // Undefined
    }
}

}  // namespace

bool Any::equal(const Any& rhs) const {
    std::vector<Pair> pending{{this, &rhs}};
    while (!pending.empty()) {
        const Pair pair = pending.back();
        pending.pop_back();
        if (pair.a == pair.b) continue;  // the same storage
        if (pair.a->getType() != pair.b->getType()) return false;
        if (pair.a->getType() == AnyType::Array) {
            const Array& left = std::get<Array>(pair.a->value);
            const Array& right = std::get<Array>(pair.b->value);
            if (left.size() != right.size()) return false;
            for (std::size_t i = left.size(); i-- > 0;) pending.push_back({&left[i], &right[i]});
        } else if (pair.a->getType() == AnyType::String) {
            if (std::get<std::string>(pair.a->value) != std::get<std::string>(pair.b->value)) return false;
        } else if (!equalScalar(*pair.a, *pair.b)) {
            return false;
        }
    }
    return true;
}

}  // namespace Kelvo::Core
