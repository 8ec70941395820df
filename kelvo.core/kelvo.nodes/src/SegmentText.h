#pragma once

// The dotted text of a segment list, read in place. The public helpers of
// Node take their list by value, which copies every token; the lookups that
// run for each member and each assignment use these instead.

#include <kelvo/Token.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace Kelvo::detail {

// Appends the lexemes of the first `count` segments joined with ".".
inline void appendSegments(std::string& out, TokenVector const& segments, std::size_t count)
{
    count = std::min(count, segments.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            out += '.';
        }
        out += segments[i].lexeme;
    }
}

inline std::string joinSegments(TokenVector const& segments, std::size_t count)
{
    std::string text;
    appendSegments(text, segments, count);
    return text;
}

// Whether the dotted text of all segments equals `name`, without building it.
inline bool segmentsEqual(TokenVector const& segments, std::string const& name)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) {
            if (at >= name.size() || name[at] != '.') {
                return false;
            }
            ++at;
        }
        const std::string& lexeme = segments[i].lexeme;
        if (name.compare(at, lexeme.size(), lexeme) != 0 || name.size() - at < lexeme.size()) {
            return false;
        }
        at += lexeme.size();
    }
    return at == name.size();
}

}  // namespace Kelvo::detail
