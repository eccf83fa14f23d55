#pragma once

// What the animation's run tests share: a stand-in host with a pool, two speakers whose
// utterances it records (a few milliseconds each) instead of queueing them, a record of the
// course help and the pauses reached, and hooks that let a test make its requests at a chosen
// utterance or pause, on the task's own thread.

#include "core/threads/ThreadPool.h"
#include "lessons/animation/AnimationSequence.h"
#include "speech/tts/TTS.h"
#include "tests/shell/forms/FormTestSupport.h"
#include "tests/shell/support/OnTestApplication.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace AnimationTest
{

using Tesk::String;

class RecordingHost : public AnimationHost, public Tesk::Testing::OnTestApplication
{
public:
    /** The pool is made by the test once the application (and its thread deleter) exists. */
    std::unique_ptr<Tesk::ThreadPool> pool;
    Tesk::TTS spanish{L"Spanish"};
    Tesk::TTS english{L"English"};
    bool speakersMissing = false;
    bool helpThrows = false;
    int sayMilliseconds = 2;
    /** The utterances also go through the speaker, as in the application. */
    bool queueSpeech = false;

    /** Called with the 1-based number of the utterance, while it is being spoken. */
    std::function<void(int)> whileSpeaking;
    /** Called with the 1-based number of the pause reached, before the run waits there. */
    std::function<void(int)> atPause;

    Tesk::ThreadPool* GetAnimationPool() override { return pool.get(); }
    String GetNativeLanguage() override { return L"English"; }
    Tesk::TTS* GetSpeaker(const String& language) override
    {
        if (speakersMissing)
            return nullptr;
        if (language == L"Spanish")
            return &spanish;
        return language == L"English" ? &english : nullptr;
    }

    void Say(Tesk::TTS& speaker, const String& text, int rate, int volume) override
    {
        int number = 0;
        {
            std::lock_guard<std::mutex> hold(mutex);
            said.push_back(text.ToStdString() + "|" + speaker.GetLanguage().ToStdString() + "|" +
                           std::to_string(rate) + "|" + std::to_string(volume));
            number = static_cast<int>(said.size());
        }
        if (whileSpeaking)
            whileSpeaking(number);
        if (queueSpeech)
            AnimationHost::Say(speaker, text, rate, volume);
        else
            Tesk::Thread::Sleep(static_cast<unsigned int>(sayMilliseconds));
    }

    void ShowCourseHelp() override
    {
        {
            std::lock_guard<std::mutex> hold(mutex);
            ++helpShown;
        }
        if (helpThrows)
            throw Tesk::MakeErrorInfo(String(L"Unable to find keyed item in map"));
    }

    void PauseReached(std::uint64_t) override
    {
        int number = 0;
        {
            std::lock_guard<std::mutex> hold(mutex);
            number = ++pausesReached;
        }
        if (atPause)
            atPause(number);
    }

    std::vector<std::string> Said()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return said;
    }
    int HelpShown()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return helpShown;
    }
    int PausesReached()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return pausesReached;
    }

private:
    std::mutex mutex;
    std::vector<std::string> said;
    int helpShown = 0;
    int pausesReached = 0;
};

/** A started application with a recording user-interface side, the stand-in host and its pool. */
class AnimationFixture : public FormTest::FormFixture
{
protected:
    void SetUp() override
    {
        FormTest::FormFixture::SetUp();
        host.pool = std::make_unique<Tesk::ThreadPool>("AnimationTest", 1, true);
    }
    void TearDown() override
    {
        host.pool.reset();
        FormTest::FormFixture::TearDown();
    }

    /** Starts sequence and waits for its task to end; a task still running when the patience of a
        test runs out is stopped and waited for again, so the sequence is never deleted under it. */
    bool RunToEnd(AnimationSequence& sequence)
    {
        sequence.Start(&finished);
        if (Tesk::WaitUntilSet(finished, Tesk::Testing::PatienceMilliseconds()))
            return true;
        ADD_FAILURE() << "waiting for the end of the animation's task: "
                      << Tesk::Testing::GaveUpAfter(Tesk::Testing::Patience());
        sequence.RequestStop();
        EXPECT_TRUE(Tesk::WaitUntilSet(finished, Tesk::Testing::PatienceMilliseconds()));
        return false;
    }

    /** The bytes of every page displayed so far, in order. */
    std::vector<std::string> ShownPages()
    {
        std::vector<std::string> pages;
        for (const std::string& path : imp->Displayed())
            pages.push_back(FormTest::ReadBytes(path));
        return pages;
    }

    RecordingHost host;
    Tesk::Event finished{true};
};

} // namespace AnimationTest
