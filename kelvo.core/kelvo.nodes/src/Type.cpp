/*
 * Defines the base type node, which passes its node type to Node.
 */
#include <kelvo/Type.h>

namespace Kelvo {

Type::Type(NodeType node_type) : Node(node_type) {}

Type::~Type() = default;

}  // namespace Kelvo
