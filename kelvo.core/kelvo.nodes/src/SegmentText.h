#pragma once

// The dotted text of a segment list (a TokenVector or a node's compact
// list), read in place. The public helpers of
// Node take their list by value, which copies every token; the lookups that
// run for each member and each assignment use these instead.

#include <kelvo/Token.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvo::detail {

// Appends the lexemes of the first `count` segments joined with ".".
template <typename Segments>
void appendSegments(std::string& out, Segments const& segments, std::size_t count) {
    count = std::min(count, segments.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            out += '.';
        }
        out += segments[i].lexeme;
    }
}

template <typename Segments>
std::string joinSegments(Segments const& segments, std::size_t count) {
    std::string text;
    appendSegments(text, segments, count);
    return text;
}

// Whether the dotted text of all segments equals `name`, without building it.
template <typename Segments>
bool segmentsEqual(Segments const& segments, std::string const& name) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) {
            if (at >= name.size() || name[at] != '.') {
                return false;
            }
            ++at;
        }
        const std::string_view lexeme = segments[i].lexeme;
        if (name.compare(at, lexeme.size(), lexeme) != 0 || name.size() - at < lexeme.size()) {
            return false;
        }
        at += lexeme.size();
    }
    return at == name.size();
}

}  // namespace Kelvo::detail
