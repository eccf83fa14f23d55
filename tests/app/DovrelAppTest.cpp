#include "app/DovrelApp.h"

#include "core/config/AppConfig.h"
#include "core/containers/Map.h"
#include "core/text/Translate.h"
#include "shell/app/AppEntry.h"
#include "shell/forms/WebFormHandler.h"
#include "shell/notifications/NotifierImp.h"
#include "speech/tts/TTS.h"
#include "tests/shell/app/AppTestSupport.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace AppTest;

namespace
{

class QuietNotifier : public Tesk::NotifierImp
{
public:
    QuietNotifier() : NotifierImp(L"icon") {}
    Tesk::ErrorInfo* RequestPermission() override { return nullptr; }
    void Show(const Tesk::String&, const Tesk::String&, const Tesk::String&) override {}
};

/** A handler that only counts what reaches it. */
class CountingHandler : public Tesk::WebFormHandler
{
public:
    CountingHandler() : Tesk::WebFormHandler(L"action_placeholder.htm", L"home.htm") {}
    Tesk::ErrorInfo* Handle(const FieldMap& fields) override
    {
        decision = Narrow(fields[L"Decision"]);
        handled.Set();
        return nullptr;
    }
    std::string decision;
    Tesk::Event handled{true};
};

std::string Crlf(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

/** An application over a recording user-interface side, started up to its start page. */
class DovrelAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WipeDataFolder();
        imp = new RecordingImp;
        app = std::make_unique<DovrelApp>(imp, new QuietNotifier);
        delete app->Initialise();
        // Enabling the tabs is the last thing start-up does.
        ASSERT_TRUE(imp->PumpUntil(*app, [this] { return !imp->CallsStartingWith("EnableTabs(-1)").empty(); }));
    }
    void TearDown() override
    {
        app.reset();
        WipeDataFolder();
    }

    RecordingImp* imp = nullptr;  // owned by the application
    std::unique_ptr<DovrelApp> app;
};

} // namespace

TEST(DovrelApp, ConstructionSetsNamesTabsWindowColourAndMembers)
{
    auto* imp = new RecordingImp;
    {
        DovrelApp app(imp, new QuietNotifier);
        EXPECT_EQ(DovrelApp::GetApp(), &app);
        EXPECT_EQ(Narrow(app.GetAppName()), "Velnora");
        EXPECT_EQ(Narrow(app.GetFolderName()), "VelnoraLanguages");
        EXPECT_EQ(Narrow(GetApplicationName()), "Velnora");
        EXPECT_EQ(Narrow(GetApplicationVersion()), "1.0");

        ASSERT_EQ(app.tabNames.GetCount(), 4u);
        const char* tabs[] = {"Speak", "Help", "Course", "More"};
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_EQ(Narrow(app.tabNames[i]), tabs[i]);
        EXPECT_EQ(app.tabNames.growStep, 4u);

        EXPECT_EQ(imp->Calls(), (std::vector<std::string>{"SetWindowSize(700,950)", "SetWindowLimits(480,900,900,1000)"}));
        int limits[4] = {};
        app.GetWindowLimits(&limits[0], &limits[1], &limits[2], &limits[3]);
        EXPECT_EQ(std::vector<int>(limits, limits + 4), (std::vector<int>{480, 900, 900, 1000}));

        EXPECT_EQ(Narrow(app.GetErrorColour()), "white");
        EXPECT_FALSE(app.GetTimerThread().IsRunning());
        EXPECT_EQ(app.GetTimerThread().GetPeriod(), 60000u);
        EXPECT_EQ(app.GetThreadPool().GetWorkerCount(), 10u);
        EXPECT_FALSE(app.IsStarted());
        EXPECT_EQ(app.GetDisabledTab(), 0);
    }
    EXPECT_EQ(DovrelApp::GetApp(), nullptr);
}

TEST(DovrelApp, AFullScreenWindowGetsNoSizeOrLimits)
{
    auto* imp = new RecordingImp;
    imp->fullScreen = true;
    DovrelApp app(imp, new QuietNotifier);
    EXPECT_TRUE(imp->Calls().empty());
}

