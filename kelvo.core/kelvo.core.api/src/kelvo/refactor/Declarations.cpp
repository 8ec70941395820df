#include "kelvo/refactor/Declarations.h"

#include "kelvo/refactor/RefactorSpans.h"

#include <kelvo/ArrayType.h>
#include <kelvo/Document.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/Type.h>
#include <kelvo/Utils.h>
#include <kelvo/VarAssignment.h>

#include <string>
#include <vector>

namespace Kelvo::Refactor {

namespace {

// The casts are not const; what is read here is.
Node* mutableNode(const Node* node) { return const_cast<Node*>(node); }

// A line that narrows an attribute stands for the attribute its chain leads back to.
VarAssignPtr declarationOf(const VarAssignPtr& assignment) {
    const VarAssignPtr original = assignment->getDeclaration();
    return original ? original : assignment;
}

}  // namespace

std::string placeText(const std::string& source_id, std::uint64_t line, std::uint64_t column) {
    return source_id + ":" + std::to_string(line) + ":" + std::to_string(column);
}

std::string declarationName(const Node* declaration) {
    Node* node = mutableNode(declaration);
    if (!node) return std::string();
    if (const ModelDeclPtr model = node->asModelDeclaration()) return qualifiedName(*model);
    if (const ArrayTypePtr array = node->asArrayType()) return declarationName(array->getElementType().get()) + "[]";
    if (const VarAssignPtr assignment = node->asVarAssignment()) {
        const VarAssignPtr original = declarationOf(assignment);
        if (const ModelDeclPtr owner = original->getOwningModel()) {
            return qualifiedName(*owner) + "." + original->getFullPathAsString();
        }
        // Joined here: a value of the empty namespace has its name alone.
        const DocPtr document = original->getOwningDocument();
        std::vector<std::string> parts = document ? document->getNamespace() : std::vector<std::string>{};
        parts.push_back(original->getFullPathAsString());
        return Utils::join(parts, ".", 0);
    }
    if (const MethodDeclPtr method = node->asMethodDeclaration()) {
        const ModelDeclPtr owner = method->getOwningModel();
        return (owner ? qualifiedName(*owner) + "." : std::string()) + method->getName();
    }
    if (const OpOverloadPtr overload = node->asOperatorOverload()) return overload->getOperatorToken().lexeme;
    if (const ParamPtr parameter = node->asParameter()) return parameter->getName();
    if (const TypePtr type = node->asType()) return type->toString();
    return std::string();
}

std::string describeDeclaration(const Node* declaration) {
    Node* node = mutableNode(declaration);
    if (!node) return "nothing";
    // A name with a space or a keyword is quoted so the text shows where it ends.
    const std::string name = node->asType() && !node->isModelDeclaration() ? declarationName(node)
                                                                           : writtenName(declarationName(node));
    if (const ModelDeclPtr model = node->asModelDeclaration()) {
        return (model->isTrait() ? "the trait " : model->isConst() ? "the const model " : "the model ") + name;
    }
    if (const ArrayTypePtr array = node->asArrayType()) {
        return "an array of " + describeDeclaration(array->getElementType().get());
    }
    if (const VarAssignPtr assignment = node->asVarAssignment()) {
        return (declarationOf(assignment)->getOwningModel() ? "the attribute " : "the document-level value ") + name;
    }
    if (node->isMethodDeclaration()) return "the method " + name;
    if (node->isOperatorOverload()) return "the operator " + name;
    if (node->isParameter()) return "the parameter " + name;
    if (node->asType()) return "the type " + name;
    return "another declaration";
}

std::string declarationPlace(const Node* declaration) {
    Node* node = mutableNode(declaration);
    if (!node) return std::string();
    DocPtr document;
    Token at;
    if (const ModelDeclPtr model = node->asModelDeclaration()) {
        document = model->getOwningDocument();
        at = model->getNameToken();
    } else if (const VarAssignPtr assignment = node->asVarAssignment()) {
        const VarAssignPtr original = declarationOf(assignment);
        document = original->getOwningDocument();
        if (!original->getSegments().empty()) at = original->getSegments().back();
    } else if (const MethodDeclPtr method = node->asMethodDeclaration()) {
        const ModelDeclPtr owner = method->getOwningModel();
        document = owner ? owner->getOwningDocument() : nullptr;
        at = method->getNameToken();
    } else if (const ArrayTypePtr array = node->asArrayType()) {
        return declarationPlace(array->getElementType().get());
    }
    if (!document || at.line == 0) return std::string();
    return placeText(document->getSourceId(), at.line, at.column);
}

}  // namespace Kelvo::Refactor
