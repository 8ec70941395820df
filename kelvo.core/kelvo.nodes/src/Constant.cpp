#include <kelvo/Constant.h>

#include "NodeAllocation.h"

#include <kelvo/Type.h>

#include <utility>

namespace Kelvo {

Constant::Constant(detail::TokenRef t) : Expression(NodeType::Constant, std::move(t), detail::TokenRef()) {
    setEndTokenRef(beginTokenRef().copy());
}

Constant::Extra& Constant::extra() {
    if (!extra_record) {
        extra_record = std::make_unique<Extra>();
    }
    return *extra_record;
}

void Constant::beforeBeginTokenChanges() {
    Extra& record = extra();
    if (!record.token_saved) {
        record.token = beginTokenRef().copy();
        record.token_saved = true;
    }
}

detail::TokenRef const& Constant::tokenRef() const {
    return extra_record && extra_record->token_saved ? extra_record->token : beginTokenRef();
}

Constant::~Constant() = default;

ConstantPtr Constant::create(Token token) {
    return detail::makeNode<Constant>([&](void* memory) { new (memory) Constant(detail::TokenRef(token)); });
}

ExprPtr Constant::clone() { return cloneTree(); }

bool Constant::isModelReference() {
    const TypePtr type = getType();
    return tokenRef().type() == TokenType::Identifier && type && type->isModelDeclaration();
}

Token Constant::getToken() const { return tokenRef().get(); }

std::string Constant::asString() const {
    // A lexeme shorter than its opening delimiter throws std::out_of_range
    // from substr; the tokenizer never makes one.
    detail::TokenRef const& token = tokenRef();
    const std::string_view lexeme = token.lexeme();
    switch (token.type()) {
        case TokenType::String: return std::string(lexeme.substr(1, lexeme.size() < 2 ? 0 : lexeme.size() - 2));
        case TokenType::RelativeString: return std::string(lexeme.substr(2, lexeme.size() < 3 ? 0 : lexeme.size() - 3));
        case TokenType::MultilineString:
            return std::string(lexeme.size() < 6 ? lexeme.substr(3) : lexeme.substr(3, lexeme.size() - 6));
        default: return std::string();
    }
}

NodePtr Constant::getDeclaration() const { return extra_record ? extra_record->declaration : nullptr; }
void Constant::setDeclaration(NodePtr d) {
    if (d || extra_record) {
        extra().declaration = std::move(d);
    }
}

void Constant::appendChildren(std::vector<ExprPtr>&) const {}

ExprPtr Constant::copyWith(std::vector<ExprPtr>) {
    // The copy's first and last tokens are the original's, set by the copy of
    // the tree right after: its own token is saved here from the start, a
    // record of its own, so that its first token is not copied in between.
    detail::TokenRef const& token = tokenRef();
    auto copy = detail::makeNode<Constant>([](void* memory) { new (memory) Constant(detail::TokenRef()); });
    Extra& record = copy->extra();
    record.token = detail::TokenRef(detail::TokenView(token.type(), token.line(), token.column(), token.lexeme()));
    record.token_saved = true;
    return copy;
}

void Constant::takeChildren(std::vector<ExprPtr>&) {}

void Constant::unbindOwn() {
    if (extra_record) {
        extra_record->declaration.reset();
    }
    Expression::unbindOwn();
}

}  // namespace Kelvo
