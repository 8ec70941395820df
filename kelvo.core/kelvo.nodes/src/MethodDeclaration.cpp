/*
 * A method declaration node that also serves as a type. It keeps the qualifier token, name token,
 * parameters and return type segments from construction, plus the owning model and resolved return
 * type set later through setters. unbind clears those later results and unbinds each parameter.
 * toKey and getSourceIdOrDefault fall back to the bare name or an empty string when no owning
 * model is set.
 */
#include <kelvo/MethodDeclaration.h>

#include "NodeAllocation.h"

#include <kelvo/ModelDeclaration.h>
#include <kelvo/Parameter.h>

#include <utility>

namespace Kelvo {

MethodDeclaration::MethodDeclaration(Token q, Token n, std::vector<ParamPtr> const& p, TokenVector const& r)
    : Type(NodeType::MethodDeclaration), qualifier_token(q), name_token(n), parameters(p), return_type_segments(r) {}

MethodDeclaration::MethodDeclaration(detail::TokenRef q, detail::TokenRef n, std::vector<ParamPtr>&& p,
                                     detail::SegmentList r)
    : Type(NodeType::MethodDeclaration),
      qualifier_token(std::move(q)),
      name_token(std::move(n)),
      parameters(std::move(p)),
      return_type_segments(std::move(r)) {}

MethodDeclaration::~MethodDeclaration() = default;

MethodDeclPtr MethodDeclaration::create(Token qualifier_token, Token name_token,
                                        std::vector<ParamPtr> const& parameters,
                                        TokenVector const& return_type_segments) {
    return detail::makeNode<MethodDeclaration>([&](void* memory) {
        new (memory)
            MethodDeclaration(std::move(qualifier_token), std::move(name_token), parameters, return_type_segments);
    });
}

void MethodDeclaration::unbind() {
    // Validity is restored so the next analysis starts from a valid node.
    setValid(true);
    owning_model.reset();
    return_type.reset();
    for (auto const& parameter : parameters) {
        if (parameter) {
            parameter->unbind();
        }
    }
}

std::string MethodDeclaration::toString() { return std::string(name_token.lexeme()); }

std::string MethodDeclaration::toKey() {
    if (owning_model) {
        // For example, a method run in a model whose key is a_B gives the key a_B_run.
        return owning_model->toKey() + "_" + std::string(name_token.lexeme());
    }
    return std::string(name_token.lexeme());
}

// A method is assignable to no type.
bool MethodDeclaration::isAssignableTo(TypePtr const&) { return false; }

Token MethodDeclaration::getQualifierToken() const { return qualifier_token.get(); }
Token MethodDeclaration::getNameToken() const { return name_token.get(); }
std::string MethodDeclaration::getName() const { return std::string(name_token.lexeme()); }
std::vector<ParamPtr>& MethodDeclaration::getParameters() { return parameters; }
TokenVector& MethodDeclaration::getReturnTypeSegments() { return return_type_segments.tokens(); }
TypePtr MethodDeclaration::getReturnType() const { return return_type; }
void MethodDeclaration::setReturnType(TypePtr t) { return_type = std::move(t); }
ModelDeclPtr MethodDeclaration::getOwningModel() const { return owning_model; }
void MethodDeclaration::setOwningModel(ModelDeclPtr m) { owning_model = std::move(m); }

// Static only when the qualifier token is the static keyword; any other qualifier, or none, counts
// as non-static.
bool MethodDeclaration::isStatic() const { return qualifier_token.type() == TokenType::Static; }

std::string MethodDeclaration::getSourceIdOrDefault() const {
    return owning_model ? owning_model->getSourceIdOrDefault() : std::string();
}

}  // namespace Kelvo
