// Ending the application while continuous play runs: the window's close is refused then, but a
// forced end reaches the destructor with the chain's speech tasks on the pool, and they read the
// application (its languages, its speakers) at every step.

#include "tests/app/content/ServerContentSupport.h"

#include "core/threads/Thread.h"
#include "course/model/Module.h"

#include <cstdlib>

namespace PlayChainQuitTestCases
{

using namespace ContentTest;
using Tesk::Testing::ErrorText;

TEST_F(ContentAppTest, DestroyingTheApplicationDuringContinuousPlayEndsTheChainBeforeTheMembersGo)
{
    ::setenv("VELNORA_AUDIO", "none", 1);
    ASSERT_EQ(ErrorText(Content().LoadAtStart()), "(no error)");
    ASSERT_EQ(ErrorText(Content().LoadLanguagePack(L"Spanish", L"English")), "(no error)");
    ASSERT_EQ(ErrorText(Content().EnsureModuleSelected(L"ModuleSelected_SpanishEnglish")), "(no error)");
    Tesk::Module* learning = nullptr;
    Tesk::Module* native = nullptr;
    Content().LoadModule(Content().GetSelectedModule(), learning, native);
    ASSERT_NE(learning, nullptr);
    Content().currentLearningModule = learning;
    Content().currentNativeModule = native;

    app->GetVoiceManager().LoadVoices(L"Spanish");
    app->GetVoiceManager().LoadVoices(L"English");
    ASSERT_NE(app->GetVoiceManager().GetSpeaker(L"Spanish"), nullptr);
    ASSERT_NE(app->GetVoiceManager().GetSpeaker(L"English"), nullptr);

    PhrasePlayer& player = app->GetPhrasePlayer();
    player.SetMode(PhrasePlayer::continuousMode);
    player.SetActive(true);
    player.PlayNextPhrase();
    // The chain is on the pool and stays there: continuous play hands each step on to the next.
    ASSERT_TRUE(Eventually([&] { return app->GetThreadPool().GetBusyCount() > 0; },
                           "the chain's first task on the pool"));
    ASSERT_FALSE(player.IsIdle()) << "no chain started";
    ASSERT_GT(app->GetThreadPool().GetBusyCount(), 0);
    EXPECT_FALSE(app->CanQuit()) << "the window's close is refused during continuous play";

    // The forced end: the chain must have ended before the members it reads are destroyed, or a
    // speech task reaches the freed application (the address sanitizer reports it).
    app.reset();
    ::unsetenv("VELNORA_AUDIO");
}

} // namespace PlayChainQuitTestCases