TEST(DovrelApp, TheServerLinkIsMadeWithTheApplicationsSettings)
{
    DovrelApp app(new RecordingImp, new QuietNotifier);
    std::unique_ptr<Tesk::HttpClient> client(app.CreateHttpClient(L"Velnora", L"server.example", true));
    ASSERT_NE(dynamic_cast<DovrelHttpClient*>(client.get()), nullptr);
    EXPECT_EQ(Narrow(client->GetHost()), "server.example");
    EXPECT_TRUE(client->IsHttps());
    EXPECT_EQ(client->GetFirstTimeOut(), 30000u);
    EXPECT_EQ(client->GetSecondTimeOut(), 15000u);
    EXPECT_EQ(Narrow(client->GetDatabaseName()), "live");

    std::unique_ptr<Tesk::SoapQueue> queue(app.CreateSoapQueue());
    EXPECT_NE(dynamic_cast<DovrelSoapQueue*>(queue.get()), nullptr);
    EXPECT_FALSE(queue->IsRunning());
}

TEST_F(DovrelAppTest, StartUpBuildsTheLanguageTableAndEndsOnTheStartPage)
{
    EXPECT_TRUE(app->IsStarted());
    EXPECT_EQ(app->GetLanguageData().GetCount(), 6u);
    imp->Deliver(*app);
    EXPECT_EQ(imp->CallsStartingWith("EnableTabs("), (std::vector<std::string>{"EnableTabs(0)", "EnableTabs(-1)"}));
    EXPECT_EQ(imp->CallsStartingWith("DisplayLocalPage("), std::vector<std::string>{"DisplayLocalPage(welcome.htm)"});
    EXPECT_TRUE(Exists(InPages("welcome.htm")));
    EXPECT_TRUE(Exists(InPages("styles.css")));
}

TEST_F(DovrelAppTest, TheNativeLanguageIsStoredAndComesBackAtTheNextStart)
{
    EXPECT_EQ(Narrow(app->GetNativeLanguage()), "");
    app->SetNativeLanguage(L"Dutch");
    EXPECT_EQ(Narrow(app->GetNativeLanguage()), "Dutch");
    EXPECT_EQ(Narrow(app->GetConfig()->ReadValue(L"Application", L"Native")), "Dutch");

    // Only the six languages: the name becomes part of page-template paths.
    for (const wchar_t* name : {L"../Dutch", L"dutch", L""})
        app->SetNativeLanguage(name);
    EXPECT_EQ(Narrow(app->GetNativeLanguage()), "Dutch");
    EXPECT_EQ(Narrow(app->GetConfig()->ReadValue(L"Application", L"Native")), "Dutch");
    EXPECT_NE(ReadLog().find("Not a course language: ../Dutch"), std::string::npos);

    app.reset();
    imp = new RecordingImp;
    app = std::make_unique<DovrelApp>(imp, new QuietNotifier);
    delete app->Initialise();
    ASSERT_TRUE(imp->PumpUntil(*app, [this] { return !imp->CallsStartingWith("EnableTabs(-1)").empty(); }));
    EXPECT_EQ(Narrow(app->GetNativeLanguage()), "Dutch");
}

TEST_F(DovrelAppTest, ALanguageIsNamedInTheNativeLanguage)
{
    EXPECT_EQ(Narrow(app->GetLocalLanguageName(L"Spanish", L"Dutch")), "Spaans");
    EXPECT_EQ(Narrow(app->GetLocalLanguageName(L"Spanish", L"English")), "Spanish");
    EXPECT_EQ(Narrow(app->GetLocalLanguageName(L"Klingon", L"Dutch")), "");
    std::string thrown;
    try
    {
        app->GetLocalLanguageName(L"Spanish", L"Klingon");
    }
    catch (Tesk::ErrorInfo* error)
    {
        thrown = Tesk::Testing::ErrorText(error);
    }
    EXPECT_NE(thrown.find("Unable to find keyed item in map"), std::string::npos) << thrown;
}

