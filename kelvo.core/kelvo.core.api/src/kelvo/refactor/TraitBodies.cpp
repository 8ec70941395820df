#include "kelvo/refactor/TraitBodies.h"

#include <kelvo/AnalysisContext.h>
#include <kelvo/AnalysisPasses.h>
#include <kelvo/ModelDeclaration.h>

#include <utility>

namespace Kelvo::Refactor {

TraitBodies::TraitBodies(std::shared_ptr<Analysis::AnalysisContext> analysis_) : analysis(std::move(analysis_)) {}

TraitBodies::~TraitBodies() = default;

const std::vector<NodePtr>& TraitBodies::membersOf(const ModelDeclPtr& model) const {
    if (!model->isTrait() || !analysis) return model->getMembers();
    auto it = typed.find(model.get());
    if (it == typed.end()) {
        if (!typer) typer = std::make_unique<Analysis::TraitBodyTyper>(analysis);
        it = typed.emplace(model.get(), typer->typedBody(model)).first;
    }
    return it->second;
}

}  // namespace Kelvo::Refactor
