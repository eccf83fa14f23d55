// The start-up task of the real application object, headless: by the stored first-run stage, the
// voices the platform has and whether the content server answers, which page start-up ends on,
// what it stores, whether it rewrites the style sheet and what it asks the server.

#include "app/DovrelApp.h"

#include "app/HardCodedLanguageData.h"
#include "core/config/AppConfig.h"
#include "course/model/Element.h"
#include "server/ReplyWriter.h"
#include "shell/forms/WebFormHandler.h"
#include "shell/linux/FolderLock.h"
#include "tests/app/StartUpSupport.h"
#include "tests/app/StartedApp.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/shell/app/AppTestSupport.h"
#include "tests/speech/ScriptedBridge.h"
#include "tests/support/Patience.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace StartUpTestCases
{

using namespace AppTest;

namespace
{

/** Holds start-up at one step: the thread that reaches it waits there until the application's
    end lets it go (its quit), and the test learns that it arrived. */
class StepGate
{
public:
    explicit StepGate(std::string heldStep) : held(std::move(heldStep)) {}

    /** The watcher for the application's start-up: the application is given first. */
    std::function<void(const char*)> Watcher(DovrelApp* application)
    {
        return [this, application](const char* step)
        {
            if (held != step)
                return;
            {
                std::lock_guard<std::mutex> lock(mutex);
                reached = true;
            }
            arrived.notify_all();
            Tesk::SVArray<Tesk::Event*, Tesk::Event*> quit;
            quit.Append(&application->GetQuitEvent());
            Tesk::WaitForEvents(quit, -1);
        };
    }

    /** Whether start-up reached the step before the bound of an ordinary wait. */
    bool WaitForArrival()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, Tesk::Testing::Patience(), [this] { return reached; });
    }

    const std::string held;

private:
    std::mutex mutex;
    std::condition_variable arrived;
    bool reached = false;
};

// The configuration store's folder: folder name, then application name, below the data folder.
std::string InConfig(const std::string& section, const std::string& key)
{
    return InData("VelnoraLanguages/Velnora/Configuration/" + section + "/" + key + ".cfg");
}

void Store(const std::string& section, const std::string& key, const std::string& value)
{
    std::filesystem::create_directories(std::filesystem::path(InConfig(section, key)).parent_path());
    WriteBytes(InConfig(section, key), value + "\r\n");
}

// The first line of a stored value; empty when none is stored.
std::string Stored(const std::string& section, const std::string& key)
{
    std::string text = Exists(InConfig(section, key)) ? ReadBytes(InConfig(section, key)) : std::string();
    return text.substr(0, text.find_first_of("\r\n"));
}

std::string PathIn(const std::string& call)
{
    const size_t open = call.find('(');
    return call.substr(open + 1, call.size() - open - 2);
}

/** An application of the test's own over a recording user-interface side, a scripted speech
    bridge and, when asked, a content server on loopback serving the shipped content and the
    French translations fixture. */
