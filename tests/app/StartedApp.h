#pragma once

// The set-up most application tests begin with: a headless application over a recording
// user-interface side, started up on an emptied data folder until start-up has shown its page.
// A suite that needs more says so through the hooks rather than with a set-up of its own.

#include "app/DovrelApp.h"
#include "speech/player/PhrasePlayer.h"
#include "tests/app/StartUpSupport.h"
#include "tests/shell/app/AppTestSupport.h"
#include "tests/shell/support/QuietNotifier.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace AppTest
{

using Tesk::Testing::QuietNotifier;

/** Initialises app, made over ui, and delivers its messages until start-up has ended. */
inline ::testing::AssertionResult InitialiseAndWait(RecordingImp& ui, DovrelApp& app)
{
    delete app.Initialise();
    return PumpUntilStartedUp(ui, app);
}

/** An application started up to its page on an emptied data folder; the folder is emptied again
    once the application has ended. */
class StartedAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WipeDataFolder();
        ASSERT_NO_FATAL_FAILURE(BeforeStart());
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
    /** What a suite puts in place before the first start: its servers, what the emptied data
        folder holds. */
    virtual void BeforeStart() {}
    /** The content server the application is made to talk to, as "host:port"; empty, the
        environment's setting is left as it is (no server, unless the caller named one). */
    virtual std::string ServerHost() { return {}; }
    /** What a suite sets up once start-up has ended (languages, clocks, templates). */
    virtual void AfterStartUp() {}
    /** What a suite lets go of while the application still runs, before it ends. */
    virtual void BeforeEnd() {}

    /** Ends any application and makes a new one over a fresh recording side, not initialised.
        The application reads the server's setting as it is made: the suite's server is named in
        the environment for that moment only. */
    void MakeNewApp()
    {
        app.reset();
        imp = new RecordingImp;
        const std::string host = ServerHost();
        std::optional<Tesk::Testing::ScopedEnvironment> server;
        if (!host.empty())
            server.emplace("VELNORA_SERVER_HOST", host.c_str());
        app = MakeApp(imp);
    }
    /** A new application, initialised and waited for until start-up has ended; the data folder is
        kept as it is, so that a second start reads what the first one stored. */
    ::testing::AssertionResult StartApp()
    {
        MakeNewApp();
        return InitialiseAndWait(*imp, *app);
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
        app->GetLanguagePair().SetNativeLanguage(L"English");
        app->GetLanguagePair().SetLearningLanguage(L"Spanish");
    }
    void BeforeEnd() override { app->GetPhrasePlayer().SetActive(false); }
};

} // namespace AppTest
