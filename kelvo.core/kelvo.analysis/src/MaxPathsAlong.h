#pragma once

#include <kelvo/SymbolTreeNode.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Kelvo::detail {

// Appends the max paths under the node that `names`, from `start` on, lead
// to from `node` ("this" stays in place); none when the names leave the tree.
void collectMaxPathsAlong(SymbolTreeNode const& node, std::vector<std::string> const& names, std::size_t start,
                          std::vector<TopoPathPtr>& out);

}  // namespace Kelvo::detail
