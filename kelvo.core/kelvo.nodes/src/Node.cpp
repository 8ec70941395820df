#include <kelvo/Node.h>

#include "SegmentText.h"

namespace Kelvo {

Node::Node(NodeType node_type) : node_type(node_type) {}

Node::~Node() = default;

DocPtr Node::asDocument() { return nullptr; }
ModelDeclPtr Node::asModelDeclaration() { return nullptr; }
VarDeclPtr Node::asVarDeclaration() { return nullptr; }
VarAssignPtr Node::asVarAssignment() { return nullptr; }
MethodDeclPtr Node::asMethodDeclaration() { return nullptr; }
ParamPtr Node::asParameter() { return nullptr; }
ConstantPtr Node::asConstant() { return nullptr; }
BinaryOpPtr Node::asBinaryOp() { return nullptr; }
UnaryPtr Node::asUnary() { return nullptr; }
ArrayPtr Node::asArray() { return nullptr; }
ArrayTypePtr Node::asArrayType() { return nullptr; }
MemberAccessPtr Node::asMemberAccess() { return nullptr; }
CallPtr Node::asCall() { return nullptr; }
PrimitiveTypePtr Node::asPrimitiveType() { return nullptr; }
TypePtr Node::asType() { return nullptr; }
IndexingPtr Node::asIndexing() { return nullptr; }
OpOverloadPtr Node::asOperatorOverload() { return nullptr; }
AnnotationPtr Node::asAnnotation() { return nullptr; }
ImportPtr Node::asImport() { return nullptr; }
TraitImplPtr Node::asTraitImpl() { return nullptr; }
InitializerPtr Node::asInitializer() { return nullptr; }
InitializerTypePtr Node::asInitializerType() { return nullptr; }
DeletionPtr Node::asDeletion() { return nullptr; }

void Node::unbind() {}

NodeType Node::getNodeType() const { return node_type; }
bool Node::isValid() const { return valid; }
void Node::setValid(bool v) { valid = v; }

bool Node::isDocument() const { return node_type == NodeType::Document; }
bool Node::isModelDeclaration() const { return node_type == NodeType::ModelDeclaration; }
bool Node::isVarDeclaration() const { return node_type == NodeType::VarDeclaration; }
bool Node::isVarAssignment() const { return node_type == NodeType::VarAssignment; }
bool Node::isMethodDeclaration() const { return node_type == NodeType::MethodDeclaration; }
bool Node::isParameter() const { return node_type == NodeType::Parameter; }
bool Node::isConstant() const { return node_type == NodeType::Constant; }
bool Node::isBinaryOp() const { return node_type == NodeType::BinaryOp; }
bool Node::isArray() const { return node_type == NodeType::Array; }
bool Node::isArrayType() const { return node_type == NodeType::ArrayType; }
bool Node::isUnary() const { return node_type == NodeType::Unary; }
bool Node::isMemberAccess() const { return node_type == NodeType::MemberAccess; }
bool Node::isCall() const { return node_type == NodeType::Call; }
bool Node::isPrimitiveType() const { return node_type == NodeType::PrimitiveType; }
bool Node::isIndexing() const { return node_type == NodeType::Indexing; }
bool Node::isOperatorOverload() const { return node_type == NodeType::OperatorOverload; }
bool Node::isAnnotation() const { return node_type == NodeType::Annotation; }
bool Node::isImport() const { return node_type == NodeType::Import; }
bool Node::isTraitImpl() const { return node_type == NodeType::TraitImpl; }
bool Node::isInitializer() const { return node_type == NodeType::Initializer; }
bool Node::isInitializerType() const { return node_type == NodeType::InitializerType; }
bool Node::isDeletion() const { return node_type == NodeType::Deletion; }

bool Node::isType() const {
    return node_type == NodeType::ModelDeclaration || node_type == NodeType::ArrayType ||
           node_type == NodeType::PrimitiveType;
}

std::string Node::segmentsUpToAsString(TokenVector segments, std::size_t index) {
    return detail::joinSegments(segments, index);
}

std::string Node::segmentsAsString(TokenVector segments) {
    const std::size_t count = segments.size();
    return segmentsUpToAsString(std::move(segments), count);
}

std::string Node::segmentsAsStringSkipLast(TokenVector segments) {
    const std::size_t count = segments.empty() ? 0 : segments.size() - 1;
    return segmentsUpToAsString(std::move(segments), count);
}

}  // namespace Kelvo
