/*
 * Implements the parameter node: a name token and type segments as parsed, plus the type that
 * analysis binds. One constructor takes public tokens and the other takes the compact detail
 * forms. create builds the node through detail::makeNode.
 */
#include <kelvo/Parameter.h>

#include "NodeAllocation.h"

#include <kelvo/Type.h>

#include <utility>

namespace Kelvo {

Parameter::Parameter(Token n, TokenVector const& t) : Node(NodeType::Parameter), name_token(n), type_segments(t) {}

Parameter::Parameter(detail::TokenRef n, detail::SegmentList t)
    : Node(NodeType::Parameter), name_token(std::move(n)), type_segments(std::move(t)) {}

Parameter::~Parameter() = default;

ParamPtr Parameter::create(Token name_token, TokenVector const& type_segments) {
    return detail::makeNode<Parameter>(
        [&](void* memory) { new (memory) Parameter(std::move(name_token), type_segments); });
}

// Only the bound type is dropped; the name and segments stay, so the next analysis binds the type
// again.
void Parameter::unbind() {
    type.reset();
    setValid(true);
}

std::string Parameter::getName() const { return std::string(name_token.lexeme()); }
Token Parameter::getNameToken() const { return name_token.get(); }
TokenVector& Parameter::getTypeSegments() { return type_segments.tokens(); }
TypePtr Parameter::getType() const { return type; }
void Parameter::setType(TypePtr t) { type = std::move(t); }

}  // namespace Kelvo
