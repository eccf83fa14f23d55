// The level choice screen's handler against a host that records every call, inside a small
// headless application (for the please-wait form). The level change itself is tested with the
// application (tests/app/level).

#include "pages/handlers/LevelManagementFormHandler.h"

#include "core/text/Translate.h"
#include "tests/shell/forms/FormTestSupport.h"
#include "tests/shell/support/OnTestApplication.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace LevelManagementFormHandlerTestCases
{

using namespace FormTest;

namespace
{

using Fields = std::vector<std::pair<std::string, std::string>>;
using Calls = std::vector<std::string>;

/** The application's side as the handler sees it. Calls are recorded in order, a page the
    handler showed in between as "WaitForm" (the please-wait form) or "Page". The hint popup
    blocks until released when a test holds it. */
class RecordingHost : public LevelManagementHost, public Tesk::Testing::OnTestApplication
{
public:
    // Pages displayed before this point are skipped, so the lists begin with what the handler
    // shows.
    explicit RecordingHost(RecordingImp& userInterface) : imp(userInterface), pagesSeen(imp.DisplayedCount())
    {
    }

    // A default-constructed future is not valid, so the popup returns at once unless a test sets
    // this before the submission.
    std::shared_future<void> popupDismissed; // valid: the popup waits for it
    // Set on the thread that runs the handler and polled from the test's thread, hence atomic.
    std::atomic<bool> popupShown{false};

    // May be called while the handler is held in the popup on another thread, so it takes the
    // lock. Moving the list out leaves it empty, and a second take returns just the later calls.
    Calls TakeCalls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        NotePages();
        return std::move(calls);
    }

    void ShowHintPopup() override
    {
        Note("ShowHintPopup");
        // Set after the call is noted, so a test that sees the flag can rely on finding
        // ShowHintPopup in the list. The wait that follows is outside the lock; otherwise
        // TakeCalls would block for as long as the popup is held.
        popupShown = true;
        if (popupDismissed.valid())
            popupDismissed.wait();
    }
    void ShowHomePage() override { Note("ShowHomePage"); }
    Tesk::ErrorInfo* ChangeLevel(int grade, int level) override
    {
        Note("ChangeLevel(" + std::to_string(grade) + "," + std::to_string(level) + ")");
        // A non-empty refusal becomes a new error that passes to the caller; null means the level
        // change has nothing to tell the user.
        return refusal.empty() ? nullptr : Tesk::MakeErrorInfo(Widen(refusal));
    }

    std::string refusal; // what ChangeLevel tells the user; empty: nothing

private:
    void Note(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        NotePages();
        calls.push_back(call);
    }
    // Does not lock for itself: both callers already hold the mutex, and a std::mutex must not be
    // locked twice by one thread.
    void NotePages() // under mutex
    {
        const std::vector<std::string> displayed = imp.Displayed();
        for (; pagesSeen < displayed.size(); ++pagesSeen)
            calls.push_back(ReadBytes(displayed[pagesSeen]).find("Please wait . . .") != std::string::npos
                                ? "WaitForm"
                                : "Page");
    }

    RecordingImp& imp;
    // Guards calls and pagesSeen, which the handler's thread and the test's thread may both touch.
    std::mutex mutex;
    size_t pagesSeen;
    Calls calls;
};

Tesk::WebFormHandler::FieldMap ToFields(const Fields& fields)
{
    Tesk::WebFormHandler::FieldMap map;
    for (const auto& [name, value] : fields)
        map.Add(Widen(name), Widen(value));
    return map;
}

// The four fields that a "Go To Level" row of the screen submits. Grade and level are text, so a
// case can send values that are not numbers.
Fields GoTo(const std::string& grade, const std::string& level, const std::string& decision = "Go To Level")
{
    return {{"src", "changelevel.htm"}, {"grade", grade}, {"level", level}, {"Decision", decision}};
}

/** A started headless application whose current page is a level screen of two forms. */
class LevelHandler : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        Reset();
    }
    void TearDown() override
    {
        // The dictionary in use may be a local of the test that has just ended, so it is dropped
        // before anything else is taken down.
        Tesk::UseTranslations(nullptr);
        host.reset();
        FormFixture::TearDown();
    }

    // Replaces the page and the host but leaves the translations in force, which the label test
    // relies on between its submissions.
    void Reset()
    {
        MakeCurrentPage("changelevel.htm",
                        "<form method=\"get\" action=\"http://anysource_placeholder.htm\">\r\n"
                        "<input type=\"hidden\" name=\"src\" value=\"changelevel.htm\" />\r\n"
                        "<input type=\"submit\" name=\"Decision\" value=\"Cancel Change\" />\r\n"
                        "</form>\r\n"
                        "<form method=\"get\" action=\"http://anysource_placeholder.htm\">\r\n"
                        "<input type=\"hidden\" name=\"src\" value=\"changelevel.htm\" />\r\n"
                        "<input type=\"hidden\" name=\"grade\" value=\"2\"/>\r\n"
                        "<input type=\"hidden\" name=\"level\" value=\"3\"/>\r\n"
                        "<input type=\"submit\" name=\"Decision\" value=\"Go To Level\" />\r\n"
                        "</form>\r\n");
        host = std::make_unique<RecordingHost>(*imp);
    }

    /** Runs the handler; it never returns an error. False when it threw the keyed-map error. */
    bool Submit(const Fields& fields)
    {
        // The handler's error is checked and deleted inside the lambda. A thrown error makes the
        // text differ from noErrorText, and the result is then false.
        LevelManagementFormHandler handler(*host, L"test_target.htm", L"test_source.htm");
        return Tesk::Testing::ThrownErrorText(
                   [&]
                   {
                       Tesk::ErrorInfo* error = handler.Handle(ToFields(fields));
                       EXPECT_EQ(error, nullptr);
                       delete error;
                   }) == Tesk::Testing::noErrorText;
    }

    std::unique_ptr<RecordingHost> host;
};

