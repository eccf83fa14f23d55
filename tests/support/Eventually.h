#pragma once

// Waiting for a condition that another thread makes true, with the patience of a test as the only
// bound: the failure then says what was awaited and for how long.

#include "tests/support/Patience.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace Tesk::Testing
{

/** Waits until done answers true, checking every few milliseconds. When the patience of a test
    runs out first, the failure says what was awaited: what names it ("the worker's end"). */
inline ::testing::AssertionResult Eventually(const std::function<bool()>& done, const std::string& what)
{
    const auto deadline = std::chrono::steady_clock::now() + Patience();
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return ::testing::AssertionFailure() << "waiting for " << what << ": " << GaveUpAfter(Patience());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ::testing::AssertionSuccess();
}

} // namespace Tesk::Testing
