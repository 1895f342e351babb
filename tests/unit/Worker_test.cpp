#include "core/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

using pelmora::Worker;

namespace {

// What a work throws is handed to the one who waits, of whatever kind, and only once: the thread
// ends without ending the program.
TEST(Worker, WhatTheWorkThrowsIsHandedToTheOneWhoWaits) {
    struct Case {
        const char* what;
        void (*work)();
        const char* expected;  // nullptr: nothing thrown
    };
    const Case cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, "bad_alloc"},
        {"an error", [] { throw std::runtime_error("the code page has no byte"); }, "the code page has no byte"},
        {"anything", [] { throw 42; }, "42"},
        {"nothing", [] {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Worker worker;
        worker.Start([&c](const std::atomic<bool>&) { c.work(); });
        std::exception_ptr error = worker.Wait();
        EXPECT_FALSE(worker.Started());
        if (!c.expected) {
            EXPECT_FALSE(error);
            continue;
        }
        ASSERT_TRUE(error);
        std::string text;
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            text = "bad_alloc";
        } catch (const std::exception& e) {
            text = e.what();
        } catch (int n) {
            text = std::to_string(n);
        }
        EXPECT_EQ(text, c.expected);
        EXPECT_FALSE(worker.Wait()) << "handed over twice";
    }
}

TEST(Worker, JoinThrowsHereWhatTheWorkThrew) {
    Worker worker;
    worker.Start([](const std::atomic<bool>&) { throw std::runtime_error("failed"); });
    EXPECT_THROW(worker.Join(), std::runtime_error);
    worker.Start([](const std::atomic<bool>&) {});
    EXPECT_NO_THROW(worker.Join());
    EXPECT_NO_THROW(worker.Join());  // nothing started: nothing to wait for
}

// Stop asks the work to stop and waits for it; a new start runs with the flag down again, after
// the earlier work has ended; a worker that goes away stops its work first.
TEST(Worker, StopCancelsAndWaitsAndANewStartBeginsAnew) {
    std::atomic<int> ended{0};
    auto untilCancelled = [&](const std::atomic<bool>& cancel) {
        while (!cancel)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++ended;
        throw std::runtime_error("dropped");
    };
    {
        Worker worker;
        worker.Start(untilCancelled);
        EXPECT_TRUE(worker.Started());
        worker.Stop();
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(worker.Started());
        EXPECT_FALSE(worker.Wait()) << "what a stopped work threw is dropped";

        worker.Start(untilCancelled);
        worker.Start([&](const std::atomic<bool>& cancel) { EXPECT_FALSE(cancel); });
        EXPECT_EQ(ended, 2) << "the earlier work had not ended when the next began";
        EXPECT_FALSE(worker.Wait());
        worker.Start(untilCancelled);
    }
    EXPECT_EQ(ended, 3);
}

}  // namespace
