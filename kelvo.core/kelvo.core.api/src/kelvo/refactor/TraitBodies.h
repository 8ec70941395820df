#pragma once

// The own body of each trait with the names its values use bound. Analysis
// types a trait only through the models that take it on, so a name used in
// a trait's own text is bound nowhere that text stands; the refactorings
// walk copies of the trait's assignments typed in the trait's own scope in
// its place, whether or not a model implements the trait.

#include <kelvo/Node.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Kelvo::Analysis {
class AnalysisContext;
class TraitBodyTyper;
}  // namespace Kelvo::Analysis

namespace Kelvo::Refactor {

class TraitBodies {
public:
    explicit TraitBodies(std::shared_ptr<Analysis::AnalysisContext> analysis);
    ~TraitBodies();

    // The members of `model` to walk for the names they use: for a trait,
    // its own members in order with each assignment replaced by its typed
    // copy; for any other model, its members.
    const std::vector<NodePtr>& membersOf(const ModelDeclPtr& model) const;

private:
    std::shared_ptr<Analysis::AnalysisContext> analysis;
    mutable std::unordered_map<const Node*, std::vector<NodePtr>> typed;
    // The traits' own members, kept in the bodies beside the typed copies.
    mutable std::unordered_set<const Node*> own;
    // One typing for every trait: a long chain of traits is walked once.
    mutable std::unique_ptr<Analysis::TraitBodyTyper> typer;
};

}  // namespace Kelvo::Refactor
