/*
 * Brings a walk to its starting point and queues the steps that end it. The server has to start
 * first, as its host goes into the environment with the scratch folder, and the data and
 * configuration paths are looked up only after that. The further set-ups write under those paths,
 * so they need a walk whose FreshWalk::SetUp succeeded. Failures travel as text, an empty string
 * meaning success.
 */
#include "tests/window/support/FreshWalk.h"

#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/JUCEMainAppWindow.h"
#include "speech/tts/TTS.h"
#include "tests/support/Patience.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace Tesk::Testing
{

std::string FreshWalk::SetUp(const std::string& content)
{
    server = std::make_unique<ServerTest::LocalServer>(Server::RequestHook{}, "server", false, content);
    if (!server->failure.empty())
        return server->failure;
    if (!scratch.IsValid())
        return "no scratch folder";
    environment = std::make_unique<WalkEnvironment>(scratch, server->Host().ToStdString());
    data = AppDataFolder();
    config = ConfigFolder();
    std::error_code ignored;
    // An error while looking counts as absent, since only the return value is read.
    if (std::filesystem::exists(data, ignored))
        return "the data folder is not fresh: " + data;
    return {};
}

std::string FinishedWalk::SetUp(const std::string& content)
{
    // SetUp is not virtual: called through a FreshWalk, it does the base part alone. The voices
    // are looked up before anything is stored, so a missing voice leaves the configuration
    // unwritten.
    const std::string failure = FreshWalk::SetUp(content);
    if (!failure.empty())
        return failure;
    voices = FindCourseVoices();
    if (!voices.failure.empty())
        return voices.failure;
    StoreFinishedFirstRun(config, voices);
    if (helpSeen)
        Store(config, "Application", "JustInstalled", "no");
    return {};
}

std::string SetUpSpeaker(const FreshWalk& walk, const std::string& native, const std::string& learning)
{
    Store(walk.config, "Application", "Opening Screen", "8");
    Store(walk.config, "Application", "Native", native);
    Store(walk.config, "Application", "Learning", learning);
    for (const std::string& language : {native, learning})
    {
        const TTSImpInterface::VoiceList voices = TTS::GetVoiceList(String(language.c_str()));
        if (voices.GetCount() == 0)
            return "no " + language + " voice installed";
        Store(walk.config, "Application", language + "Voice", voices[0].GetVoiceName().ToStdString());
    }
    if (native == "English")
        return {};
    namespace fs = std::filesystem;
    const fs::path translations = fs::path(walk.data) / "ResStrings";
    std::error_code failed;
    fs::create_directories(translations, failed);
    // Stops at the first copy that fails, because a later success would clear failed and hide it.
    // A source folder that cannot be opened yields no entries but sets failed.
    for (const auto& entry : fs::directory_iterator(
             fs::path(ServerTest::ContentFolder()) / "translations" / native / "ResStrings", failed))
        if (!fs::copy_file(entry.path(), translations / entry.path().filename(), failed))
            break;
    return failed ? "the " + native + " translations not copied: " + failed.message() : std::string();
}

std::shared_ptr<Closing> ThenCloseTheWindow(PageWalkApp& app)
{
    // The steps share one clock, at. With the page seen loaded at 10000, the close is pressed
    // after 10500; at then takes the time of the press, and the last bound counts from there.
    auto closing = std::make_shared<Closing>();
    auto at = std::make_shared<juce::int64>(0);
    app.steps.Then(
        "the last page loaded", [&app] { return app.LastPageLoaded(); },
        [at] { *at = juce::Time::currentTimeMillis(); });
    app.steps.Then(
        "the window's close", [at] { return juce::Time::currentTimeMillis() > *at + 500; },
        [closing, at]
        {
            // Recorded before the press, which may already begin the program's end.
            closing->pressed = true;
            *at = juce::Time::currentTimeMillis();
            JUCEApp::GetInstance()->GetMainWindow()->closeButtonPressed();
        });
    // A program that ends slowly on a busy machine is not one that stays open: the bound is the
    // tests' patience, below a step's own, which would end the walk without a word of the close.
    const juce::int64 boundMs = Patience(std::chrono::seconds(60)).count();
    app.steps.Then(
        "the program's end after the window's close",
        [at, boundMs] { return juce::Time::currentTimeMillis() > *at + boundMs; },
        [closing, boundMs]
        {
            std::fprintf(stderr, "waiting for the program's end after the window's close: %s\n",
                         GaveUpAfter(std::chrono::milliseconds(boundMs)).c_str());
            closing->stillOpen = true;
        });
    return closing;
}

} // namespace Tesk::Testing
