#include "kelvo/refactor/TraitBodies.h"

#include <kelvo/AnalysisContext.h>
#include <kelvo/AnalysisPasses.h>
#include <kelvo/ModelDeclaration.h>

#include <utility>

namespace Kelvo::Refactor {

TraitBodies::TraitBodies(std::shared_ptr<Analysis::AnalysisContext> analysis_) : analysis(std::move(analysis_)) {}

TraitBodies::~TraitBodies() {
    // The typed copies point at each other (and at themselves) through what
    // their paths and values are bound to: unbound, they are freed.
    for (const auto& [model, members] : typed) {
        for (const NodePtr& member : members) {
            if (member && !own.count(member.get())) member->unbind();
        }
    }
}

const std::vector<NodePtr>& TraitBodies::membersOf(const ModelDeclPtr& model) const {
    if (!model->isTrait() || !analysis) return model->getMembers();
    auto it = typed.find(model.get());
    if (it == typed.end()) {
        if (!typer) typer = std::make_unique<Analysis::TraitBodyTyper>(analysis);
        for (const NodePtr& member : model->getMembers()) own.insert(member.get());
        it = typed.emplace(model.get(), typer->typedBody(model)).first;
    }
    return it->second;
}

}  // namespace Kelvo::Refactor
