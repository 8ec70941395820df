#include <kelvo/ValidateTraitsVisitor.h>

#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo {

namespace {

using Terminals = std::unordered_map<ModelDeclaration const*, ModelDeclaration const*>;

// Where the extends chain from `model` (itself included) ends: its last
// model, or, for a chain that runs into a circle, the one model of the circle
// that stands for all of it. Chains are single lines: two chains that meet
// end alike, so a trait shares a base with another exactly where the chains
// of the two end alike (and the first has a base other than itself).
ModelDeclaration const* terminalOf(ModelDeclaration* model, Terminals& terminals) {
    std::vector<ModelDeclaration const*> walked;
    std::unordered_map<ModelDeclaration const*, std::size_t> position;
    ModelDeclaration const* terminal = nullptr;
    for (ModelDeclaration* current = model; current;) {
        if (auto known = terminals.find(current); known != terminals.end()) {
            terminal = known->second;
            break;
        }
        if (auto seen = position.find(current); seen != position.end()) {
            auto circle = walked.begin() + static_cast<std::ptrdiff_t>(seen->second);
            terminal = *std::min_element(circle, walked.end(), std::less<ModelDeclaration const*>());
            break;
        }
        position.emplace(current, walked.size());
        walked.push_back(current);
        ModelDeclPtr next = current->getExtends();
        if (!next) {
            terminal = current;
            break;
        }
        current = next.get();
    }
    for (ModelDeclaration const* at : walked) {
        terminals.emplace(at, terminal);
    }
    return terminal;
}

}  // namespace

struct ValidateTraitsVisitor::ConflictTable {
    Terminals terminals;
    // Implementations with a trait, by the end of the trait's chain.
    std::unordered_map<ModelDeclaration const*, std::size_t> by_terminal;
    // How often each implementation is listed.
    std::unordered_map<TraitImpl const*, std::size_t> listed;
};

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
    // Made once the first implementation with a base asks for it.
    std::unique_ptr<ConflictTable> table;
    for (auto const& impl : traits) {
        if (!impl) {
            continue;
        }
        ModelDeclPtr trait_model = impl->getTraitModel();
        if (!trait_model) {
            continue;
        }
        if (trait_model->isTrait()) {
            ModelDeclPtr trait_base = trait_model->getExtends();
            if (trait_base && trait_base != trait_model && !table) {
                table = std::make_unique<ConflictTable>(conflictTableOf(node));
            }
            if (table) {
                validateTraitConflicts(node, impl, *table);
            }
        } else {
            if (reporter) {
                reporter->reportError(ExpectedTrait::create(impl->getSegments(), node->getSourceIdOrDefault()));
            }
            impl->setValid(false);
        }
    }
}

ValidateTraitsVisitor::ConflictTable ValidateTraitsVisitor::conflictTableOf(ModelDeclPtr const& model) {
    // The implementations of the model and of every model up its extends
    // chain, each model once even when the chain runs in a circle.
    ConflictTable table;
    std::unordered_set<ModelDeclaration const*> walked;
    for (ModelDeclPtr current = model; current && walked.insert(current.get()).second;
         current = current->getExtends()) {
        for (auto const& other : current->getTraits()) {
            if (!other) {
                continue;
            }
            ++table.listed[other.get()];
            if (ModelDeclPtr trait = other->getTraitModel()) {
                ++table.by_terminal[terminalOf(trait.get(), table.terminals)];
            }
        }
    }
    return table;
}

void ValidateTraitsVisitor::validateTraitConflicts(ModelDeclPtr const& model, TraitImplPtr const& impl) {
    ConflictTable table = conflictTableOf(model);
    validateTraitConflicts(model, impl, table);
}

void ValidateTraitsVisitor::validateTraitConflicts(ModelDeclPtr const& model, TraitImplPtr const& impl,
                                                   ConflictTable& table) {
    // A trait without a base shares no base trait with any other.
    ModelDeclPtr trait_model = impl ? impl->getTraitModel() : nullptr;
    ModelDeclPtr trait_base = trait_model ? trait_model->getExtends() : nullptr;
    if (!trait_base || trait_base == trait_model) {
        return;
    }
    // Every other implementation whose chain ends where this one's does
    // shares a base trait with it; this one counts once per listing.
    const std::size_t alike = table.by_terminal[terminalOf(trait_model.get(), table.terminals)];
    const std::size_t self = table.listed[impl.get()];
    const std::size_t sharing = alike > self ? alike - self : 0;
    for (std::size_t k = 0; k < sharing; ++k) {
        if (reporter) {
            TokenVector& path = impl->getSegments();
            const line_t line = path.empty() ? 0 : path.front().line;
            const col_t column = path.empty() ? 0 : path.front().column;
            reporter->reportError(
                Error::create(ErrorCodes::SharedBaseTrait, line, column, model->getSourceIdOrDefault()));
        }
    }
    if (sharing > 0) {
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
