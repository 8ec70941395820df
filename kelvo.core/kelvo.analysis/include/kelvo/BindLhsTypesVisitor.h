#pragma once

#include <kelvo/ErrorReporter.h>
#include <kelvo/Node.h>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Kelvo {

// Resolves the left-hand path of every model member assignment to the chain
// of declarations it runs through, and checks `becomes` lines.
class BindLhsTypesVisitor : public NodeVisitor {
public:
    explicit BindLhsTypesVisitor(std::shared_ptr<ErrorReporter> reporter);
    ~BindLhsTypesVisitor() override;

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;
    void visitTraitImpl(TraitImplPtr const& node) override;

private:
    // Steps 3 to 5 of the walk: binds the left-hand declarations of a model
    // member line; false when the line was rejected and its block is skipped.
    // `full` is the line's full path: enclosing_full[full.first, full.second).
    bool bindLhs(VarAssignPtr const& node, ModelDeclPtr const& model, std::pair<std::size_t, std::size_t> full);
    // The declaration of full[j + 1 .. k] in the types along the enclosing
    // lines, the full path starting at `base` of enclosing_full.
    VarAssignPtr findInEnclosingBlocks(std::size_t base, std::size_t k);
    // Places the full path of a line at the end of enclosing_full and returns
    // its range; a line inside the innermost enclosing line extends that
    // line's path instead of collecting its outer lines again.
    std::pair<std::size_t, std::size_t> placeFullPath(VarAssignment& node);

    std::shared_ptr<ErrorReporter> reporter;
    ModelDeclPtr current_model;
    std::vector<VarAssignPtr> enclosing_assignments;
    // The full paths of the enclosing lines, each a range of enclosing_full.
    std::vector<std::pair<std::size_t, std::size_t>> enclosing_ranges;
    TokenVector enclosing_full;
};

}  // namespace Kelvo
