#pragma once

// The set-up most application tests begin with: a headless application over a recording
// user-interface side, started up on an emptied data folder until start-up has shown its page.
// A suite that needs more says so through the hooks rather than with a set-up of its own.

#include "app/DovrelApp.h"
#include "shell/notifications/NotifierImp.h"
#include "speech/player/PhrasePlayer.h"
#include "tests/app/StartUpSupport.h"
#include "tests/shell/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace AppTest
{

/** A notifier that is always allowed and shows nothing. */
class QuietNotifier : public Tesk::NotifierImp
{
public:
    QuietNotifier() : NotifierImp(L"icon") {}
    Tesk::ErrorInfo* RequestPermission() override { return nullptr; }
    void Show(const Tesk::String&, const Tesk::String&, const Tesk::String&) override {}
};

/** An application started up to its page on an emptied data folder; the folder is emptied again
    once the application has ended. */
class StartedAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WipeDataFolder();
        ASSERT_TRUE(StartApp());
        AfterStartUp();
    }
    void TearDown() override
    {
        if (app)
            BeforeEnd();
        app.reset();
        WipeDataFolder();
    }

    /** The application under test, over ui; a suite may bring a subclass of its own. */
    virtual std::unique_ptr<DovrelApp> MakeApp(RecordingImp* ui)
    {
        return std::make_unique<DovrelApp>(ui, new QuietNotifier);
    }
    /** What a suite sets up once start-up has ended (languages, clocks, templates). */
    virtual void AfterStartUp() {}
    /** What a suite lets go of while the application still runs, before it ends. */
    virtual void BeforeEnd() {}

    /** Ends any application and makes a new one over a fresh recording side, not initialised. */
    void MakeNewApp()
    {
        app.reset();
        imp = new RecordingImp;
        app = MakeApp(imp);
    }
    /** A new application, initialised and waited for until start-up has ended; the data folder is
        kept as it is, so that a second start reads what the first one stored. */
    ::testing::AssertionResult StartApp()
    {
        MakeNewApp();
        delete app->Initialise();
        return PumpUntilStartedUp(*imp, *app);
    }

    RecordingImp* imp = nullptr; // owned by the application
    std::unique_ptr<DovrelApp> app;
};

/** The same with English as native and Spanish as learning language; a play a test began is
    stopped before the application ends. */
class StartedSpanishForEnglishTest : public StartedAppTest
{
protected:
    void AfterStartUp() override
    {
        app->SetNativeLanguage(L"English");
        app->SetLearningLanguage(L"Spanish");
    }
    void BeforeEnd() override { app->GetPlayer().SetActive(false); }
};

} // namespace AppTest
