#include <kelvo/Any.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace Kelvo::Core {

Any::Any() : value(ObjectPtr()) {}
Any::Any(double v) : value(v) {}
Any::Any(std::int64_t v) : value(v) {}
Any::Any(bool v) : value(v) {}
Any::Any(std::string v) : value(std::move(v)) {}
// The list is made mutable so that the last owner may take its elements
// apart (see the destructor); nothing else changes it.
Any::Any(Array v) : value(SharedArray(std::make_shared<Array>(std::move(v)))) {}
Any::Any(ObjectPtr v) : value(std::move(v)) {}

void Any::releaseList() noexcept {
    // Lists nest to any depth: the last owner of a list lets its nested lists
    // go one at a time from a stack of its own, so that the native stack
    // does not grow with the nesting.
    SharedArray* held = std::get_if<SharedArray>(&value);
    if (!held || !*held || held->use_count() != 1) return;
    std::vector<SharedArray> pending;
    pending.push_back(std::move(*held));
    while (!pending.empty()) {
        SharedArray list = std::move(pending.back());
        pending.pop_back();
        if (list.use_count() != 1) continue;  // another value still holds it
        for (Any& element : const_cast<Array&>(*list)) {
            if (SharedArray* inner = std::get_if<SharedArray>(&element.value); inner && *inner) {
                pending.push_back(std::move(*inner));
            }
        }
    }
}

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
    // A value moved from holds no list: it reads as the empty one.
    static const Array empty;
    const SharedArray& list = std::get<SharedArray>(value);
    return list ? *list : empty;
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
            const Array& left = pair.a->asArray();
            const Array& right = pair.b->asArray();
            if (&left == &right) continue;  // copies of one value share their list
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
