#pragma once

// How a refusal names what it speaks of: a declaration by its kind and its
// name ("the const model A.Unit", "the attribute A.Foo.a"), and a place by
// its file, line and column.

#include <kelvo/Node.h>

#include <cstdint>
#include <string>

namespace Kelvo::Refactor {

// "file:line:column".
std::string placeText(const std::string& source_id, std::uint64_t line, std::uint64_t column);

// The kind and the name of a declaration: a model, const model or trait, an
// attribute, a document-level value, a method, a parameter or a built-in
// type; "nothing" for none.
std::string describeDeclaration(const Node* declaration);

// The name alone: a qualified name, or a member path ("A.Foo.a").
std::string declarationName(const Node* declaration);

// Where the name of a declaration stands ("file:line:column"); empty for a
// declaration that stands in no document.
std::string declarationPlace(const Node* declaration);

}  // namespace Kelvo::Refactor
