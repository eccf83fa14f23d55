#pragma once

// A quiet user-interface side for benches that time work up to its display: it notes the moment
// (and the path) of the first temporary page posted for display after Arm. Posting may come from
// any thread; the bench waits on its own.

#include "core/threads/Event.h"
#include "shell/app/AppMessage.h"
#include "tests/shell/support/QuietUserInterface.h"

#include <chrono>
#include <mutex>
#include <string>
#include <typeinfo>

namespace BenchSupport
{

class PostedPageWatch : public Tesk::Testing::QuietUserInterface
{
public:
    void PostMessage(Tesk::AppMessage* message) override
    {
        if (typeid(*message) == typeid(Tesk::DisplayTempPageMessage))
        {
            std::lock_guard<std::mutex> hold(mutex);
            if (armed)
            {
                armed = false;
                shownAt = std::chrono::steady_clock::now();
                shownPath = static_cast<Tesk::DisplayTempPageMessage*>(message)->path.ToStdString();
                shown.Set();
            }
        }
        delete message;
    }

    /** Watches for the next posted page from now on. */
    void Arm()
    {
        std::lock_guard<std::mutex> hold(mutex);
        shown.Reset();
        armed = true;
    }

    /** The moment the first page after Arm was posted; false when none came in waitMilliseconds. */
    bool WaitShown(std::chrono::steady_clock::time_point& at, unsigned int waitMilliseconds = 15000)
    {
        if (!Tesk::WaitUntilSet(shown, waitMilliseconds))
            return false;
        std::lock_guard<std::mutex> hold(mutex);
        at = shownAt;
        return true;
    }

    /** The path of the page last noted. */
    std::string ShownPath()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return shownPath;
    }

private:
    std::mutex mutex;
    bool armed = false;
    std::chrono::steady_clock::time_point shownAt;
    std::string shownPath;
    Tesk::Event shown{true};
};

} // namespace BenchSupport
