#pragma once

#include "kelvo/refactor/MemberClash.h"
#include "kelvo/refactor/TraitBodies.h"

#include <kelvo/Node.h>
#include <kelvo/RefactorReplaceOp.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kelvo::Refactor {

// Renames a method at its declaration and at the calls analysis bound to it,
// wherever a value holds them; a trait's method together with the methods of
// its name in the models that take the trait on, at any remove. Constants are not looked into. A new name that
// another method of a model on the method's extends chain already has is
// refused (std::invalid_argument) before any operation is returned.
class RenameMethodVisitor : public Kelvo::NodeVisitor {
public:
    // `bodies` gives the members of trait bodies with their names bound; without
    // it the names a trait's own values use are not seen.
    RenameMethodVisitor(std::string old_name_with_path, std::string new_name,
                        std::shared_ptr<const TraitBodies> bodies = nullptr);

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;
    void visitMethodDeclaration(MethodDeclPtr const& node) override;
    void visitCall(CallPtr const& node) override;
    void visitMemberAccess(MemberAccessPtr const& node) override;
    void visitArray(ArrayPtr const& node) override;
    void visitIndexing(IndexingPtr const& node) override;
    void visitInitializer(InitializerPtr const& node) override;
    void visitUnary(UnaryPtr const& node) override;
    void visitBinaryOp(BinaryOpPtr const& node) override;

    std::vector<ReplaceOp> getReplaceOps() const;
    // Hands over the operations made so far and starts a new list.
    std::vector<ReplaceOp> takeReplaceOps() { return std::exchange(replace_ops, {}); }

private:
    bool matches(const ModelDeclPtr& model, const MethodDeclaration& method) const;
    // Whether `model` takes on the trait of the renamed method, through its
    // bases, its traits and the traits they extend.
    bool takesOnTrait(ModelDeclaration& model) const;

    std::string old_name_with_path;
    std::string new_name;
    std::shared_ptr<const TraitBodies> bodies;
    std::string trait_name;   // the qualified name of the renamed method's model
    std::string method_name;  // the renamed method's own name
    mutable std::unordered_map<const ModelDeclaration*, bool> takes_on_trait;
    std::vector<ReplaceOp> replace_ops;
    MemberClashMemo clashes;
    DocPtr current_document;
    // The model whose members are being walked.
    ModelDeclPtr current_model;
};

}  // namespace Kelvo::Refactor
