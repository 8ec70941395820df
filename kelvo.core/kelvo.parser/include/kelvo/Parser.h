#pragma once

#include <kelvo/Node.h>

#include <string>

namespace Kelvo {

class ErrorReporter;

class Parser {
public:
    // Parses one model text into a document. Syntax errors go to `reporter`
    // with `source_id`; the document holds whatever declarations could be
    // built and is never empty. Nothing is thrown for any content of `text`.
    static DocPtr parse(const std::string& text, const std::string& source_id,
                        ErrorReporter& reporter);
};

}  // namespace Kelvo