TEST_F(DovrelAppTest, SpeechRunsFromStartUpUntilTheApplicationGoes)
{
    EXPECT_TRUE(Tesk::TTS::IsRunning());
    app.reset();
    EXPECT_FALSE(Tesk::TTS::IsRunning());
}

TEST_F(DovrelAppTest, SpeechTraceLinesFromManyThreadsLandWholeInTheirFile)
{
    std::vector<std::future<void>> writers;
    for (int t = 0; t < 4; ++t)
        writers.push_back(std::async(
            std::launch::async,
            [t]
            {
                for (int i = 0; i < 50; ++i)
                    DovrelApp::WriteSpeechTrace(Tesk::String(
                        ("line " + std::to_string(t) + " " + std::to_string(i) + " of the trace").c_str()));
            }));
    for (auto& writer : writers)
        writer.get();

    const std::string trace = ReadBytes(InData("speechtrace.txt"));
    size_t lines = 0;
    for (size_t at = 0, end; (end = trace.find("\r\n", at)) != std::string::npos; at = end + 2, ++lines)
        EXPECT_EQ(trace.compare(at, 5, "line "), 0) << trace.substr(at, end - at);
    EXPECT_EQ(lines, 200u);
    EXPECT_NE(trace.find("line 3 49 of the trace\r\n"), std::string::npos);
}

TEST_F(DovrelAppTest, AFailedStartUpQuitsTheApplication)
{
    imp->ClearCalls();
    app->Initialised(false);
    EXPECT_EQ(imp->Deliver(*app), 1);
    EXPECT_EQ(imp->Calls(), std::vector<std::string>{"Quit"});
    EXPECT_TRUE(app->IsQuitting());
}

TEST_F(DovrelAppTest, ClearingTemporaryPagesRemovesItsFamiliesAndNothingElse)
{
    const char* families[] = {"homescreen3.htm", "opening1.htm", "progress12.htm", "tmp7.htm", "http2.dat",
                              "tabchange1.htm", "Animate4.htm", "displaywait2.htm"};
    const char* others[] = {"home.htm", "http2.htm", "tmp.txt", "mytmp1.htm", "course.htm"};
    for (const char* name : families)
        WriteBytes(InPages(name), "page");
    for (const char* name : others)
        WriteBytes(InPages(name), "page");

    app->ClearTempPages();
    for (const char* name : families)
        EXPECT_FALSE(Exists(InPages(name))) << name;
    for (const char* name : others)
        EXPECT_TRUE(Exists(InPages(name))) << name;
    EXPECT_TRUE(Exists(InPages("styles.css")));
    EXPECT_TRUE(Exists(InPages("welcome.htm")));
}

TEST_F(DovrelAppTest, TemporaryPagesGoAtExitToo)
{
    WriteBytes(InPages("displaywait3.htm"), "page");
    WriteBytes(InPages("tmp2.htm"), "page");
    app.reset();
    EXPECT_FALSE(Exists(InPages("displaywait3.htm")));
    EXPECT_FALSE(Exists(InPages("tmp2.htm")));
    EXPECT_TRUE(Exists(InPages("welcome.htm")));
}

TEST_F(DovrelAppTest, QuittingIsRefusedWhileAPoolTaskRuns)
{
    Tesk::Event release;
    Tesk::Event done;
    ASSERT_EQ(app->GetThreadPool().RunTask(
                  L"Waiting task",
                  [](void* event) {
                      Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
                      events.Append(static_cast<Tesk::Event*>(event));
                      Tesk::WaitForEvents(events, -1);
                  },
                  &release, &done),
              nullptr);
    ASSERT_TRUE(Eventually([&] { return app->GetThreadPool().GetBusyCount() == 1; }));
    EXPECT_FALSE(app->CanQuit());

    release.Set();
    Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
    events.Append(&done);
    ASSERT_EQ(Tesk::WaitForEvents(events, 10000), 0);
    ASSERT_TRUE(Eventually([&] { return app->GetThreadPool().GetBusyCount() == 0; }));
    EXPECT_TRUE(app->CanQuit());
}

