#pragma once

// Helpers for the context API tests: a scratch directory that builds bundle
// trees on disk, errors reduced to what the tests compare, and the log.

#include <kelvo/testing/ErrorAt.h>
#include <kelvo/Error.h>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace Kelvo::Testing {

inline std::filesystem::path dataDir() { return std::filesystem::path(KELVO_TEST_DATA_DIR); }

// Root may read and list what permissions close to others.
inline bool runsAsRoot() { return ::geteuid() == 0; }

// The text parameter of an error, or "<no parameter>".
inline std::string stringParameterOf(const Kelvo::ErrorPtr& error) {
    auto with_parameter = std::dynamic_pointer_cast<Kelvo::StringParameterError>(error);
    return with_parameter ? with_parameter->getStringParameter() : "<no parameter>";
}

// A fresh directory below the test's temporary directory, removed afterwards;
// named after the test and the process, so that runs of the tests from
// several build trees at once do not share it.
class ScratchDir {
public:
    ScratchDir() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        root = std::filesystem::path(testing::TempDir()) / ("kelvo_api_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // Writes `text` to the relative path, creating its directories.
    std::filesystem::path write(const std::string& relative, const std::string& text) const {
        const std::filesystem::path path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path root;
};

// Everything the default logger writes while this lives, as "level|text" lines.
class CapturedLog {
public:
    CapturedLog() : previous(spdlog::default_logger()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(text);
        sink->set_pattern("%l|%v");
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("captured", sink));
    }
    ~CapturedLog() { spdlog::set_default_logger(previous); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::string str() const { return text.str(); }

private:
    std::ostringstream text;
    std::shared_ptr<spdlog::logger> previous;
};

}  // namespace Kelvo::Testing
