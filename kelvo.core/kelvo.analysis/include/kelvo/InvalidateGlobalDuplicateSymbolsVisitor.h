#pragma once

#include <kelvo/ErrorReporter.h>
#include <kelvo/Node.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Kelvo {

namespace detail {
class ChainRecords;
template <typename Key, typename Value>
class PointerTable;
}  // namespace detail

// Rejects document-level declarations whose namespaced name is declared more
// than once over all documents, and methods or `is` lines that declare again
// a symbol of the base model chain ("on_init" excepted). A model's body
// declares each symbol once with the traits it takes: a trait taken twice by
// one model, and a line of the model declaring a member of a trait it takes
// with another type, are rejected too.
class InvalidateGlobalDuplicateSymbolsVisitor : public NodeVisitor {
public:
    InvalidateGlobalDuplicateSymbolsVisitor(std::unordered_map<std::string, std::size_t> counts,
                                            std::shared_ptr<ErrorReporter> error_reporter);
    ~InvalidateGlobalDuplicateSymbolsVisitor() override;

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitMethodDeclaration(MethodDeclPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;
    void visitTraitImpl(TraitImplPtr const& node) override;

    // Makes the check of the traits' lines against the members a model holds
    // already for every model of `documents`, bases first, before the lines
    // are bound: a trait's line refused there declares nothing, and every
    // later line reads the member's first declaration. The walk then leaves
    // that check out. The first binding of types has run over `documents`.
    void rejectTraitRedeclarationsFirst(std::vector<DocPtr> const& documents);
    // The models that check looked at, in their documents' order: among them
    // every model of the documents taking a trait on. Kept while the visitor
    // lives.
    std::vector<ModelDeclaration*> const& modelsCheckedFirst() const { return checked_first; }
    // Reports the errors of that check that the walk met no model for.
    void reportHeldErrors();

private:
    // Rejects a document-level declaration whose namespaced name is duplicated.
    void rejectIfDuplicated(Node& member);
    // Notes, in each model of `documents`, its own lines that declare a
    // member of its base chain again (for a trait: of its base trait's
    // chain), before any line is bound: the walk refuses them, and the lines
    // bound before that (the model's own, in its document) pass them by too.
    // Appends to `models`, in order, the documents' models the check of the
    // traits' lines looks at: those taking a trait, or whose base chain takes
    // one (the check finds nothing in the others).
    void refuseBaseRedeclarationsFirst(std::vector<DocPtr> const& documents, std::vector<ModelDeclaration*>& models);
    void refuseBaseRedeclaration(ModelDeclaration& model, ModelDeclaration& base, VarAssignment& line);
    // Rejects the second taking of a trait by `model`, and the lines of the
    // model that give a member of a trait it takes another type.
    void rejectTraitRedeclarations(ModelDeclaration& model);
    // Rejects a line declaring, through a dotted path or in a block, a member
    // that the model of the member holding it declares with another type.
    void rejectRetypedHeldMember(VarAssignPtr const& assignment);
    // Reports the errors the check held for one model, once.
    void reportHeld(std::size_t index);
    // Notes in `taking` that the line of `at`'s trait declaring `path` is refused.
    static void refuseInTaking(TraitImpl& taking, TraitImpl& at, std::string const& path);
    // The line declaring first, in `model`, the member that `segments` from
    // `first` on (`path`) name: the first one standing, past own lines that
    // declare a member of their base again.
    VarAssignPtr firstDeclaration(ModelDeclaration& model, TokenVector const& segments, std::size_t first,
                                  std::string const& path);
    // Whether a line of `base` or of a model up its chain declares `path`:
    // a narrowing refused where it stands narrows nothing and declares
    // nothing, and a trait's narrowing is checked on each taking's copy.
    bool declaredAlongChain(ModelDeclaration& base, std::string const& path);
    // Whether a line of `base`'s chain other than a narrowing declares
    // `path` (or may, through a trait taken on), before any narrowing is bound.
    bool declaredPastNarrowings(ModelDeclaration& base, std::string const& path);
    // Whether `model` or a model up its chain takes a trait on; kept per
    // model, so that a chain is walked once.
    bool chainTakesTraits(ModelDeclaration& model);

    std::unordered_set<std::string> duplicated;
    // The base chains' records, indexed as the lines ask for them.
    std::unique_ptr<detail::ChainRecords> chain_records;
    std::shared_ptr<ErrorReporter> error_reporter;
    std::string current_source_id;
    // The taking of a trait whose copied lines are being visited.
    TraitImpl const* current_taking = nullptr;
    std::unique_ptr<detail::PointerTable<ModelDeclaration, bool>> chains_taking_traits;
    // The models chainTakesTraits walked to its answer, a list reused from call to call.
    std::vector<ModelDeclaration const*> chain_walked;
    bool traits_checked_first = false;
    std::vector<ModelDeclaration*> checked_first;
    // Whether the models' own lines were recorded by the first binding of
    // types, as they are when the check runs first.
    bool own_lines_recorded = false;
    // The models' own lines that refuseBaseRedeclarationsFirst found
    // declaring a member of the base chain again: the walk refuses them
    // without asking the chain again (the trait lines' copies it walks are
    // asked).
    bool base_redeclarations_known = false;
    std::unordered_set<VarAssignment const*> refused_over_base;
    std::size_t taking_depth = 0;
    // By model and path, the first declaration standing past that model's
    // own line declaring the path again.
    std::map<std::pair<ModelDeclaration const*, std::string>, VarAssignPtr> past_refused_lines;
    // The errors of the check made first, by model, in the order made.
    std::vector<std::shared_ptr<ErrorReporter>> held_errors;
    std::unordered_map<ModelDeclaration const*, std::size_t> held_at;
    // The models firstDeclaration passed by, a list reused from call to call.
    std::vector<ModelDeclaration const*> passed_owners;
};

}  // namespace Kelvo
