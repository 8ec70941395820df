#include <kelvo/Any.h>

#include <stdexcept>
#include <utility>

namespace Kelvo::Core {

Any::Any() : type(AnyType::Undefined), value(ObjectPtr()) {}
Any::Any(double v) : type(AnyType::Real), value(v) {}
Any::Any(std::int64_t v) : type(AnyType::Int), value(v) {}
Any::Any(bool v) : type(AnyType::Bool), value(v) {}
Any::Any(std::string v) : type(AnyType::String), value(std::move(v)) {}
Any::Any(Array v) : type(AnyType::Array), value(std::move(v)) {}
Any::Any(ObjectPtr v) : type(v ? AnyType::Object : AnyType::Undefined), value(std::move(v)) {}

Any Any::fromString(std::string v) { return Any(std::move(v)); }
Any Any::fromArray(Array v) { return Any(std::move(v)); }
Any Any::fromObject(ObjectPtr v) { return Any(std::move(v)); }

std::int64_t Any::asInt() const {
    if (type != AnyType::Int) throw std::runtime_error("Any does not represent an Int");
    return std::get<std::int64_t>(value);
}

double Any::asReal() const {
    if (type == AnyType::Real) return std::get<double>(value);
    if (type == AnyType::Int) return static_cast<double>(std::get<std::int64_t>(value));
    throw std::runtime_error("Any does not represent a Real");
}

bool Any::asBool() const {
    if (type != AnyType::Bool) throw std::runtime_error("Any does not represent a Bool");
    return std::get<bool>(value);
}

std::string Any::asString() const {
    if (type != AnyType::String) throw std::runtime_error("Any does not represent a String");
    return std::get<std::string>(value);
}

ObjectPtr Any::asObject() const {
    if (type != AnyType::Object) throw std::runtime_error("Any does not represent an Object");
    return std::get<ObjectPtr>(value);
}

const Any::Array& Any::asArray() const {
    if (type != AnyType::Array) throw std::runtime_error("Any does not represent an Array");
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

std::string Any::typeAsString() const { return typeToString(type); }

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
        if (pair.a->type != pair.b->type) return false;
        if (pair.a->type == AnyType::Array) {
            const Array& left = std::get<Array>(pair.a->value);
            const Array& right = std::get<Array>(pair.b->value);
            if (left.size() != right.size()) return false;
            for (std::size_t i = left.size(); i-- > 0;) pending.push_back({&left[i], &right[i]});
        } else if (pair.a->type == AnyType::String) {
            if (std::get<std::string>(pair.a->value) != std::get<std::string>(pair.b->value)) return false;
        } else if (!equalScalar(*pair.a, *pair.b)) {
            return false;
        }
    }
    return true;
}

}  // namespace Kelvo::Core
