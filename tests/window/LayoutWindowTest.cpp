// The layout of the program's pages in the real window of a 1024 x 1100 screen, in each of the
// six interface languages: the real application and browser, the content server on loopback. A
// layout probe (tests/window/support/PageLayout.h) fitted into the data folder's page templates
// reports each page as the browser laid it out: every panel must be framed on all its sides (a
// content panel and the form panel under it form one frame), nothing may reach out of the panel
// it stands in, the first page must stand whole in the window, and a page that comes back with a
// refusal written into it (an error box, a note) must keep every control where it stood, so that
// a second press lands where the first did.
//
// Two walks: one through the pages of a learner whose first run is behind (the application help,
// home, the level page, topic help, the course's settings, index, lesson page, help slide and
// lesson frame, the More page, the FAQ index and a FAQ, the translation report refused for its
// empty boxes, and the voice page); one through a first run (the first page, the learning page
// and its no-course note, the terms refused while their box is not ticked). Each page is
// photographed beside the run.

#include "core/text/Translate.h"
#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/JUCEMainAppWindow.h"
#include "tests/window/support/FreshWalk.h"
#include "tests/window/support/LaidOutLines.h"
#include "tests/window/support/PageLayout.h"
#include "tests/window/support/PageWalk.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace LayoutWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

constexpr int helpButton = 1;
constexpr int courseButton = 2;
constexpr int moreButton = 3;

const char* const languages[] = {"Dutch", "English", "French", "German", "Italian", "Spanish"};

void ClickTab(int button)
{
    JUCEApp::GetInstance()->GetMainWindow()->GetTabButton(button)->triggerClick();
}

/** A label as the interface language of the moment writes it. */
std::string Label(const wchar_t* english)
{
    return Translate(String(english)).ToStdString();
}

std::function<bool(const std::string&)> FormOf(const std::string& src)
{
    return [src](const std::string& page) { return IsFormOf(page, src); };
}

/** The values of the page's buttons named Decision, in its order. */
std::vector<std::string> Decisions(const std::string& page)
{
    std::vector<std::string> values;
    for (size_t at = page.find("<button"); at != std::string::npos; at = page.find("<button", at + 1))
    {
        const std::string tag = page.substr(at, page.find('>', at) - at + 1);
        if (Attribute(tag, "name") == "Decision")
            values.push_back(Attribute(tag, "value"));
    }
    return values;
}

/** The pages a walk waited for, each with the layout report its probe sent. */
struct Walked
{
    std::vector<std::string> pages;
    std::vector<std::string> reports;
    size_t probes = 0;
};

/** Steps that wait for a new page that satisfies is with a new report of its template's probe
    (named page) beside it, keep the report, photograph the page and then act. */
void ThenLaidOut(PageWalkApp& app, Walked& walked, const std::string& shots, const std::string& what,
                 const std::string& page, PageTest is, std::function<void()> act)
{
    app.steps.Then(
        what,
        [&app, &walked, is, page] {
            return app.ShowsNew(is) &&
                   NextLayoutReport(app.Probes(), walked.probes, page) != std::string::npos;
        },
        [&app, &walked, shots, what, page]
        {
            const std::vector<std::string> probes = app.Probes();
            const size_t at = NextLayoutReport(probes, walked.probes, page);
            walked.probes = at + 1;
            walked.pages.push_back(what);
            walked.reports.push_back(probes[at]);
            std::string file = what;
            std::replace(file.begin(), file.end(), ' ', '-');
            app.TakeScreenshot(shots + "-" + file + ".png");
        });
    app.ThenPhotographed(what, act);
}

/** The report the walk kept for the page what, or an empty one. */
std::string ReportOf(const Walked& walked, const std::string& what)
{
    const auto at = std::find(walked.pages.begin(), walked.pages.end(), what);
    return at == walked.pages.end() ? std::string()
                                    : walked.reports[static_cast<size_t>(at - walked.pages.begin())];
}

