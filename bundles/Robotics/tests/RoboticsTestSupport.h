#pragma once

// Small builders for the Robotics tests: the shared object builders, and a
// capture of what the default logger writes.

#include <kelvo/Object.h>
#include <kelvo/testing/ObjectBuilders.h>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>
#include <vector>

namespace RoboticsTest {

using Kelvo::Core::Any;
using Kelvo::Core::AnyVector;
using Kelvo::Core::Object;
using Kelvo::Core::ObjectPtr;

using Kelvo::Testing::hold;
using Kelvo::Testing::make;
using Kelvo::Testing::set;
using Kelvo::Testing::setList;

// Replaces the default logger while it lives; `lines` gives "<level> <message>"
// for every record since.
class LogCapture {
public:
    LogCapture() : ring(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64)), previous(spdlog::default_logger()) {
        ring->set_pattern("%l %v");
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", ring));
    }
    ~LogCapture() { spdlog::set_default_logger(previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (auto line : ring->last_formatted()) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            out.push_back(std::move(line));
        }
        return out;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> ring;
    std::shared_ptr<spdlog::logger> previous;
};

}  // namespace RoboticsTest
