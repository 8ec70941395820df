#include <kelvo/RefactorToolkit.h>

#include "kelvo/refactor/KnownDocuments.h"
#include "kelvo/refactor/MoveAndRenameModelVisitor.h"
#include "kelvo/refactor/RefactorNames.h"
#include "kelvo/refactor/RenameAttributeVisitor.h"
#include "kelvo/refactor/RenameMethodVisitor.h"
#include "kelvo/refactor/RenameNamespaceVisitor.h"

#include <kelvo/Document.h>
#include <kelvo/Utils.h>

#include <unordered_set>
#include <utility>

namespace Kelvo::Refactor {

namespace {

// Walks the given documents for their edits, then every other known
// document for nothing but the refusals: whether an operation can be done
// does not depend on which documents are to receive its edits.
template <typename Visitor>
std::vector<ReplaceOp> walk(const std::vector<Kelvo::DocPtr>& documents, const std::vector<Kelvo::DocPtr>& known,
                            Visitor visitor) {
    std::unordered_set<const Document*> given;
    for (const auto& document : documents) {
        if (!document) continue;
        given.insert(document.get());
        document->accept(visitor);
    }
    std::vector<ReplaceOp> ops = visitor.getReplaceOps();
    // What the caller did not ask about is not logged about either.
    if constexpr (requires { visitor.stopLogging(); }) visitor.stopLogging();
    for (const auto& document : known) {
        if (!given.count(document.get())) document->accept(visitor);
    }
    return ops;
}

// The three model operations differ only in the inputs they give the visitor.
std::vector<ReplaceOp> moveAndRename(const std::vector<DocPtr>& documents, std::string old_name_with_namespace,
                                     std::string new_namespace, std::string new_name) {
    const std::vector<DocPtr> known = knownDocuments(documents);
    return walk(documents, known,
                MoveAndRenameModelVisitor(known, std::move(old_name_with_namespace), std::move(new_namespace),
                                          std::move(new_name)));
}

// The names to write come without backticks: the visitors quote what needs it.
std::string newName(const std::string& text) { return bareName(text, "the new name"); }

std::string newNamespace(const std::string& text) {
    return Utils::join(namespaceSegments(text, "the new namespace"), ".", 0);
}

}  // namespace

std::vector<ReplaceOp> Toolkit::renameModel(std::vector<Kelvo::DocPtr> documents, std::string old_name_with_namespace,
                                            std::string new_name) {
    new_name = newName(new_name);
    std::vector<std::string> pieces = Utils::split(old_name_with_namespace, ".");
    pieces.pop_back();  // split always gives at least one piece
    std::string new_namespace = Utils::join(pieces, ".", 0);
    return moveAndRename(documents, std::move(old_name_with_namespace), std::move(new_namespace), std::move(new_name));
}

std::vector<ReplaceOp> Toolkit::moveModel(std::vector<Kelvo::DocPtr> documents, std::string model_name_with_namespace,
                                          std::string new_namespace) {
    new_namespace = newNamespace(new_namespace);
    std::string new_name = Utils::split(model_name_with_namespace, ".").back();
    return moveAndRename(documents, std::move(model_name_with_namespace), std::move(new_namespace),
                         std::move(new_name));
}

std::vector<ReplaceOp> Toolkit::moveAndRenameModel(std::vector<Kelvo::DocPtr> documents,
                                                   std::string model_name_with_namespace, std::string new_namespace,
                                                   std::string new_name) {
    new_namespace = newNamespace(new_namespace);
    new_name = newName(new_name);
    return moveAndRename(documents, std::move(model_name_with_namespace), std::move(new_namespace),
                         std::move(new_name));
}

std::vector<ReplaceOp> Toolkit::renameNamespace(std::vector<Kelvo::DocPtr> documents, std::string old_namespace,
                                                std::string new_namespace) {
    new_namespace = newNamespace(new_namespace);
    const std::vector<DocPtr> known = knownDocuments(documents);
    return walk(documents, known, RenameNamespaceVisitor(known, std::move(old_namespace), std::move(new_namespace)));
}

std::vector<ReplaceOp> Toolkit::renameAttribute(std::vector<Kelvo::DocPtr> documents, std::string old_name_with_path,
                                                std::string new_name) {
    new_name = newName(new_name);
    return walk(documents, knownDocuments(documents),
                RenameAttributeVisitor(std::move(old_name_with_path), std::move(new_name)));
}

std::vector<ReplaceOp> Toolkit::renameMethod(std::vector<Kelvo::DocPtr> documents, std::string old_name_with_path,
                                             std::string new_name) {
    new_name = newName(new_name);
    return walk(documents, knownDocuments(documents),
                RenameMethodVisitor(std::move(old_name_with_path), std::move(new_name)));
}

}  // namespace Kelvo::Refactor