class StartUpTest : public StartedAppTest
{
protected:
    // Each test starts the application itself, on a data folder of its own making.
    void SetUp() override
    {
        WipeDataFolder();
        ASSERT_TRUE(content.IsValid());
        std::error_code error;
        std::filesystem::copy(ServerTest::ContentFolder(), content.Path(),
                              std::filesystem::copy_options::recursive, error);
        ASSERT_FALSE(error) << error.message();
        std::filesystem::copy(std::string(VELNORA_TEST_DATA) + "/content", content.Path(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              error);
        ASSERT_FALSE(error) << error.message();
    }

    void TearDown() override
    {
        app.reset();
        local.reset();
        StartedAppTest::TearDown();
    }

    /** The first-run stage and the two languages, as an earlier run stored them. */
    static void StoreFirstRun(const char* stage, const char* native, const char* learning)
    {
        Store("Application", "Opening Screen", stage);
        Store("Application", "Native", native);
        Store("Application", "Learning", learning);
    }

    /** Whether start-up has ended (its thread and its task) and every message it posted has
        been delivered: after this nothing of start-up changes the page any more. The pool's
        being idle says less, since start-up hands work from one thread to the next. */
    bool StartUpOverAndDelivered()
    {
        const bool over = !app->IsStartingUp();
        return over && imp->QueuedCount() == 0;
    }

    /** Voices for the languages named (English, Spanish, French) and none for the others. */
    void GiveVoices(const std::vector<std::string>& languages)
    {
        static const std::map<std::string, std::string> codes = {
            {"English", "en-GB"}, {"Spanish", "es-ES"}, {"French", "fr-FR"}};
        bridge.answers.clear();
        for (const std::string& language : languages)
            bridge.answers[codes.at(language)] = "\"v/" + codes.at(language) + "," + language + " voice\"";
    }

    /** Starts the application; serverUp gives it a listening server, otherwise a port nobody
        listens on; a gate holds start-up at its step. Does not wait. */
    void Start(bool serverUp, Tesk::Server::RequestHook hook = {}, StepGate* gate = nullptr)
    {
        serverHost = "localhost:1";
        if (serverUp)
        {
            local =
                std::make_unique<ServerTest::LocalServer>(std::move(hook), "server", false, content.Path());
            ASSERT_EQ(local->failure, "");
            serverHost = local->Host().ToStdString();
        }
        MakeNewApp();
        if (gate != nullptr)
            app->SetStartUpWatcher(gate->Watcher(app.get()));
        delete app->Initialise();
    }
    std::string ServerHost() override { return serverHost; }

    /** Deletes the application, which must end by itself whatever start-up is doing. A hang
        would never end the test: past the bound of an ordinary wait it is reported, naming what
        was awaited, and the test program ends. */
    void EndApplication(const std::string& during)
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool ended = false;
        std::thread guard(
            [&]
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (!changed.wait_for(lock, Tesk::Testing::Patience(), [&] { return ended; }))
                {
                    std::fprintf(stderr, "The application's end did not come, %s\n", during.c_str());
                    std::abort();
                }
            });
        app.reset();
        {
            std::lock_guard<std::mutex> lock(mutex);
            ended = true;
        }
        changed.notify_all();
        guard.join();
    }

    /** The last temporary page shown; empty when none. */
    std::string LastTempPage()
    {
        const std::vector<std::string> shown = imp->CallsStartingWith("DisplayTempPage(");
        return shown.empty() ? std::string() : PathIn(shown.back());
    }

    std::vector<std::string> RequestUris()
    {
        std::vector<std::string> uris;
        if (local)
            for (const Tesk::Server::ServerRequest& request : local->server.GetRequests())
                uris.push_back(request.uri);
        return uris;
    }

    static std::string ShippedSheet() { return ReadBytes(ShippedTemplates() + "/styles.css"); }

    Tesk::Testing::ScratchFolder content{"velnora-startup-content"};
    SpeechTest::ScriptedBridge bridge;
    std::unique_ptr<ServerTest::LocalServer> local;
    std::string serverHost; // the server Start names
};

struct StageCase
{
    const char* name;
    const char* stage;    // stored before the start; null for a fresh installation
    const char* native;   // stored native language; null for none
    const char* learning; // stored learning language; null for none
    std::vector<std::string> voices;
    bool serverUp;
    // What start-up ends on: a template shown as the opening page, "voicesneeded" for the
    // voices-needed page, or "startlearning.htm" for the normal start's local page.
    const char* page;
    const char* storedStage; // after start-up
    bool sheetRewritten;
    std::vector<std::string> requests; // the paths the server was asked for, in order
};

void PrintTo(const StageCase& c, std::ostream* out)
{
    *out << c.name;
}

class StartUpStages : public StartUpTest, public ::testing::WithParamInterface<StageCase>
{
};

const std::vector<std::string> both = {"English", "Spanish"};
const std::vector<std::string> allThree = {"English", "Spanish", "French"};

