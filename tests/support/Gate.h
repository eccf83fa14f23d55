#pragma once

// A gate a test holds other threads at, to prove that a call does not wait for them: the held
// thread waits in Pass until the test opens the gate, and the test opens it only after the call
// under test has returned. A call that did wait would come back only once Pass gave up, after the
// patience of a test, and GaveUp then tells. The gate never holds a thread for good.

#include "tests/support/Patience.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Tesk::Testing
{

class Gate
{
public:
    /** Waits until the gate is open; false (and GaveUp true from then on) when the patience of a
        test ran out first. Any thread, any number of times. */
    bool Pass()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++arrivals;
        changed.notify_all();
        if (changed.wait_for(lock, Patience(), [this] { return open; }))
            return true;
        gaveUp = true;
        return false;
    }

    /** Waits until count threads have reached the gate (counting those already let through);
        false when the patience of a test ran out first. */
    bool Reached(int count = 1)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, Patience(), [&] { return arrivals >= count; });
    }

    /** Lets every held thread and every later one through. */
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }

    bool GaveUp()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return gaveUp;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int arrivals = 0;
    bool open = false;
    bool gaveUp = false;
};

} // namespace Tesk::Testing
