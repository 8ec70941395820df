// Drives the parse entry, and the tokenizer beneath it, on arbitrary bytes.
// Any crash, sanitizer report, leak, hang or broken invariant is a fault.
#include <kelvo/ErrorReporter.h>
#include <kelvo/Parser.h>
#include <kelvo/Tokenizer.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The token list ends with exactly one EndOfInput token, tokens come in text
// order, and no token or error lies past the end of the text.
void checkTokens(const std::string& text) {
    Kelvo::ErrorReporter reporter;
    const Kelvo::TokenVector tokens =
        Kelvo::Tokenizer::tokenize(text.data(), text.size(), "fuzz.kelvo", reporter);
    if (tokens.empty() || tokens.back().type != Kelvo::TokenType::EndOfInput) __builtin_trap();
    const Kelvo::Token& end = tokens.back();
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        const Kelvo::Token& token = tokens[i];
        if (token.type == Kelvo::TokenType::EndOfInput || token.line == 0 || token.column == 0) {
            __builtin_trap();
        }
        if (token.line > end.line || (token.line == end.line && token.column >= end.column)) {
            __builtin_trap();
        }
        if (i > 0) {
            const Kelvo::Token& before = tokens[i - 1];
            if (token.line < before.line || (token.line == before.line && token.column <= before.column)) {
                __builtin_trap();
            }
        }
    }
    for (const auto& error : reporter) {
        if (error->getLine() == 0 || error->getLine() > end.line) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkTokens(text);

    Kelvo::ErrorReporter reporter;
    const Kelvo::DocPtr document = Kelvo::Parser::parse(text, "fuzz/input.kelvo", reporter);
    // A text full of errors still yields a document.
    if (!document) __builtin_trap();
    return 0;
}