const StageCase stageCases[] = {
    {"FreshInstallation", nullptr, nullptr, nullptr, both, true, "native.htm", "0", false, {}},
    {"NativeChosen", "1", "English", nullptr, both, true, "learning_English.htm", "1", false, {}},
    {"BothChosen", "2", "English", "Spanish", both, true, "title_English.htm", "2", true, {}},
    {"BothChosenFrenchSpeaker", "2", "French", "Spanish", both, false, "title_French.htm", "2", true, {}},
    {"VoiceCheckPasses", "6", "English", "Spanish", both, false, "tandc_English.htm", "7", true, {}},
    {"VoiceCheckFetchesTranslations",
     "6",
     "French",
     "Spanish",
     allThree,
     true,
     "tandc_French.htm",
     "7",
     true,
     {"/php/gettranslations.php"}},
    {"VoicesMissingAtTheTerms", "7", "English", "Spanish", {"English"}, true, "voicesneeded", "7", true, {}},
    {"VoicesMissingAtTheVoiceCheck", "6", "English", "Spanish", {}, false, "voicesneeded", "6", true, {}},
    {"VoicesMissingAfterTheFirstRun",
     "8",
     "English",
     "Spanish",
     {"Spanish"},
     true,
     "voicesneeded",
     "8",
     true,
     {}},
    {"FinishedFirstRun",
     "8",
     "English",
     "Spanish",
     both,
     true,
     "startlearning.htm",
     "8",
     true,
     {"/php/purchasesget.php"}},
    {"FinishedFirstRunServerDown",
     "12",
     "English",
     "Spanish",
     both,
     false,
     "startlearning.htm",
     "12",
     true,
     {}},
    // Stages the first run never stores and languages that are not course languages: the first
    // run begins again.
    {"NegativeStage", "-1", "English", "Spanish", both, true, "native.htm", "0", false, {}},
    {"StageBetweenTitleAndDetails", "3", "English", "Spanish", both, true, "native.htm", "0", false, {}},
    {"UnknownNativeLanguage", "1", "Korbish", nullptr, both, true, "native.htm", "0", false, {}},
    {"NativeLanguageAsPath", "7", "../English", "Spanish", both, true, "native.htm", "0", false, {}},
    {"UnknownLearningLanguage", "2", "English", "spanish", both, true, "native.htm", "0", false, {}},
    {"NoLearningLanguage", "7", "English", nullptr, both, true, "native.htm", "0", false, {}},
    {"UnknownLanguageAfterTheFirstRun", "8", "English", "Korbish", both, true, "native.htm", "0", false, {}},
    {"NotANumber", "later", "English", "Spanish", both, true, "native.htm", "later", false, {}},
};

} // namespace

TEST_P(StartUpStages, EndOnThePageOfTheStageReached)
{
    const StageCase& c = GetParam();
    if (c.stage != nullptr)
        Store("Application", "Opening Screen", c.stage);
    if (c.native != nullptr)
        Store("Application", "Native", c.native);
    if (c.learning != nullptr)
        Store("Application", "Learning", c.learning);
    GiveVoices(c.voices);
    Start(c.serverUp);
    ASSERT_TRUE(PumpUntilStartedUp(*imp, *app)) << ::testing::PrintToString(imp->Calls());

    // All tabs stay disabled for the first-run pages and the start page alike.
    EXPECT_EQ(imp->CallsStartingWith("EnableTabs("), std::vector<std::string>{"EnableTabs(0)"});
    // The please-wait page comes first, with the application's name.
    const std::vector<std::string> shown = imp->CallsStartingWith("DisplayTempPage(");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(PathIn(shown.front()), InPages("displaywait1.htm"));

    const std::string page = c.page;
    if (page == "startlearning.htm")
    {
        EXPECT_EQ(imp->CallsStartingWith("DisplayLocalPage("),
                  std::vector<std::string>{"DisplayLocalPage(startlearning.htm)"});
        EXPECT_EQ(LastTempPage().rfind(InPages("displaywait"), 0), 0u) << LastTempPage();
    }
    else if (page == "voicesneeded")
    {
        EXPECT_EQ(LastTempPage(), InPages("tmp1.htm"));
        EXPECT_EQ(Narrow(Tesk::WebFormHandler::GetCurrentPage()), InPages("tmp1.htm"));
        EXPECT_NE(ReadBytes(InPages("tmp1.htm")).find("voicesneeded"), std::string::npos);
        EXPECT_TRUE(imp->CallsStartingWith("DisplayLocalPage(").empty());
    }
    else
    {
        EXPECT_EQ(LastTempPage(), InPages("opening1.htm"));
        EXPECT_EQ(ReadBytes(InPages("opening1.htm")),
                  Narrow(Tesk::WebFormHandler::LoadPage(Tesk::String(c.page),
                                                        Tesk::WebFormHandler::FieldMap(), Tesk::String())));
        EXPECT_EQ(Narrow(Tesk::WebFormHandler::GetCurrentPage()), InPages("opening1.htm"));
        EXPECT_TRUE(imp->CallsStartingWith("DisplayLocalPage(").empty());
    }

    EXPECT_EQ(Stored("Application", "Opening Screen"), c.storedStage);
    EXPECT_EQ(ReadBytes(InPages("styles.css")) != ShippedSheet(), c.sheetRewritten);
    EXPECT_EQ(RequestUris(), c.requests);

    // The tabs name nothing on the pages before the native language's translations arrive (they
    // would name themselves in English); from the title step on they are named.
    const bool beforeTranslations =
        page == "native.htm" || page.rfind("learning_", 0) == 0 || page.rfind("title_", 0) == 0;
    ASSERT_EQ(app->tabNames.GetCount(), 4u);
    for (std::uint64_t i = 0; i < app->tabNames.GetCount(); ++i)
        EXPECT_EQ(app->tabNames[i].IsEmpty(), beforeTranslations) << i << ": " << Narrow(app->tabNames[i]);
}

