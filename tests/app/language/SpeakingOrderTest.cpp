// The speaking order the application keeps: the first order after the start only initialises,
// a change is recorded against the previous order, and a restore goes back to it.

#include "app/DovrelApp.h"

#include "app/metrics/MetricEvent.h"
#include "tests/shell/app/AppTestSupport.h"
#include "tests/shell/support/QuietNotifier.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace SpeakingOrderTestCases
{

using Tesk::Testing::QuietNotifier;

namespace
{

int SpeakingOrderRecords()
{
    MetricEvent::Diary diary;
    MetricEvent::LoadDiary(diary);
    int count = 0;
    for (std::uint64_t i = 0; i < diary.GetCount(); ++i)
        count += diary[i]->GetTypeName() == L"SpeakingOrder" ? 1 : 0;
    MetricEvent::DeleteDiary(diary);
    return count;
}

/** An application that is made but not started: the order needs nothing else of it. The diary
    goes to a scratch folder, and the run starts afresh with the first-call flag set. */
class SpeakingOrderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.IsValid());
        MetricEvent::SetFolder(scratch.Text());
        Restart();
    }
    /** A new run: a new application, the flag set again and no diary. */
    void Restart()
    {
        app.reset();
        std::filesystem::remove(scratch.Path("HintEventsDiary.txt"));
        MetricEvent::RestoreFirstCallFlag();
        app = std::make_unique<DovrelApp>(new AppTest::RecordingImp, new QuietNotifier);
    }
    void TearDown() override
    {
        app.reset();
        MetricEvent::SetFolder(Tesk::String());
    }

    void SetAll(const std::vector<int>& orders)
    {
        for (int order : orders)
            app->SetSpeakingOrder(order);
    }

    Tesk::Testing::ScratchFolder scratch{"velnora-order"};
    std::unique_ptr<DovrelApp> app;
};

TEST_F(SpeakingOrderTest, TheFirstOrderOnlyInitialises)
{
    app->SetSpeakingOrder(2);
    EXPECT_EQ(app->GetSpeakingOrder(), 2);
    EXPECT_EQ(SpeakingOrderRecords(), 0);
    EXPECT_FALSE(MetricEvent::TakeFirstCallFlag());

    // It became the previous order too: the same order again is no change.
    app->SetSpeakingOrder(2);
    EXPECT_EQ(SpeakingOrderRecords(), 0);
}

TEST_F(SpeakingOrderTest, AChangeIsCountedAgainstThePreviousOrder)
{
    struct Case
    {
        std::vector<int> orders; // after a first 0
        int records;
        int current;
    };
    const Case cases[] = {
        {{1, 1, 1}, 2, 1},
        {{0, 1, 0, 1}, 1, 1},
        {{0, 0}, 0, 0},
        {{2, 0}, 1, 0},
    };
    for (const Case& c : cases)
    {
        Restart();
        SetAll({0});
        SetAll(c.orders);
        EXPECT_EQ(SpeakingOrderRecords(), c.records) << ::testing::PrintToString(c.orders);
        EXPECT_EQ(app->GetSpeakingOrder(), c.current) << ::testing::PrintToString(c.orders);
    }
}

TEST_F(SpeakingOrderTest, RestoreGoesBackToTheOrderBeforeTheLastSet)
{
    SetAll({1, 0});
    app->SetSpeakingOrder(2);
    app->RestoreSpeakingOrder();
    EXPECT_EQ(app->GetSpeakingOrder(), 0);
    app->RestoreSpeakingOrder();
    EXPECT_EQ(app->GetSpeakingOrder(), 0);
}

} // namespace

} // namespace SpeakingOrderTestCases
