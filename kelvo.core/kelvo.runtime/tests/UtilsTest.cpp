/*
 * Tests the runtime's text and file helpers and its UUID generator: splitting and joining text,
 * reading a file whole with a leading byte order mark dropped, reporting why a path cannot be
 * read, and generating random UUIDs. The file tests share one fixture. It writes bytes into a
 * directory of its own for each process and removes that directory afterwards. The UUID tests
 * check the format, check that a thousand calls all differ, and check that a forked child does not
 * repeat identifiers its parent goes on to produce.
 */
#include <kelvo/Utils.h>
#include <kelvo/Uuid.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace fs = std::filesystem;
using Kelvo::Utils::join;
using Kelvo::Utils::readFile;
using Kelvo::Utils::split;
using Strings = std::vector<std::string>;

namespace {

TEST(Split, Pieces) {
    struct Case {
        std::string text, delimiter;
        Strings pieces;
    };
    // Delimiters are matched left to right without overlap, so "aXXXb" split on "XX" breaks after
    // the first two X and keeps the third. In these cases k delimiters give k + 1 pieces, empty
    // ones included, and an empty delimiter leaves the text whole.
    const Case cases[] = {
        {"", ".", {""}},
        {"a.b.c", ".", {"a", "b", "c"}},
        {"a.", ".", {"a", ""}},
        {".a", ".", {"", "a"}},
        {"a..b", ".", {"a", "", "b"}},
        {"aXYbXY", "XY", {"a", "b", ""}},
        {"aXXXb", "XX", {"a", "Xb"}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.text, c.delimiter), c.pieces) << c.text;
}

TEST(Join, FromIndex) {
    const Strings parts{"a", "b", "c"};
    // The separator holds quotes to show it is copied between parts verbatim; a start index at or
    // past the end gives an empty string rather than failing.
    const std::string separator = "\",\"";
    EXPECT_EQ(join(parts, separator, 0), "a\",\"b\",\"c");
    EXPECT_EQ(join(parts, separator, 1), "b\",\"c");
    EXPECT_EQ(join(parts, separator, 3), "");
    EXPECT_EQ(join(parts, separator, 7), "");
}

class ReadFile : public ::testing::Test {
protected:
    // The process id in the name keeps test processes that run at once from sharing or removing
    // each other's files.
    fs::path dir = fs::temp_directory_path() / ("kelvo-readfile-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir / name;
        // Binary mode writes the bytes as given, so the mark and the embedded NUL byte reach the
        // file unchanged.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(ReadFile, DropsOnlyALeadingByteOrderMark) {
    struct Case {
        std::string bytes, text;
    };
    // Only the full mark at the very start is dropped: two of its bytes alone stay, the mark later
    // in the text stays, and a NUL inside the text does not end it.
    const Case cases[] = {
        {"", ""},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBFmodel", "model"},
        {"\xEF\xBB\nx", "\xEF\xBB\nx"},
        {"ab", "ab"},
        {"a\nb\xEF\xBB\xBF", "a\nb\xEF\xBB\xBF"},
        {std::string("x\0y", 3), std::string("x\0y", 3)},
    };
    int n = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(readFile(write("f" + std::to_string(n++), c.bytes)), c.text);
    }
}

// The size the file system reports is only a hint: a large file comes whole,
// and so does a file reported as empty that has text (as those of /proc).
TEST_F(ReadFile, ReadsToTheEndWhateverSizeIsReported) {
    std::string large;
    for (int i = 0; large.size() < 300000; ++i) large += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(readFile(write("large", large)), large);
    // Confirms the premise: the file system reports zero bytes for this file, yet reading must
    // still return its Name: line.
    ASSERT_EQ(fs::file_size("/proc/self/status"), 0u);
    EXPECT_NE(readFile("/proc/self/status").find("Name:"), std::string::npos);
}

TEST_F(ReadFile, UnopenableFilesThrowWithThePath) {
    // A missing file and a directory must each fail to open in readFile, with the path named in
    // quotes.
    for (const fs::path& path : {dir / "x.kelvo", dir}) {
        try {
            readFile(path);
            ADD_FAILURE() << path;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), "Failed to open file \"" + path.string() + "\"");
        }
    }
}

// What cannot be read gives the file system's reason instead of an exception;
// a pipe is refused before it is opened, since opening it would wait for a
// writer.
TEST_F(ReadFile, UnreadableFilesGiveTheReasonWithoutThrowing) {
    const fs::path pipe = dir / "pipe.kelvo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Two links pointing at each other make a loop the system refuses to follow.
    fs::create_symlink(dir / "loop_b", dir / "loop_a");
    fs::create_symlink(dir / "loop_a", dir / "loop_b");
    const struct {
        fs::path path;
        std::string reason;
    } cases[] = {
        {dir / "missing.kelvo", "No such file or directory"},
        {dir, "Is a directory"},
        {pipe, "not a regular file"},
        {dir / "loop_a", "Too many levels of symbolic links"},
        {std::string(300, 'a') + ".kelvo", "File name too long"},
    };
    // Each unreadable path gives nullopt with the system's text as the reason, and readFile still
    // throws for it; the long name is relative to the working directory.
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(Kelvo::Utils::tryReadFile(c.path, reason), std::nullopt) << c.path;
        EXPECT_EQ(reason, c.reason) << c.path;
        EXPECT_THROW(readFile(c.path), std::runtime_error) << c.path;
    }
    std::string reason;
    // On success the mark is dropped as in readFile and the reason is left empty.
    EXPECT_EQ(Kelvo::Utils::tryReadFile(write("ok", "\xEF\xBB\xBFtext"), reason), "text");
    EXPECT_EQ(reason, "");
}

TEST(Uuid, FormatAndFreshness) {
    const std::regex format("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    // Each identifier has 36 characters in five hyphenated groups, and all thousand must differ.
    for (int i = 0; i < 1000; ++i) {
        const std::string uuid = Kelvo::Core::generateUuid();
        ASSERT_TRUE(std::regex_match(uuid, format)) << uuid;
        EXPECT_EQ(uuid[14], '4');  // random (version 4) UUIDs
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

// Randomness is drawn ahead of use; a forked child must not hand out the
// identifiers its parent still holds in reserve.
TEST(Uuid, ForkedChildDoesNotRepeatTheParentsIdentifiers) {
    Kelvo::Core::generateUuid();  // the parent holds unused randomness now
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child writes its one identifier to the pipe and leaves by _exit, which skips the exit
    // handlers and test teardown that belong to the parent.
    if (child == 0) {
        const std::string uuid = Kelvo::Core::generateUuid();
        const ssize_t written = write(channel[1], uuid.data(), uuid.size());
        _exit(written == static_cast<ssize_t>(uuid.size()) ? 0 : 1);
    }
    // Closing the parent's copy of the write end lets read return 0 if the child ends early, so
    // the loop below stops instead of waiting.
    close(channel[1]);
    char text[36] = {};
    std::size_t got = 0;
    // A read may return only part of the 36 bytes; the loop gathers them until the buffer is full,
    // the stream ends or an error occurs.
    while (got < sizeof text) {
        const ssize_t n = read(channel[0], text + got, sizeof text - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(got, sizeof text);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string from_child(text, sizeof text);
    std::set<std::string> parent;
    // The parent's next 300 identifiers are drawn after the fork from the state the child
    // inherited, and none of them may equal the child's.
    for (int i = 0; i < 300; ++i) parent.insert(Kelvo::Core::generateUuid());
    EXPECT_EQ(parent.count(from_child), 0u) << from_child;
}

}  // namespace