/** The checks of every page's report: its panels closed and holding what stands in them. */
void CheckPanels(const Walked& walked)
{
    for (size_t page = 0; page < walked.pages.size(); ++page)
    {
        SCOPED_TRACE(walked.pages[page] + ": " + walked.reports[page]);
        EXPECT_EQ(ProbeValue(walked.reports[page], "page").empty(), false);
        EXPECT_EQ(ProbeValue(walked.reports[page], "open"), "0") << ProbeValue(walked.reports[page], "fault");
        EXPECT_EQ(ProbeValue(walked.reports[page], "outside"), "0")
            << ProbeValue(walked.reports[page], "fault");
    }
}

/** The check of a page that came back refusing: every control where it stood before. */
void CheckNothingMoved(const Walked& walked, const std::string& before, const std::string& after)
{
    const std::string first = ReportOf(walked, before);
    const std::string second = ReportOf(walked, after);
    ASSERT_FALSE(first.empty()) << before;
    ASSERT_FALSE(second.empty()) << after;
    EXPECT_NE(ProbeValue(first, "controls"), "");
    EXPECT_EQ(ProbeValue(second, "controls"), ProbeValue(first, "controls")) << before << " then " << after;
}

std::string NameOf(const testing::TestParamInfo<const char*>& info)
{
    return info.param;
}

std::string Shots(const std::string& walk, const std::string& native)
{
    return juce::File::getCurrentWorkingDirectory().getFullPathName().toStdString() + "/layout-" + walk +
           "-" + native;
}

class LayoutWindow : public testing::TestWithParam<const char*>
{
};

