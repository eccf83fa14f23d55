#pragma once

// A phrase player's host with nothing behind it but the frame's services of the test's
// application (the configuration store the settings go to, the tabs the modes disable): for tests
// that drive the player itself, and the base of a stand-in that answers the few questions it
// watches.

#include "core/threads/ThreadPool.h"
#include "speech/player/PlayerHost.h"
#include "tests/shell/support/OnTestApplication.h"

namespace Tesk::Testing
{

/** Every question of the player's pages and chain gets an empty answer: no module, topic,
    speaker or title; English names; line width 27; the user answers No. Its pool has one thread
    and is made only when asked for. Any thread. */
class QuietPlayerHost : public PlayerHost, public OnTestApplication
{
public:
    bool IsBadAccentPractice(bool) override { return false; }
    int GetCurrentModuleNumber() override { return -1; }
    Tesk::SVArray<int, int> GetSelectedTopicPositions() override { return {}; }
    Tesk::NonSortableVArray<Tesk::String, Tesk::String> GetModuleTopicTitles(int) override { return {}; }
    bool GetCourseTopic(int&, int&) override { return false; }
    Tesk::String GetModuleNativeTitle(int) override { return {}; }
    int GetCharsPerLine() override { return 27; }
    Tesk::String GetLocalLanguageName(const Tesk::String& englishName, const Tesk::String&) override
    {
        return englishName;
    }
    void TranslatePage(Tesk::String&) override {}
    Tesk::TTS* GetSpeaker(const Tesk::String&) override { return nullptr; }
    int GetSpeakingOrder() const override { return 0; }
    void SetSpeakingOrder(int) override {}
    void RestoreSpeakingOrder() override {}
    void GetPracticeModules(Tesk::Module*& learning, Tesk::Module*& native) override
    {
        learning = native = nullptr;
    }
    void GetCourseTopics(Tesk::Topic*& learning, Tesk::Topic*& native) override
    {
        learning = native = nullptr;
    }
    Tesk::ThreadPool& GetThreadPool() override
    {
        static Tesk::ThreadPool pool{"QuietPlayerHost", 1, false};
        return pool;
    }
    int AskUser(const Tesk::String&, bool) override { return 0; }
};

} // namespace Tesk::Testing