//==============================================================================
TEST_F(LevelHandler, DecisionTable)
{
    struct Case
    {
        const char* name;
        Fields fields;
        Calls calls; // after the please-wait form
    };
    // Grade and level are read by their leading digits and passed on without a check of their
    // range: "2x" gives 2, "ab" gives 0, and 99999999999 stops at 2147483647, the largest 32-bit
    // int. Whether such a level exists is for ChangeLevel to decide.
    const std::vector<Case> cases = {
        {"Cancel Change offers the hint, then the home page",
         {{"src", "changelevel.htm"}, {"Decision", "Cancel Change"}},
         {"ShowHintPopup", "ShowHomePage"}},
        {"Go To Level from the row of grade 2, level 3", GoTo("2", "3"), {"ChangeLevel(2,3)"}},
        {"leading digits count", GoTo("2x", "3 "), {"ChangeLevel(2,3)"}},
        {"letters read as 0, for the level change to refuse", GoTo("ab", "x1"), {"ChangeLevel(0,0)"}},
        {"signs and huge numbers reach the level change as numbers",
         GoTo("-1", "99999999999"),
         {"ChangeLevel(-1,2147483647)"}},
        {"labels are compared exactly", GoTo("2", "3", "go to level"), {}},
        {"another label leaves the please-wait form", GoTo("2", "3", "Something Else"), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        EXPECT_TRUE(Submit(c.fields));
        // The handler shows the please-wait form before it compares the label, so even a label
        // that does nothing leaves this entry.
        Calls expected{"WaitForm"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(host->TakeCalls(), expected);
    }
}

TEST_F(LevelHandler, WhatALevelChangeTellsTheUserIsShownOnTheScreen)
{
    host->refusal = "The level cannot be loaded.";
    LevelManagementFormHandler handler(*host, L"test_target.htm", L"test_source.htm");
    // What ChangeLevel returned comes back as the handler's own result. The call list ends with
    // ChangeLevel: the handler does not go on to the home page after a refusal.
    EXPECT_EQ(Tesk::Testing::ErrorText(handler.Handle(ToFields(GoTo("1", "2")))),
              "The level cannot be loaded.");
    EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm", "ChangeLevel(1,2)"}));
}

TEST_F(LevelHandler, OnlyTheTranslatedLabelsAct)
{
    // Handed over by address, so it has to live as long as the translations are in use; TearDown
    // ends that use.
    Tesk::Map<Tesk::String, Tesk::String> dictionary;
    dictionary.Add(L"Go To Level", L"Zu dieser Stufe");
    dictionary.Add(L"Cancel Change", L"Abbrechen");
    Tesk::UseTranslations(&dictionary);

    EXPECT_TRUE(Submit(GoTo("1", "2")));
    EXPECT_TRUE(Submit({{"Decision", "Cancel Change"}}));
    // Neither English label matches once a translation exists, so the two submissions leave one
    // please-wait form each and no host call.
    EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm", "WaitForm"}));

    Reset();
    EXPECT_TRUE(Submit(GoTo("1", "2", "Zu dieser Stufe")));
    EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm", "ChangeLevel(1,2)"}));
    Reset();
    EXPECT_TRUE(Submit({{"Decision", "Abbrechen"}}));
    EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm", "ShowHintPopup", "ShowHomePage"}));
}

TEST_F(LevelHandler, TheHomePageWaitsForTheDismissedPopup)
{
    std::promise<void> dismissal;
    // Set before the thread starts, so the handler's thread finds the future already in place.
    host->popupDismissed = dismissal.get_future().share();
    // Handle does not return while the popup is held, so it runs on a thread of its own and leaves
    // this one free to look at the calls.
    std::thread formQuery([this] { EXPECT_TRUE(Submit({{"Decision", "Cancel Change"}})); });
    // The popup is up: nothing follows it until it is dismissed.
    EXPECT_TRUE(Tesk::Testing::Eventually([&] { return host->popupShown.load(); }, "the popup"));
    // Gives a handler that did not wait for the popup time to show the home page, which the next
    // check would then find.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm", "ShowHintPopup"}));
    // Has to come before the join: the other thread is waiting for this value and would not end
    // without it.
    dismissal.set_value();
    formQuery.join();
    // The earlier take emptied the list, so the home page is all that followed the dismissal.
    EXPECT_EQ(host->TakeCalls(), (Calls{"ShowHomePage"}));
}

TEST_F(LevelHandler, AMissingFieldFailsInTheKeyedLookupAndChangesNothing)
{
    // The three sets lack the Decision, the grade and the level in turn. Each lookup fails after
    // the please-wait form and before ChangeLevel, so a partly filled submission cannot reach the
    // level change.
    for (const Fields& fields : {Fields{{"src", "changelevel.htm"}}, Fields{{"Decision", "Go To Level"}},
                                 Fields{{"Decision", "Go To Level"}, {"grade", "2"}}})
    {
        Reset();
        EXPECT_FALSE(Submit(fields));
        EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm"}));
    }
}

} // namespace

} // namespace LevelManagementFormHandlerTestCases