INSTANTIATE_TEST_SUITE_P(Table, StartUpStages, ::testing::ValuesIn(stageCases),
                         [](const ::testing::TestParamInfo<StageCase>& param) { return param.param.name; });

TEST_F(StartUpTest, AFailedTranslationsDownloadClosesThePleaseWaitPageBeforeItsMessageAndQuits)
{
    Store("Application", "Opening Screen", "8");
    Store("Application", "Native", "French");
    Store("Application", "Learning", "Spanish");
    GiveVoices(allThree);
    Start(false);

    ASSERT_TRUE(imp->PumpUntil(
        *app, [this] { return LastTempPage() == InPages("tmp1.htm"); }, "the connection-error message"))
        << ::testing::PrintToString(imp->Calls());
    const std::string box = ReadBytes(InPages("tmp1.htm"));
    const std::string expected = Narrow(app->GetLanguageData()[L"French"].GetConnectionErrorText());
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(box.find(expected.substr(0, 20)), std::string::npos) << box;

    // The please-wait page has ended: nothing redraws over the box while it waits.
    EXPECT_EQ(app->GetDisplayWait().GetDepth(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    imp->Deliver(*app);
    EXPECT_EQ(LastTempPage(), InPages("tmp1.htm"));
    EXPECT_TRUE(imp->CallsStartingWith("Quit").empty());

    EXPECT_FALSE(app->CheckNavigation(L"http://askbox_placeholder.htm/?src=askbox.htm&Decision=OK"));
    ASSERT_TRUE(imp->PumpUntil(
        *app, [this] { return !imp->CallsStartingWith("Quit").empty(); }, "the quit after the message"));
    EXPECT_TRUE(imp->CallsStartingWith("DisplayLocalPage(").empty());
    EXPECT_EQ(Stored("Application", "Opening Screen"), "8");
}

TEST_F(StartUpTest, TheApplicationEndsWhileStartUpWaitsForItsMessageToBeAnswered)
{
    Store("Application", "Opening Screen", "8");
    Store("Application", "Native", "French");
    Store("Application", "Learning", "Spanish");
    GiveVoices(allThree);
    Start(false);
    ASSERT_TRUE(imp->PumpUntil(
        *app, [this] { return LastTempPage() == InPages("tmp1.htm"); }, "the connection-error message"));

    // Unanswered: the end of the application lets the box go, and its task with it.
    app.reset();
    EXPECT_EQ(DovrelApp::GetApp(), nullptr);
}

namespace
{

// The personal-details page the first run shows, read back from the temporary page at path: the
// selected options and values of its controls.
struct PersonalForm
{
    std::string text;
    bool Selected(const std::string& value) const
    {
        return text.find("<option selected value=\"" + value + "\"") != std::string::npos;
    }
    bool HasValue(const std::string& name, const std::string& value) const
    {
        const size_t at = text.find("name=\"" + name + "\"");
        if (at == std::string::npos)
            return false;
        const size_t lineStart = text.rfind('\n', at) + 1;
        const std::string line = text.substr(lineStart, text.find('\n', at) - lineStart);
        return line.find("value=\"" + value + "\"") != std::string::npos;
    }
};

bool AskedForDetails(const std::vector<std::string>& uris)
{
    return std::find(uris.begin(), uris.end(), "/php/read_username.php") != uris.end();
}

} // namespace

TEST_F(StartUpTest, TheFirstRunDetailsPageComesFromTheServersLookup)
{
    Store("Application", "Opening Screen", "5");
    Store("Application", "Native", "English");
    Store("Application", "Learning", "Spanish");
    GiveVoices(both);
    Start(true);
    ASSERT_TRUE(imp->PumpUntil(
        *app, [this] { return LastTempPage() == InPages("tmp1.htm") || StartUpOverAndDelivered(); },
        "the page after the personal-details lookup"));
    ASSERT_TRUE(AskedForDetails(RequestUris())) << ::testing::PrintToString(RequestUris());

    EXPECT_EQ(LastTempPage(), InPages("tmp1.htm"));
    EXPECT_EQ(Narrow(Tesk::WebFormHandler::GetCurrentPage()), InPages("tmp1.htm"));
    const PersonalForm form{ReadBytes(InPages("tmp1.htm"))};
    EXPECT_TRUE(form.HasValue("Customising", "no"));
    EXPECT_EQ(Stored("Application", "Opening Screen"), "5");
    EXPECT_EQ(app->GetDisplayWait().GetDepth(), 0);
}

TEST_F(StartUpTest, AFailedDetailsLookupIsToldThenTheDetailsPageShowsItsDefaults)
{
    Store("Application", "Opening Screen", "5");
    Store("Application", "Native", "English");
    Store("Application", "Learning", "Spanish");
    GiveVoices(both);
    Start(true,
          [](const Tesk::Server::RequestHead& head)
          {
              Tesk::Server::HookAnswer answer;
              if (head.uri == "/php/read_username.php")
              {
                  Tesk::Server::ReplyWriter reply;
                  reply.Element("Success", "3");
                  answer.kind = Tesk::Server::HookAnswer::canned;
                  answer.body = reply.Finish();
              }
              return answer;
          });
    ASSERT_TRUE(imp->PumpUntil(
        *app, [this] { return LastTempPage() == InPages("tmp1.htm") || StartUpOverAndDelivered(); },
        "the page after the personal-details lookup"));
    ASSERT_TRUE(AskedForDetails(RequestUris())) << ::testing::PrintToString(RequestUris());

    // First the message, with the please-wait page gone.
    EXPECT_NE(ReadBytes(InPages("tmp1.htm")).find("Problem obtaining personal details"), std::string::npos);
    EXPECT_EQ(app->GetDisplayWait().GetDepth(), 0);
    EXPECT_FALSE(app->CheckNavigation(L"http://askbox_placeholder.htm/?src=askbox.htm&Decision=OK"));

    // Then the form, filled as for a new user, for the first run.
    std::string shown;
    ASSERT_TRUE(imp->PumpUntil(
        *app,
        [&]
        {
            shown = LastTempPage();
            return shown != InPages("tmp1.htm") &&
                   ReadBytes(shown).find("name=\"Customising\"") != std::string::npos;
        },
        "the personal-details form"));
    EXPECT_EQ(Narrow(Tesk::WebFormHandler::GetCurrentPage()), shown);
    const PersonalForm form{ReadBytes(shown)};
    EXPECT_TRUE(form.Selected("Private")) << form.text;
    EXPECT_TRUE(form.Selected("GB")); // the English speaker's main country
    EXPECT_TRUE(form.Selected("18"));
    EXPECT_TRUE(form.HasValue("Customising", "no"));
    EXPECT_TRUE(form.HasValue("Name", ""));
    EXPECT_EQ(Stored("Application", "Opening Screen"), "5");
    EXPECT_TRUE(imp->CallsStartingWith("Quit").empty());
}

TEST_F(StartUpTest, TheDeviceIdentifierIsMadeOnceAndKept)
{
    GiveVoices(both);
    Start(false);
    ASSERT_TRUE(PumpUntilStartedUp(*imp, *app));
    const std::string first = Stored("UserDetails", "DeviceID");
    ASSERT_EQ(first.size(), 32u) << first;
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](char c) { return std::isxdigit(c) != 0; }));
    EXPECT_EQ(Narrow(app->GetIdentity().GetDeviceID()), first);

    app.reset();
    Start(false);
    ASSERT_TRUE(PumpUntilStartedUp(*imp, *app));
    EXPECT_EQ(Stored("UserDetails", "DeviceID"), first);
    EXPECT_EQ(Narrow(app->GetIdentity().GetDeviceID()), first);

    // Another installation gets another one.
    app.reset();
    WipeDataFolder();
    Start(false);
    ASSERT_TRUE(PumpUntilStartedUp(*imp, *app));
    const std::string other = Stored("UserDetails", "DeviceID");
    EXPECT_EQ(other.size(), 32u);
    EXPECT_NE(other, first);
}

