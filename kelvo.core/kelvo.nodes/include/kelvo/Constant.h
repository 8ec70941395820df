#pragma once

#include <kelvo/Expression.h>

#include <memory>
#include <string>
#include <string_view>

namespace Kelvo {

// A literal (string, number, true, false) or a single identifier.
class Constant : public Expression, public std::enable_shared_from_this<Constant> {
public:
    static ConstantPtr create(Token token);
    ~Constant() override;

    void accept(NodeVisitor& visitor) override;
    ExprPtr clone() override;
    // An identifier whose bound type is a model.
    bool isModelReference() override;

    Token getToken() const;
#ifndef SWIG
    // The token's kind and text read in place, without building the token.
    TokenType tokenType() const { return tokenRef().type(); }
    std::string_view lexeme() const { return tokenRef().lexeme(); }
#endif
    // The text of a string literal without its delimiters; empty for any
    // other kind of token.
    std::string asString() const;

    // What an identifier resolves to: an assignment or a model declaration.
    NodePtr getDeclaration() const;
    void setDeclaration(NodePtr declaration);

protected:
    void appendChildren(std::vector<ExprPtr>& out) const override;
    ExprPtr copyWith(std::vector<ExprPtr> child_copies) override;
    void takeChildren(std::vector<ExprPtr>& out) override;
    void unbindOwn() override;

private:
    // The parser builds constants straight from its token list.
    friend class ParserImpl;

    explicit Constant(detail::TokenRef token);

    // The constant's token is its first token until that is replaced; the
    // token then moves here, with the declaration, which only identifiers
    // get: most constants carry neither.
    struct Extra {
        bool token_saved = false;
        detail::TokenRef token;
        NodePtr declaration;
    };
    Extra& extra();
    void beforeBeginTokenChanges() override;
    detail::TokenRef const& tokenRef() const;

    std::unique_ptr<Extra> extra_record;
};

}  // namespace Kelvo
