#include <kelvo/Utils.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

std::size_t commonLeadingCount(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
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

// Closes the descriptor however the read ends.
struct OpenFile {
    int descriptor = -1;
    ~OpenFile() {
        if (descriptor >= 0) ::close(descriptor);
    }
};

// Reads the open file to its end into `content`; the size is only a hint
// (the file may change meanwhile). Bytes go straight into the text: no stream
// buffer, no copy.
ReadOutcome readToEnd(int descriptor, std::size_t size_hint, std::string& content) {
    std::size_t used = 0;
    content.resize(size_hint + 1);  // one byte more sees the end without growing
    while (true) {
        if (used == content.size()) content.resize(content.size() * 2);
        const ssize_t got = ::read(descriptor, content.data() + used, content.size() - used);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            // A read that stops part-way must not pass for the whole file.
            return failedAt(ReadStop::Read, errno);
        }
        used += static_cast<std::size_t>(got);
    }
    content.resize(used);
    return {};
}

// Reads the whole regular file into `content`, a leading UTF-8 byte-order mark
// dropped. Never throws for a file-system failure. Model files are many and
// small: one look at the path, one open and plain reads keep the cost per
// file low.
ReadOutcome readWhole(const std::filesystem::path& path, std::string& content) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return failedAt(ReadStop::Open, errno);
    // A directory opens on some platforms but cannot be read; a pipe or a
    // device would make the read wait for a writer.
    if (S_ISDIR(status.st_mode)) return failedAt(ReadStop::Open, EISDIR);
    if (!S_ISREG(status.st_mode)) return {ReadStop::Open, "not a regular file"};

    errno = 0;
    OpenFile file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.descriptor < 0) return failedAt(ReadStop::Open, errno);
    ReadOutcome outcome = readToEnd(file.descriptor, static_cast<std::size_t>(status.st_size), content);
    if (outcome.stop != ReadStop::None) return outcome;
    static constexpr char byte_order_mark[] = "\xEF\xBB\xBF";
    if (content.compare(0, 3, byte_order_mark) == 0) content.erase(0, 3);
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