TEST_P(LayoutWindow, TheLearnersPagesKeepTheirPanelsClosedAndARefusalMovesNothing)
{
    const std::string native = GetParam();
    const std::string learning = native == "English" ? "German" : "English";
    FreshWalk walk(("velnora-layout-" + native).c_str());
    ASSERT_EQ(walk.SetUp(), "");
    ASSERT_EQ(SetUpSpeaker(walk, native, learning), "");

    const std::string shots = Shots("learner", native);
    Outcome outcome;
    PageWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    Walked walked;
    bool fitted = false;
    std::vector<Load> pages;
    std::shared_ptr<Closing> closing;
    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new PageWalkApp(outcome, true);
            app->ThenPastStartPage(
                [&]
                {
                    fitted = FitProbe("home.htm", LayoutProbe("home"));
                    for (const char* page :
                         {"help_", "moduleshelp_", "modulesfaq_", "faqindex_", "changelevel_", "course_",
                          "courseindex_", "course_skeleton1_", "course_skeleton2_", "course_skeleton3_",
                          "customise_", "problem_", "voices_"})
                        fitted = FitProbe(page + native + ".htm", LayoutProbe(page)) && fitted;
                    app->MarkPages();
                });
            const PageTest isHelpPage = [](const std::string& page) {
                return IsFormOf(page, "anysource_placeholder.htm") &&
                       Has(page, "<div class=\"button-block\">");
            };
            ThenLaidOut(*app, walked, shots, "application help", "help_", isHelpPage,
                        [&] {
                            app->Send({{"Decision", Label(L"Leave Help")}});
                        });
            ThenLaidOut(*app, walked, shots, "home", "home", FormOf("home.htm"),
                        [&] {
                            app->Send({{"Decision", Label(L"Change Level")}});
                        });
            ThenLaidOut(*app, walked, shots, "level", "changelevel_", FormOf("changelevel.htm"),
                        [&] {
                            app->Send({{"Decision", Label(L"Cancel Change")}});
                        });
            ThenLaidOut(*app, walked, shots, "home again", "home", FormOf("home.htm"),
                        [&] { ClickTab(helpButton); });
            // The topic help of a learner who has ticked no topic: one page, without buttons.
            ThenLaidOut(
                *app, walked, shots, "topic help", "moduleshelp_",
                [](const std::string& page) { return Has(page, "<div id=\"small-subtitle-box\">"); },
                [&] { ClickTab(courseButton); });
            // The course pages' buttons send their English names, whatever they show.
            ThenLaidOut(
                *app, walked, shots, "course settings", "course_",
                [](const std::string& page)
                { return IsFormOf(page, "course.htm") && Has(page, "name=\"Minutes\""); },
                [&] {
                    app->Send({{"Minutes", "15"}, {"Decision", "Course Index"}});
                });
            ThenLaidOut(
                *app, walked, shots, "course index", "courseindex_",
                [](const std::string& page) { return Has(page, "Decision=Goto&Module="); },
                [&]
                {
                    app->GoTo("http://coursehandler_placeholder.htm?Decision=Goto&Module=1001&TopicIndex=1"
                              "&src=course.htm");
                });
            ThenLaidOut(
                *app, walked, shots, "lesson page", "course_skeleton1_",
                [](const std::string& page)
                { return IsFormOf(page, "course.htm") && Has(page, "value=\"Start\""); },
                [&] {
                    app->Send({{"Decision", "Start"}});
                });
            ThenLaidOut(
                *app, walked, shots, "help slide", "course_skeleton2_",
                [](const std::string& page) { return Has(page, "class=\"slide-up\""); },
                [&] {
                    app->Send({{"Decision", "Continue"}});
                });
            ThenLaidOut(
                *app, walked, shots, "lesson frame", "course_skeleton3_",
                [](const std::string& page) { return Has(page, "learning-words"); },
                [&] {
                    app->Send({{"Decision", "Quit"}});
                });
            app->ThenNewPage("home after the lesson", FormOf("home.htm"), [&] { ClickTab(moreButton); });
            ThenLaidOut(*app, walked, shots, "more", "customise_", FormOf("customise.htm"),
                        [&] {
                            app->Send({{"Decision", Label(L"FAQs")}});
                        });
            ThenLaidOut(*app, walked, shots, "faq index", "faqindex_", FormOf("usagefaq.htm"),
                        [&] {
                            app->Send({{"Page", "1"}});
                        });
            ThenLaidOut(*app, walked, shots, "faq", "modulesfaq_", isHelpPage, [&] { ClickTab(moreButton); });
            app->ThenNewPage("more again", FormOf("customise.htm"),
                             [&] {
                                 app->Send({{"Decision", Label(L"Report Bad Translation")}});
                             });
            ThenLaidOut(
                *app, walked, shots, "translation report", "problem_", FormOf("problem.htm"),
                [&] {
                    app->Send({{"Original", ""}, {"Correct", ""}, {"Decision", Label(L"Report To Velnora")}});
                });
            ThenLaidOut(*app, walked, shots, "translation report refused", "problem_", FormOf("problem.htm"),
                        [&] {
                            app->Send({{"Decision", Label(L"Cancel")}});
                        });
            app->ThenNewPage("more for the voices", FormOf("customise.htm"),
                             [&] {
                                 app->Send({{"Decision", Label(L"Choose Voices")}});
                             });
            ThenLaidOut(*app, walked, shots, "voices", "voices_", FormOf("voices.htm"), [] {});
            closing = ThenCloseTheWindow(*app);
            app->ended = [&] { pages = app->Pages(); };
            return app;
        });

    EXPECT_EQ(code, 0);
    SCOPED_TRACE("the error log:\n" + ErrorLog(walk.data));
    // The walk first: one that failed before the probes were fitted says where it stopped.
    ASSERT_TRUE(closing && closing->pressed) << WalkFailure(outcome, pages);
    ASSERT_TRUE(fitted);
    EXPECT_FALSE(closing->stillOpen);

    CheckPanels(walked);
    CheckNothingMoved(walked, "translation report", "translation report refused");
}

