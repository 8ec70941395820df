/*
 * Call node made of a callee, its argument list and the method declaration resolved for it;
 * unbindOwn drops that declaration along with the type. The callee comes first in appendChildren,
 * so copyWith reads index 0 as the callee and the rest, in order, as arguments. takeChildren keeps
 * that same order for the release loop.
 */
#include <kelvo/Call.h>

#include "NodeAllocation.h"

#include <kelvo/MethodDeclaration.h>

#include <utility>

namespace Kelvo {

Call::Call(ExprPtr c, std::vector<ExprPtr> const& a) : Expression(NodeType::Call), callee(std::move(c)), arguments(a) {}
Call::Call(ExprPtr c, std::vector<ExprPtr>&& a)
    : Expression(NodeType::Call), callee(std::move(c)), arguments(std::move(a)) {}

Call::~Call() { releaseChildren(); }

CallPtr Call::create(ExprPtr callee, std::vector<ExprPtr> const& arguments) {
    return detail::makeNode<Call>([&](void* memory) { new (memory) Call(std::move(callee), arguments); });
}

ExprPtr Call::clone() { return cloneTree(); }

ExprPtr Call::getCallee() const { return callee; }
std::vector<ExprPtr>& Call::getArguments() { return arguments; }

MethodDeclPtr Call::getMethodDeclaration() const { return method_declaration; }
void Call::setMethodDeclaration(MethodDeclPtr m) { method_declaration = std::move(m); }

void Call::appendChildren(std::vector<ExprPtr>& out) const {
    out.push_back(callee);
    out.insert(out.end(), arguments.begin(), arguments.end());
}

// For f(x, y) the copies arrive as [f', x', y']. A call with no arguments leaves one entry and an
// empty argument vector.
ExprPtr Call::copyWith(std::vector<ExprPtr> child_copies) {
    ExprPtr callee_copy = std::move(child_copies[0]);
    std::vector<ExprPtr> argument_copies(std::make_move_iterator(child_copies.begin() + 1),
                                         std::make_move_iterator(child_copies.end()));
    return create(std::move(callee_copy), argument_copies);
}

void Call::takeChildren(std::vector<ExprPtr>& out) {
    out.push_back(std::move(callee));
    for (auto& argument : arguments) {
        out.push_back(std::move(argument));
    }
    arguments.clear();
}

void Call::unbindOwn() {
    method_declaration.reset();
    Expression::unbindOwn();
}

}  // namespace Kelvo
