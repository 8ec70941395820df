#pragma once

// Span helpers shared by the refactoring visitors. Spans come from tokens only,
// never from the source text.

#include <kelvo/Document.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/RefactorReplaceOp.h>
#include <kelvo/Token.h>

#include <cstddef>
#include <string>

namespace Kelvo::Refactor {

// The replacement of a single token.
inline ReplaceOp tokenSpanOp(const std::string& source_id, const Token& token, const std::string& new_content)
{
    return ReplaceOp{source_id, token.line, token.column, token.line, token.column + token.lexeme.size(),
                     new_content};
}

// The replacement of a non-empty token path from its first token up to and
// including the token at `end_index`.
inline ReplaceOp pathSpanOp(const std::string& source_id, const TokenVector& path, std::size_t end_index,
                            const std::string& new_content)
{
    const Token& first = path.front();
    const Token& end = path.at(end_index);
    return ReplaceOp{source_id, first.line, first.column, end.line, end.column + end.lexeme.size(), new_content};
}

inline std::string sourceIdOf(const DocPtr& document) { return document ? document->getSourceId() : std::string(); }

// The model's namespace and name joined with ".", the name alone without namespace.
inline std::string qualifiedName(const ModelDeclaration& model) { return model.getNameWithNamespace("."); }

}  // namespace Kelvo::Refactor
