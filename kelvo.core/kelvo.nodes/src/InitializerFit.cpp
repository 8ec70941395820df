/*
 * Decides whether a braced initializer builds a given model type and, when it does not, words the
 * first fault. attributeTypesOf gives each attribute's type, and lets a single-name becomes line
 * anywhere along the base chain override the declared type. findFault checks, in order, the
 * target's kind, its traits, the element count and each element's assignability. Both public entry
 * points share findFault: one asks only for the verdict, the other for the text.
 */
#include "InitializerFit.h"

#include <kelvo/InitializerType.h>
#include <kelvo/Token.h>

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Kelvo::detail {

std::vector<TypePtr> attributeTypesOf(ModelDeclaration& model, std::vector<VarAssignPtr> const& attributes) {
    // The narrowings by name, the most derived first: one walk of the chain,
    // each model once should the chain close on itself.
    std::unordered_map<std::string_view, TypePtr> narrowed;
    // seen stops the walk when the extends chain loops back on itself.
    std::unordered_set<ModelDeclaration const*> seen;
    ModelDeclPtr base;
    for (ModelDeclaration* at = &model; at && seen.insert(at).second; at = base.get()) {
        for (NodePtr const& member : at->getMembers()) {
            if (!member || !member->isVarAssignment()) {
                continue;
            }
            auto const& line = static_cast<VarAssignment const&>(*member);
            if (line.isValid() && !line.isMemberAssignment() && line.getOperatorToken().type == TokenType::Becomes &&
                line.getType() && line.compactSegments().size() == 1) {
                // emplace keeps only the first entry for a name, and the walk starts at the most
                // derived model, so its narrowing wins over a base's.
                narrowed.emplace(line.compactSegments().front().lexeme, line.getType());
            }
        }
        base = at->getExtends();
    }
    std::vector<TypePtr> types;
    types.reserve(attributes.size());
    for (VarAssignPtr const& attribute : attributes) {
        TypePtr type = attribute ? attribute->getType() : nullptr;
        // Only single-segment attributes are matched by name; a multi-segment attribute keeps its
        // declared type.
        if (attribute && !narrowed.empty() && attribute->compactSegments().size() == 1) {
            if (auto found = narrowed.find(attribute->compactSegments().front().lexeme); found != narrowed.end()) {
                type = found->second;
            }
        }
        types.push_back(std::move(type));
    }
    return types;
}

namespace {

// The first fault of the initializer against `other`: with `text`, its text.
// Whole values within it are checked by their own types' isAssignableTo.
bool findFault(Initializer& initializer, TypePtr const& other, std::string* text) {
    // A null target is a fault as well, but it produces no text.
    if (!other || !other->isModelDeclaration()) {
        if (text && other) {
            *text = other->toString() + " is given an initializer";
        }
        return true;
    }
    ModelDeclPtr model = other->asModelDeclaration();
    // An initializer never builds a model that implements a trait.
    if (!model->getTraits().empty()) {
        if (text) {
            *text = model->toString() + " implements a trait and is not built by an initializer";
        }
        return true;
    }
    const std::vector<VarAssignPtr> attributes = model->findAttributesInOrder();
    const std::vector<ExprPtr>& elements = initializer.getElements();
    // The first attribute without a value is named; for example, three attributes with two
    // elements names attributes[2].
    if (elements.size() < attributes.size()) {
        if (text && attributes[elements.size()]) {
            *text = model->toString() + " is given no value for " + attributes[elements.size()]->getFullPathAsString();
        }
        return true;
    }
    if (elements.size() > attributes.size()) {
        if (text) {
            *text = model->toString() + " has " + std::to_string(attributes.size()) + " members but is given " +
                    std::to_string(elements.size()) + " values";
        }
        return true;
    }
    const std::vector<TypePtr> types = attributeTypesOf(*model, attributes);
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        TypePtr const& attribute_type = types[i];
        ExprPtr const& element = elements[i];
        TypePtr element_type = element ? element->getType() : nullptr;
        // An unknown type has had its own error.
        if (!attribute_type || !element_type) {
            // The fault is returned with no text written, so initializerRefusal gives an empty
            // string for it.
            return true;
        }
        if (element_type->isAssignableTo(attribute_type)) {
            continue;
        }
        if (text) {
            // A whole value within a whole value is named by its own fault.
            if (element->getNodeType() == NodeType::Initializer) {
                // The nested call writes its own fault's text; its result is not needed, because a
                // fault is already known here.
                findFault(static_cast<Initializer&>(*element), attribute_type, text);
            } else if (element->getNodeType() == NodeType::Array) {
                // An array literal's type names no element type.
                *text = model->toString() + "." + attributes[i]->getFullPathAsString() + " is " +
                        attribute_type->toString() + " but is given an array whose elements do not fit";
            } else {
                *text = model->toString() + "." + attributes[i]->getFullPathAsString() + " is " +
                        attribute_type->toString() + " but is given a value of type " + element_type->toString();
            }
        }
        return true;
    }
    return false;
}

}  // namespace

// Passing no text pointer makes findFault skip building any message.
bool initializerFits(Initializer& initializer, TypePtr const& other) { return !findFault(initializer, other, nullptr); }

std::string initializerRefusal(Initializer& initializer, TypePtr const& other) {
    std::string text;
    findFault(initializer, other, &text);
    return text;
}

}  // namespace Kelvo::detail
