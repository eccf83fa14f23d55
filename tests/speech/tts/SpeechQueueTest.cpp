#include "course/languages/CourseLanguages.h"
#include "speech/tts/TTS.h"
#include "speech/tts/TTSImp.h"
#include "tests/speech/ScriptedBridge.h"
#include "tests/support/ErrorText.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace SpeechQueueTestCases
{

namespace
{

using namespace std::chrono_literals;
using SpeechTest::ScriptedBridge;
using Tesk::TTS;

std::vector<std::string> VoiceNames(const Tesk::TTSImpInterface::VoiceList& list)
{
    std::vector<std::string> names;
    for (std::uint64_t i = 0; i < list.GetCount(); ++i)
        names.push_back(list[i].GetVoiceName().ToStdString() + "=" + list[i].identifier.ToStdString());
    return names;
}

/** A scripted bridge with a running speech thread, stopped again at the end. */
class SpeechQueue : public ::testing::Test
{
protected:
    void SetUp() override { TTS::Start(); }
    void TearDown() override
    {
        bridge.Release();
        TTS::Stop();
    }
    ScriptedBridge bridge;
};

TEST(VoiceList, IsOrderedByRegionThenNameAndListsAVoiceOfTwoRowsOfOneLocaleOnceUnderTheFirst)
{
    ScriptedBridge bridge;
    bridge.answers["es-ES"] = "\"v/es,Spanish (Spain)\"";
    bridge.answers["es-MX"] = "\"v/mx,mexican\"\"no comma here\"\"v/mx2,Mexican\"\"v/mx,mexican\"";
    bridge.answers["en-US"] = "\"c,Alpha\"";
    bridge.answers["en-GB"] = "\"b,Zed, the second\"\"a,Alpha (enhanced)\"";

    // Spain's row and the "Modern" one are both es-ES: the voice is Spain's.
    EXPECT_EQ(VoiceNames(TTS::GetVoiceList(L"Spanish")),
              (std::vector<std::string>{"Mexico,Mexican=v/mx2", "Mexico,mexican=v/mx",
                                        "Spain,Spanish (Spain)=v/es"}));
    // "UK" before "USA"; a name keeps its commas after the first and its suffix.
    EXPECT_EQ(VoiceNames(TTS::GetVoiceList(L"English")),
              (std::vector<std::string>{"UK,Alpha (enhanced)=a", "UK,Zed, the second=b", "USA,Alpha=c"}));
    EXPECT_EQ(TTS::GetVoiceList(L"Korbish").GetCount(), 0u);
    EXPECT_EQ(TTS::GetVoiceList(L"spanish").GetCount(), 0u);
    EXPECT_EQ(TTS::GetVoiceList(L"German").GetCount(), 0u);
}

TEST(LocaleTable, HasFortyTwoRowsInSixGroups)
{
    int count = 0;
    const Tesk::LocaleRow* rows = Tesk::GetLocaleTable(count);
    ASSERT_EQ(count, 42);
    std::map<std::string, int> perLanguage;
    for (int i = 0; i < count; ++i)
        ++perLanguage[Tesk::String(rows[i].language).ToStdString()];
    EXPECT_EQ(
        perLanguage,
        (std::map<std::string, int>{
            {"Dutch", 2}, {"English", 8}, {"Spanish", 20}, {"Italian", 2}, {"French", 5}, {"German", 5}}));
    EXPECT_EQ(Tesk::String(rows[35].region).ToStdString(), "French (Luxemborg)");
    EXPECT_EQ(Tesk::String(rows[40].localeCode).ToStdString(), "de-LU");
}

TEST(LocaleTable, EveryCourseLanguageHasItsRowsAndEveryRowACourseLanguage)
{
    // The voice lists are looked up by the course language's English name: a course language
    // without a row would have no voice at all, and a row of another language would never be read.
    int count = 0;
    const Tesk::LocaleRow* rows = Tesk::GetLocaleTable(count);
    for (const Tesk::CourseLanguage& language : Tesk::courseLanguages)
    {
        SCOPED_TRACE(Tesk::String(language.name).ToStdString());
        int found = 0;
        for (int i = 0; i < count; ++i)
            if (Tesk::String(rows[i].language) == language.name)
            {
                ++found;
                // Its locales are the language's own: "nl-NL", "nl-BE" for Dutch.
                EXPECT_EQ(Tesk::String(rows[i].localeCode).ToStdString().substr(0, 3),
                          Tesk::String(language.code).ToStdString() + "-")
                    << Tesk::String(rows[i].region).ToStdString();
            }
        EXPECT_GT(found, 0);
    }
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(Tesk::IsCourseLanguage(rows[i].language)) << Tesk::String(rows[i].language).ToStdString();
}

TEST_F(SpeechQueue, SelectVoiceRefusesAMissingVoiceAndKeepsThePreviousOne)
{
    bridge.answers["es-ES"] = "\"v/es,Spanish (Spain)\"";
    TTS speaker(L"Spanish");

    speaker.Speak(L"uno", 100, 50);
    EXPECT_EQ(Tesk::Testing::ErrorText(speaker.SelectVoice(L"Spain,Nobody")),
              "Voice not available: Spain,Nobody");
    speaker.Speak(L"dos", 100, 50);
    EXPECT_EQ(speaker.SelectVoice(L"Spain,Spanish (Spain)"), nullptr);
    EXPECT_EQ(Tesk::Testing::ErrorText(speaker.SelectVoice(L"Spain,Spanish")),
              "Voice not available: Spain,Spanish");
    speaker.Speak(L"tres", 40, 60);

    const auto said = bridge.Said();
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0].identifier, "");
    EXPECT_EQ(said[1].identifier, "");
    EXPECT_EQ(said[2].identifier, "v/es");
    EXPECT_EQ(said[2].text, "tres");
    EXPECT_EQ(said[2].rate, 40);
    EXPECT_EQ(said[2].volume, 60);
    EXPECT_EQ(said[2].pause, 0);
}