TEST_F(StartUpTest, AnIdentifierStoredBeforeIsKept)
{
    Store("UserDetails", "DeviceID", "device-7");
    Start(false);
    ASSERT_TRUE(PumpUntilStartedUp(*imp, *app));
    EXPECT_EQ(Stored("UserDetails", "DeviceID"), "device-7");
    EXPECT_EQ(Narrow(app->GetIdentity().GetDeviceID()), "device-7");
}

TEST_F(StartUpTest, TheGenderIsReadWithItsDefaultAndSetForTheCourseModel)
{
    Start(false);
    ASSERT_TRUE(PumpUntilStartedUp(*imp, *app));
    EXPECT_EQ(Stored("UserDetails", "Gender"), "Private");
    EXPECT_EQ(Narrow(app->GetGender()), "Private");
    EXPECT_EQ(Tesk::FixedElement::userGender, -1);
    EXPECT_EQ(Stored("UserDetails", "Email"), "");

    app->SetGender(L"Female");
    EXPECT_EQ(Stored("UserDetails", "Gender"), "Female");
    EXPECT_EQ(Narrow(app->GetGender()), "Female");
    EXPECT_EQ(Tesk::FixedElement::userGender, 1);

    app.reset();
    Tesk::FixedElement::SetGender(L"");
    Start(false);
    ASSERT_TRUE(PumpUntilStartedUp(*imp, *app));
    EXPECT_EQ(Narrow(app->GetGender()), "Female");
    EXPECT_EQ(Tesk::FixedElement::userGender, 1);
    app->SetGender(L"Male");
    EXPECT_EQ(Tesk::FixedElement::userGender, 0);
    Tesk::FixedElement::SetGender(L"");
}

