// From a fresh data folder to a lesson: the sample course installed from the content server, its
// module selected and compiled with its topic help, a sentence pair generated, and the guided
// course placed on its first lesson, all through the real application object.

#include "tests/app/content/ServerContentSupport.h"

#include "course/model/Module.h"
#include "course/model/Topic.h"
#include "lessons/course/CourseManager.h"

namespace ModuleEndToEndTestCases
{

using namespace ContentTest;
using Tesk::Testing::ErrorText;

TEST_F(ContentAppTest, TheSampleModuleIsSelectedLoadedAndPractisedAfterAFreshInstall)
{
    ASSERT_EQ(ErrorText(Content().LoadAtStart()), "(no error)");
    ASSERT_EQ(ErrorText(Content().LoadLanguagePack(L"Spanish", L"English")), "(no error)");

    ASSERT_EQ(ErrorText(Content().EnsureModuleSelected(L"ModuleSelected_SpanishEnglish")), "(no error)");
    ASSERT_EQ(Content().GetSelectedModule(), 1001);
    Tesk::Module* learning = nullptr;
    Tesk::Module* native = nullptr;
    Content().LoadModule(Content().GetSelectedModule(), learning, native);
    ASSERT_NE(learning, nullptr);
    // One language of the pair is English: one module serves both sides.
    EXPECT_EQ(learning, native);
    ASSERT_EQ(learning->GetTopics().GetCount(), 5u);
    EXPECT_EQ(learning->GetSelectedTopics().GetCount(), 1u);
    EXPECT_TRUE(Exists(InData("SpanishEnglish/Scripts/Spanish/Module1001/script.txt")));

    // A sentence pair from topic 1, with text on both sides.
    Tesk::Topic* first = learning->GetTopics()[0];
    Tesk::SentenceList spanish;
    Tesk::SentenceList english;
    first->Generate(spanish, english, nullptr);
    ASSERT_GE(spanish.GetCount(), 1u);
    ASSERT_EQ(spanish.GetCount(), english.GetCount());
    EXPECT_FALSE(spanish[0].IsEmpty());
    EXPECT_FALSE(english[0].IsEmpty());

    // Topic 1's help comes assembled from the module's help sources.
    const std::string help = first->GetHelpText().ToStdString();
    EXPECT_EQ(help.rfind("<div id=\"page1\">", 0), 0u) << help;
    EXPECT_NE(help.find("<div class=\"translation\">"), std::string::npos);
    EXPECT_NE(help.find("<div class=\"form\">"), std::string::npos);
    EXPECT_TRUE(Exists(InData("SpanishEnglish/Help/Module1001/Assembled/Topic1.txt")));

    // The guided course keeps its own module key and lands on topic 1 of the first module.
    CourseManager& course = app->GetCourseManager();
    ASSERT_EQ(ErrorText(course.LoadSelectedModule()), "(no error)");
    EXPECT_EQ(course.GetLearningModule(), learning);
    ASSERT_TRUE(course.SelectFirstLesson());
    EXPECT_EQ(course.GetSelectedModule(), 1001);
    EXPECT_EQ(course.GetSelectedTopic(), 1);
    EXPECT_EQ(course.GetLearningTopic(), first);
    EXPECT_EQ(course.GetNativeTopic(), first);

    // Releasing the course trees leaves no current module pointing into them.
    Content().currentLearningModule = learning;
    Content().currentNativeModule = native;
    Content().UnloadLanguagePairs();
    EXPECT_EQ(Content().currentLearningModule, nullptr);
    EXPECT_EQ(Content().currentNativeModule, nullptr);
}

} // namespace ModuleEndToEndTestCases
