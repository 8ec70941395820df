#include <kelvo/ValidateTraitsVisitor.h>

#include "ChainRecords.h"
#include "TraitStandings.h"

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

using TerminalMap = std::unordered_map<ModelDeclaration const*, ModelDeclaration const*>;

// Where the extends chain from `model` (itself included) ends: its last
// model, or, for a chain that runs into a circle, the one model of the circle
// that stands for all of it. Chains are single lines: two chains that meet
// end alike, so a trait shares a base with another exactly where the chains
// of the two end alike (and the first has a base other than itself).
ModelDeclaration const* terminalOf(ModelDeclaration* model, TerminalMap& terminals) {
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

struct ValidateTraitsVisitor::Terminals {
    TerminalMap map;
};

struct ValidateTraitsVisitor::ConflictTable {
    TerminalMap terminals;
    // Implementations with a trait, by the end of the trait's chain.
    std::unordered_map<ModelDeclaration const*, std::size_t> by_terminal;
    // How often each implementation is listed.
    std::unordered_map<TraitImpl const*, std::size_t> listed;
};

ValidateTraitsVisitor::ValidateTraitsVisitor(std::shared_ptr<ErrorReporter> reporter)
    : reporter(std::move(reporter)), terminals(std::make_unique<Terminals>()) {}

ValidateTraitsVisitor::~ValidateTraitsVisitor() = default;

void ValidateTraitsVisitor::considerDocuments(std::vector<DocPtr> const& walked) { documents = walked; }

void ValidateTraitsVisitor::visitDocument(DocPtr const& node) {
    visited_document = node;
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
    // A model without a base has only its own implementations to count,
    // once the first with a base asks; the others are counted along chains.
    const bool alone = !node->getExtends();
    std::unique_ptr<ConflictTable> own;
    std::vector<TraitImplPtr> taken_again;
    for (std::size_t k = 0; k < traits.size(); ++k) {
        TraitImplPtr const& impl = traits[k];
        if (!impl) {
            continue;
        }
        ModelDeclPtr trait_model = impl->getTraitModel();
        if (!trait_model) {
            continue;
        }
        // The base's taking stands for this one: its lines stand once.
        if (!alone && !chain_records) {
            chain_records = std::make_unique<detail::ChainRecords>();
        }
        const bool taken_by_a_base = !alone && trait_model->isTrait() &&
                                     chain_records->baseTakesTrait(*node, *trait_model);
        impl->setTakenByABase(taken_by_a_base);
        if (taken_by_a_base) {
            taken_again.push_back(impl);
        }
        if (trait_model->isTrait()) {
            // A trait without a base shares no base trait with any other.
            ModelDeclPtr trait_base = trait_model->getExtends();
            if (trait_base && trait_base != trait_model) {
                if (!alone) {
                    reportSharing(*node, *impl, sharingOf(node.get(), k));
                    continue;
                }
                if (!own) {
                    own = std::make_unique<ConflictTable>();
                    for (TraitImplPtr const& other : traits) {
                        if (other) {
                            ++own->listed[other.get()];
                            if (ModelDeclPtr trait = other->getTraitModel()) {
                                ++own->by_terminal[terminalOf(trait.get(), terminals->map)];
                            }
                        }
                    }
                }
                const std::size_t alike = own->by_terminal[terminalOf(trait_model.get(), terminals->map)];
                const std::size_t self = own->listed[impl.get()];
                reportSharing(*node, *impl, alike > self ? alike - self : 0);
            }
        } else {
            if (reporter) {
                reporter->reportError(ExpectedTrait::create(impl->getSegments(), node->getSourceIdOrDefault()));
            }
            impl->setValid(false);
        }
    }
    // Each taken again stands at this model's level for the lines of the
    // base's taking that no body between the two writes.
    if (!taken_again.empty()) {
        if (!standings) {
            standings = std::make_unique<detail::TraitStandings>(*chain_records);
        }
        standings->stand(*node, taken_again);
    }
}

std::size_t ValidateTraitsVisitor::sharingOf(ModelDeclaration* model, std::size_t k) {
    auto counted = sharing.find(model);
    // Counted first over every document of the walk, then, for a model
    // outside them, over the visited document, then over the model alone.
    for (int attempt = 0; counted == sharing.end() && attempt < 3; ++attempt) {
        std::vector<DocPtr> scope;
        if (attempt == 0 && !documents_counted) {
            documents_counted = true;
            scope = documents;
        } else if (attempt == 1 && visited_document && counted_document != visited_document.get()) {
            counted_document = visited_document.get();
            scope.push_back(visited_document);
        }
        std::vector<ModelDeclaration*> seeds;
        for (DocPtr const& document : scope) {
            if (!document) {
                continue;
            }
            for (NodePtr const& member : document->getMembers()) {
                // Models with a base: a model without one is counted alone.
                ModelDeclaration* declared = member && member->isModelDeclaration()
                                                 ? static_cast<ModelDeclaration*>(member.get())
                                                 : nullptr;
                if (declared && declared->getExtends()) {
                    seeds.push_back(declared);
                }
            }
        }
        if (attempt == 2) {
            seeds.push_back(model);
        }
        if (!seeds.empty()) {
            countConflicts(seeds);
        }
        counted = sharing.find(model);
    }
    return counted != sharing.end() && k < counted->second.size() ? counted->second[k] : 0;
}

void ValidateTraitsVisitor::countConflicts(std::vector<ModelDeclaration*> const& seeds) {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    // Every model up the chains of the seeds, once, with its base.
    std::vector<ModelDeclaration*> models;
    std::unordered_map<ModelDeclaration const*, std::size_t> index;
    for (ModelDeclaration* seed : seeds) {
        for (ModelDeclaration* current = seed; current && index.count(current) == 0;) {
            index.emplace(current, models.size());
            models.push_back(current);
            ModelDeclPtr next = current->getExtends();
            current = next.get();
        }
    }
    std::vector<std::size_t> base(models.size(), none);
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (ModelDeclPtr next = models[i]->getExtends()) {
            base[i] = index.at(next.get());
        }
    }
    // The circles of the chains: every model of a circle has all of the
    // circle on its chain.
    std::vector<std::vector<std::size_t>> circles;
    std::vector<bool> on_circle(models.size(), false);
    {
        std::vector<unsigned char> state(models.size(), 0);  // unseen, on the walk, done
        std::vector<std::size_t> position(models.size(), 0);
        std::vector<std::size_t> walk;
        for (std::size_t start = 0; start < models.size(); ++start) {
            walk.clear();
            std::size_t at = start;
            for (; at != none && state[at] == 0; at = base[at]) {
                state[at] = 1;
                position[at] = walk.size();
                walk.push_back(at);
            }
            if (at != none && state[at] == 1) {
                circles.emplace_back(walk.begin() + static_cast<std::ptrdiff_t>(position[at]), walk.end());
                for (std::size_t member : circles.back()) {
                    on_circle[member] = true;
                }
            }
            for (std::size_t walked : walk) {
                state[walked] = 2;
            }
        }
    }
    std::vector<std::vector<std::size_t>> extenders(models.size());
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (!on_circle[i] && base[i] != none) {
            extenders[base[i]].push_back(i);
        }
    }
    // The implementations on the chain walked so far, counted by where the
    // base chain of their trait ends, and by how often each is listed.
    std::unordered_map<ModelDeclaration const*, std::size_t> by_terminal;
    std::unordered_map<TraitImpl const*, std::size_t> listed;
    const auto count = [&](std::size_t i, bool add) {
        for (TraitImplPtr const& impl : models[i]->getTraits()) {
            if (!impl) {
                continue;
            }
            std::size_t& times = listed[impl.get()];
            times = add ? times + 1 : times - 1;
            if (ModelDeclPtr trait = impl->getTraitModel()) {
                std::size_t& alike = by_terminal[terminalOf(trait.get(), terminals->map)];
                alike = add ? alike + 1 : alike - 1;
            }
        }
    };
    // Every other implementation whose chain ends where one's does shares a
    // base trait with it; the implementation counts once per listing.
    const auto answer = [&](std::size_t i) {
        auto const& traits = models[i]->getTraits();
        if (traits.empty()) {
            return;
        }
        std::vector<std::size_t> counted(traits.size(), 0);
        for (std::size_t k = 0; k < traits.size(); ++k) {
            ModelDeclPtr trait = traits[k] ? traits[k]->getTraitModel() : nullptr;
            ModelDeclPtr trait_base = trait ? trait->getExtends() : nullptr;
            if (!trait_base || trait_base == trait) {
                continue;
            }
            const std::size_t alike = by_terminal[terminalOf(trait.get(), terminals->map)];
            const std::size_t self = listed[traits[k].get()];
            counted[k] = alike > self ? alike - self : 0;
        }
        sharing[models[i]] = std::move(counted);
    };
    // Down every chain from its top, a model counted while its extenders are
    // walked; a loop, not recursion, so that a long chain cannot exhaust the stack.
    std::vector<std::pair<std::size_t, bool>> pending;
    const auto descend = [&]() {
        while (!pending.empty()) {
            const auto [i, leaving] = pending.back();
            pending.pop_back();
            if (leaving) {
                count(i, false);
                continue;
            }
            count(i, true);
            answer(i);
            pending.emplace_back(i, true);
            for (std::size_t extender : extenders[i]) {
                pending.emplace_back(extender, false);
            }
        }
    };
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (base[i] == none) {
            pending.emplace_back(i, false);
            descend();
        }
    }
    for (auto const& circle : circles) {
        for (std::size_t member : circle) {
            count(member, true);
        }
        for (std::size_t member : circle) {
            answer(member);
            for (std::size_t extender : extenders[member]) {
                pending.emplace_back(extender, false);
            }
        }
        descend();
        for (std::size_t member : circle) {
            count(member, false);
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
    reportSharing(*model, *impl, alike > self ? alike - self : 0);
}

void ValidateTraitsVisitor::reportSharing(ModelDeclaration& model, TraitImpl& impl, std::size_t times) {
    if (reporter && times > 0) {
        TokenVector& path = impl.getSegments();
        const line_t line = path.empty() ? 0 : path.front().line;
        const col_t column = path.empty() ? 0 : path.front().column;
        // Once per other implementation, until the reporter drops a copy:
        // it then drops every further one (the same fault again), and a long
        // chain of sharers must not cost the square of its length.
        for (std::size_t k = 0; k < times; ++k) {
            const std::size_t before = reporter->getErrorCount();
            reporter->reportError(
                Error::create(ErrorCodes::SharedBaseTrait, line, column, model.getSourceIdOrDefault()));
            if (k > 0 && reporter->getErrorCount() == before) {
                break;
            }
        }
    }
    if (times > 0) {
        impl.setValid(false);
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
