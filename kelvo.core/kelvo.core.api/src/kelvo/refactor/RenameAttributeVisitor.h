#pragma once

#include "kelvo/refactor/MemberClash.h"
#include "kelvo/refactor/TraitBodies.h"

#include <kelvo/Node.h>
#include <kelvo/RefactorReplaceOp.h>
#include <kelvo/Token.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kelvo::Refactor {

// Renames an attribute where it is declared, assigned and used. Which
// attribute a written name means comes from the declarations analysis bound
// to it, so a use of an inherited attribute is found under the base model's
// member path. Method declarations, parameters and operators are not looked into.
// A new name that another attribute of a model on the attribute's extends
// chain already has, or that a use would find at document level first, is
// refused (std::invalid_argument) before any operation is returned.
class RenameAttributeVisitor : public Kelvo::NodeVisitor {
public:
    // `bodies` gives the members of trait bodies with their names bound; without
    // it the names a trait's own values use are not seen.
    RenameAttributeVisitor(std::string old_name_with_path, std::string new_name,
                           std::shared_ptr<const TraitBodies> bodies = nullptr);

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;
    void visitConstant(ConstantPtr const& node) override;
    void visitCall(CallPtr const& node) override;
    void visitMemberAccess(MemberAccessPtr const& node) override;
    void visitArray(ArrayPtr const& node) override;
    void visitUnary(UnaryPtr const& node) override;
    void visitBinaryOp(BinaryOpPtr const& node) override;
    void visitIndexing(IndexingPtr const& node) override;
    void visitInitializer(InitializerPtr const& node) override;

    std::vector<ReplaceOp> getReplaceOps() const;
    // Hands over the operations made so far and starts a new list.
    std::vector<ReplaceOp> takeReplaceOps() { return std::exchange(replace_ops, {}); }

private:
    // A declaration bound to a written name, followed through `becomes` lines
    // to the attribute's declaration, whose member path is old_name_with_path.
    bool matches(const VarAssignPtr& bound) const;
    bool matchesNode(const NodePtr& declaration) const;
    // The `is` line that a chain of `becomes` lines leads back to, as
    // VarAssignment::getDeclaration finds it, with every line's answer kept:
    // the lines of a chain as deep as an inheritance are followed once.
    VarAssignPtr declarationOf(const VarAssignPtr& line) const;
    // Refuses the rename when `written`, the new text of a use, names a
    // member at document level.
    void refuseDocumentLevelName(const std::string& written, const Token& at) const;
    void refuseNarrowingLine(const VarAssignPtr& line) const;

    std::string old_name_with_path;
    std::string new_name;
    std::shared_ptr<const TraitBodies> bodies;
    std::vector<ReplaceOp> replace_ops;
    MemberClashMemo clashes;
    mutable std::unordered_map<const VarAssignment*, VarAssignPtr> is_lines;
    DocPtr current_document;
};

}  // namespace Kelvo::Refactor
