// The application's player glue as the phrase player's host: what the play pages ask of the
// content manager, the course controller and the catalogue, on the sample course installed from
// the content server, and the play page the application's own player shows with it.

#include "tests/app/content/ServerContentSupport.h"

#include "core/text/HtmlEscape.h"
#include "course/model/Module.h"
#include "lessons/course/CourseManager.h"
#include "speech/player/PlayerHost.h"

namespace PlayerHostGlueTestCases
{

using namespace ContentTest;
using Tesk::Testing::ErrorText;

TEST_F(ContentAppTest, ThePlayPagesSeeTheLoadedModuleTheCourseLessonAndTheCatalogueThroughTheApplication)
{
    PlayerHost& host = app->GetPlayerHost();

    // Nothing loaded: every answer is empty, and nothing throws.
    EXPECT_EQ(host.GetSelectedTopicPositions().GetCount(), 0u);
    EXPECT_FALSE(host.IsBadAccentPractice(false));
    EXPECT_FALSE(host.IsBadAccentPractice(true));
    int module = -5;
    int position = -5;
    EXPECT_FALSE(host.GetCourseTopic(module, position));

    ASSERT_EQ(ErrorText(Content().LoadAtStart()), "(no error)");
    ASSERT_EQ(ErrorText(Content().LoadLanguagePack(L"Spanish", L"English")), "(no error)");
    ASSERT_EQ(ErrorText(Content().EnsureModuleSelected(L"ModuleSelected_SpanishEnglish")), "(no error)");
    Tesk::Module* learning = nullptr;
    Tesk::Module* native = nullptr;
    Content().LoadModule(Content().GetSelectedModule(), learning, native);
    ASSERT_NE(learning, nullptr);
    Content().currentLearningModule = learning;
    Content().currentNativeModule = native;

    EXPECT_EQ(host.GetCurrentModuleNumber(), 1001);
    const Tesk::SVArray<int, int> selected = host.GetSelectedTopicPositions();
    ASSERT_EQ(selected.GetCount(), learning->GetSelectedTopics().GetCount());
    ASSERT_GT(selected.GetCount(), 0u);
    const Tesk::NonSortableVArray<Tesk::String, Tesk::String> titles = host.GetModuleTopicTitles(1001);
    ASSERT_EQ(titles.GetCount(), learning->GetTopics().GetCount());
    EXPECT_FALSE(titles[0].IsEmpty());
    EXPECT_FALSE(host.GetModuleNativeTitle(1001).IsEmpty());
    EXPECT_TRUE(host.GetModuleNativeTitle(1999).IsEmpty()) << "a module the catalogue lacks";
    EXPECT_EQ(host.GetModuleTopicTitles(1999).GetCount(), 0u) << "the catalogue's keyed-map error is caught";
    EXPECT_FALSE(host.IsBadAccentPractice(false)) << "the sample's first topic is an ordinary one";

    CourseManager& course = app->GetCourseManager();
    ASSERT_EQ(ErrorText(course.LoadSelectedModule()), "(no error)");
    ASSERT_TRUE(course.SelectFirstLesson());
    ASSERT_TRUE(host.GetCourseTopic(module, position));
    EXPECT_EQ(module, 1001);
    EXPECT_EQ(position, 0);

    Tesk::String text(L"<p>Selected Topics</p>\r\n");
    host.TranslatePage(text);
    EXPECT_EQ(text.ToStdString(), "<p>Selected Topics</p>\r\n") << "an English page stays as written";

    // The application's player has that glue as its host: the play page names the selected
    // topic by its catalogue title.
    imp->Deliver(*app);
    imp->ClearCalls();
    app->GetPhrasePlayer().ShowPlayPage();
    imp->Deliver(*app);
    const auto shown = imp->CallsStartingWith("DisplayTempPage(");
    ASSERT_EQ(shown.size(), 1u);
    const std::string page = ReadBytes(shown[0].substr(16, shown[0].size() - 17));
    const int first = selected[0];
    const std::string item = std::to_string(first + 1) + ". " +
                             Tesk::EscapeHtml(titles[static_cast<std::uint64_t>(first)]).ToStdString() +
                             "&nbsp;&nbsp;";
    EXPECT_NE(page.find("Selected Topics"), std::string::npos);
    EXPECT_NE(page.find(item), std::string::npos) << page;
    EXPECT_NE(page.find("value=\"Play\""), std::string::npos);

    Content().currentLearningModule = nullptr;
    Content().currentNativeModule = nullptr;
}

} // namespace PlayerHostGlueTestCases
