#pragma once

#include <kelvo/Position.h>
#include <kelvo/Token.h>

#include <cstddef>
#include <string>

namespace Kelvo {

class ErrorReporter;

// Turns the bytes of one model text into tokens in a single forward pass.
// Malformed pieces of text are reported to the reporter and skipped; the
// result always ends with one EndOfInput token.
class Tokenizer {
public:
    // Never throws for any content of the text; a NUL byte does not end it.
    static TokenVector tokenize(const char* text, std::size_t length, const std::string& source_id,
                                ErrorReporter& reporter);
};

}  // namespace Kelvo
