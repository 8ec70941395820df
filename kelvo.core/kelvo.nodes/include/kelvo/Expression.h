#pragma once

#include <kelvo/CompactToken.h>
#include <kelvo/Node.h>
#include <kelvo/Token.h>

#include <utility>
#include <vector>

namespace Kelvo {

// Base of every expression: right-hand sides, arguments, annotation values and
// array elements. Holds the type bound by analysis and the first and last token
// of the expression's text.
//
// Expression trees can be very deep (a long sum is a left-nested chain of
// binary operations), so copying, unbinding and destroying a tree never
// recurse along its sub-expressions: they walk it with an explicit stack.
class Expression : public Node {
public:
    explicit Expression(NodeType node_type);
    ~Expression() override;

    // A deep copy of the syntax; nothing that analysis bound is copied.
    virtual ExprPtr clone() = 0;
    // Whether the expression names a model-typed value.
    virtual bool isModelReference();

    // Clears the bindings of this expression and of every sub-expression.
    void unbind() override;

    TypePtr getType() const;
#ifndef SWIG
    // The bound type read in place, for checks that do not keep it.
    TypePtr const& typeRef() const { return type; }
#endif
    void setType(TypePtr type);

    Token getBeginToken() const;
    Token getEndToken() const;
    void setBeginToken(Token token);
    void setEndToken(Token token);

protected:
    // The parser builds nodes from kept tokens without copying them.
    friend class ParserImpl;

    // The first and last token as kept.
    detail::TokenRef const& beginTokenRef() const { return begin_token; }
    detail::TokenRef const& endTokenRef() const { return end_token; }
    void setBeginTokenRef(detail::TokenRef token) {
        beforeBeginTokenChanges();
        begin_token = std::move(token);
    }
    // Runs before the first token is replaced: a node whose own token is
    // kept as its first token saves it here.
    virtual void beforeBeginTokenChanges() {}
    // A node whose first and last token are given.
    Expression(NodeType node_type, detail::TokenRef begin_token, detail::TokenRef end_token);
    void setEndTokenRef(detail::TokenRef token) { end_token = std::move(token); }

    // The direct sub-expressions in the order in which `copyWith` takes their
    // copies; absent ones are appended as empty pointers.
    virtual void appendChildren(std::vector<ExprPtr>& out) const = 0;
    // A new node of the same kind built from the given copies of the children.
    virtual ExprPtr copyWith(std::vector<ExprPtr> child_copies) = 0;
    // Moves the sub-expressions out of a node that is about to be destroyed.
    virtual void takeChildren(std::vector<ExprPtr>& out) = 0;
    // Clears the bindings of this node alone (not of its sub-expressions).
    virtual void unbindOwn();

    // Deep copy of the tree rooted here.
    ExprPtr cloneTree();
    // Called by the destructor of a node with sub-expressions: releases them
    // one at a time, so that dropping a deep tree does not nest destructor
    // calls. Within a release already running, it hands them to that one.
    void releaseChildren();

private:
    TypePtr type;
    detail::TokenRef begin_token;
    detail::TokenRef end_token;
};

}  // namespace Kelvo
