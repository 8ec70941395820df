#include <kelvo/BindTraitsVisitor.h>

#include "NodeArena.h"

#include <kelvo/Annotation.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>

#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo {

BindTraitsVisitor::BindTraitsVisitor(std::shared_ptr<ErrorReporter> reporter) : reporter(std::move(reporter)) {}

BindTraitsVisitor::BindTraitsVisitor(std::shared_ptr<ErrorReporter> reporter, std::unordered_set<Document const*> quiet)
    : reporter(std::move(reporter)), quiet_documents(std::move(quiet)) {}

BindTraitsVisitor::~BindTraitsVisitor() = default;

void BindTraitsVisitor::visitDocument(DocPtr const& node) {
    quiet = quiet_documents.count(node.get()) != 0;
    auto const& members = node->getMembers();
    for (auto const& member : members) {
        if (member) {
            member->accept(*this);
        }
    }
}

void BindTraitsVisitor::visitModelDeclaration(ModelDeclPtr const& node) {
    if (node->isTrait()) {
        return;
    }
    auto const& traits = node->getTraits();
    for (auto const& impl : traits) {
        if (impl) {
            impl->accept(*this);
        }
    }
}

void BindTraitsVisitor::visitTraitImpl(TraitImplPtr const& node) {
    std::vector<ModelDeclPtr> chain;
    bindTraitImpl(node, chain);
}

namespace {

// Copies the trait's annotations and its assignments and methods into the
// implementation, in the trait's member order.
void copyTraitMembers(TraitImpl& impl, ModelDeclaration& trait_model) {
    for (auto const& annotation : trait_model.getAnnotations()) {
        if (annotation) {
            impl.appendToAnnotations(annotation->clone());
        }
    }
    for (auto const& member : trait_model.getMembers()) {
        if (!member) {
            continue;
        }
        if (member->isVarAssignment()) {
            impl.appendToMembers(member->asVarAssignment()->clone());
        } else if (member->isMethodDeclaration()) {
            impl.appendToMembers(member);
        }
    }
}

// Drops what an earlier expansion left in the implementation, so that every
// analysis expands it afresh.
void resetTraitImpl(TraitImpl& impl) {
    impl.getMembers().clear();
    impl.getAnnotations().clear();
    impl.forgetRefusedLines();
    impl.setExtends(nullptr);
}

// Fills each implementation of a taking with copies of its trait's members.
// The copies a taking gets live and go together (the next analysis makes
// them afresh), and every taker of a trait has copies of all its chain's
// lines: they are made in one storage, which each of them keeps alive,
// rather than in a heap block per node and token.
void fillTakings(std::vector<std::pair<TraitImplPtr, ModelDeclPtr>> const& to_fill) {
    constexpr std::size_t tokens_per_line = 8;
    std::size_t lines = 0;
    for (auto const& entry : to_fill) {
        lines += entry.second->getMembers().size() + entry.second->getAnnotations().size();
    }
    detail::ActiveNodeArena storage(lines * tokens_per_line);
    for (auto const& [filled, trait_model] : to_fill) {
        copyTraitMembers(*filled, *trait_model);
    }
}

// The taking of `base` that `taking` extends, made for the same owner.
TraitImplPtr extendTaking(TraitImpl& taking, ModelDeclPtr const& base, ModelDeclPtr const& owner) {
    TraitImplPtr base_impl = TraitImpl::create(TokenVector{base->getNameToken()});
    base_impl->setTraitModel(base);
    base_impl->setOwningModel(owner);
    taking.setExtends(base_impl);
    return base_impl;
}

}  // namespace

void BindTraitsVisitor::bindTraitImpl(TraitImplPtr const& impl, std::vector<ModelDeclPtr>& chain) {
    if (!impl) {
        return;
    }
    resetTraitImpl(*impl);
    ModelDeclPtr owner = impl->getOwningModel();
    if (!owner || !impl->isValid() || !impl->getTraitModel() || !owner->getOwningDocument()) {
        return;
    }
    // The base-trait chain is walked in a loop rather than by recursion, so a
    // very long chain cannot exhaust the stack. Each implementation on it is
    // filled after the walk; the chain's first entries are those of the
    // caller.
    const std::size_t caller_entries = chain.size();
    std::vector<std::pair<TraitImplPtr, ModelDeclPtr>> to_fill;
    if (caller_entries == 0) {
        // Every taker of a trait walks the same chain: it is walked once.
        TraitWalk const& walk = walkFrom(impl->getTraitModel());
        TraitImplPtr current = impl;
        for (ModelDeclPtr const& trait_model : walk.models) {
            to_fill.emplace_back(current, trait_model);
            ModelDeclPtr base = trait_model->getExtends();
            if (!base) {
                break;
            }
            current = extendTaking(*current, base, owner);
        }
        if (walk.repeated && !quiet) {
            if (reporter) {
                const Token name = walk.repeated->getNameToken();
                reporter->reportError(CircularDependency::create(
                    name.line, name.column, walk.repeated->getSourceIdOrDefault(), cyclicNodesAsString(walk.models)));
            } else {
                cyclicNodesAsString(walk.models);
            }
        }
        fillTakings(to_fill);
        return;
    }
    std::unordered_set<ModelDeclaration const*> on_chain;
    for (auto const& model : chain) {
        on_chain.insert(model.get());
    }
    TraitImplPtr current = impl;
    while (true) {
        ModelDeclPtr trait_model = current->getTraitModel();
        if (on_chain.count(trait_model.get()) != 0) {
            if (quiet) {
                break;
            }
            if (reporter) {
                const Token name = trait_model->getNameToken();
                reporter->reportError(CircularDependency::create(
                    name.line, name.column, trait_model->getSourceIdOrDefault(), cyclicNodesAsString(chain)));
            } else {
                cyclicNodesAsString(chain);
            }
            break;
        }
        to_fill.emplace_back(current, trait_model);
        ModelDeclPtr base = trait_model->getExtends();
        if (!base) {
            break;
        }
        chain.push_back(trait_model);
        on_chain.insert(trait_model.get());
        current = extendTaking(*current, base, owner);
    }
    chain.resize(caller_entries);
    fillTakings(to_fill);
}

BindTraitsVisitor::TraitWalk const& BindTraitsVisitor::walkFrom(ModelDeclPtr const& trait) {
    auto [entry, fresh] = walks.try_emplace(trait.get());
    TraitWalk& walk = entry->second;
    if (!fresh) {
        return walk;
    }
    std::unordered_set<ModelDeclaration const*> on_chain;
    for (ModelDeclPtr model = trait; model; model = model->getExtends()) {
        if (!on_chain.insert(model.get()).second) {
            walk.repeated = model;
            break;
        }
        walk.models.push_back(model);
    }
    return walk;
}

std::string BindTraitsVisitor::cyclicNodesAsString(std::vector<ModelDeclPtr> const& chain) {
    std::string text;
    for (auto const& model : chain) {
        if (!model) {
            continue;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += model->getNameWithNamespace(".");
        // Invalid for this analysis only: the next one finds the circle again.
        model->invalidateForThisAnalysis();
    }
    return text;
}

}  // namespace Kelvo
