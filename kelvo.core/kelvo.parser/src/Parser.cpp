// The parse entry and the token-level machinery of the parser: walking the
// token list by lines and columns, reporting syntax errors and recovering.

#include "ParserImpl.h"

#include <kelvo/Document.h>
#include <kelvo/Parser.h>
#include <kelvo/Tokenizer.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <string>
#include <utility>

// Logs a misuse that ran the parser past the last token, naming the operation.
#define KELVO_LOG_END_OF_TOKENS(operation)                                                                   \
    spdlog::default_logger_raw()->log(spdlog::source_loc{__FILE__, __LINE__, operation}, spdlog::level::err, \
                                      "Unexpected end of tokens in {}", source_id)

namespace Kelvo {

DocPtr Parser::parse(const std::string& text, const std::string& source_id, ErrorReporter& reporter) {
    detail::LexedText tokens = detail::lexText(text.data(), text.size(), source_id, reporter);
    // Every loop of the grammar stops at EndOfInput; make sure there is one.
    if (tokens.empty() || tokens.type(tokens.size() - 1) != TokenType::EndOfInput) {
        line_t line = 1;
        col_t column = 1;
        if (!tokens.empty()) {
            const TokenView back = tokens.view(tokens.size() - 1);
            line = back.line;
            column = back.column + back.lexeme.size();
        }
        tokens.push(TokenType::EndOfInput, text.data() + text.size(), 0, line, column);
    }
    ParserImpl parser(tokens, source_id, reporter);
    DocPtr document = parser.parseDocument();
    document->setQuotedNames(findQuotedNames(text, tokens));
    return document;
}

Document::QuotedNames Parser::findQuotedNames(const std::string& text, const detail::LexedText& tokens) {
    Document::QuotedNames quoted;
    if (text.find('`') == std::string::npos) {
        return quoted;
    }
    // Tokens come in text order: walk the line starts along with them.
    line_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        const line_t token_line = tokens.line(index);
        const col_t token_column = tokens.column(index);
        if (tokens.type(index) != TokenType::Identifier || token_line == 0 || token_column == 0) {
            continue;
        }
        while (line < token_line) {
            const std::size_t feed = text.find('\n', line_start);
            if (feed == std::string::npos) {
                return quoted;
            }
            line_start = feed + 1;
            ++line;
        }
        const std::size_t offset = line_start + token_column - 1;
        if (offset < text.size() && text[offset] == '`') {
            quoted.emplace_back(token_line, token_column);
        }
    }
    return quoted;
}

ParserImpl::ParserImpl(const detail::LexedText& tokens, std::string source_id, ErrorReporter& reporter)
    : tokens(&tokens), last(tokens.size()), source_id(std::move(source_id)), reporter(reporter) {
    findSourceDirectory();
}

ParserImpl::ParserImpl(TokenVector& tokens, std::string source_id, ErrorReporter& reporter)
    : own_tokens(std::make_unique<detail::LexedText>(detail::LexedText::fromTokens(tokens))),
      tokens(own_tokens.get()),
      last(own_tokens->size()),
      source_id(std::move(source_id)),
      reporter(reporter) {
    findSourceDirectory();
}

void ParserImpl::findSourceDirectory() {
    auto slash = source_id.find_last_of("/\\");
    if (slash != std::string::npos) {
        source_directory = source_id.substr(0, slash + 1);
    }
}

void ParserImpl::logEndOfTokens(const char* operation) const { KELVO_LOG_END_OF_TOKENS(operation); }

TokenView ParserImpl::invalidToken() { return TokenView(TokenType::Invalid, 0, 0, {}); }

void ParserImpl::reportErrorAt(error_code_t code, line_t line, col_t column) {
    // A token was left out with an error of its own just where the parser
    // stopped, between the last token it took and the one it looks at, or
    // on the line of the error: what the parser misses there is that same
    // fault. An error placed at the first token of a line, where the
    // construct before that line ends, is not the line's.
    const std::optional<std::size_t> before = current == first ? std::nullopt : std::optional(current - 1);
    const std::optional<std::size_t> after = atEnd() ? std::nullopt : std::optional(current);
    const bool at_line_start = after && line == peekLine() && column == peekColumn() &&
                               (!before || lastLineOf(tokens->view(*before)) < line);
    if (tokens->lostTokenBetween(before, after) || (!at_line_start && tokens->lostTokenOn(line))) {
        return;
    }
    reportErrorAlways(code, line, column);
}

line_t ParserImpl::lastLineOf(const TokenView& token) {
    if (token.type != TokenType::MultilineString) {
        return token.line;
    }
    return token.line + static_cast<line_t>(std::count(token.lexeme.begin(), token.lexeme.end(), '\n'));
}