TEST_F(DovrelAppTest, TheNavigationCheckIsTheFormDispatchers)
{
    CountingHandler handler;
    EXPECT_TRUE(app->CheckNavigation(L"file:///pages/home.htm"));
    EXPECT_FALSE(app->CheckNavigation(L"http://action_placeholder.htm/?src=home.htm&Decision=Play"));
    Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
    events.Append(&handler.handled);
    ASSERT_EQ(Tesk::WaitForEvents(events, 10000), 0);
    EXPECT_EQ(handler.decision, "Play");
}

TEST_F(DovrelAppTest, AMessageBoxIsAnsweredThroughTheNavigationOfItsButton)
{
    std::future<int> asked = std::async(std::launch::async, [this] { return app->MessageBox(L"Your details were saved."); });
    std::string path;
    ASSERT_TRUE(imp->PumpUntil(*app, [&] {
        const std::vector<std::string> shown = imp->CallsStartingWith("DisplayTempPage(");
        if (!shown.empty())
            path = shown.back().substr(16, shown.back().size() - 17);
        return !path.empty();
    }));
    EXPECT_EQ(path, InPages("tmp1.htm"));
    const std::string page = ReadBytes(path);
    const std::string head = Narrow(app->GetPageHead(L"Velnora"));
    const std::string foot = Narrow(app->GetPageFoot());
    EXPECT_EQ(page.compare(0, head.size(), head), 0);
    EXPECT_EQ(page.compare(page.size() - foot.size(), foot.size(), foot), 0);

    EXPECT_FALSE(app->CheckNavigation(L"http://askbox_placeholder.htm/?src=askbox.htm&Decision=OK"));
    ASSERT_TRUE(imp->PumpUntil(*app, [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(asked.get(), 1);
}

//==============================================================================
// Page head and foot

TEST(DovrelAppPages, TheHeadCarriesTheTitleTwice)
{
    DovrelApp app(new RecordingImp, new QuietNotifier);
    EXPECT_EQ(Narrow(app.GetPageHead(L"Velnora")),
              Crlf({"<!DOCTYPE html>", "<html lang=\"en\">", "<head>",
                    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />",
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />",
                    "<title>Velnora</title>",
                    "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\" media=\"all\" />", "</head>",
                    "\t<body oncontextmenu=\"return false;\">", "\t\t\t<div id=\"small-subtitle-box\">",
                    "\t\t\t\t<p id=\"subtitle-text\"><br />Velnora</p>", "\t\t\t</div>"}));

    const std::string empty = Narrow(app.GetPageHead(L""));
    EXPECT_NE(empty.find("<title></title>\r\n"), std::string::npos);
    EXPECT_NE(empty.find("<p id=\"subtitle-text\"><br /></p>\r\n"), std::string::npos);
}

TEST(DovrelAppPages, TheFootTranslatesItsLabel)
{
    DovrelApp app(new RecordingImp, new QuietNotifier);
    EXPECT_EQ(Narrow(app.GetPageFoot()),
              Crlf({"\t\t<div id=\"footer\">Info and help at: www.velnora.example</div>", "\t</body>", "</html>"}));

    Tesk::Map<Tesk::String, Tesk::String> french;
    french.Add(L"Info and help at: ", L"Infos et aide : ");
    Tesk::UseTranslations(&french);
    const std::string foot = Narrow(app.GetPageFoot());
    Tesk::UseTranslations(nullptr);
    EXPECT_EQ(foot.substr(0, 41), "\t\t<div id=\"footer\">Infos et aide : www.ve");
}

//==============================================================================
// Style sheet helpers

namespace
{

class StyleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<DovrelApp>(new RecordingImp, new QuietNotifier);
        // The table start-up fills.
        app->Initialised(true);
    }
    std::unique_ptr<DovrelApp> app;
};

} // namespace

TEST_F(StyleTest, BackgroundsComeFromTheLanguagesFlagColours)
{
    Tesk::String content(L"kept\r\n");
    app->MakeBackgroundStyle(L"Dutch", true, content);
    EXPECT_EQ(Narrow(content),
              "kept\r\n" +
                  Crlf({"\tbackground: hsla(218, 85%, 60%, 1); ",
                        "\tbackground: linear-gradient(270deg, hsla(218, 85%, 60%, 1) 0%, hsla(67, 87%, 82%, 1) 100%); ",
                        "\tbackground: -moz-linear-gradient(270deg, hsla(218, 85%, 60%, 1) 0%, hsla(67, 87%, 82%, 1) 100%); ",
                        "\tbackground: -webkit-linear-gradient(270deg, hsla(218, 85%, 60%, 1) 0%, hsla(67, 87%, 82%, 1) 100%); "}));

    Tesk::String form;
    app->MakeBackgroundStyle(L"Spanish", false, form);
    EXPECT_EQ(Narrow(form),
              Crlf({"\tbackground: hsla(2, 83%, 56%, 1); ",
                    "\tbackground: linear-gradient(270deg, hsla(2, 83%, 56%, 1) 31%, hsla(68, 48%, 68%, 1) 100%); ",
                    "\tbackground: -moz-linear-gradient(270deg, hsla(2, 83%, 56%, 1) 31%, hsla(68, 48%, 68%, 1) 100%); ",
                    "\tbackground: -webkit-linear-gradient(270deg, hsla(2, 83%, 56%, 1) 31%, hsla(68, 48%, 68%, 1) 100%); "}));

    Tesk::String none;
    try
    {
        app->MakeBackgroundStyle(L"Klingon", true, none);
        ADD_FAILURE() << "no error for a language without data";
    }
    catch (Tesk::ErrorInfo* error)
    {
        EXPECT_EQ(Narrow(error->GetMessage()), "Unable to find keyed item in map");
        delete error;
    }
}

TEST_F(StyleTest, TheFirstStyleSheetLinkOfEachLineGetsTheNextVersion)
{
    const struct
    {
        const char* what;
        const char* page;
        const char* language;
        const char* versioned;
    } cases[] = {
        {"unversioned", "<head>\r\n<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\" />\r\n</head>",
         "French", "<head>\r\n<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css?v=1\" />\r\n</head>\r\n"},
        {"versioned", "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css?v=41\" />\n", "French",
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css?v=42\" />\r\n"},
        {"no digits", "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css?v=\" />", "German",
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css?v=1\" />\r\n"},
        {"no closing quote", "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css?v=3", "German",
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css?v=3\r\n"},
        {"two links",
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\"><link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\">",
         "Italian",
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css?v=1\"><link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\">\r\n"},
        {"no link", "<p>styles.css</p>\r\n<p>x</p>", "Dutch", "<p>styles.css</p>\r\n<p>x</p>\r\n"},
        {"no language", "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\" />\n", "",
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\" />\n"},
        {"unknown language", "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\" />\n", "spanish",
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\" />\n"},
    };
    for (const auto& c : cases)
    {
        Tesk::String page(c.page);
        app->VersionStyleSheetLink(page, Tesk::String(c.language));
        EXPECT_EQ(Narrow(page), c.versioned) << c.what;
    }
}

TEST_F(StyleTest, TheLanguageTableHoldsEachLanguagesOwnNames)
{
    const Tesk::Map<HardCodedLanguageData, Tesk::String>& table = app->GetLanguageData();
    ASSERT_EQ(table.GetCount(), 6u);
    EXPECT_LT(table.Find(L"english"), 0);
    EXPECT_LT(table.Find(L""), 0);

    // The German record names French with its leading blank.
    const HardCodedLanguageData& german = table[L"German"];
    bool found = false;
    for (std::uint64_t i = 0; i < german.GetCount(); ++i)
        if (Narrow(german.GetValue(i)) == "French")
        {
            EXPECT_STREQ(german.GetKey(i), " Franz\xC3\xB6sische");
            found = true;
        }
    EXPECT_TRUE(found);

    const Tesk::String spanishError = table[L"Spanish"].GetConnectionErrorText();
    EXPECT_NE(spanishError.Find(L"conexi\u00f3n"), -1);
    for (std::uint64_t i = 0; i < table.GetCount(); ++i)
        EXPECT_EQ(table.GetValue(i).secondFlagHex.Length(), 7u);
}
