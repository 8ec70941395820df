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
#include <array>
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
    // A class of one overload holds no rival: the look into the class when
    // the overload is visited finds none at once, and most classes are such.
    for (auto const& [_, bucket] : overloads) {
        for (auto const& [_, group] : bucket.by_class) {
            if (group.size() > 1) {
                settleByAssignability(group);
            }
        }
    }
}

bool Pass2Visitor::settleByAssignability(std::vector<OperatorOverload*> const& group) {
    // Overloads of one class stand in for each other at a position whose
    // types are all primitive (within a class, Int, Real and Int, or the same
    // kind) or all the same model. When at most one other position remains,
    // holding models, two of them are related there when one's model is
    // assignable to the other's: marks sent from every model of the group
    // along the base and trait links, up and down, tell each whether another
    // reaches it, in time linear in the models walked, instead of a
    // comparison with each other overload.
    std::size_t model_position = SIZE_MAX;
    const std::size_t arity = group.front()->getParameters().size();
    auto typeAt = [](OperatorOverload* overload, std::size_t position) {
        return overload->getParameters()[position]->getType();
    };
    for (std::size_t position = 0; position < arity; ++position) {
        bool primitive = true;
        bool model = true;
        bool same = true;
        for (OperatorOverload* overload : group) {
            TypePtr type = typeAt(overload, position);
            primitive = primitive && type->isPrimitiveType();
            model = model && type->isModelDeclaration();
            same = same && type == typeAt(group.front(), position);
        }
        if (primitive || (model && same)) {
            continue;
        }
        if (!model || model_position != SIZE_MAX) {
            return false;
        }
        model_position = position;
    }
    if (model_position == SIZE_MAX) {
        for (OperatorOverload* overload : group) {
            rival_in_class[overload] = group.size() > 1;
        }
        return true;
    }
    // The models above the group's models (their base models and trait
    // models, as assignability follows them), each walked once, with the
    // links in both directions.
    auto modelAt = [&](OperatorOverload* overload) {
        return static_cast<ModelDeclaration*>(typeAt(overload, model_position).get());
    };
    detail::PointerTable<ModelDeclaration, std::size_t> index;
    std::vector<ModelDeclaration*> models;
    std::vector<std::vector<std::size_t>> up;
    std::vector<std::vector<std::size_t>> down;
    auto indexOf = [&](ModelDeclaration* model) {
        auto [at, added] = index.tryEmplace(model, models.size());
        if (added) {
            models.push_back(model);
            up.emplace_back();
            down.emplace_back();
        }
        return std::make_pair(*at, added);
    };
    std::vector<std::size_t> pending;
    for (OperatorOverload* overload : group) {
        auto [at, added] = indexOf(modelAt(overload));
        if (added) pending.push_back(at);
    }
    while (!pending.empty()) {
        const std::size_t at = pending.back();
        pending.pop_back();
        ModelDeclaration* model = models[at];
        auto link = [&](ModelDeclaration* above) {
            if (!above) return;
            auto [to, added] = indexOf(above);
            if (added) pending.push_back(to);
            up[at].push_back(to);
            down[to].push_back(at);
        };
        for (auto const& trait : model->getTraits()) {
            link(trait ? trait->getTraitModel().get() : nullptr);
        }
        link(model->getExtends().get());
    }
    // Each group model sends its mark along the links of one direction; a
    // model keeps at most two marks, which tells whether a model other than
    // itself reached it, and passes on each mark it keeps. Every link is so
    // followed at most twice.
    auto reached = [&](std::vector<std::vector<std::size_t>> const& links) {
        std::vector<std::array<std::size_t, 2>> marks(models.size(), {SIZE_MAX, SIZE_MAX});
        std::vector<std::pair<std::size_t, std::size_t>> flow;  // (model, mark)
        for (OperatorOverload* overload : group) {
            const std::size_t at = *index.find(modelAt(overload));
            flow.emplace_back(at, at);
        }
        while (!flow.empty()) {
            auto [at, mark] = flow.back();
            flow.pop_back();
            auto& kept = marks[at];
            if (kept[0] == mark || kept[1] == mark || kept[1] != SIZE_MAX) continue;
            (kept[0] == SIZE_MAX ? kept[0] : kept[1]) = mark;
            for (std::size_t next : links[at]) flow.emplace_back(next, mark);
        }
        return marks;
    };
    // Marks sent down reach the models assignable to the sender; marks sent
    // up reach the models the sender is assignable to.
    const auto from_above = reached(down);
    const auto from_below = reached(up);
    std::vector<std::size_t> overloads_on(models.size(), 0);
    for (OperatorOverload* overload : group) ++overloads_on[*index.find(modelAt(overload))];
    auto other = [](std::array<std::size_t, 2> const& kept, std::size_t self) {
        return (kept[0] != SIZE_MAX && kept[0] != self) || (kept[1] != SIZE_MAX && kept[1] != self);
    };
    for (OperatorOverload* overload : group) {
        const std::size_t at = *index.find(modelAt(overload));
        rival_in_class[overload] = overloads_on[at] > 1 || other(from_above[at], at) || other(from_below[at], at);
    }
    return true;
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
        if (auto settled = rival_in_class.find(node.get()); settled != rival_in_class.end()) {
            duplicated = settled->second;
        } else if (auto same = bucket->second.by_class.find(known->second); same != bucket->second.by_class.end()) {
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