TEST_P(LayoutWindow, TheFirstRunsPagesStandWholeWithTheirPanelsClosedAndARefusalMovesNothing)
{
    const std::string native = GetParam();
    const std::string learning = native == "English" ? "German" : "English";
    // Any course other than English is refused to a speaker of another language; an English
    // speaker may learn every one.
    std::string refused;
    for (const char* language : languages)
        if (refused.empty() && language != native && language != learning && native != "English")
            refused = language;
    FreshWalk walk(("velnora-layout-first-" + native).c_str());
    ASSERT_EQ(walk.SetUp(), "");

    // The first page's buttons and the learning page's, in the order of the languages.
    const size_t nativeAt =
        static_cast<size_t>(std::find(std::begin(languages), std::end(languages), native) - languages);
    std::string title;
    const auto learningButton = [&native](const std::string& page, const std::string& language)
    {
        std::vector<std::string> others;
        for (const char* other : languages)
            if (other != native)
                others.push_back(other);
        const std::vector<std::string> values = Decisions(page);
        const size_t at =
            static_cast<size_t>(std::find(others.begin(), others.end(), language) - others.begin());
        return at < values.size() ? values[at] : std::string("(no button for ") + language + ")";
    };

    const std::string shots = Shots("first-run", native);
    Outcome outcome;
    PageWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    Walked walked;
    bool fitted = false;
    std::vector<Load> pages;
    std::shared_ptr<Closing> closing;
    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new PageWalkApp(outcome, true);
            app->steps.Then(
                "start-up and the window", [&] { return app->IsStarted() && app->IsWindowShowing(); },
                [&] { app->MarkPages(); });
            // The first page is up before its template can be fitted: it is probed when it
            // comes back.
            app->ThenNewPage("the first page", FormOf("native.htm"),
                             [&]
                             {
                                 const std::vector<std::string> titles = Decisions(app->LastPage());
                                 title = nativeAt < titles.size() ? titles[nativeAt] : "(no title)";
                                 fitted = FitProbe("native.htm", LayoutProbe("native"));
                                 for (const char* page : {"learning_", "personal_", "tandc_"})
                                     fitted = FitProbe(page + native + ".htm", LayoutProbe(page)) && fitted;
                                 app->Send({{"Decision", title}});
                             });
            ThenLaidOut(*app, walked, shots, "learning", "learning_", FormOf("learning.htm"),
                        [&]
                        {
                            app->Send(
                                {{"Decision", refused.empty() ? std::string("Back")
                                                              : learningButton(app->LastPage(), refused)}});
                        });
            if (!refused.empty())
                ThenLaidOut(*app, walked, shots, "learning refused", "learning_", FormOf("learning.htm"),
                            [&] {
                                app->Send({{"Decision", "Back"}});
                            });
            ThenLaidOut(*app, walked, shots, "first page", "native", FormOf("native.htm"),
                        [&] {
                            app->Send({{"Decision", title}});
                        });
            app->ThenNewPage("learning again", FormOf("learning.htm"),
                             [&] {
                                 app->Send({{"Decision", learningButton(app->LastPage(), learning)}});
                             });
            app->ThenNewPage("the title page", FormOf("title.htm"),
                             [&] {
                                 app->Send({{"Decision", "Continue"}});
                             });
            ThenLaidOut(*app, walked, shots, "personal", "personal_", FormOf("personal.htm"),
                        [&]
                        {
                            app->Send({{"Name", "Ana"},
                                       {"Gender", "Female"},
                                       {"Country", "ES"},
                                       {"AgeGroup", "25"},
                                       {"OptIn", "n"},
                                       {"Decision", "Continue"}});
                        });
            ThenLaidOut(*app, walked, shots, "terms", "tandc_", FormOf("tandc.htm"),
                        [&] {
                            app->Send({{"Decision", "Continue"}});
                        });
            ThenLaidOut(*app, walked, shots, "terms refused", "tandc_", FormOf("tandc.htm"), [] {});
            closing = ThenCloseTheWindow(*app);
            app->ended = [&] { pages = app->Pages(); };
            return app;
        });

    EXPECT_EQ(code, 0);
    SCOPED_TRACE("the error log:\n" + ErrorLog(walk.data));
    // The walk first: one that failed before the probes were fitted says where it stopped.
    ASSERT_TRUE(closing && closing->pressed) << WalkFailure(outcome, pages);
    ASSERT_TRUE(fitted);
    EXPECT_FALSE(closing->stillOpen);

    CheckPanels(walked);
    const std::string first = ReportOf(walked, "first page");
    ASSERT_FALSE(first.empty());
    EXPECT_LE(std::stoi(ProbeValue(first, "height")), std::stoi(ProbeValue(first, "view"))) << first;
    if (!refused.empty())
        CheckNothingMoved(walked, "learning", "learning refused");
    CheckNothingMoved(walked, "terms", "terms refused");
}

INSTANTIATE_TEST_SUITE_P(InterfaceLanguages, LayoutWindow, testing::ValuesIn(languages), NameOf);

} // namespace

} // namespace LayoutWindowTestCases
