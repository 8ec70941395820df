/*
 * Implements the built-in types Real, Int, Bool and String. The text of a type also serves as its
 * key. Assignability compares kinds and allows one widening, from Int to Real. Types are made with
 * std::make_shared, which lets asType hand out shared_from_this.
 */
#include <kelvo/PrimitiveType.h>

namespace Kelvo {

PrimitiveType::PrimitiveType(Kind kind) : Type(NodeType::PrimitiveType), kind(kind) {}

PrimitiveType::~PrimitiveType() = default;

PrimitiveTypePtr PrimitiveType::create(Kind kind) { return std::make_shared<PrimitiveType>(kind); }

TypePtr PrimitiveType::asType() { return shared_from_this(); }

std::string PrimitiveType::toString() {
    switch (kind) {
        case Real: return "Real";
        case Int: return "Int";
        case Bool: return "Bool";
        case String: return "String";
    }
    // A Kind value outside the four cases gets this text, and therefore the same key.
    return "<Unknown primitive type>";
}

std::string PrimitiveType::toKey() { return toString(); }

bool PrimitiveType::isAssignableTo(TypePtr const& other) {
    if (!other || !other->isPrimitiveType()) {
        return false;
    }
    // The cast depends on the isPrimitiveType check above. For example, Int to Real gives true,
    // Real to Int gives false, and Bool to Bool gives true.
    const Kind other_kind = static_cast<PrimitiveType*>(other.get())->kind;
    // An Int value may be stored where a Real is expected, never the reverse.
    return other_kind == kind || (kind == Int && other_kind == Real);
}

PrimitiveType::Kind PrimitiveType::getKind() const { return kind; }

}  // namespace Kelvo
