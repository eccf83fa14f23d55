/*
 * Checks a started application's phrase player at start-up and at quitting: the settings left in
 * the store, and whether the player lets the application go. After each answer of CanQuit a real
 * task is offered to the pool, because a refused quit must leave the pool working and a granted
 * one must leave it closed.
 */
#include "app/DovrelApp.h"

#include "core/config/AppConfig.h"
#include "tests/app/StartUpSupport.h"
#include "tests/app/StartedApp.h"
#include "tests/shell/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace PhrasePlayerQuitTestCases
{

using namespace AppTest;

namespace
{

void SetEvent(void* event)
{
    static_cast<Tesk::Event*>(event)->Set();
}

/** The application started up to its start page, with the phrase player it owns. */
class PhrasePlayerQuitTest : public StartedAppTest
{
protected:
    /** Whether the pool runs a task given to it now, within waitMs. */
    bool PoolRunsTasks(int waitMs = 5000)
    {
        Tesk::Event ran;
        Tesk::Event done;
        // Deletes the object RunTask hands back; the outcome is read from done, not from it.
        delete app->GetThreadPool().RunTask(L"Probe", &SetEvent, &ran, &done);
        Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
        events.Append(&done);
        return Tesk::WaitForEvents(events, waitMs) == 0;
    }
};

TEST_F(PhrasePlayerQuitTest, StartUpLoadsThePlayersSettingsWritingTheDefaultsBack)
{
    Tesk::AppConfig* store = app->GetConfig();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(Narrow(store->ReadValue(L"UserDetails", L"PercentageSpeed")), "39");
    EXPECT_EQ(Narrow(store->ReadValue(L"UserDetails", L"ThinkingTime")), "2750");
}

TEST_F(PhrasePlayerQuitTest, APlayModeRefusesToQuitAndThePoolTakesTasksAgain)
{
    PhrasePlayer& player = app->GetPhrasePlayer();
    player.SetMode(PhrasePlayer::continuousMode);
    EXPECT_FALSE(app->CanQuit());
    EXPECT_FALSE(player.GetState().stopRequested);
    EXPECT_TRUE(PoolRunsTasks()) << "a refused quit must not leave the pool closed";

    player.RequestStop();
    player.SetActive(false); // the chain has ended
    EXPECT_TRUE(app->CanQuit());
    EXPECT_TRUE(player.GetState().stopRequested) << "marked to stop";
    // Nothing is expected to signal here, so the wait runs its full length and is kept short.
    EXPECT_FALSE(PoolRunsTasks(200)) << "a granted quit leaves the pool closed";
}

} // namespace

} // namespace PhrasePlayerQuitTestCases
