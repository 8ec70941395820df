#pragma once

#include "kelvo/refactor/TraitBodies.h"

#include <kelvo/Node.h>
#include <kelvo/RefactorReplaceOp.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kelvo::Refactor {

// Renames a method at its declaration and at the calls analysis bound to it,
// wherever a value holds them. Constants are not looked into. A new name that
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

    std::string old_name_with_path;
    std::string new_name;
    std::shared_ptr<const TraitBodies> bodies;
    std::vector<ReplaceOp> replace_ops;
    DocPtr current_document;
    // The model whose members are being walked.
    ModelDeclPtr current_model;
};

}  // namespace Kelvo::Refactor
