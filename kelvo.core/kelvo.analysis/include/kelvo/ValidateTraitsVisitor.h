#pragma once

#include <kelvo/ErrorReporter.h>
#include <kelvo/Node.h>

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Kelvo {

namespace detail {
class ChainRecords;
class TraitStandings;
}  // namespace detail

// Checks the trait rules: a trait extends only a trait and implements none, a
// model implements only traits, and no two implementations on a model and its
// base models share a base trait.
class ValidateTraitsVisitor : public NodeVisitor {
public:
    explicit ValidateTraitsVisitor(std::shared_ptr<ErrorReporter> reporter);
    ~ValidateTraitsVisitor() override;

    // The documents the walk visits: the conflicts of all their models are
    // then counted in one pass over every extends chain, shared where chains
    // meet. Without them each visited document is counted on its own.
    void considerDocuments(std::vector<DocPtr> const& documents);

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;

    // Reports SharedBaseTrait on `impl` once for every other implementation of the model
    // or its base models with which it shares a base trait.
    void validateTraitConflicts(ModelDeclPtr const& model, TraitImplPtr const& impl);
    // True when a trait of q's chain (q's trait included) is a strict ancestor
    // of t's trait.
    static bool sharesBaseTrait(TraitImplPtr const& t, TraitImplPtr const& q);

private:
    // The implementations of a model and its base models, counted by where
    // the base chain of their trait ends.
    struct ConflictTable;
    static ConflictTable conflictTableOf(ModelDeclPtr const& model);
    void validateTraitConflicts(ModelDeclPtr const& model, TraitImplPtr const& impl, ConflictTable& table);
    // Reports SharedBaseTrait `times` times on `impl` of `model`.
    void reportSharing(ModelDeclaration& model, TraitImpl& impl, std::size_t times);
    // Counts, for every model reached from `seeds` up their extends chains,
    // how many other implementations each of its own shares a base with.
    void countConflicts(std::vector<ModelDeclaration*> const& seeds);
    // How many others the k-th implementation of `model` shares a base with.
    std::size_t sharingOf(ModelDeclaration* model, std::size_t k);

    std::shared_ptr<ErrorReporter> reporter;
    std::vector<DocPtr> documents;
    DocPtr visited_document;
    bool documents_counted = false;
    Document const* counted_document = nullptr;
    // Where each trait's base chain ends, for the whole walk.
    struct Terminals;
    std::unique_ptr<Terminals> terminals;
    // The traits taken along chains of base models, indexed when first asked.
    std::unique_ptr<detail::ChainRecords> chain_records;
    // What each trait taken again above a base's taking stands for.
    std::unique_ptr<detail::TraitStandings> standings;
    // Per model, aligned with its implementations: how many others each shares a base with.
    std::unordered_map<ModelDeclaration const*, std::vector<std::size_t>> sharing;
};

}  // namespace Kelvo