ParserImpl::TokenEnd ParserImpl::endOf(const TokenView& token) {
    if (token.type != TokenType::MultilineString) {
        return {token.line, static_cast<col_t>(token.column + token.lexeme.size())};
    }
    const std::size_t feed = token.lexeme.rfind('\n');
    if (feed == std::string_view::npos) {
        return {token.line, static_cast<col_t>(token.column + token.lexeme.size())};
    }
    return {lastLineOf(token), static_cast<col_t>(token.lexeme.size() - feed)};
}

void ParserImpl::reportErrorAlways(error_code_t code, line_t line, col_t column) {
    if (silent) {
        ++silent_faults;
        return;
    }
    reporter.reportError(Error::create(code, line, column, source_id));
}

void ParserImpl::reportNestingTooDeep(line_t line, col_t column) {
    if (silent) {
        ++silent_faults;
        return;
    }
    reporter.reportError(StringParameterError::create(ErrorCodes::NestingTooDeep, line, column, source_id,
                                                      "nesting limit " + std::to_string(max_nesting) + " exceeded"));
}

void ParserImpl::reportErrorAtCurrent(error_code_t code) { reportErrorAt(code, peekLine(), peekColumn()); }

void ParserImpl::reportErrorAtToken(error_code_t code, const TokenView& token) {
    reportErrorAt(code, token.line, token.column);
}

void ParserImpl::reportUnexpectedAfterPrevious() {
    if (current == first) {
        reportErrorAt(ErrorCodes::UnexpectedToken, 0, 0);
        return;
    }
    const TokenEnd after = endOf(tokens->view(current - 1));
    reportErrorAt(ErrorCodes::UnexpectedToken, after.line, after.column);
}

bool ParserImpl::followsUnclosedText() const {
    return current != first && !atEnd() && tokens->unclosedTextBetween(current - 1, current);
}

void ParserImpl::reportBracketLeftOpen() {
    // The bracket is the fault, whatever token of its last line was left
    // out; but a text left unclosed after it took in the rest of its lines,
    // closing it included, and is reported already.
    if (followsUnclosedText()) {
        return;
    }
    const TokenEnd after = endOf(tokens->view(current - 1));
    reportErrorAlways(ErrorCodes::UnexpectedToken, after.line, after.column);
}

void ParserImpl::skipUntilColumn(col_t column) {
    while (!atEnd() && currentType() != TokenType::EndOfInput && tokens->column(current) > column) {
        line_t line = currentLine();
        while (!atEnd() && currentType() != TokenType::EndOfInput && currentLine() == line) {
            ++current;
        }
    }
}

void ParserImpl::skipValueWithoutColon(col_t column) {
    // Read to learn where it ends, over the lines a bracket spans as any
    // value, and dropped; its own faults are not reported beside the colon.
    // A value that does not read to its end is dropped with its own line
    // only (and the lines right of `column`): a bracket it leaves open must
    // not take in the lines written after it.
    const std::size_t start = current;
    silent = true;
    silent_faults = 0;
    parseValue(peekLine());
    silent = false;
    if (silent_faults != 0) {
        current = start;
    }
    skipUntilColumn(column);
}

void ParserImpl::skipLineThenUntilColumn(col_t column) {
    if (atEnd()) {
        KELVO_LOG_END_OF_TOKENS("ParserImpl::skipLineThenUntilColumn");
        return;
    }
    line_t line = currentLine();
    while (!atEnd() && currentType() != TokenType::EndOfInput && currentLine() == line) {
        ++current;
    }
    skipUntilColumn(column);
}

bool ParserImpl::popBracket(BracketStack& brackets, TokenType opening, const TokenView& closing) {
    if (brackets.empty() || brackets.back() != opening) {
        reportErrorAtToken(ErrorCodes::UnexpectedToken, closing);
        return false;
    }
    brackets.pop_back();
    return true;
}

void ParserImpl::makeRelativeString(Token& token) const {
    // The lexeme is "@", a quote, the text and a quote; the text is relative to
    // the directory of the file that holds it.
    const std::string& lexeme = token.lexeme;
    const std::size_t text_length = lexeme.size() >= 3 ? lexeme.size() - 3 : 0;
    std::string string_lexeme;
    string_lexeme.reserve(source_directory.size() + text_length + 2);
    string_lexeme += '"';
    string_lexeme += source_directory;
    string_lexeme.append(lexeme, text_length == 0 ? 0 : 2, text_length);
    string_lexeme += '"';
    token.type = TokenType::String;
    token.lexeme = std::move(string_lexeme);
}

ParserImpl::Nesting::Nesting(ParserImpl& parser) : parser(parser), is_entered(parser.nesting < max_nesting) {
    if (is_entered) {
        ++parser.nesting;
    } else {
        parser.reportNestingTooDeep(parser.peekLine(), parser.peekColumn());
    }
}

ParserImpl::Nesting::~Nesting() {
    if (is_entered) {
        --parser.nesting;
    }
}

bool ParserImpl::checkHeight(std::size_t height, const TokenView& token) {
    if (height > max_nesting) {
        reportNestingTooDeep(token.line, token.column);
        return false;
    }
    return true;
}

}  // namespace Kelvo
