#include "app/DisplayWait.h"
#include "app/DovrelApp.h"
#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/JUCEMainAppWindow.h"
#include "tests/shell/support/DataFolder.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace PleaseWaitWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

/** A page the browser was asked to load, with what its file held at that moment. */
struct Load
{
    std::string address;
    std::string content;
};

/** The product's application object, as the program makes it, recording every page the browser
    goes to. The please-wait page is driven from a working thread, as the application's own
    lengthy work does. */
class WaitApp : public DovrelApp
{
public:
    explicit WaitApp(Outcome& outcome) : steps(outcome) {}

    ~WaitApp() override
    {
        for (auto& worker : workers)
            if (worker.joinable())
                worker.join();
    }

    void PreInitialise() override
    {
        DovrelApp::PreInitialise();
        steps.Start();
    }

    bool CheckNavigation(const String& url) override
    {
        const bool load = DovrelApp::CheckNavigation(url);
        Load seen{url.ToStdString(), std::string()};
        const std::string file = "file://";
        if (load && seen.address.compare(0, file.size(), file) == 0)
        {
            std::string path = seen.address.substr(file.size());
            for (size_t at = path.find("%20"); at != std::string::npos; at = path.find("%20"))
                path.replace(at, 3, " ");
            seen.content = ReadBytes(path);
        }
        std::lock_guard<std::mutex> lock(mutex);
        loads.push_back(std::move(seen));
        return load;
    }

    /** Runs work on a thread of its own: the please-wait page is never driven from the message thread. */
    void OffTheMessageThread(std::function<void()> work)
    {
        workers.emplace_back(
            [this, work]
            {
                work();
                ++done;
            });
    }

    /** Whether a loaded page's address holds part and its content holds every one of texts. */
    bool Loaded(const std::string& part, const std::vector<std::string>& texts)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Load& seen : loads)
        {
            if (seen.address.find(part) == std::string::npos)
                continue;
            bool all = true;
            for (const std::string& text : texts)
                all = all && seen.content.find(text) != std::string::npos;
            if (all)
                return true;
        }
        return false;
    }

    bool IsWindowShowing() const
    {
        auto* toolkit = JUCEApp::GetInstance();
        return toolkit != nullptr && toolkit->GetMainWindow() != nullptr &&
               toolkit->GetMainWindow()->isShowing();
    }

    Steps steps;
    std::atomic<int> done{0}; // works finished off the message thread
    std::mutex mutex;
    std::vector<Load> loads;

private:
    std::vector<std::thread> workers;
};

// The real application shows its first page, a new user's native-language choice; then a
// lengthy piece of work puts up the please-wait page: the browser shows it again and again as the
// seconds go by, shows a progress text once (escaped), and when the work ends with a page of its
// own that page replaces the wait.
TEST(PleaseWaitWindow, CountsSecondsShowsProgressAndEndsOnTheOpeningPage)
{
    Outcome outcome;
    WaitApp* app = nullptr; // deleted by the toolkit when the application ends
    std::vector<Load> loads;

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new WaitApp(outcome);
            app->steps.Then(
                "start-up, its first page and the window",
                [&]
                {
                    return app->IsStarted() && app->IsWindowShowing() &&
                           app->Loaded("opening", {"name=\"src\" value=\"native.htm\""});
                },
                [&]
                {
                    app->OffTheMessageThread(
                        [&] { EXPECT_EQ(app->GetDisplayWait().Show(L"Opening the course"), nullptr); });
                });
            app->steps.Then(
                "three seconds counted on the shown page",
                [&] {
                    return app->done == 1 &&
                           app->Loaded("displaywait", {"<p>3</p>", "<p>Opening the course</p>"});
                },
                [&] { DisplayWait::SetText(L"Unit <2> & more"); });
            app->steps.Then(
                "the progress text on the shown page",
                [&] { return app->Loaded("displaywait", {"<p>Unit &lt;2&gt; &amp; more</p>"}); },
                [&]
                {
                    app->OffTheMessageThread(
                        [&]
                        {
                            DisplayWait& wait = app->GetDisplayWait();
                            wait.SetOpeningPage(L"<html><body><p>The course is open</p></body></html>");
                            wait.WaitForEnd();
                        });
                });
            app->steps.Then(
                "the opening page in place of the wait",
                [&] { return app->done == 2 && app->Loaded("opening", {"The course is open"}); },
                [&]
                {
                    std::lock_guard<std::mutex> lock(app->mutex);
                    loads = app->loads;
                });
            return app;
        });

    EXPECT_EQ(code, 0);
    ASSERT_TRUE(outcome.finished) << outcome.failure;

    // The count went up one second at a time on the pages the browser loaded after start-up's own
    // first page, and after the work's opening page no please-wait page came back.
    int lastSeconds = 0;
    bool opened = false;
    size_t first = 0;
    while (first < loads.size() && loads[first].content.find("value=\"native.htm\"") == std::string::npos)
        ++first;
    ASSERT_LT(first, loads.size()) << "start-up's first page was never loaded";
    for (size_t i = first + 1; i < loads.size(); ++i)
    {
        const Load& seen = loads[i];
        if (seen.address.find("opening") != std::string::npos)
            opened = true;
        if (seen.address.find("displaywait") == std::string::npos)
            continue;
        EXPECT_FALSE(opened) << "a please-wait page after the opening page: " << seen.address;
        for (int next = lastSeconds + 1; next <= lastSeconds + 2; ++next)
            if (seen.content.find("<p>" + std::to_string(next) + "</p>") != std::string::npos)
                lastSeconds = next;
    }
    EXPECT_GE(lastSeconds, 3);
    EXPECT_TRUE(opened);
}

} // namespace

} // namespace PleaseWaitWindowTestCases
