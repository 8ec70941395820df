#pragma once

#include <kelvo/Node.h>
#include <kelvo/RefactorReplaceOp.h>

#include <string>
#include <vector>

namespace Kelvo::Refactor {

// Computes the replace operations that rename or move a model, rename a
// namespace, an attribute or a method across analysed documents. The
// documents are only read; null entries are skipped. The operations come in
// document order, then in the order the walk meets the places, unsorted and
// unmerged: the editor applies them (from last to first within a document).
//
// The result is worked out against every document the analysis of the given
// documents knows, whether given or not: the declaration is renamed or moved
// even where its document is not given, and every name an edit writes is
// resolved among all of them. The given documents only choose which
// documents receive edits, so a document's edits are the same whichever
// others are given with it, and an operation is refused alike.
//
// New names and namespaces are given plain or with a segment between
// backticks ("`my part`"); the operations write backticks where a name needs
// them. A new name that model text cannot express (empty, or containing a
// backtick, a dot or a line break) is refused with std::invalid_argument
// before anything is computed. The old name may be written as model text
// writes it, backticks included.
//
// A result is returned only when the edited models mean what they mean now:
// the edits are applied to the stored text of every document the analysis
// knows (moved documents placed as an editor places them), and the edited
// and the unedited texts are analysed afresh. The operation is refused with
// std::invalid_argument when the edited models would report an error the
// unedited ones do not, when a reference would name another declaration, or
// when a reference would name a model of a bundle its own bundle does not
// depend on (no bundle depends on the empty namespace: a reference from a
// bundle may not come to name a model there; documents outside every bundle
// see every bundle). The reason names the first such place
// (file:line:column), and the declarations concerned with their kind (model,
// const model, trait, attribute, method, document-level value, parameter,
// namespace): what a reference names before and after, or the two members
// that would clash. Documents that are not analysed (their context was
// released) or that come from different analyses are refused as well.
// Spans are byte columns of the files as stored: on the first line of a file
// that starts with a byte-order mark they count its three bytes.
class Toolkit {
public:
    // "A.B.Foo" -> "A.B.<new_name>".
    static std::vector<ReplaceOp> renameModel(std::vector<Kelvo::DocPtr> documents, std::string old_name_with_namespace,
                                              std::string new_name);
    // "A.B.Foo" -> "<new_namespace>.Foo".
    static std::vector<ReplaceOp> moveModel(std::vector<Kelvo::DocPtr> documents, std::string model_name_with_namespace,
                                            std::string new_namespace);
    // "A.B.Foo" -> "<new_namespace>.<new_name>" (just "<new_name>" for an empty namespace).
    static std::vector<ReplaceOp> moveAndRenameModel(std::vector<Kelvo::DocPtr> documents,
                                                     std::string model_name_with_namespace, std::string new_namespace,
                                                     std::string new_name);
    // Renames a folder: the documents of old_namespace and of the namespaces nested below it
    // move together ("A.B" -> "Q" makes "A.B.C" "Q.C"). Rewrites the written references the
    // move would break, as types and in values (static call qualifiers, const models,
    // document-level assignments).
    static std::vector<ReplaceOp> renameNamespace(std::vector<Kelvo::DocPtr> documents, std::string old_namespace,
                                                  std::string new_namespace);
    // old_name_with_path: the owning model's qualified name, ".", the attribute's path ("A.B.Foo.a.b").
    static std::vector<ReplaceOp> renameAttribute(std::vector<Kelvo::DocPtr> documents, std::string old_name_with_path,
                                                  std::string new_name);
    // old_name_with_path: the owning model's qualified name, ".", the method's name ("A.B.Foo.m").
    static std::vector<ReplaceOp> renameMethod(std::vector<Kelvo::DocPtr> documents, std::string old_name_with_path,
                                               std::string new_name);
};

}  // namespace Kelvo::Refactor
