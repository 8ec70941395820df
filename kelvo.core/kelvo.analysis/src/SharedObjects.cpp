#include "SharedObjects.h"

#include <kelvo/Array.h>
#include <kelvo/Constant.h>
#include <kelvo/Indexing.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Token.h>

#include <vector>

namespace Kelvo::detail {

namespace {

// Whether the chain of member reads and element reads under `start` begins
// at a name, or at an array literal one of whose elements does. Walked with a
// list of its own: chains and arrays may be long or deep.
bool startsAtAName(Expression* start) {
    std::vector<Expression*> pending{start};
    while (!pending.empty()) {
        Expression* at = pending.back();
        pending.pop_back();
        while (at) {
            if (at->isMemberAccess()) {
                at = static_cast<MemberAccess*>(at)->getObject().get();
            } else if (at->isIndexing()) {
                at = static_cast<Indexing*>(at)->getTarget().get();
            } else if (at->isConstant()) {
                if (static_cast<Constant*>(at)->getToken().type == TokenType::Identifier) {
                    return true;
                }
                at = nullptr;
            } else {
                if (at->isArray()) {
                    for (ExprPtr const& element : static_cast<Array*>(at)->getElements()) {
                        pending.push_back(element.get());
                    }
                }
                at = nullptr;
            }
        }
    }
    return false;
}

}  // namespace

bool namesSharedObject(Expression& value) {
    if (value.isModelReference()) {
        return true;
    }
    // Held by a member of a model type, so read as an object whatever type
    // the value was found to have.
    return (value.isMemberAccess() || value.isIndexing()) && startsAtAName(&value);
}

bool holdsSharedObject(Type const* type, Expression* value) {
    if (!type || !type->isModelDeclaration()) {
        return false;
    }
    return static_cast<ModelDeclaration const*>(type)->isConst() || (value && namesSharedObject(*value));
}

}  // namespace Kelvo::detail
