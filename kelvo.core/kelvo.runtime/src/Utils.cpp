#include <kelvo/Utils.h>

#include <cerrno>
#include <fstream>
#include <system_error>
#include <stdexcept>

namespace Kelvo::Utils {

std::vector<std::string> split(const std::string& s, const std::string& delimiter) {
    // An empty delimiter would never advance: the whole text is one piece.
    if (delimiter.empty()) return {s};
    std::vector<std::string> pieces;
    std::size_t position = 0;
    while (true) {
        const std::size_t match = s.find(delimiter, position);
        if (match == std::string::npos) {
            pieces.push_back(s.substr(position));
            return pieces;
        }
        pieces.push_back(s.substr(position, match - position));
        position = match + delimiter.size();
    }
}

std::string join(const std::vector<std::string>& strings, const std::string& separator, std::size_t start) {
    std::string joined;
    for (std::size_t i = start; i < strings.size(); ++i) {
        if (i != start) joined += separator;
        joined += strings[i];
    }
    return joined;
}

namespace {

// Where reading a file stopped, and the file system's reason.
enum class ReadStop { None, Open, Read };

struct ReadOutcome {
    ReadStop stop = ReadStop::None;
    std::string reason;
};

ReadOutcome failedAt(ReadStop stop, int error) {
    return {stop, std::error_code(error != 0 ? error : EIO, std::generic_category()).message()};
}

// Reads the whole regular file into `content`, a leading UTF-8 byte-order mark
// dropped. Never throws for a file-system failure.
ReadOutcome readWhole(const std::filesystem::path& path, std::string& content) {
    std::error_code status_error;
    const auto status = std::filesystem::status(path, status_error);
    if (status_error) return {ReadStop::Open, status_error.message()};
    // A directory opens on some platforms but cannot be read; a pipe or a
    // device would make the read wait for a writer.
    if (std::filesystem::is_directory(status)) return failedAt(ReadStop::Open, EISDIR);
    if (!std::filesystem::is_regular_file(status)) return {ReadStop::Open, "not a regular file"};

    errno = 0;
    std::ifstream file(path);
    if (!file.is_open()) return failedAt(ReadStop::Open, errno);

    char head[3] = {};
    std::size_t got = 0;
    while (got < 3) {
        const int c = file.get();
        if (c == std::char_traits<char>::eof()) break;
        head[got++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    const bool bom = got == 3 && static_cast<unsigned char>(head[0]) == 0xEF &&
                     static_cast<unsigned char>(head[1]) == 0xBB && static_cast<unsigned char>(head[2]) == 0xBF;
    if (!bom) content.assign(head, got);
    if (file.bad()) return failedAt(ReadStop::Read, errno);
    file.clear();

    // Read in blocks: large model files would otherwise be copied a character
    // at a time. The size is only a hint (the file may change meanwhile).
    std::error_code size_error;
    const auto size = std::filesystem::file_size(path, size_error);
    if (!size_error) content.reserve(static_cast<std::size_t>(size));
    char block[1 << 16];
    std::streamsize read = 0;
    while ((read = file.rdbuf()->sgetn(block, sizeof block)) > 0) {
        content.append(block, static_cast<std::size_t>(read));
    }
    // A read that stops part-way must not pass for the whole file.
    if (file.bad()) return failedAt(ReadStop::Read, errno);
    return {};
}

}  // namespace

std::string readFile(const std::filesystem::path& path) {
    std::string content;
    const ReadOutcome outcome = readWhole(path, content);
    if (outcome.stop == ReadStop::None) return content;
    const char* what = outcome.stop == ReadStop::Open ? "Failed to open file " : "Failed to read file ";
    throw std::runtime_error(what + std::string("\"") + path.string() + "\"");
}

std::optional<std::string> tryReadFile(const std::filesystem::path& path, std::string& reason) {
    std::string content;
    ReadOutcome outcome = readWhole(path, content);
    if (outcome.stop == ReadStop::None) return content;
    reason = std::move(outcome.reason);
    return std::nullopt;
}

}  // namespace Kelvo::Utils
