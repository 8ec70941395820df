#include "kelvo/refactor/RefactorNames.h"

#include <kelvo/Utils.h>

#include <array>
#include <stdexcept>
#include <string_view>

namespace Kelvo::Refactor {

namespace {

[[noreturn]] void refuse(const std::string& text, const char* what, const char* reason) {
    throw std::invalid_argument("Cannot write " + std::string(what) + " \"" + text + "\": " + reason);
}

// A segment ends at a dot outside backticks; a backtick opens a segment only
// as its first character, and the closing one must end it. A quoted name
// runs to the next backtick, as the tokenizer reads it.
std::string nextSegment(const std::string& text, std::size_t& position, const char* what) {
    std::string segment;
    if (position < text.size() && text[position] == '`') {
        const std::size_t close = text.find('`', position + 1);
        if (close == std::string::npos) refuse(text, what, "a backtick is not closed");
        segment = text.substr(position + 1, close - position - 1);
        position = close + 1;
        if (position < text.size() && text[position] != '.') refuse(text, what, "a name cannot contain a backtick");
    } else {
        std::size_t end = text.find('.', position);
        if (end == std::string::npos) end = text.size();
        segment = text.substr(position, end - position);
        position = end;
        if (segment.find('`') != std::string::npos) refuse(text, what, "a name cannot contain a backtick");
    }
    if (segment.empty()) refuse(text, what, "a name cannot be empty");
    // Backticks can quote spaces inside a name, but nothing reads a name of spaces alone.
    if (segment.find_first_not_of(" \t") == std::string::npos) refuse(text, what, "a name cannot be only spaces");
    // Inside backticks a dot would be read as part of the name, yet member
    // paths and namespaces are given to the toolkit with dots between names.
    if (segment.find('.') != std::string::npos) refuse(text, what, "a name cannot contain a dot");
    if (segment.find('\n') != std::string::npos) refuse(text, what, "a name cannot contain a line break");
    return segment;
}

}  // namespace

std::vector<std::string> namespaceSegments(const std::string& text, const char* what) {
    std::vector<std::string> segments;
    if (text.empty()) return segments;
    std::size_t position = 0;
    while (true) {
        segments.push_back(nextSegment(text, position, what));
        if (position == text.size()) return segments;
        ++position;  // the dot between two segments
    }
}

std::string bareName(const std::string& text, const char* what) {
    std::vector<std::string> segments = namespaceSegments(text, what);
    if (segments.empty()) refuse(text, what, "a name cannot be empty");
    if (segments.size() > 1) refuse(text, what, "a name cannot contain a dot");
    return std::move(segments.front());
}

std::string plainName(const std::string& text) {
    if (text.find('`') == std::string::npos) return text;
    try {
        return Utils::join(namespaceSegments(text, "the name"), ".", 0);
    } catch (const std::invalid_argument&) {
        return text;
    }
}

std::vector<std::string> splitNamespace(const std::string& ns) {
    return ns.empty() ? std::vector<std::string>{} : Utils::split(ns, ".");
}

bool isPrimitiveTypeName(const std::string& name) {
    static constexpr std::array<std::string_view, 4> kPrimitiveTypes = {"Real", "Bool", "String", "Int"};
    for (const std::string_view primitive : kPrimitiveTypes) {
        if (name == primitive) return true;
    }
    return false;
}

}  // namespace Kelvo::Refactor
