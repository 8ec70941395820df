#include "kelvo/refactor/Declarations.h"

#include "kelvo/refactor/RefactorSpans.h"

#include <kelvo/ArrayType.h>
#include <kelvo/Document.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/Type.h>
#include <kelvo/Utils.h>
#include <kelvo/VarAssignment.h>

#include <string>
#include <unordered_set>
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


// An attribute line that stands for a member of its model: an `is` line, or
// a `becomes` line (the refusal of its rename tells what it narrows). A
// line that only gives a value to a member the model takes on from a base or
// a trait (`t: 7`) declares nothing: the member is the base's or the trait's.
VarAssignPtr declaringLine(const NodePtr& member) {
    const VarAssignPtr attribute = member ? member->asVarAssignment() : nullptr;
    if (!attribute) return nullptr;
    const TokenType keyword = attribute->getOperatorToken().type;
    return keyword == TokenType::Is || keyword == TokenType::Becomes ? attribute : nullptr;
}

// The member of a model of that one name that the model declares, a method
// or an attribute.
NodePtr memberNamed(ModelDeclaration& model, const std::string& name) {
    for (const NodePtr& member : model.getMembers()) {
        if (!member) continue;
        const MethodDeclPtr method = member->asMethodDeclaration();
        const VarAssignPtr attribute = declaringLine(member);
        if ((method && method->getName() == name) || (attribute && attribute->getFullPathAsString() == name)) {
            return member;
        }
    }
    return nullptr;
}

// A member that a model takes on from its base or its traits, at any
// remove, without declaring it itself, and the model or trait declaring it.
std::pair<NodePtr, ModelDeclPtr> takenOnMember(const ModelDeclPtr& model, const std::string& name) {
    std::vector<ModelDeclPtr> pending{model};
    std::unordered_set<const void*> seen{model.get()};
    const auto add = [&](const ModelDeclPtr& next) {
        if (next && seen.insert(next.get()).second) pending.push_back(next);
    };
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const ModelDeclPtr current = pending[i];
        if (i > 0) {
            if (NodePtr member = memberNamed(*current, name)) return {member, current};
        }
        add(current->getExtends());
        for (const TraitImplPtr& trait : current->getTraits()) {
            for (TraitImplPtr link = trait; link && seen.insert(link.get()).second; link = link->getExtends()) {
                add(link->getTraitModel());
            }
        }
    }
    return {nullptr, nullptr};
}

}  // namespace Kelvo::Refactor
