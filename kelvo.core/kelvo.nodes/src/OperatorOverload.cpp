/*
 * Implements the operator-overload node. It holds the operator token, the parameters and the
 * return-type segments as parsed, plus the return type and owning document that analysis binds.
 * unbind drops those bindings and passes down to each parameter. toKey builds an identity from the
 * document's namespace, the operator's lexeme and the types of at most two parameters.
 */
#include <kelvo/OperatorOverload.h>

#include "NodeAllocation.h"

#include <kelvo/Document.h>
#include <kelvo/Parameter.h>
#include <kelvo/Type.h>

#include <algorithm>
#include <utility>

namespace Kelvo {

OperatorOverload::OperatorOverload(Token o, std::vector<ParamPtr> const& p, TokenVector const& r)
    : Node(NodeType::OperatorOverload), operator_token(o), parameters(p), return_type_segments(r) {}

OperatorOverload::~OperatorOverload() = default;

OpOverloadPtr OperatorOverload::create(Token operator_token, std::vector<ParamPtr> const& parameters,
                                       TokenVector const& return_type_segments) {
    // detail::makeNode hands the lambda the memory for the node, and the node is built there with
    // placement new.
    return detail::makeNode<OperatorOverload>([&](void* memory) {
        new (memory) OperatorOverload(std::move(operator_token), parameters, return_type_segments);
    });
}

// This makes the node valid again and drops what analysis bound, so the next analysis binds it
// afresh. Each non-null parameter drops its own type too.
void OperatorOverload::unbind() {
    setValid(true);
    owning_document.reset();
    return_type.reset();
    for (auto const& parameter : parameters) {
        if (parameter) {
            parameter->unbind();
        }
    }
}

Token OperatorOverload::getOperatorToken() const { return operator_token.get(); }
std::vector<ParamPtr>& OperatorOverload::getParameters() { return parameters; }
TokenVector& OperatorOverload::getReturnTypeSegments() { return return_type_segments.tokens(); }
TypePtr OperatorOverload::getReturnType() const { return return_type; }
void OperatorOverload::setReturnType(TypePtr t) { return_type = std::move(t); }
DocPtr OperatorOverload::getOwningDocument() const { return owning_document; }
void OperatorOverload::setOwningDocument(DocPtr d) { owning_document = std::move(d); }

std::string OperatorOverload::toKey() const {
    // An overload without a document gets the empty key, so every unbound overload shares that
    // key.
    if (!owning_document) {
        return std::string();
    }
    std::string key = owning_document->joinNamespace("::") + "::operator_" + std::string(operator_token.lexeme());
    // Only the first two parameters count, so a third parameter never changes the key. For
    // example, namespace a::b, operator + and parameters Int and Real give
    // "a::b::operator_+::Int::Real".
    const std::size_t contributing = std::min<std::size_t>(parameters.size(), 2);
    for (std::size_t i = 0; i < contributing; ++i) {
        key += "::";
        // Analysis binds every parameter type before asking for the key; a
        // parameter without one contributes an empty type text.
        TypePtr type = parameters[i] ? parameters[i]->getType() : nullptr;
        if (type) {
            key += type->toString();
        }
    }
    return key;
}

}  // namespace Kelvo
