#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Kelvo::Utils {

// The pieces of `s` between occurrences of `delimiter` (empty pieces kept).
std::vector<std::string> split(const std::string& s, const std::string& delimiter);

// The elements from index `start` on, with `separator` between neighbours.
std::string join(const std::vector<std::string>& strings, const std::string& separator, std::size_t start);

// How many leading elements two segment lists (namespaces, paths) share.
std::size_t commonLeadingCount(const std::vector<std::string>& a, const std::vector<std::string>& b);

// The whole file, without a leading UTF-8 byte-order mark. Throws std::runtime_error
// when the file cannot be opened or read completely.
std::string readFile(const std::filesystem::path& path);

// As readFile, without throwing: the text, or nothing with the reason in `reason`
// (the file system's message, such as "Permission denied"). Only a regular file
// (links followed) is read: a directory, a pipe or a device is refused, so a read
// never waits on one.
std::optional<std::string> tryReadFile(const std::filesystem::path& path, std::string& reason);

}  // namespace Kelvo::Utils
