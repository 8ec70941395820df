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

}  // namespace Kelvo::Analysis
