#pragma once

#include <kelvo/Expression.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Kelvo {

// A member taken from an expression: object.member. A dotted path a.b.c is a
// left-nested chain whose innermost object is the identifier constant a (the
// root); such a chain is an identifier path.
class MemberAccess : public Expression, public std::enable_shared_from_this<MemberAccess> {
public:
    // Begin and end tokens stay Uninitialized; the parser sets them.
    static MemberAccessPtr create(ExprPtr object, Token member_token);
    ~MemberAccess() override;

    void accept(NodeVisitor& visitor) override;
    ExprPtr clone() override;
    // An identifier path whose bound type is a model.
    bool isModelReference() override;

    ExprPtr getObject() const;
    Token getMemberToken() const;

    // What the whole access resolves to: an assignment, a model or a method.
    NodePtr getDeclaration() const;
    void setDeclaration(NodePtr declaration);

    bool isIdentifierPath() const;
    // Whether this is an identifier path of at most `most_dots` dots, found
    // without a walk down a longer chain.
    bool isIdentifierPathWithin(std::size_t most_dots) const;
    // Appends the tokens of an identifier path, root first; a root "this" is
    // left out when skip_this is set. Appends nothing for other accesses.
    void getSegments(TokenVector& out, bool skip_this) const;
    // The same as lexemes; a root "this" is always kept.
    void getSegmentNames(std::vector<std::string>& out) const;
    // The dotted text of an identifier path; object_only leaves out the last
    // member, skip_this a root "this". Empty for other accesses.
    std::string toPathString(bool object_only, bool skip_this) const;

    // The declaration that the dotted path `segments` denotes when a prefix of
    // it has a model type; `offset` is the index in `segments` of the segment
    // that follows this access's member.
    VarAssignPtr lookupDeclarationFromSegments(TokenVector const& segments, std::size_t offset);

protected:
    void appendChildren(std::vector<ExprPtr>& out) const override;
    ExprPtr copyWith(std::vector<ExprPtr> child_copies) override;
    void takeChildren(std::vector<ExprPtr>& out) override;
    void unbindOwn() override;

private:
    friend class ParserImpl;  // builds accesses from kept tokens
    MemberAccess(ExprPtr object, Token member_token);
    MemberAccess(ExprPtr object, detail::TokenRef member_token);

    // For an identifier path: its root token and its member tokens, root side
    // first. False (and nothing filled) for any other access.
    bool identifierPath(Token& root, TokenVector& members) const;

    detail::TokenRef member_token;
    NodePtr declaration;
    ExprPtr object;
};

}  // namespace Kelvo
