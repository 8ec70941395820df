#pragma once

#include <kelvo/Node.h>
#include <kelvo/SymbolTree.h>

#include <memory>

namespace Kelvo {
class ErrorReporter;
}

namespace Kelvo::Analysis {

// Orders the assignment paths of the symbol tree of `model` so that every
// value follows what it refers to, reports writes through references and
// dependency cycles, and stores the ordered list on the model.
void topologicalSort(Kelvo::ModelDeclPtr model, SymTreePtr tree, std::shared_ptr<Kelvo::ErrorReporter> reporter);

}  // namespace Kelvo::Analysis
