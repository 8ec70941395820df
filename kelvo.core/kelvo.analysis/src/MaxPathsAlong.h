#pragma once

#include <kelvo/SymbolTreeNode.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Kelvo::detail {

// Appends the max paths under the node that `names`, from `start` on, lead
// to from `node` ("this" stays in place); none when the names leave the tree.
// Tells whether the names led to a node with no whole value on the way to
// it: then what was appended is all the read depends on, even when nothing
// was (a member given no value, or one whose value could not be read).
bool collectMaxPathsAlong(SymbolTreeNode const& node, std::vector<std::string> const& names, std::size_t start,
                          std::vector<TopoPathPtr>& out);

}  // namespace Kelvo::detail
