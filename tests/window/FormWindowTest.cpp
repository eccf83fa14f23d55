#include "shell/app/ProxyApp.h"
#include "shell/forms/WebFormHandler.h"
#include "shell/toolkit/JUCEProxyApp.h"
#include "tests/shell/support/DataFolder.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

namespace FormWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

const std::string typed = "A+B & C=D 100% \"quoted\" <script>x</b>";

std::map<std::string, std::string> ToStd(const WebFormHandler::FieldMap& fields)
{
    std::map<std::string, std::string> copy;
    for (std::uint64_t i = 0; i < fields.GetCount(); ++i)
        copy[fields.GetKey(i).ToStdString()] = fields.GetValue(i).ToStdString();
    return copy;
}

/** What the handlers saw; written on the form worker, read by the steps on the message thread. */
struct Seen
{
    std::mutex mutex;
    std::map<std::string, std::string> form; // the accepted submission of the form page
    bool nextPageLoaded = false;             // the next page's own script reported in
};

/** The form page's handler: one required field; shows its next page, whose script reports in. */
class DetailsHandler : public WebFormHandler
{
public:
    explicit DetailsHandler(Seen& seenIn)
        : WebFormHandler(L"window_placeholder.htm", L"form.htm"), seen(seenIn)
    {
    }

    ErrorInfo* Handle(const FieldMap& fields) override
    {
        {
            std::lock_guard<std::mutex> lock(seen.mutex);
            seen.form = ToStd(fields);
        }
        ShowPage(
            L"tmp",
            L"<!DOCTYPE html>\r\n<html><body><p>Next page</p>\r\n"
            L"<script>window.location = 'http://done_placeholder.htm/?src=next.htm&Loaded=yes';</script>\r\n"
            L"</body></html>\r\n",
            true);
        return nullptr;
    }

private:
    Seen& seen;
    EmptyCheck nameCheck{this, L"Name"};
};

class NextPageHandler : public WebFormHandler
{
public:
    explicit NextPageHandler(Seen& seenIn)
        : WebFormHandler(L"done_placeholder.htm", L"next.htm"), seen(seenIn)
    {
    }

    ErrorInfo* Handle(const FieldMap& fields) override
    {
        std::lock_guard<std::mutex> lock(seen.mutex);
        seen.nextPageLoaded = ToStd(fields)["Loaded"] == "yes";
        return nullptr;
    }

private:
    Seen& seen;
};

/** A proxy application with the real user-interface side whose navigations go to the form
    dispatcher, as the product's do; it records each address and the answer. */
class FormApp : public ProxyApp
{
public:
    using Walk = std::vector<std::pair<std::string, bool>>;

    FormApp(Outcome& outcome, Seen& seen, Walk& walkIn)
        : ProxyApp(WindowTestAppName(), L"VelnoraWindowTestLanguages", String(), true, &MakeProxyAppImp),
          steps(outcome), walk(walkIn), details(seen), nextPage(seen)
    {
        tabNames.growStep = 4;
        for (const wchar_t* name : {L"Speak", L"Help", L"Course", L"More"})
            tabNames.AppendPointer(new String(name));
        SetWindowSize(700, 950);
        SetWindowLimits(480, 900, 900, 1000);
    }

    ~FormApp() override
    {
        // As the product does: no submission runs once the handlers go.
        WebFormHandler::ClearRegistry();
    }

    void PreInitialise() override
    {
        ProxyApp::PreInitialise();
        steps.Start();
    }
    void Initialised(bool ok) override { started = ok; }
    void ClearTempPages() override { PurgeTempPages(L"tmp", L".htm", 0); }
    bool CheckNavigation(const String& url) override
    {
        const bool load = WebFormHandler::CheckUrl(url);
        walk.push_back({url.ToStdString(), load});
        return load;
    }
    String GetPageHead(const String& title) override
    {
        return String(L"<html><body><h1>") + title + L"</h1>\r\n";
    }
    String GetPageFoot() override { return String(L"</body></html>\r\n"); }

