#include <kelvo/ValidateTraitsVisitor.h>

#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>

#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo {

ValidateTraitsVisitor::ValidateTraitsVisitor(std::shared_ptr<ErrorReporter> reporter) : reporter(std::move(reporter)) {}

ValidateTraitsVisitor::~ValidateTraitsVisitor() = default;

void ValidateTraitsVisitor::visitDocument(DocPtr const& node) {
    auto const& members = node->getMembers();
    for (auto const& member : members) {
        if (member) {
            member->accept(*this);
        }
    }
}

void ValidateTraitsVisitor::visitModelDeclaration(ModelDeclPtr const& node) {
    auto const& traits = node->getTraits();
    if (node->isTrait()) {
        ModelDeclPtr base = node->getExtends();
        if (base && !base->isTrait()) {
            if (reporter) {
                reporter->reportError(ExpectedTrait::create(node->getExtendsSegments(), node->getSourceIdOrDefault()));
            }
            node->setValid(false);
        }
        for (auto const& impl : traits) {
            if (!impl) {
                continue;
            }
            TokenVector& path = impl->getSegments();
            const line_t line = path.empty() ? 0 : path.front().line;
            const col_t column = path.empty() ? 0 : path.front().column;
            if (reporter) {
                reporter->reportError(
                    Error::create(ErrorCodes::TraitWithImplementations, line, column, node->getSourceIdOrDefault()));
            }
            impl->setValid(false);
        }
        return;
    }
    for (auto const& impl : traits) {
        if (!impl) {
            continue;
        }
        ModelDeclPtr trait_model = impl->getTraitModel();
        if (!trait_model) {
            continue;
        }
        if (trait_model->isTrait()) {
            validateTraitConflicts(node, impl);
        } else {
            if (reporter) {
                reporter->reportError(ExpectedTrait::create(impl->getSegments(), node->getSourceIdOrDefault()));
            }
            impl->setValid(false);
        }
    }
}

void ValidateTraitsVisitor::validateTraitConflicts(ModelDeclPtr const& model, TraitImplPtr const& impl) {
    // A trait without a base shares no base trait with any other: the other
    // implementations are not collected, so that a model with many traits
    // costs time in proportion to them, not to their pairs.
    ModelDeclPtr trait_model = impl ? impl->getTraitModel() : nullptr;
    ModelDeclPtr trait_base = trait_model ? trait_model->getExtends() : nullptr;
    if (!trait_base || trait_base == trait_model) {
        return;
    }
    // The other implementations of the model and of every model up its
    // extends chain, each model once even when the chain runs in a circle.
    std::vector<TraitImplPtr> others;
    std::unordered_set<ModelDeclaration const*> walked;
    for (ModelDeclPtr current = model; current && walked.insert(current.get()).second;
         current = current->getExtends()) {
        for (auto const& other : current->getTraits()) {
            if (other && other.get() != impl.get()) {
                others.push_back(other);
            }
        }
    }
    for (auto const& other : others) {
        if (!sharesBaseTrait(impl, other)) {
            continue;
        }
        if (reporter) {
            TokenVector& path = impl->getSegments();
            const line_t line = path.empty() ? 0 : path.front().line;
            const col_t column = path.empty() ? 0 : path.front().column;
            reporter->reportError(
                Error::create(ErrorCodes::SharedBaseTrait, line, column, model->getSourceIdOrDefault()));
        }
        impl->setValid(false);
    }
}

bool ValidateTraitsVisitor::sharesBaseTrait(TraitImplPtr const& t, TraitImplPtr const& q) {
    ModelDeclPtr a = t ? t->getTraitModel() : nullptr;
    ModelDeclPtr b = q ? q->getTraitModel() : nullptr;
    if (!a || !b) {
        return false;
    }
    // The strict ancestors of a; a itself is marked walked so that a chain
    // that comes back to it neither loops nor counts it.
    std::unordered_set<ModelDeclaration const*> ancestors;
    std::unordered_set<ModelDeclaration const*> walked{a.get()};
    for (ModelDeclPtr current = a->getExtends(); current && walked.insert(current.get()).second;
         current = current->getExtends()) {
        ancestors.insert(current.get());
    }
    if (ancestors.empty()) {
        return false;
    }
    walked.clear();
    for (ModelDeclPtr current = b; current && walked.insert(current.get()).second; current = current->getExtends()) {
        if (ancestors.count(current.get()) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace Kelvo
