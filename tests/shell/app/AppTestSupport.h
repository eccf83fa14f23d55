#pragma once

// What the application tests share: a user-interface side that records every call and keeps the
// posted messages until the test, standing in for the message thread, delivers them; a scratch
// data folder of the process's own; and raw file helpers that do not go through the classes under
// test.

#include "core/text/String.h"
#include "core/threads/Thread.h"
#include "core/util/WellKnownFolders.h"
#include "shell/app/AppMessage.h"
#include "shell/app/ProxyApp.h"
#include "shell/app/ProxyAppImpInterface.h"
#include "tests/shell/support/DataFolder.h"
#include "tests/support/Patience.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace AppTest
{

using Tesk::Testing::DataFolder;
using Tesk::Testing::Eventually;
using Tesk::Testing::InData;
using Tesk::Testing::InPages;
using Tesk::Testing::Narrow;
using Tesk::Testing::ReadBytes;
using Tesk::Testing::ReadLog;
using Tesk::Testing::WriteBytes;

//==============================================================================
/** The user-interface side of a headless application. Calls are recorded as texts such as
    "EnableTabs(0)" or "DisplayTempPage(/path)"; posted messages wait in a queue until Deliver or
    PumpUntil hands them to the application on the calling thread, which then plays the message
    thread. The application owns this object; every member may be used from any thread. */
class RecordingImp : public Tesk::ProxyAppImpInterface
{
public:
    ~RecordingImp() override
    {
        for (Tesk::AppMessage* message : queue)
            delete message;
    }

    // Answers the tests set before the application starts.
    bool checkPlatform = false;
    bool skipTemplateCopy = false;
    bool fullScreen = false;
    unsigned browserWidth = 0;
    unsigned browserHeight = 0;

    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
        changed.notify_all();
    }

    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

    /** The recorded calls that begin with prefix. */
    std::vector<std::string> CallsStartingWith(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const std::string& call : Calls())
            if (call.compare(0, prefix.size(), prefix) == 0)
                found.push_back(call);
        return found;
    }

    void ClearCalls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.clear();
    }

    size_t QueuedCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return queue.size();
    }

    /** Carries out every queued message, oldest first, as the toolkit's listener does; returns
        how many. */
    int Deliver(Tesk::ProxyApp& app)
    {
        int delivered = 0;
        for (;;)
        {
            Tesk::AppMessage* message = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (queue.empty())
                    return delivered;
                message = queue.front();
                queue.pop_front();
            }
            app.HandleMessage(message);
            delete message;
            ++delivered;
        }
    }

    /** Delivers messages until done answers true. When the patience of a test runs out first,
        the failure says what was awaited: what names it ("the start page"). */
    ::testing::AssertionResult PumpUntil(Tesk::ProxyApp& app, const std::function<bool()>& done,
                                         const std::string& what)
    {
        const auto deadline = std::chrono::steady_clock::now() + Tesk::Testing::Patience();
        for (;;)
        {
            Deliver(app);
            if (done())
                return ::testing::AssertionSuccess();
            if (std::chrono::steady_clock::now() >= deadline)
                return ::testing::AssertionFailure()
                       << "delivering messages while waiting for " << what << ": "
                       << Tesk::Testing::GaveUpAfter(Tesk::Testing::Patience());
            // Woken by a post or a call; the slice also notices conditions that other threads
            // change without either.
            std::unique_lock<std::mutex> lock(mutex);
            if (queue.empty())
                changed.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

    //==============================================================================
    void CreateMainWindow() override { Record("CreateMainWindow"); }
    void RefreshTabTexts() override { Record("RefreshTabTexts"); }
    bool CheckPlatform() override
    {
        Record("CheckPlatform");
        return checkPlatform;
    }
    void GetBrowserSize(unsigned* width, unsigned* height) override
    {
        Record("GetBrowserSize");
        *width = browserWidth;
        *height = browserHeight;
    }
    void ReloadBrowser() override { Record("ReloadBrowser"); }
    Tesk::String GetEmptyString() override { return Tesk::String(); }
    int QueryPlatformFlag() override { return 0; }
    void PostMessage(Tesk::AppMessage* message) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(message);
        changed.notify_all();
    }
    void DisplayUrl(const Tesk::String& url) override { Record("DisplayUrl(" + Narrow(url) + ")"); }
    void DisplayTempPage(const Tesk::String& path) override
    {
        Record("DisplayTempPage(" + Narrow(path) + ")");
    }
    void DisplayLocalPage(const Tesk::String& page) override
    {
        Record("DisplayLocalPage(" + Narrow(page) + ")");
    }
    Tesk::String ChooseFile(const Tesk::String&, Tesk::String&, const Tesk::String&) override
    {
        return Tesk::String();
    }
    void InfoBox(const Tesk::String& text) override { Record("InfoBox(" + Narrow(text) + ")"); }
    void Quit() override { Record("Quit"); }
    void ShowWaitCursor(bool wait) override
    {
        Record(std::string("ShowWaitCursor(") + (wait ? "1" : "0") + ")");
    }
    void SetWindowSize(unsigned width, unsigned height) override
    {
        Record("SetWindowSize(" + std::to_string(width) + "," + std::to_string(height) + ")");
    }
    void GetWindowSize(unsigned*, unsigned*) override {}
    void SetWindowLimits(int minWidth, int maxWidth, int minHeight, int maxHeight) override
    {
        Record("SetWindowLimits(" + std::to_string(minWidth) + "," + std::to_string(maxWidth) + "," +
               std::to_string(minHeight) + "," + std::to_string(maxHeight) + ")");
        limits[0] = minWidth;
        limits[1] = maxWidth;
        limits[2] = minHeight;
        limits[3] = maxHeight;
    }
    void GetWindowLimits(int* minWidth, int* maxWidth, int* minHeight, int* maxHeight) override
    {
        *minWidth = limits[0];
        *maxWidth = limits[1];
        *minHeight = limits[2];
        *maxHeight = limits[3];
    }
    void Relayout() override {}
    bool IsFullScreen() override { return fullScreen; }
    int Slot23Query() override { return 0; }
    bool SkipTemplateCopy(const Tesk::String& folder) override
    {
        Record("SkipTemplateCopy(" + Narrow(folder) + ")");
        return skipTemplateCopy;
    }
    void OpenInDefaultBrowser(const Tesk::String& url) override
    {
        Record("OpenInDefaultBrowser(" + Narrow(url) + ")");
    }
    void EnableTabs(int tab) override { Record("EnableTabs(" + std::to_string(tab) + ")"); }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> calls;
    std::deque<Tesk::AppMessage*> queue;
    int limits[4] = {100, 200, 100, 200};
};

inline void WipeDataFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(DataFolder(), ignored);
}

inline bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

/** The names of the files of a folder, sorted. */
inline std::vector<std::string> FileNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/** Where the build puts the shipped page templates. */
inline std::string ShippedTemplates()
{
    return Narrow(Tesk::GetExecutableFolder()) + "/../Resources/Local Web";
}

} // namespace AppTest
