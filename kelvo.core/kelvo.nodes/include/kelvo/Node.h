#pragma once

#include <kelvo/CompactToken.h>
#include <kelvo/Token.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Kelvo {

// The numbers are part of the interface: the host sees them as constants.
enum class NodeType : std::int32_t {
    Document = 0,
    ModelDeclaration = 1,
    VarDeclaration = 2,  // carried by no class
    VarAssignment = 3,
    BinaryOp = 4,
    MethodDeclaration = 5,
    Parameter = 6,
    Array = 7,
    ArrayType = 8,
    Constant = 9,
    Call = 10,
    MemberAccess = 11,
    PrimitiveType = 12,
    Unary = 13,
    Indexing = 14,
    OperatorOverload = 15,
    Annotation = 16,
    Import = 17,
    TraitImpl = 18,
    Initializer = 19,
    InitializerType = 20,
    Deletion = 21,
};

class Node;
class Document;
class ModelDeclaration;
class VarDeclaration;  // declared only, never defined
class VarAssignment;
class MethodDeclaration;
class Parameter;
class Constant;
class BinaryOp;
class Unary;
class Array;
class ArrayType;
class MemberAccess;
class Call;
class PrimitiveType;
class Type;
class Indexing;
class OperatorOverload;
class Annotation;
class Import;
class TraitImpl;
class Initializer;
class InitializerType;
class Deletion;
class Expression;
class TopologicalPath;
class NodeVisitor;

using NodePtr = std::shared_ptr<Node>;
using DocPtr = std::shared_ptr<Document>;
using ModelDeclPtr = std::shared_ptr<ModelDeclaration>;
using VarDeclPtr = std::shared_ptr<VarDeclaration>;
using VarAssignPtr = std::shared_ptr<VarAssignment>;
using MethodDeclPtr = std::shared_ptr<MethodDeclaration>;
using ParamPtr = std::shared_ptr<Parameter>;
using ConstantPtr = std::shared_ptr<Constant>;
using BinaryOpPtr = std::shared_ptr<BinaryOp>;
using UnaryPtr = std::shared_ptr<Unary>;
using ArrayPtr = std::shared_ptr<Array>;
using ArrayTypePtr = std::shared_ptr<ArrayType>;
using MemberAccessPtr = std::shared_ptr<MemberAccess>;
using CallPtr = std::shared_ptr<Call>;
using PrimitiveTypePtr = std::shared_ptr<PrimitiveType>;
using TypePtr = std::shared_ptr<Type>;
using IndexingPtr = std::shared_ptr<Indexing>;
using OpOverloadPtr = std::shared_ptr<OperatorOverload>;
using AnnotationPtr = std::shared_ptr<Annotation>;
using ImportPtr = std::shared_ptr<Import>;
using TraitImplPtr = std::shared_ptr<TraitImpl>;
using InitializerPtr = std::shared_ptr<Initializer>;
using InitializerTypePtr = std::shared_ptr<InitializerType>;
using DeletionPtr = std::shared_ptr<Deletion>;
using ExprPtr = std::shared_ptr<Expression>;

}  // namespace Kelvo

using TopoPathPtr = std::shared_ptr<Kelvo::TopologicalPath>;

namespace Kelvo {

// Base of every syntax-tree node. Nodes live in shared ownership; each concrete
// class derives from enable_shared_from_this of its own type so that accept and
// its own cast can hand out a pointer to itself.
class Node {
public:
    explicit Node(NodeType node_type);
    virtual ~Node();

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Casts: empty unless the node is of that kind.
    virtual DocPtr asDocument();
    virtual ModelDeclPtr asModelDeclaration();
    virtual VarDeclPtr asVarDeclaration();
    virtual VarAssignPtr asVarAssignment();
    virtual MethodDeclPtr asMethodDeclaration();
    virtual ParamPtr asParameter();
    virtual ConstantPtr asConstant();
    virtual BinaryOpPtr asBinaryOp();
    virtual UnaryPtr asUnary();
    virtual ArrayPtr asArray();
    virtual ArrayTypePtr asArrayType();
    virtual MemberAccessPtr asMemberAccess();
    virtual CallPtr asCall();
    virtual PrimitiveTypePtr asPrimitiveType();
    virtual TypePtr asType();
    virtual IndexingPtr asIndexing();
    virtual OpOverloadPtr asOperatorOverload();
    virtual AnnotationPtr asAnnotation();
    virtual ImportPtr asImport();
    virtual TraitImplPtr asTraitImpl();
    virtual InitializerPtr asInitializer();
    virtual InitializerTypePtr asInitializerType();
    virtual DeletionPtr asDeletion();

