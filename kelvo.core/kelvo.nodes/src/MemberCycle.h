#pragma once

#include <kelvo/Node.h>

#include <vector>

namespace Kelvo::detail {

// Throws std::invalid_argument when `member` is `owner` or holds `owner`
// somewhere below it (through members and trait implementations): appending
// it to `owner`'s members would make the tree a cycle, which no walk over the
// tree and no release of it survives.
void refuseMemberCycle(Node const& owner, NodePtr const& member);
void refuseMemberCycles(Node const& owner, std::vector<NodePtr> const& members);

}  // namespace Kelvo::detail
