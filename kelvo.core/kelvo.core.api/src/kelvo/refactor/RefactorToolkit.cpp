#include <kelvo/RefactorToolkit.h>

#include "kelvo/refactor/MoveAndRenameModelVisitor.h"
#include "kelvo/refactor/RefactorNames.h"
#include "kelvo/refactor/RenameAttributeVisitor.h"
#include "kelvo/refactor/RenameMethodVisitor.h"
#include "kelvo/refactor/RenameNamespaceVisitor.h"

#include <kelvo/Document.h>
#include <kelvo/Utils.h>

#include <utility>

namespace Kelvo::Refactor {

namespace {

template <typename Visitor>
std::vector<ReplaceOp> walk(const std::vector<Kelvo::DocPtr>& documents, Visitor visitor) {
    for (const auto& document : documents) {
        if (document) document->accept(visitor);
    }
    return visitor.getReplaceOps();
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
    return walk(documents, MoveAndRenameModelVisitor(documents, std::move(old_name_with_namespace),
                                                     std::move(new_namespace), std::move(new_name)));
}

std::vector<ReplaceOp> Toolkit::moveModel(std::vector<Kelvo::DocPtr> documents, std::string model_name_with_namespace,
                                          std::string new_namespace) {
    new_namespace = newNamespace(new_namespace);
    std::string new_name = Utils::split(model_name_with_namespace, ".").back();
    return walk(documents, MoveAndRenameModelVisitor(documents, std::move(model_name_with_namespace),
                                                     std::move(new_namespace), std::move(new_name)));
}

std::vector<ReplaceOp> Toolkit::moveAndRenameModel(std::vector<Kelvo::DocPtr> documents,
                                                   std::string model_name_with_namespace, std::string new_namespace,
                                                   std::string new_name) {
    new_namespace = newNamespace(new_namespace);
    new_name = newName(new_name);
    return walk(documents, MoveAndRenameModelVisitor(documents, std::move(model_name_with_namespace),
                                                     std::move(new_namespace), std::move(new_name)));
}

std::vector<ReplaceOp> Toolkit::renameNamespace(std::vector<Kelvo::DocPtr> documents, std::string old_namespace,
                                                std::string new_namespace) {
    new_namespace = newNamespace(new_namespace);
    return walk(documents, RenameNamespaceVisitor(documents, std::move(old_namespace), std::move(new_namespace)));
}

std::vector<ReplaceOp> Toolkit::renameAttribute(std::vector<Kelvo::DocPtr> documents, std::string old_name_with_path,
                                                std::string new_name) {
    new_name = newName(new_name);
    return walk(documents, RenameAttributeVisitor(std::move(old_name_with_path), std::move(new_name)));
}

std::vector<ReplaceOp> Toolkit::renameMethod(std::vector<Kelvo::DocPtr> documents, std::string old_name_with_path,
                                             std::string new_name) {
    new_name = newName(new_name);
    return walk(documents, RenameMethodVisitor(std::move(old_name_with_path), std::move(new_name)));
}

}  // namespace Kelvo::Refactor
