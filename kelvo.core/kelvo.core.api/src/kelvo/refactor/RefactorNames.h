#pragma once

// Names for the refactoring visitors: the names a refactoring is asked to
// write, taken from the caller's text (each segment plain or between
// backticks; a name that model text cannot express is refused before anything
// is computed).

#include <cstddef>
#include <string>
#include <vector>

namespace Kelvo::Refactor {

// The segments of a dotted name such as "A.`my part`", without their
// backticks; the empty text gives no segment. Throws std::invalid_argument,
// saying why, when a segment is empty, contains a backtick, a dot or a line
// break, or when a backtick is not closed. `what` names the argument in the
// message.
std::vector<std::string> namespaceSegments(const std::string& text, const char* what);

// One bare name, plain or between backticks, without its backticks. Throws
// std::invalid_argument as above, and for a name with more than one segment.
std::string bareName(const std::string& text, const char* what);

// A dotted name the toolkit is to find, in the form analysis gives names:
// backticks taken off each segment written between them. A text that no
// model text could write is kept as it is (it then matches nothing).
std::string plainName(const std::string& text);

// The segments of a namespace the toolkit was given, none for the empty text.
std::vector<std::string> splitNamespace(const std::string& ns);

// Whether a one-token type path names a built-in type rather than a model.
bool isPrimitiveTypeName(const std::string& name);

}  // namespace Kelvo::Refactor
