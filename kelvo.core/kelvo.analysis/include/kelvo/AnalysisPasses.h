#pragma once

#include <kelvo/Node.h>

#include <memory>
#include <vector>

namespace Kelvo::Analysis {

class AnalysisContext;

// One analysis of a document set: fills the namespace caches, runs every pass
// over all of `documents` (in the order given; results and errors are those of
// each pass walking them all before the next starts, though passes that stay
// inside one document share one walk of it) and, when `model` is set, builds
// that model's symbol tree and checks it for missing assignments. Nested
// declarations are rejected unless `nested_declarations_allowed`. False, after logging, when an entry of
// `documents` is empty: the passes stop there.
bool runAnalysisPasses(const std::shared_ptr<AnalysisContext>& analysis_context,
                       const std::vector<Kelvo::DocPtr>& documents, bool nested_declarations_allowed,
                       const Kelvo::ModelDeclPtr& model);

// The own members of `trait`, in order, each assignment replaced by a copy
// typed in the trait's own scope: the names its values use are bound to what
// they name for a model that takes the trait on. For tools that read a trait
// body whether or not a model implements it; the analysis of the trait itself
// is unchanged, and what the typing finds wrong is not reported.
std::vector<Kelvo::NodePtr> typedTraitBody(const std::shared_ptr<AnalysisContext>& analysis_context,
                                           const Kelvo::ModelDeclPtr& trait);

// typedTraitBody for many traits of one world: what the typing learns of the
// world's chains of base models is kept from one trait to the next, so that
// the bodies of a long chain of traits do not walk it again each. The world
// must not change while one lives.
class TraitBodyTyper {
public:
    explicit TraitBodyTyper(std::shared_ptr<AnalysisContext> analysis_context);
    ~TraitBodyTyper();
    TraitBodyTyper(TraitBodyTyper const&) = delete;
    TraitBodyTyper& operator=(TraitBodyTyper const&) = delete;

    std::vector<Kelvo::NodePtr> typedBody(const Kelvo::ModelDeclPtr& trait);

private:
    struct Visitors;
    std::unique_ptr<Visitors> visitors;
};

}  // namespace Kelvo::Analysis
