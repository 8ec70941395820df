#pragma once

// Runs a piece of a test on a thread with a small stack. A walk whose stack
// grows with flat input (a long chain, a long list) may still pass on the main
// thread's 8 MiB; on 1 MiB it fails at sizes that real generated models reach.

#include <gtest/gtest.h>

#include <cstddef>
#include <exception>
#include <functional>

#include <pthread.h>

namespace Kelvo::Testing {

inline constexpr std::size_t small_stack_bytes = std::size_t{1} << 20;

// Runs `work` to its end on a new thread with a stack of `stack_bytes`; an
// exception it throws is rethrown here.
inline void runWithSmallStack(const std::function<void()>& work, std::size_t stack_bytes = small_stack_bytes) {
    struct Job {
        const std::function<void()>* work;
        std::exception_ptr thrown;
    } job{&work, nullptr};
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stack_bytes), 0);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            auto* running = static_cast<Job*>(argument);
            try {
                (*running->work)();
            } catch (...) {
                running->thrown = std::current_exception();
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(created, 0);
    pthread_join(thread, nullptr);
    if (job.thrown) {
        std::rethrow_exception(job.thrown);
    }
}

}  // namespace Kelvo::Testing
