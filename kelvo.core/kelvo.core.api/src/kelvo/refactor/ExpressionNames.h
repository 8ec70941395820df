#pragma once

// The names of document members written inside expressions. Analysis
// resolves them through the namespace lookups of the document the expression
// stands in: the qualifier of a static call names a model, and an identifier
// or the leading part of a dotted path may name a const model or an
// assignment declared at document level. A rename that moves such a member
// or the document has to rewrite these names as it rewrites type references.

#include <kelvo/Node.h>
#include <kelvo/Token.h>

#include <functional>

namespace Kelvo::Refactor {

// A written name path and the document member it names (a model declaration
// or an assignment declared at document level).
using NamedMemberFound = std::function<void(const TokenVector& path, const NodePtr& member)>;

// Walks an expression, sub-expressions included (operands, arguments,
// elements, indexed values and indices), and hands each written path that
// names a document member through the namespace lookups of `document` to
// `found`, left to right, as analysis would resolve it: a path whose whole
// text names a const model or an assignment; else its object part, down to
// the identifier it starts with; for a call, the part before the method name
// when that names a model (a static call). Nothing is found without a document.
void forEachNamedMember(const ExprPtr& expression, const DocPtr& document, const NamedMemberFound& found);

// The document that declares a member found so; null when the member is
// bound to no document.
DocPtr declaringDocument(const NodePtr& member);

}  // namespace Kelvo::Refactor
