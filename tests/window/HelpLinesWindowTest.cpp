// The lines of every kind of help page as the browser lays them out, in each of the six interface
// languages: the real application and browser, the content server on loopback and a data folder
// as a finished first run leaves it for a speaker of the language (an English speaker learning
// German, the others learning English), the help of a fresh installation not yet seen. A line
// probe (tests/window/support/LaidOutLines.h) is fitted into the data folder's help templates
// before the first page is written; each page it reports must have its running text in lines that
// the browser did not break again, none short inside a paragraph and none outside its box.
//
// The walk: the application help from its first page to its last; home, where every topic is
// ticked; the Help tab's topic help, topic after topic; the Course tab, the course index and its
// second topic, whose "Start" opens the lesson help slide; the course help that the lesson's
// "Help" opens; and, from the More tab, every FAQ. Each kind's first page is photographed beside
// the run.

#include "app/DovrelApp.h"
#include "core/text/Translate.h"
#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/JUCEMainAppWindow.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/Bytes.h"
#include "tests/window/support/FreshWalk.h"
#include "tests/window/support/LaidOutLines.h"
#include "tests/window/support/PageWalk.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace HelpLinesWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;
namespace fs = std::filesystem;

constexpr int helpButton = 1;
constexpr int courseButton = 2;
constexpr int moreButton = 3;

// The course index's topic whose lesson the walk opens, the second: its "Start" opens the lesson
// help slide in every course (a topic without an explanation of its own opens the course help).
constexpr int lessonTopic = 1;

void ClickTab(int button)
{
    JUCEApp::GetInstance()->GetMainWindow()->GetTabButton(button)->triggerClick();
}

/** A label as the interface language of the moment writes it. */
std::string Label(const wchar_t* english)
{
    return Translate(String(english)).ToStdString();
}

/** A help page: written from a help template, its buttons posting to the action handler. */
bool IsHelpPage(const std::string& page)
{
    return IsFormOf(page, "anysource_placeholder.htm") && Has(page, "<div class=\"button-block\">");
}

bool IsCourseHelpPage(const std::string& page)
{
    return IsHelpPage(page) && Has(page, "<div id=\"subtitle-box\">");
}

bool IsSettingsPage(const std::string& page)
{
    return IsFormOf(page, "course.htm") && Has(page, "name=\"Minutes\"");
}

bool IsCourseIndex(const std::string& page)
{
    return Has(page, "http://coursehandler_placeholder.htm?Decision=Goto&Module=");
}

bool IsLessonSlide(const std::string& page)
{
    return IsFormOf(page, "course.htm") && Has(page, "class=\"slide-up\"");
}

/** Whether each of the home page's first count topic boxes is ticked, in its order (the box
    after the topics' ticks them all). */
