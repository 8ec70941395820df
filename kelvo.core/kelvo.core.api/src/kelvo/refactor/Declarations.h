#pragma once

// How a refusal names what it speaks of: a declaration by its kind and its
// name ("the const model A.Unit", "the attribute A.Foo.a"), and a place by
// its file, line and column.

#include <kelvo/ModelDeclaration.h>
#include <kelvo/Node.h>
#include <kelvo/VarAssignment.h>

#include <cstdint>
#include <string>
#include <utility>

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

// An `is` or `becomes` line of a model body; null for a line that only
// gives a taken-on member a value (`t: 7`), which declares nothing.
VarAssignPtr declaringLine(const NodePtr& member);

// The method or attribute of that one name that the model declares itself.
NodePtr memberNamed(ModelDeclaration& model, const std::string& name);

// A member that a model takes on from its base or its traits, at any
// remove, without declaring it itself, and the model or trait declaring it.
std::pair<NodePtr, ModelDeclPtr> takenOnMember(const ModelDeclPtr& model, const std::string& name);

}  // namespace Kelvo::Refactor
