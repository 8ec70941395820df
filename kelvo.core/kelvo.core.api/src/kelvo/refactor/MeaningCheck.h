#pragma once

// Whether a refactoring's edits keep what the models mean. Mirroring the
// lookup rules one by one misses the road the next rule adds, so the result
// itself is checked: the edits are applied to the texts of every document
// the analysis knows, the edited texts are analysed afresh beside the
// unedited ones, and the two analyses are compared. The edited world must
// report no error the unedited one does not, every reference must name the
// same declaration (under its new name or in its new place) or, when it
// names nothing, still name nothing, no member may come to implement or stop
// implementing a trait's member, and no reference may come to name a model
// or document-level value of a bundle its own bundle does not depend on (a
// bundle the edits create has no dependants, and no bundle depends on the
// empty namespace). The names a trait's own body
// uses count as references whether or not a model implements the trait.

#include "kelvo/refactor/TraitBodies.h"

#include <kelvo/DocumentContext.h>
#include <kelvo/Node.h>
#include <kelvo/RefactorReplaceOp.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Kelvo::Analysis {
class AnalysisContext;
}

namespace Kelvo::Refactor {

// The edits one known document receives, positioned on its tokens.
struct DocumentEdits {
    DocPtr document;
    std::vector<ReplaceOp> ops;
};

// Where a refactoring puts what it moves, as an editor places it: a
// document that moves as a whole gets a new namespace; a moved model that
// shares its document with other members leaves it for a document of its own.
struct Relocation {
    // The namespace a document will have; nothing when it keeps its own.
    std::function<std::optional<std::vector<std::string>>(const DocPtr&)> document_namespace;
    ModelDeclPtr leaving_model;
    std::vector<std::string> leaving_namespace;
};

// The analysis the documents of one refactoring come from.
class AnalysedWorld {
public:
    // `what` starts every refusal ("Cannot rename A.B to C"). Throws
    // std::invalid_argument when a given document was never analysed or its
    // analysis was released, or when the documents come from different analyses.
    AnalysedWorld(const std::vector<DocPtr>& documents, std::string what);

    // Throws std::invalid_argument, naming the first reference or error that
    // would change, when the edited documents do not mean what they mean now.
    void refuseChangeOfMeaning(const std::vector<DocumentEdits>& edits, const Relocation& relocation) const;

    // The operations positioned on the files as stored: a file that starts
    // with a byte-order mark has it in front of its first line. Throws
    // std::invalid_argument when a file to edit no longer holds the text it
    // was analysed with.
    std::vector<ReplaceOp> asStored(std::vector<ReplaceOp> ops) const;

    const std::string& description() const { return what; }

    // The member path of the attribute or method the refactoring renames: a
    // change in which members implement or override one another is told at
    // that declaration where it is one of them.
    void renamesMember(std::string member_path) { touched = std::move(member_path); }

    // Whether a bundle of that name is known.
    bool hasBundle(const std::string& name) const;

    // Where the configuration file of the bundle of that name writes the
    // name ("file:line:column"); empty when the bundle has none.
    std::string configurationOf(const std::string& name) const;

    // Where a configuration file on the searched paths writes the name of a
    // bundle that holds no analysed document ("file:line:column"); empty
    // when no such configuration names it.
    std::string configurationWithoutDocuments(const std::string& name) const;

    // Where the analysis reported an error told as `text` ("SymbolAlreadyDefined (P)")
    // in one of the files `sources` names ("file:line:column"); empty for none.
    std::string reportedAt(const std::string& text, const std::set<std::string>& sources) const;

    // Whether a method of that name is written among the lines of the model
    // other than as one of its own methods (in a block, where the parser
    // keeps none).
    bool writesMethodInBlock(const ModelDeclPtr& model, const std::string& name) const;

    // The trait bodies of the analysis, their names bound.
    std::shared_ptr<const TraitBodies> traitBodies() const;

private:
    std::string what;
    std::string touched;
    std::shared_ptr<Analysis::AnalysisContext> analysis;
    std::vector<std::shared_ptr<DocumentContext>> entries;
};

}  // namespace Kelvo::Refactor
