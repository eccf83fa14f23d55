// The application's glues as the hosts of the action and voice handlers and the player: the
// handlers are registered for their pages' pairs, and the usage records the hosts are asked for
// land in the usage diary as their own kinds.

#include "app/DovrelApp.h"

#include "app/metrics/MetricEvent.h"
#include "shell/forms/WebFormHandler.h"
#include "tests/shell/app/AppTestSupport.h"
#include "tests/shell/support/QuietNotifier.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ActionHostGlueTestCases
{

using Tesk::Testing::QuietNotifier;

namespace
{

/** The diary as "kind=value" lines, in file order. */
std::vector<std::string> DiaryLines()
{
    MetricEvent::Diary diary;
    MetricEvent::LoadDiary(diary);
    std::vector<std::string> lines;
    for (std::uint64_t i = 0; i < diary.GetCount(); ++i)
    {
        Tesk::String kind;
        const Tesk::String value = diary[i]->GetValue(kind);
        lines.push_back(kind.ToStdString() + "=" + value.ToStdString());
    }
    MetricEvent::DeleteDiary(diary);
    return lines;
}

/** An application that is made but not started; the diary goes to a scratch folder. */
class ActionHostGlueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.IsValid());
        MetricEvent::SetFolder(scratch.Text());
        std::filesystem::remove(scratch.Path("HintEventsDiary.txt"));
        app = std::make_unique<DovrelApp>(new AppTest::RecordingImp, new QuietNotifier);
    }
    void TearDown() override
    {
        app.reset();
        MetricEvent::SetFolder(Tesk::String());
    }

    Tesk::Testing::ScratchFolder scratch{"velnora-actions"};
    std::unique_ptr<DovrelApp> app;
};

TEST_F(ActionHostGlueTest, TheActionPagesPairReachesAHandler)
{
    EXPECT_NE(nullptr,
              Tesk::WebFormHandler::FindHandler(L"action_placeholder.htm*anysource_placeholder.htm"));
}

TEST_F(ActionHostGlueTest, EachUsageKindIsRecordedAsItsOwnRecordAndAnUnknownOneIsNot)
{
    ActionHost& host = app->GetActionHost();
    host.RecordUsage(L"ButtonPress", L"Repeat");
    host.RecordUsage(L"SpeakingSpeed", L"45");
    host.RecordUsage(L"ThinkingTime", L"3250");
    host.RecordUsage(L"LessonChange", Tesk::String());
    host.RecordUsage(L"NoSuchKind", L"1");
    // The play chain records through its own view of the application.
    app->GetPlayerHost().RecordUsage(L"Play", Tesk::String());

    EXPECT_EQ((std::vector<std::string>{"ButtonPress=Repeat", "SpeakingSpeed=45", "ThinkingTime=3250",
                                        "LessonChange=", "Play="}),
              DiaryLines());
}

TEST_F(ActionHostGlueTest, TheVoicePagesReachTheirHandlersAndAVoiceChoiceIsRecordedWithItsName)
{
    EXPECT_NE(nullptr, Tesk::WebFormHandler::FindHandler(L"home.htm*voices.htm"));
    EXPECT_NE(nullptr, Tesk::WebFormHandler::FindHandler(L"anysource_placeholder.htm*voicesneeded.htm"));
    VoiceHost& host = app->GetVoiceHost();
    host.RecordUsage(L"VoiceChange", L"Spain,Castilian");
    host.RecordUsage(L"VoiceChange", Tesk::String());
    EXPECT_EQ((std::vector<std::string>{"VoiceChange=Spain,Castilian", "VoiceChange="}), DiaryLines());
}

} // namespace

} // namespace ActionHostGlueTestCases