TEST_F(StartUpTest, AMissingTranslationsFileIsLogged)
{
    Start(false);
    ASSERT_TRUE(PumpUntilStartedUp(*imp, *app));
    app->GetInterfaceTexts().LoadTranslations(L"German");
    const std::string log = ReadLog();
    EXPECT_NE(log.find("German_html.txt"), std::string::npos) << log;
    EXPECT_NE(log.find("German.txt"), std::string::npos) << log;
}

//==============================================================================
// The end of the application during start-up

namespace
{

struct HeldStartCase
{
    const char* step;  // where start-up is held when the application ends
    const char* stage; // stored before the start; null for a fresh installation
    const char* native;
    const char* learning;
};

void PrintTo(const HeldStartCase& c, std::ostream* out)
{
    *out << c.step;
}

class EndDuringStartUp : public StartUpTest, public ::testing::WithParamInterface<HeldStartCase>
{
};

// Every step of the start-up thread, then of the start-up task, for the first run and for a
// finished one.
const HeldStartCase heldStartCases[] = {
    {"data folder", nullptr, nullptr, nullptr},      {"folders", nullptr, nullptr, nullptr},
    {"platform", nullptr, nullptr, nullptr},         {"temporary pages", nullptr, nullptr, nullptr},
    {"communications", nullptr, nullptr, nullptr},   {"page templates", nullptr, nullptr, nullptr},
    {"initialised", nullptr, nullptr, nullptr},      {"start-up task", nullptr, nullptr, nullptr},
    {"please-wait page", nullptr, nullptr, nullptr}, {"style sheet", "2", "English", "Spanish"},
    {"translations", "8", "French", "Spanish"},      {"voices", "6", "English", "Spanish"},
    {"first page", "2", "English", "Spanish"},       {"languages", "8", "English", "Spanish"},
    {"downloads", "8", "English", "Spanish"},        {"language pack", "8", "English", "Spanish"},
    {"start page", "8", "English", "Spanish"},
};

} // namespace