// Both speakers wait when the first hand-over comes: one shared signal would let both through.
TEST_F(SpeechQueue, EachSpeakerReturnsOnlyAfterItsOwnHandOver)
{
    TTS speaker(L"English");
    bridge.Hold("first");

    auto first = std::async(std::launch::async,
                            [&]
                            {
                                speaker.Speak(L"first", 100, 100);
                                return std::chrono::steady_clock::now();
                            });
    ASSERT_TRUE(bridge.WaitForSpoken(1));
    std::atomic<bool> secondReturned{false};
    auto second = std::async(std::launch::async,
                             [&]
                             {
                                 speaker.Speak(L"second", 100, 100);
                                 secondReturned = true;
                                 return std::chrono::steady_clock::now();
                             });
    EXPECT_TRUE(
        Tesk::Testing::Eventually([] { return TTS::QueuedCount() >= 1; }, "the second speaker's item"));
    std::this_thread::sleep_for(100ms); // the second speaker is waiting by now

    // The first is handed over; the second is held inside the platform call in its turn.
    bridge.Hold("second");
    ASSERT_TRUE(bridge.WaitForSpoken(2));
    const auto firstBack = first.get();
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(secondReturned.load()) << "the second speaker passed on the first hand-over";

    const auto releasedAt = std::chrono::steady_clock::now();
    bridge.Release();
    const auto secondBack = second.get();
    // Each estimate (900 ms) counts from its own hand-over.
    EXPECT_GE(secondBack - releasedAt, 850ms);

    const auto said = bridge.Said();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].text, "first");
    EXPECT_EQ(said[1].text, "second");
    EXPECT_GE(firstBack - said[1].at, 850ms);
}

TEST_F(SpeechQueue, StopDeletesQueuedItemsUnspokenAndReleasesTheirSpeakers)
{
    TTS speaker(L"English");
    bridge.Hold("hold");
    auto holding = std::async(std::launch::async, [&] { speaker.Speak(L"hold", 100, 100); });
    ASSERT_TRUE(bridge.WaitForSpoken(1));
    auto a = std::async(std::launch::async, [&] { speaker.Speak(L"queued a", 100, 100); });
    auto b = std::async(std::launch::async, [&] { speaker.Speak(L"queued b", 100, 100); });
    EXPECT_TRUE(Tesk::Testing::Eventually([] { return TTS::QueuedCount() >= 2; }, "both queued items"));

    // Stop waits for the thread, which is still in the platform call; the queued speakers are
    // released before that.
    auto stopping = std::async(std::launch::async, [] { TTS::Stop(); });
    EXPECT_EQ(a.wait_for(Tesk::Testing::Patience()), std::future_status::ready) << "the release of a";
    EXPECT_EQ(b.wait_for(Tesk::Testing::Patience()), std::future_status::ready) << "the release of b";
    EXPECT_EQ(stopping.wait_for(200ms), std::future_status::timeout);
    bridge.Release();
    stopping.get();
    holding.get();

    EXPECT_EQ(TTS::QueuedCount(), 0u);
    EXPECT_FALSE(TTS::IsRunning());
    ASSERT_EQ(bridge.Said().size(), 1u);

    // A new speech thread finds no count left without an item.
    TTS::Start();
    speaker.Speak(L"after", 100, 100);
    ASSERT_EQ(bridge.Said().size(), 2u);
    EXPECT_EQ(bridge.Said()[1].text, "after");
}

TEST(SpeechWithoutThread, SpeakReturnsAtOnceBeforeStartAndAfterStop)
{
    ScriptedBridge bridge;
    // Hours long by its estimate: a Speak that waited for it would outlast the patience of a test.
    std::wstring words;
    for (int i = 0; i < 2000; ++i)
        words += L"I speak your language. ";
    const Tesk::String text(words.c_str());
    ASSERT_GT(TTS::EstimateDuration(text, 100, 100, 100),
              10 * static_cast<int>(Tesk::Testing::Patience().count()));
    // Left behind, not deleted, should a Speak never return.
    auto* speaker = new TTS(L"English");
    auto returned = std::make_shared<std::promise<void>>();
    std::future<void> back = returned->get_future();
    std::thread(
        [speaker, text, returned]
        {
            TTS::Stop(); // without a thread: only empties the queue
            speaker->Speak(text, 100, 100);
            TTS::Start();
            TTS::Stop();
            speaker->Speak(text, 100, 100);
            returned->set_value();
        })
        .detach();
    ASSERT_EQ(back.wait_for(Tesk::Testing::Patience()), std::future_status::ready)
        << "waiting for both calls of Speak to return: "
        << Tesk::Testing::GaveUpAfter(Tesk::Testing::Patience());
    delete speaker;
    EXPECT_TRUE(bridge.Said().empty());
    EXPECT_EQ(TTS::QueuedCount(), 0u);
}

TEST(Speaker, AFreshSpeakerEstimatesWithOneRate)
{
    ScriptedBridge bridge;
    TTS speaker(L"Dutch");
    EXPECT_EQ(speaker.GetRateLow(), 100);
    EXPECT_EQ(speaker.GetRateHigh(), 100);
    speaker.SetRateRange(7, 103);
    EXPECT_EQ(speaker.GetRateLow(), 7);
    EXPECT_EQ(speaker.GetRateHigh(), 103);
}

} // namespace

} // namespace SpeechQueueTestCases
