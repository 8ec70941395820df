#include <kelvo/Constant.h>

#include "NodeAllocation.h"

#include <kelvo/Type.h>

#include <utility>

namespace Kelvo {

Constant::Constant(detail::TokenRef t) : Expression(NodeType::Constant), token(std::move(t)) {
    setBeginTokenRef(token.copy());
    setEndTokenRef(token.copy());
}

Constant::~Constant() = default;

ConstantPtr Constant::create(Token token) {
    return detail::makeNode<Constant>([&](void* memory) { new (memory) Constant(detail::TokenRef(token)); });
}

ExprPtr Constant::clone() { return cloneTree(); }

bool Constant::isModelReference() {
    const TypePtr type = getType();
    return token.type() == TokenType::Identifier && type && type->isModelDeclaration();
}

Token Constant::getToken() const { return token.get(); }

std::string Constant::asString() const {
    // A lexeme shorter than its opening delimiter throws std::out_of_range
    // from substr; the tokenizer never makes one.
    const std::string_view lexeme = token.lexeme();
    switch (token.type()) {
        case TokenType::String: return std::string(lexeme.substr(1, lexeme.size() < 2 ? 0 : lexeme.size() - 2));
        case TokenType::RelativeString: return std::string(lexeme.substr(2, lexeme.size() < 3 ? 0 : lexeme.size() - 3));
        case TokenType::MultilineString:
            return std::string(lexeme.size() < 6 ? lexeme.substr(3) : lexeme.substr(3, lexeme.size() - 6));
        default: return std::string();
    }
}

NodePtr Constant::getDeclaration() const { return declaration; }
void Constant::setDeclaration(NodePtr d) { declaration = std::move(d); }

void Constant::appendChildren(std::vector<ExprPtr>&) const {}

ExprPtr Constant::copyWith(std::vector<ExprPtr>) { return create(token.get()); }

void Constant::takeChildren(std::vector<ExprPtr>&) {}

void Constant::unbindOwn() {
    declaration.reset();
    Expression::unbindOwn();
}

}  // namespace Kelvo
