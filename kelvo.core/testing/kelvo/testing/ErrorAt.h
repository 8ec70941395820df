/*
 * Turns reported errors into plain values that tests compare with ==, where all four parts must
 * match. When an expectation fails, they print through operator<< as {code, line, column,
 * "source"}.
 */
#pragma once

// What tests compare of a reported error: its code, position and source.

#include <kelvo/Error.h>

#include <ostream>
#include <string>
#include <vector>

namespace Kelvo::Testing {

struct ErrorAt {
    error_code_t code;
    line_t line;
    col_t column;
    std::string source_id;
    bool operator==(const ErrorAt& other) const {
        return code == other.code && line == other.line && column == other.column && source_id == other.source_id;
    }
};

inline std::ostream& operator<<(std::ostream& out, const ErrorAt& error) {
    return out << "{" << error.code << ", " << error.line << ", " << error.column << ", \"" << error.source_id << "\"}";
}

// One entry per error, in the order the collection yields them.
inline std::vector<ErrorAt> errorsOf(const Kelvo::Errors& errors) {
    std::vector<ErrorAt> result;
    for (const auto& error : errors) {
        result.push_back({error->getErrorCode(), error->getLine(), error->getColumn(), error->getSourceId()});
    }
    return result;
}

}  // namespace Kelvo::Testing
