#include <kelvo/Pass2Visitor.h>

#include "PointerTable.h"

#include <kelvo/AnalysisContext.h>
#include <kelvo/ArrayType.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/Type.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Kelvo {

struct Pass2Visitor::ModelParents {
    detail::PointerTable<ModelDeclaration, ModelDeclaration*> parent;
};

Pass2Visitor::Pass2Visitor(Analysis::AnalysisContext* analysis_context, DocPtr current_document,
                           ModelDeclPtr current_model)
    : analysis_context(analysis_context),
      current_document(std::move(current_document)),
      current_model(std::move(current_model)),
      model_parents(std::make_unique<ModelParents>()) {}

Pass2Visitor::~Pass2Visitor() = default;

void Pass2Visitor::reportError(std::int32_t error_code, Token const& token) {
    if (!analysis_context || !analysis_context->getErrorReporter()) {
        return;
    }
    const std::string source_id = current_document ? current_document->getSourceId() : std::string();
    analysis_context->getErrorReporter()->reportError(Error::create(error_code, token.line, token.column, source_id));
}

void Pass2Visitor::visitDocument(DocPtr const& node) {
    current_document = node;
    // Read in place: the pass changes the members of models only, each after
    // its own walk of them.
    auto const& members = node->getMembers();
    for (auto const& member : members) {
        if (member) {
            member->accept(*this);
        }
    }
    current_document.reset();
}

void Pass2Visitor::visitModelDeclaration(ModelDeclPtr const& node) {
    ModelDeclPtr previous = std::exchange(current_model, node);
    auto const& members = node->getMembers();
    for (auto const& member : members) {
        if (member) {
            member->accept(*this);
        }
    }
    current_model = std::move(previous);
    node->removeInvalidMembers();
}

