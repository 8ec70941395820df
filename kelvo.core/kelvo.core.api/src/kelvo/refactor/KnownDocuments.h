#pragma once

#include <kelvo/Node.h>

#include <vector>

namespace Kelvo::Refactor {

// The documents a refactoring works out its result against: every document
// the analyses of the given documents know, each once, in the order analysis
// offers their members. A given document that was not analysed counts on its
// own. Which documents a caller passes then chooses only which of them
// receive edits, never what the edits are.
std::vector<DocPtr> knownDocuments(const std::vector<DocPtr>& documents);

}  // namespace Kelvo::Refactor
