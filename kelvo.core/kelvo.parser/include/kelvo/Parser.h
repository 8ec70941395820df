#pragma once

#include <kelvo/Document.h>
#include <kelvo/Node.h>
#include <kelvo/Token.h>

#include <string>

namespace Kelvo {

class ErrorReporter;

namespace detail {
class LexedText;
}

class Parser {
public:
    // Parses one model text into a document. Syntax errors go to `reporter`
    // with `source_id`; the document holds whatever declarations could be
    // built and is never empty. Nothing is thrown for any content of `text`.
    static DocPtr parse(const std::string& text, const std::string& source_id, ErrorReporter& reporter);

private:
    // The positions of the identifier tokens that `text` writes between
    // backticks, in text order.
    static Document::QuotedNames findQuotedNames(const std::string& text, const detail::LexedText& tokens);
};

}  // namespace Kelvo
