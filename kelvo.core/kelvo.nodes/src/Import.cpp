/*
 * Import node holding a path token, alias tokens and annotations. It also keeps a weak link to the
 * imported document, so the import never keeps that document alive. unbind drops the link, after
 * which getSourceId yields an empty string.
 */
#include <kelvo/Import.h>

#include "NodeAllocation.h"

#include <kelvo/Annotation.h>
#include <kelvo/Document.h>

#include <utility>

namespace Kelvo {

Import::Import(Token p, TokenVector const& a, std::vector<AnnotationPtr> const& an)
    : Node(NodeType::Import), path_token(p), alias(a), annotations(an) {}

Import::~Import() = default;

ImportPtr Import::create(Token path_token, TokenVector const& alias, std::vector<AnnotationPtr> const& annotations) {
    return detail::makeNode<Import>(
        [&](void* memory) { new (memory) Import(std::move(path_token), alias, annotations); });
}

void Import::unbind() { document.reset(); }

Token Import::getPathToken() const { return path_token.get(); }
TokenVector& Import::getAlias() { return alias.tokens(); }
std::vector<AnnotationPtr>& Import::getAnnotations() { return annotations; }

// For a String token the surrounding quotes are stripped, so "a/b" in quotes becomes a/b; other
// token types return the lexeme unchanged.
std::string Import::getPath() const {
    const std::string_view lexeme = path_token.lexeme();
    if (path_token.type() != TokenType::String) {
        return std::string(lexeme);
    }
    // A string token made by a factory carries no quotes and may be shorter
    // than two characters; nothing is left of such a lexeme.
    if (lexeme.size() < 2) {
        return std::string();
    }
    return std::string(lexeme.substr(1, lexeme.size() - 2));
}

DocPtr Import::getDocument() const { return document.lock(); }
void Import::setDocument(DocPtr d) { document = std::move(d); }

// Empty when no document was set or the document has since been destroyed.
std::string Import::getSourceId() const {
    const DocPtr bound = document.lock();
    return bound ? bound->getSourceId() : std::string();
}

}  // namespace Kelvo