    bool IsWindowShowing() const
    {
        auto* toolkit = JUCEApp::GetInstance();
        return toolkit != nullptr && toolkit->GetMainWindow() != nullptr &&
               toolkit->GetMainWindow()->isShowing();
    }

    Steps steps;
    std::atomic<bool> started{false};
    Walk& walk; // every address asked about, with the answer; message thread only

private:
    DetailsHandler details;
    NextPageHandler nextPage;
};

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The page fills and sends its own form with the name left out: refused, it comes back filled
// with the typed text and the message, and from the refilled page it sends the form again with
// a name and with what the browser shows in the refilled field. The handler then shows its next
// page, whose script reports that it ran in the browser.
TEST(FormWindow, ASelfSubmittingFormIsRefusedRefilledAndThenHandled)
{
    Outcome outcome;
    Seen seen;
    FormApp* app = nullptr; // deleted by the toolkit when the application ends
    FormApp::Walk walk;
    std::string pageFolder;

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new FormApp(outcome, seen, walk);
            app->steps.Then(
                "start-up and the window", [&] { return app->started && app->IsWindowShowing(); },
                [&]
                {
                    pageFolder = app->GetPageFolder().ToStdString();
                    std::filesystem::copy_file(VELNORA_TEST_DATA "/shell/forms/selfsubmit.htm",
                                               pageFolder + "/form.htm",
                                               std::filesystem::copy_options::overwrite_existing);
                    app->DisplayLocalPage(L"form.htm");
                });
            app->steps.Then("the second submission to reach its handler",
                            [&]
                            {
                                std::lock_guard<std::mutex> lock(seen.mutex);
                                return !seen.form.empty();
                            });
            app->steps.Then("the handler's next page to run in the browser",
                            [&]
                            {
                                std::lock_guard<std::mutex> lock(seen.mutex);
                                return seen.nextPageLoaded;
                            });
            return app;
        });

    EXPECT_EQ(code, 0);
    ASSERT_TRUE(outcome.finished) << outcome.failure;

    // What the handler got, and what the browser showed in the refilled field: the typed text.
    EXPECT_EQ(seen.form["Name"], "Ann");
    EXPECT_EQ(seen.form["Email"], typed);
    EXPECT_EQ(seen.form["Seen"], typed);

    // The refused form came back from the dispatcher as a temporary page with its message.
    const std::string refused = ReadBytes(pageFolder + "/tmp1.htm");
    EXPECT_NE(refused.find("<input name=\"Name\" type=\"text\" value=\"\" />\r\n<font color=\"red\">"
                           "Box cannot be empty. Please enter information. </font ><br /><br />"),
              std::string::npos)
        << refused;
    EXPECT_NE(refused.find("value=\"A+B &amp; C=D 100% &quot;quoted&quot; &lt;script&gt;x&lt;/b&gt;\""),
              std::string::npos)
        << refused;

    // The browser's walk, its own blank page left out: each step was put to the dispatcher, the
    // submissions were refused (the browser stays on the page) and only our pages loaded.
    std::vector<std::string> expected = {
        "file://" + pageFolder + "/form.htm", "http://window_placeholder.htm/",
        "file://" + pageFolder + "/tmp1.htm", "http://window_placeholder.htm/",
        "file://" + pageFolder + "/tmp2.htm", "http://done_placeholder.htm/"};
    size_t next = 0;
    for (const auto& [address, load] : walk)
    {
        if (address == "about:blank")
            continue;
        ASSERT_LT(next, expected.size()) << "unexpected navigation " << address;
        // The page folder's name has a blank, which the browser writes as %20.
        std::string wanted = expected[next];
        for (size_t at = wanted.find(' '); at != std::string::npos; at = wanted.find(' '))
            wanted.replace(at, 1, "%20");
        EXPECT_EQ(address.compare(0, wanted.size(), wanted), 0) << address << " is not " << wanted;
        EXPECT_EQ(load, EndsWith(wanted, ".htm")) << address;
        ++next;
    }
    EXPECT_EQ(next, expected.size());
}

} // namespace

} // namespace FormWindowTestCases