    virtual void accept(NodeVisitor& visitor) = 0;

    // Releases analysis bindings and back links so that shared pointers between
    // nodes no longer keep each other alive.
    virtual void unbind();

    NodeType getNodeType() const;
    bool isValid() const;
    void setValid(bool valid);

    bool isDocument() const;
    bool isModelDeclaration() const;
    bool isVarDeclaration() const;
    bool isVarAssignment() const;
    bool isMethodDeclaration() const;
    bool isParameter() const;
    bool isConstant() const;
    bool isBinaryOp() const;
    bool isArray() const;
    bool isArrayType() const;
    bool isUnary() const;
    bool isMemberAccess() const;
    bool isCall() const;
    bool isPrimitiveType() const;
    bool isIndexing() const;
    bool isOperatorOverload() const;
    bool isAnnotation() const;
    bool isImport() const;
    bool isTraitImpl() const;
    bool isInitializer() const;
    bool isInitializerType() const;
    bool isDeletion() const;
    // Model declarations, array types and primitive types only.
    bool isType() const;

    // Dotted paths: lexemes joined with ".".
    static std::string segmentsAsString(TokenVector segments);
    static std::string segmentsAsStringSkipLast(TokenVector segments);
    // The first `index` segments; an index beyond the end stops at the last segment.
    static std::string segmentsUpToAsString(TokenVector segments, std::size_t index);

private:
    NodeType node_type;
    bool valid = true;
};

// Double-dispatch visitor. Every operation does nothing by default; a visitor
// overrides the kinds it handles and walks into children itself.
class NodeVisitor {
public:
    virtual void visitDocument([[maybe_unused]] DocPtr const& node) {}
    virtual void visitModelDeclaration([[maybe_unused]] ModelDeclPtr const& node) {}
    virtual void visitVarDeclaration([[maybe_unused]] VarDeclPtr const& node) {}
    virtual void visitVarAssignment([[maybe_unused]] VarAssignPtr const& node) {}
    virtual void visitMethodDeclaration([[maybe_unused]] MethodDeclPtr const& node) {}
    virtual void visitConstant([[maybe_unused]] ConstantPtr const& node) {}
    virtual void visitCall([[maybe_unused]] CallPtr const& node) {}
    virtual void visitMemberAccess([[maybe_unused]] MemberAccessPtr const& node) {}
    virtual void visitArray([[maybe_unused]] ArrayPtr const& node) {}
    virtual void visitUnary([[maybe_unused]] UnaryPtr const& node) {}
    virtual void visitBinaryOp([[maybe_unused]] BinaryOpPtr const& node) {}
    virtual void visitPrimitiveType([[maybe_unused]] PrimitiveTypePtr const& node) {}
    virtual void visitArrayType([[maybe_unused]] ArrayTypePtr const& node) {}
    virtual void visitParameter([[maybe_unused]] ParamPtr const& node) {}
    virtual void visitIndexing([[maybe_unused]] IndexingPtr const& node) {}
    virtual void visitOperatorOverload([[maybe_unused]] OpOverloadPtr const& node) {}
    virtual void visitAnnotation([[maybe_unused]] AnnotationPtr const& node) {}
    virtual void visitImport([[maybe_unused]] ImportPtr const& node) {}
    virtual void visitTraitImpl([[maybe_unused]] TraitImplPtr const& node) {}
    virtual void visitInitializer([[maybe_unused]] InitializerPtr const& node) {}
    virtual void visitInitializerType([[maybe_unused]] InitializerTypePtr const& node) {}
    virtual void visitDeletion([[maybe_unused]] DeletionPtr const& node) {}
    virtual ~NodeVisitor() = default;

protected:
    NodeVisitor() = default;
};

}  // namespace Kelvo