std::vector<bool> TopicBoxes(const std::string& page, size_t count)
{
    std::vector<bool> ticked;
    for (const std::string& tag : Inputs(page))
        if (Attribute(tag, "type") == "checkbox" && ticked.size() < count)
            ticked.push_back(Has(tag, " CHECKED"));
    return ticked;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

/** The files of folder whose names begin with start and end with end. */
size_t FilesLike(const fs::path& folder, const std::string& start, const std::string& end)
{
    size_t count = 0;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
    {
        const std::string name = entry.path().filename().string();
        count += name.size() > start.size() + end.size() && name.compare(0, start.size(), start) == 0 &&
                 name.compare(name.size() - end.size(), end.size(), end) == 0;
    }
    return count;
}

/** A speaker of one interface language and the course the walk takes. */
struct Interface
{
    const char* native;
    const char* learning;
};

/** For the cases' listing: without it the parameter is shown as the bytes of its pointers, which
    change from one build to the next, and so would the cases' names in the test list. */
void PrintTo(const Interface& interface, std::ostream* out)
{
    *out << interface.native << " learning " << interface.learning;
}

std::string NameOf(const testing::TestParamInfo<Interface>& info)
{
    return info.param.native;
}

/** The walk's progress as its steps see it: the probes' reports taken so far, and the kinds
    whose first page has been photographed. */
struct Walked
{
    size_t reports = 0;
    std::vector<std::string> photographed;
};

/** Steps that wait for a new page that satisfies is with a new probe report beside it,
    photograph it when it is its kind's first, and then act. */
void ThenProbed(PageWalkApp& app, Walked& walked, const std::string& shots, const std::string& what,
                PageTest is, const std::string& kind, std::function<void()> act)
{
    app.steps.Then(
        what, [&app, &walked, is] { return app.ShowsNew(is) && app.Probes().size() > walked.reports; },
        [&app, &walked, shots, kind]
        {
            walked.reports = app.Probes().size();
            if (std::find(walked.photographed.begin(), walked.photographed.end(), kind) ==
                walked.photographed.end())
            {
                walked.photographed.push_back(kind);
                app.TakeScreenshot(shots + "-" + kind + ".png");
            }
        });
    app.ThenPhotographed(what, act);
}

class HelpLinesWindow : public testing::TestWithParam<Interface>
{
};

TEST_P(HelpLinesWindow, EveryKindOfHelpPageIsLaidOutInWholeLinesThatFillTheirBox)
{
    const std::string native = GetParam().native;
    const std::string learning = GetParam().learning;
    FreshWalk walk(("velnora-help-lines-" + native).c_str());
    ASSERT_EQ(walk.SetUp(), "");

    // A finished first run of the speaker, the help of a fresh installation not yet seen.
    ASSERT_EQ(SetUpSpeaker(walk, native, learning), "");
    const fs::path content = ServerTest::ContentFolder();

    // What the walk will meet, from the texts the program ships and the server sends.
    const fs::path pageSources = fs::path(VELNORA_TEST_DATA) / ".." / ".." / "resources" / "Local Web";
    const size_t appHelpPages =
        Count(ReadBytes((pageSources / ("help_" + native + ".txt")).string()), "<div id=\"page");
    const size_t faqs = FilesLike(native == "English" ? pageSources : pageSources / native, "faq", ".txt");
    const size_t topics =
        FilesLike(content / "courses" / (learning + native) / "Help" / "Module1001", "Topic", "");
    ASSERT_GT(appHelpPages, 1u);
    ASSERT_GT(faqs, 1u);
    ASSERT_GT(topics, static_cast<size_t>(lessonTopic));

    const std::string shots =
        juce::File::getCurrentWorkingDirectory().getFullPathName().toStdString() + "/help-lines-" + native;
    Outcome outcome;
    PageWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    Walked walked;
    bool fitted = false;
    std::vector<std::string> probes;
    std::vector<Load> pages;
    std::shared_ptr<Closing> closing;

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new PageWalkApp(outcome, true);
            app->ThenPastStartPage(
                [&]
                {
                    fitted = true;
                    for (const char* kind : {"help_", "moduleshelp_", "modulesfaq_", "course_skeleton2_"})
                        fitted = FitProbe(kind + native + ".htm", LineProbe(kind)) && fitted;
                    app->MarkPages();
                });

            // The application help of the first start, page after page, then home.
            for (size_t page = 1; page <= appHelpPages; ++page)
                ThenProbed(*app, walked, shots, "application help, page " + std::to_string(page), IsHelpPage,
                           "apphelp",
                           [&, last = page == appHelpPages] {
                               app->Send({{"Decision", Label(last ? L"Leave Help" : L"Next App Help")}});
                           });

            // Every topic ticked, one click after another, then the Help tab.
            for (size_t ticked = 1; ticked <= topics; ++ticked)
                app->steps.Then(
                    "the home page with " + std::to_string(ticked) + " topics ticked",
                    [&, ticked]
                    {
                        const std::vector<bool> boxes = TopicBoxes(app->LastPage(), topics);
                        return app->Showing("home.htm") && boxes.size() == topics &&
                               static_cast<size_t>(std::count(boxes.begin(), boxes.end(), true)) == ticked;
                    },
                    [&]
                    {
                        const std::vector<bool> boxes = TopicBoxes(app->LastPage(), topics);
                        const auto open = std::find(boxes.begin(), boxes.end(), false);
                        app->MarkPages();
                        if (open == boxes.end())
                            ClickTab(helpButton);
                        else
                            app->GoTo("http://topic_placeholder.htm?src=home.htm&Index=" +
                                      std::to_string(open - boxes.begin()));
                    });
            for (size_t page = 1; page <= topics; ++page)
                ThenProbed(*app, walked, shots, "topic help, page " + std::to_string(page), IsHelpPage,
                           "moduleshelp",
                           [&, last = page == topics]
                           {
                               if (last)
                                   ClickTab(courseButton);
                               else
                                   app->Send({{"Decision", Label(L"Next Page")}});
                           });

            // The course: its index, a lesson's help slide, the course help. The course pages'
            // buttons send their English names, whatever they show.
            app->ThenNewPage("the course settings page", IsSettingsPage,
                             [&] {
                                 app->Send({{"Minutes", "15"}, {"Decision", "Course Index"}});
                             });
            app->ThenNewPage(
                "the course index", IsCourseIndex,
                [&]
                {
                    app->GoTo("http://coursehandler_placeholder.htm?Decision=Goto&Module=1001&TopicIndex=" +
                              std::to_string(lessonTopic) + "&src=course.htm");
                });
            app->ThenNewPage(
                "the first lesson page",
                [](const std::string& page)
                { return IsFormOf(page, "course.htm") && Has(page, "value=\"Start\"") && Has(page, "<h2"); },
                [&] {
                    app->Send({{"Decision", "Start"}});
                });
            ThenProbed(*app, walked, shots, "the lesson's help slide", IsLessonSlide, "slide",
                       [&]
                       {
                           app->GoTo(
                               "http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=" +
                               Encoded(Label(L"Help")));
                       });
            ThenProbed(*app, walked, shots, "the course help", IsCourseHelpPage, "coursehelp",
                       [&] {
                           app->Send({{"Decision", Label(L"Quit Course")}});
                       });

            // The FAQs, from the More tab.
            app->ThenNewPage(
                "the home page after the course",
                [](const std::string& page) { return IsFormOf(page, "home.htm"); },
                [&] { ClickTab(moreButton); });
            app->ThenNewPage(
                "the More page", [](const std::string& page) { return IsFormOf(page, "customise.htm"); },
                [&] {
                    app->Send({{"Decision", Label(L"FAQs")}});
                });
            app->ThenNewPage(
                "the FAQ index", [](const std::string& page) { return IsFormOf(page, "usagefaq.htm"); },
                [&] {
                    app->Send({{"Page", "1"}});
                });
            for (size_t faq = 1; faq <= faqs; ++faq)
                ThenProbed(*app, walked, shots, "FAQ " + std::to_string(faq), IsHelpPage, "faq",
                           [&, last = faq == faqs]
                           {
                               if (!last)
                                   app->Send({{"Decision", Label(L"Next FAQ")}});
                           });
            closing = ThenCloseTheWindow(*app);
            app->ended = [&]
            {
                pages = app->Pages();
                probes = app->Probes();
            };
            return app;
        });

    EXPECT_EQ(code, 0);
    SCOPED_TRACE("the error log:\n" + ErrorLog(walk.data));
    // The walk first: one that failed before the probes were fitted says where it stopped.
    ASSERT_TRUE(closing && closing->pressed) << WalkFailure(outcome, pages);
    ASSERT_TRUE(fitted);
    EXPECT_FALSE(closing->stillOpen);

    // Every page the walk waited for reported, each kind once a page; and each laid out whole.
    const struct
    {
        const char* kind;
        size_t pages;
    } kinds[] = {{"help_", appHelpPages},
                 {"moduleshelp_", topics + 1}, // the topics' pages, then the course help
                 {"course_skeleton2_", 1},
                 {"modulesfaq_", faqs}};
    for (const auto& kind : kinds)
    {
        const std::vector<std::string> reports = LineReports(probes, kind.kind);
        EXPECT_EQ(reports.size(), kind.pages) << kind.kind;
        for (const std::string& report : reports)
            CheckLaidOutLines(report);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, HelpLinesWindow,
                         testing::Values(Interface{"English", "German"}, Interface{"Dutch", "English"},
                                         Interface{"French", "English"}, Interface{"German", "English"},
                                         Interface{"Italian", "English"}, Interface{"Spanish", "English"}),
                         NameOf);

} // namespace

} // namespace HelpLinesWindowTestCases