// Whichever step start-up is at, the application's end stops it there and waits for it: nothing
// reaches a part of the application that has gone, and the steps not yet begun are left out.
TEST_P(EndDuringStartUp, StopsStartUpAtItsStepAndWaitsForIt)
{
    const HeldStartCase& c = GetParam();
    if (c.stage != nullptr)
        StoreFirstRun(c.stage, c.native, c.learning);
    GiveVoices(allThree);
    StepGate gate(c.step);
    Start(true, {}, &gate);
    ASSERT_TRUE(gate.WaitForArrival()) << "start-up did not reach " << c.step;

    EndApplication(std::string("with start-up held at ") + c.step);
    EXPECT_EQ(DovrelApp::GetApp(), nullptr);
    const std::string log = ReadLog();
    EXPECT_EQ(log.find("A pool task still runs"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Table, EndDuringStartUp, ::testing::ValuesIn(heldStartCases),
                         [](const ::testing::TestParamInfo<HeldStartCase>& param)
                         {
                             std::string name;
                             for (const char* at = param.param.step; *at != '\0'; ++at)
                                 if (std::isalnum(static_cast<unsigned char>(*at)))
                                     name += *at;
                             return name;
                         });

// A request that start-up waits for is cut off by the application's end, not served to its end
// or to the client's time-out: the server here never answers.
TEST_F(StartUpTest, TheEndCutsOffARequestThatStartUpWaitsFor)
{
    StoreFirstRun("8", "French", "Spanish");
    GiveVoices(allThree);
    Start(true,
          [](const Tesk::Server::RequestHead& head)
          {
              Tesk::Server::HookAnswer answer;
              if (head.uri == "/php/gettranslations.php")
                  answer.kind = Tesk::Server::HookAnswer::stall;
              return answer;
          });
    ASSERT_TRUE(local->server.WaitForRequests(1, static_cast<int>(Tesk::Testing::Patience().count())))
        << "the translations request";

    EndApplication("with a translations request in flight");
    const std::string log = ReadLog();
    EXPECT_EQ(log.find("timed out"), std::string::npos) << log;
    EXPECT_NE(log.find("Request cancelled"), std::string::npos) << log;
    local.reset();
}

// A second instance that finds the data folder held (another login's, on a shared home folder)
// makes no window and starts nothing: it tells the user, in the language stored as theirs when
// there is one, and quits; it writes nothing into the folder.
TEST_F(StartUpTest, ADataFolderInUseIsToldInTheUsersLanguageAndNothingStarts)
{
    struct Case
    {
        const char* native; // stored; null for none
        const wchar_t* language;
    } cases[] = {{nullptr, L"English"}, {"Spanish", L"Spanish"}, {"Korbish", L"English"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.native != nullptr ? c.native : "none stored");
        WipeDataFolder();
        std::filesystem::create_directories(DataFolder());
        if (c.native != nullptr)
            Store("Application", "Native", c.native);
        Tesk::FolderLock other;
        bool inUse = true;
        ASSERT_EQ(other.Take(Tesk::String(DataFolder().c_str()), inUse), nullptr);
        std::vector<std::string> before;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(DataFolder()))
            before.push_back(entry.path().string());

        Start(false);
        const std::vector<std::string> calls = imp->Calls();
        const auto made = [&](const std::string& call)
        { return std::find(calls.begin(), calls.end(), call) != calls.end(); };
        EXPECT_TRUE(made("InfoBox(" + Narrow(DataFolderInUseText(c.language)) + ")"))
            << ::testing::PrintToString(calls);
        EXPECT_TRUE(made("Quit"));
        EXPECT_FALSE(made("CreateMainWindow"));
        EXPECT_FALSE(app->IsStartingUp());
        app.reset();

        std::vector<std::string> after;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(DataFolder()))
            after.push_back(entry.path().string());
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
    }
    EXPECT_NE(Narrow(DataFolderInUseText(L"Spanish")).find("otra sesi"), std::string::npos);
}

} // namespace StartUpTestCases