namespace {

// Class keys of overloads that are never compared by class: one with a
// parameter of unbound type duplicates nothing, one with a type that has no
// class is compared with every overload.
const std::string unbound_key = "-";
const std::string unclassed_key = "?";

// Whether `other` duplicates `overload`: every position has bound types of
// the same operator that can stand in for each other in some direction.
bool duplicates(OperatorOverload& overload, OperatorOverload& other) {
    auto& params = overload.getParameters();
    auto& other_params = other.getParameters();
    if (params.size() != other_params.size()) {
        return false;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        TypePtr type = params[i] ? params[i]->getType() : nullptr;
        TypePtr other_type = other_params[i] ? other_params[i]->getType() : nullptr;
        if (!type || !other_type) {
            return false;
        }
        if (other.getOperatorToken().type != overload.getOperatorToken().type) {
            return false;
        }
        if (!other_type->isAssignableTo(type) && !type->isAssignableTo(other_type)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void Pass2Visitor::collectDocumentOverloads() {
    // The document-level overloads do not change while the pass runs (it
    // removes members of models only), so they are collected once.
    if (overloads_collected) {
        return;
    }
    overloads_collected = true;
    if (!analysis_context) {
        return;
    }
    std::vector<OpOverloadPtr> found;
    for (auto const& document : analysis_context->findAllDocuments()) {
        if (!document) {
            continue;
        }
        for (auto const& member : document->getMembers()) {
            if (member && member->isOperatorOverload()) {
                OpOverloadPtr overload = member->asOperatorOverload();
                for (auto const& parameter : overload->getParameters()) {
                    TypePtr type = parameter ? parameter->getType() : nullptr;
                    // Array types are classed by their element's type.
                    while (type && type->isArrayType()) {
                        type = type->asArrayType()->getElementType();
                    }
                    if (type && type->isModelDeclaration()) {
                        joinRelatedModels(static_cast<ModelDeclaration*>(type.get()));
                    }
                }
                found.push_back(std::move(overload));
            }
        }
    }
    // Every model class is complete now, so the keys stay valid for the pass.
    for (auto& overload : found) {
        Bucket& bucket = overloads[bucketKey(*overload)];
        std::string key = classKey(*overload);
        if (key == unclassed_key) {
            bucket.unclassed.push_back(overload.get());
        } else if (key != unbound_key) {
            bucket.by_class[key].push_back(overload.get());
        }
        overload_classes.emplace(overload.get(), std::move(key));
        bucket.all.push_back(std::move(overload));
    }
}

ModelDeclaration* Pass2Visitor::classRoot(ModelDeclaration* model) {
    auto& parent = model_parents->parent;
    ModelDeclaration* root = model;
    while (parent[root] != root) {
        root = parent[root];
    }
    while (model != root) {
        ModelDeclaration* next = parent[model];
        parent[model] = root;
        model = next;
    }
    return root;
}

void Pass2Visitor::joinRelatedModels(ModelDeclaration* model) {
    // Walks the base models and trait models reachable from `model` (the links
    // assignability follows), joining all into one class. A model met before
    // has had its links walked already.
    auto& parent = model_parents->parent;
    if (parent.find(model)) {
        return;
    }
    parent[model] = model;
    std::vector<ModelDeclaration*> pending{model};
    auto link = [&](ModelDeclaration* from, ModelDeclaration* to) {
        if (!to) {
            return;
        }
        const bool known = parent.find(to) != nullptr;
        if (!known) {
            parent[to] = to;
            pending.push_back(to);
        }
        ModelDeclaration* a = classRoot(from);
        ModelDeclaration* b = classRoot(to);
        if (a != b) {
            parent[b] = a;
        }
    };
    while (!pending.empty()) {
        ModelDeclaration* current = pending.back();
        pending.pop_back();
        for (auto const& trait : current->getTraits()) {
            if (trait) {
                link(current, trait->getTraitModel().get());
            }
        }
        link(current, current->getExtends().get());
    }
}

bool Pass2Visitor::typeClass(TypePtr const& type, std::string& key) {
    // Types of different classes are never assignable in either direction:
    // primitives only Int to Real, models only along base and trait links,
    // typed arrays only by their element types. Anything else is unclassed.
    if (type->isPrimitiveType()) {
        const auto kind = type->asPrimitiveType()->getKind();
        key += kind == PrimitiveType::Int || kind == PrimitiveType::Real ? "n"
               : kind == PrimitiveType::Bool                             ? "b"
                                                                         : "s";
        return true;
    }
    if (type->isModelDeclaration()) {
        auto* model = static_cast<ModelDeclaration*>(type.get());
        if (!model_parents->parent.find(model)) {
            return false;
        }
        // Appended in two steps: "m" + std::to_string(...) trips a false
        // -Wrestrict in GCC 12 at -O3.
        key += 'm';
        key += std::to_string(reinterpret_cast<std::uintptr_t>(classRoot(model)));
        return true;
    }
    if (type->isArrayType()) {
        ArrayTypePtr array = type->asArrayType();
        TypePtr element = array->isAnonymous() ? nullptr : array->getElementType();
        if (!element) {
            return false;
        }
        key += "[";
        return typeClass(element, key);
    }
    return false;
}

std::string Pass2Visitor::classKey(OperatorOverload& overload) {
    std::string key;
    for (auto const& parameter : overload.getParameters()) {
        TypePtr type = parameter ? parameter->getType() : nullptr;
        if (!type) {
            // A position without a bound type fails every comparison.
            return unbound_key;
        }
        if (!typeClass(type, key)) {
            return unclassed_key;
        }
        key += '|';
    }
    return key;
}

std::string Pass2Visitor::bucketKey(OperatorOverload& overload) {
    // Overloads without parameters duplicate each other whatever their
    // operators; others can only duplicate one of the same operator and arity.
    const std::size_t arity = overload.getParameters().size();
    if (arity == 0) {
        return "0";
    }
    return std::to_string(arity) + ":" + std::to_string(static_cast<std::int32_t>(overload.getOperatorToken().type));
}

void Pass2Visitor::visitOperatorOverload(OpOverloadPtr const& node) {
    collectDocumentOverloads();
    auto bucket = overloads.find(bucketKey(*node));
    if (bucket == overloads.end()) {
        return;
    }
    auto rivalOf = [&](OperatorOverload* other) { return other != node.get() && duplicates(*node, *other); };
    bool duplicated = false;
    auto known = overload_classes.find(node.get());
    if (known == overload_classes.end() || known->second == unclassed_key) {
        // An overload of a model, or one whose types cannot be classed: all of them.
        for (auto const& other : bucket->second.all) {
            if (rivalOf(other.get())) {
                duplicated = true;
                break;
            }
        }
    } else if (known->second != unbound_key) {
        if (auto same = bucket->second.by_class.find(known->second); same != bucket->second.by_class.end()) {
            duplicated = std::any_of(same->second.begin(), same->second.end(), rivalOf);
        }
        duplicated = duplicated ||
                     std::any_of(bucket->second.unclassed.begin(), bucket->second.unclassed.end(), rivalOf);
    }
    if (duplicated) {
        reportError(ErrorCodes::DuplicateOperatorOverload, node->getOperatorToken());
        node->setValid(false);
    }
}

}  // namespace Kelvo
