#pragma once

// Span helpers shared by the refactoring visitors. Spans come from tokens and
// from the document's record of the names it writes between backticks, never
// from the source text.

#include <kelvo/Document.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/RefactorReplaceOp.h>
#include <kelvo/Token.h>
#include <kelvo/Tokenizer.h>
#include <kelvo/Utils.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kelvo::Refactor {

inline std::string sourceIdOf(const DocPtr& document) { return document ? document->getSourceId() : std::string(); }

// Bytes the text spends on a token: a name written between backticks
// (`my model`) spans its backticks as well.
inline std::uint64_t writtenWidth(const DocPtr& document, const Token& token) {
    return token.lexeme.size() + (document && document->isQuotedName(token) ? 2 : 0);
}

// A name as model text writes it: a dotted name segment by segment, and a
// segment that is not a plain identifier (a space, a leading digit, a
// keyword) between backticks.
inline std::string writtenName(const std::string& name) {
    std::string written;
    for (const std::string& segment : Utils::split(name, ".")) {
        if (!written.empty()) {
            written += ".";
        }
        ErrorReporter reporter;
        const TokenVector tokens = Tokenizer::tokenize(segment.data(), segment.size(), std::string(), reporter);
        const bool plain = tokens.size() == 2 && tokens.front().type == TokenType::Identifier &&
                           tokens.front().lexeme == segment && segment.front() != '`';
        written += plain || segment.empty() ? segment : "`" + segment + "`";
    }
    return written;
}

// The replacement of a single token, as written, by `new_name`.
inline ReplaceOp tokenSpanOp(const DocPtr& document, const Token& token, const std::string& new_name) {
    return ReplaceOp{
        sourceIdOf(document), token.line, token.column, token.line, token.column + writtenWidth(document, token),
        writtenName(new_name)};
}

// The replacement of a non-empty token path, as written, from its first token
// up to and including the token at `end_index`, by `new_name`.
inline ReplaceOp pathSpanOp(const DocPtr& document, const TokenVector& path, std::size_t end_index,
                            const std::string& new_name) {
    const Token& first = path.front();
    const Token& end = path.at(end_index);
    return ReplaceOp{sourceIdOf(document), first.line, first.column, end.line, end.column + writtenWidth(document, end),
                     writtenName(new_name)};
}

// The model's namespace and name joined with ".", the name alone without namespace.
inline std::string qualifiedName(const ModelDeclaration& model) { return model.getNameWithNamespace("."); }

}  // namespace Kelvo::Refactor
