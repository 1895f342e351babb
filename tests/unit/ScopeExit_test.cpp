/*
 * These tests check the guard that MakeScopeExit returns. It runs its callable once when its scope
 * ends, whether by falling off the end, by an early return or while an exception unwinds. Release
 * stops it from running. After a move, only the guard moved into runs. Guards run in the reverse
 * order of their creation.
 */
#include "core/ScopeExit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

using pelmora::MakeScopeExit;

TEST(ScopeExit, RunsOnceAtTheEndOfItsScope) {
    int runs = 0;
    {
        const auto guard = MakeScopeExit([&runs] { ++runs; });
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);
}

TEST(ScopeExit, ReleasedItDoesNotRun) {
    int runs = 0;
    {
        auto guard = MakeScopeExit([&runs] { ++runs; });
        guard.Release();
    }
    EXPECT_EQ(runs, 0);
}

TEST(ScopeExit, RunsWhileAnExceptionUnwinds) {
    int runs = 0;
    EXPECT_THROW(
        {
            const auto guard = MakeScopeExit([&runs] { ++runs; });
            throw std::runtime_error("failed");
        },
        std::runtime_error);
    EXPECT_EQ(runs, 1);
}

TEST(ScopeExit, RunsOnAnEarlyReturn) {
    int runs = 0;
    auto leaveEarly = [&runs](bool early) {
        const auto guard = MakeScopeExit([&runs] { ++runs; });
        if (early)
            return 1;
        return 2;
    };
    EXPECT_EQ(leaveEarly(true), 1);
    EXPECT_EQ(leaveEarly(false), 2);
    EXPECT_EQ(runs, 2);
}

TEST(ScopeExit, MovedTheNewOneRunsAndTheOldOneDoesNot) {
    int runs = 0;
    {
        auto first = MakeScopeExit([&runs] { ++runs; });
        {
            // Moving hands the duty over: the callable runs when second ends, and first, left
            // empty, adds nothing at its own end.
            auto second = std::move(first);
            EXPECT_EQ(runs, 0);
        }
        EXPECT_EQ(runs, 1);
    }
    EXPECT_EQ(runs, 1);
}

TEST(ScopeExit, NestedGuardsRunInReverseOrder) {
    std::string order;
    {
        const auto outer = MakeScopeExit([&order] { order += "outer "; });
        // Being made last, inner is destroyed first, as C++ destroys locals in reverse order.
        const auto inner = MakeScopeExit([&order] { order += "inner "; });
    }
    EXPECT_EQ(order, "inner outer ");
}
