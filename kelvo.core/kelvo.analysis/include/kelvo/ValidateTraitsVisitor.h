#pragma once

#include <kelvo/ErrorReporter.h>
#include <kelvo/Node.h>

#include <memory>

namespace Kelvo {

// Checks the trait rules: a trait extends only a trait and implements none, a
// model implements only traits, and no two implementations on a model and its
// base models share a base trait.
class ValidateTraitsVisitor : public NodeVisitor {
public:
    explicit ValidateTraitsVisitor(std::shared_ptr<ErrorReporter> reporter);
    ~ValidateTraitsVisitor() override;

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;

    // Reports SharedBaseTrait on `impl` once for every other implementation of the model
    // or its base models with which it shares a base trait.
    void validateTraitConflicts(ModelDeclPtr const& model, TraitImplPtr const& impl);
    // True when a trait of q's chain (q's trait included) is a strict ancestor
    // of t's trait.
    static bool sharesBaseTrait(TraitImplPtr const& t, TraitImplPtr const& q);

private:
    // The implementations of a model and its base models, counted by where
    // the base chain of their trait ends.
    struct ConflictTable;
    static ConflictTable conflictTableOf(ModelDeclPtr const& model);
    void validateTraitConflicts(ModelDeclPtr const& model, TraitImplPtr const& impl, ConflictTable& table);

    std::shared_ptr<ErrorReporter> reporter;
};

}  // namespace Kelvo
