// The first-run handlers inside a started headless application, against the project's content
// server on loopback and a speech bridge with set voices: each step's stage, languages, next page
// and error text; the personal details as the server got them; the personal-details page filled
// from the server's answer for this installation only.

#include "app/DovrelApp.h"

#include "core/config/AppConfig.h"
#include "pages/firstrun/FirstRunFormHandlers.h"
#include "shell/forms/WebFormHandler.h"
#include "tests/app/StartedApp.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/speech/ScriptedBridge.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace FirstRunHandlersTestCases
{

using namespace AppTest;
using Tesk::Testing::ErrorText;
using Field = std::pair<std::string, std::string>;

namespace
{

const char* const marker = "<select name=\"Country\" id=\"countries_selector\" size=\"1\" >";
const char* const email = "ana@x.example";
const char* const device = "0123456789abcdef0123456789ABCDEF";

size_t Count(const std::string& text, const std::string& part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

std::string Encode(const std::string& text)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_')
            out += static_cast<char>(c);
        else
            out += std::string("%") + hex[c >> 4] + hex[c & 15];
    }
    return out;
}

/** A started application whose stored identity is (email, device), talking to a local content
    server. English has a voice, Spanish has one, the other languages none. The server's answers
    to an endpoint can be replaced by a canned body. */
class FirstRunHandlers : public StartedAppTest
{
protected:
    void BeforeStart() override
    {
        ASSERT_EQ(local.failure, "");
        bridge.answers["en-GB"] = "\"v/en,British\"";
        bridge.answers["es-ES"] = "\"v/es,Spanish (Spain)\"";

        const std::string details = "VelnoraLanguages/Velnora/Configuration/UserDetails/";
        WriteBytes(InData(details + "Email.cfg"), std::string(email) + "\r\n");
        WriteBytes(InData(details + "DeviceID.cfg"), std::string(device) + "\r\n");
    }
    std::string ServerHost() override { return local.Host().ToStdString(); }
    void AfterStartUp() override { ASSERT_TRUE(Exists(InPages("personal_English.htm"))); }

    /** Runs the handler of target and source on a thread of its own, as the form-query thread
        does, while this thread delivers the messages; the handler's error text. */
    std::string Handle(const char* target, const char* source, const std::vector<Field>& fields)
    {
        Tesk::WebFormHandler* handler =
            Tesk::WebFormHandler::FindHandler(Tesk::String((std::string(target) + "*" + source).c_str()));
        if (handler == nullptr)
            return "(no handler)";
        Tesk::WebFormHandler::FieldMap map;
        for (const auto& [name, value] : fields)
            map.Add(Tesk::String(name.c_str()), Tesk::String(value.c_str()));
        std::atomic<bool> done{false};
        std::string text;
        std::thread worker(
            [&]
            {
                text = ErrorText(handler->Handle(map));
                done = true;
            });
        const bool finished = imp->PumpUntil(
            *app, [&] { return done.load(); }, "the handler's return");
        worker.join();
        imp->Deliver(*app);
        return finished ? text : "(did not finish)";
    }

    /** Submits the fields the way the browser does: the placeholder address of target, through
        the dispatcher's navigation check; then delivers messages until done. */
    ::testing::AssertionResult Submit(const char* target, const char* source,
                                      const std::vector<Field>& fields, const std::function<bool()>& done)
    {
        std::string url = std::string("http://") + target + "/?src=" + Encode(source);
        for (const auto& [name, value] : fields)
            url += "&" + Encode(name) + "=" + Encode(value);
        EXPECT_FALSE(Tesk::WebFormHandler::CheckUrl(Tesk::String(url.c_str())));
        return imp->PumpUntil(*app, done, std::string("what follows the submission of ") + source);
    }

    std::string Stage() { return Narrow(app->GetConfig()->ReadValue(L"Application", L"Opening Screen")); }

    /** The paths of the pages displayed so far, oldest first. */
    std::vector<std::string> Shown()
    {
        std::vector<std::string> paths;
        for (const std::string& call : imp->CallsStartingWith("DisplayTempPage("))
            paths.push_back(call.substr(16, call.size() - 17));
        return paths;
    }
    std::string LastShownPath()
    {
        const auto paths = Shown();
        return paths.empty() ? std::string() : paths.back();
    }
    std::string LastShown() { return ReadBytes(LastShownPath()); }

    /** The template as a page shows it unfilled: its lines, each ended by CR LF. */
    static std::string Template(const std::string& page)
    {
        std::string text = ReadBytes(InPages(page));
        // The style-sheet rewrite ends every page file in a NUL, which the page machinery drops.
        text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
        std::string out;
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            out += line + "\r\n";
            start = end + 1;
        }
        return out;
    }

    /** The personal-details requests the server got, oldest first. */
    std::vector<Tesk::Server::ServerRequest> PersonalRequests()
    {
        std::vector<Tesk::Server::ServerRequest> found;
        for (const auto& request : local.server.GetRequests())
            if (request.uri == "/php/personal.php")
                found.push_back(request);
        return found;
    }

    /** Brings the application to the personal-details page of the first run, native English,
        learning language learning. */
    void ReachPersonalPage(const char* learning)
    {
        app->SetNativeLanguage(L"English");
        app->SetLearningLanguage(Tesk::String(learning));
        ASSERT_EQ(Handle("personal.htm", "title.htm", {{"Decision", "Continue"}}), "(no error)");
        ASSERT_NE(LastShown().find(marker), std::string::npos);
        imp->ClearCalls();
    }

    static Tesk::Server::HookAnswer Canned(const std::string& body)
    {
        Tesk::Server::HookAnswer answer;
        answer.kind = Tesk::Server::HookAnswer::canned;
        answer.body = body;
        return answer;
    }

    // What the hook answers in place of the server, by request path; empty: the server answers.
    std::mutex cannedLock;
    std::map<std::string, std::string> canned;

    ServerTest::LocalServer local{[this](const Tesk::Server::RequestHead& head)
                                  {
                                      std::lock_guard<std::mutex> lock(cannedLock);
                                      const auto found = canned.find(head.uri);
                                      return found == canned.end() ? Tesk::Server::HookAnswer{}
                                                                   : Canned(found->second);
                                  }};
    SpeechTest::ScriptedBridge bridge;
};

void SetCanned(std::mutex& lock, std::map<std::string, std::string>& canned, const std::string& path,
               const std::string& body)
{
    std::lock_guard<std::mutex> guard(lock);
    canned[path] = body;
}

/** The page each first-run form posts to. */
const char* TargetOf(const std::string& source)
{
    if (source == "native.htm")
        return "learning.htm";
    if (source == "learning.htm")
        return "title.htm";
    if (source == "title.htm")
        return "personal.htm";
    if (source == "personal.htm")
        return "tandc.htm";
    return "home.htm";
}

const char* const refusal = "<?xml version=\"1.0\"?>\n<Reply>\n\t<Success>5</Success>\n</Reply>\n";

} // namespace

//==============================================================================
TEST_F(FirstRunHandlers, TheLanguageOfAButtonLabelIsItsLastWordOrTheOneBeforeLernen)
{
    const struct
    {
        const char* title;
        const char* language;
    } cases[] = {
        {"Englisch lernen", "English"},
        {"Learn French", "French"},
        {"Spaans", "Spanish"},
        {"lernen", ""},
        {"", ""},
        {"   ", ""},
        {"learn french", ""},  // case-sensitive
        {"Learn Frenchy", ""}, // whole words
        {"Franz\xc3\xb6sisch lernen", "French"},
        {"Leer Frans", "French"},
        {"Fran\xc3\xa7"
         "ais",
         "French"},
        // The names an earlier version wrote for French still name it.
        {"Franz\xc3\xb6sische lernen", "French"},
        {"Leer Franse", "French"},
        {"Fran\xc3\xa7"
         "aise",
         "French"},
        // German names Dutch Niederländisch; the name an earlier version wrote still names it.
        {"Niederl\xc3\xa4ndisch lernen", "Dutch"},
        {"Holl\xc3\xa4ndisch lernen", "Dutch"},
        // Spanish writes the name alone with a capital, inside a label in lower case.
        {"Espa\xc3\xb1ol", "Spanish"},
        {"espa\xc3\xb1ol", "Spanish"},
        {"Aprender ingl\xc3\xa9s", "English"},
        {"Aprender holand\xc3\xa9s", "Dutch"},
        {"\tItalienisch   lernen\r\n", "Italian"},
        {"Deutsch", "German"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Narrow(app->GetLanguageFromTitle(Tesk::String(c.title))), c.language) << c.title;
}

TEST_F(FirstRunHandlers, EachStepStoresItsStageAndShowsThePageThatFollows)
{
    const std::string sheet = ReadBytes(InPages("styles.css"));
    // The terms' refusal names its box, so that it stands next to it.
    const char* const refused =
        "Accept T&C:You cannot continue unless you tick the box to confirm your acceptance.";
    const struct Step
    {
        const char* source;
        const char* decision;
        bool ticked; // the terms box, sent only when ticked
        const char* error;
        const char* stage;
        const char* native;
        const char* learning;
        const char* page; // the template shown, unfilled; "" for the personal page; null for none
    } steps[] = {
        // A label that names no language stores nothing and starts again.
        {"native.htm", "Korbish", false, "(no error)", "0", "", "", "native.htm"},
        {"native.htm", "Deutsch", false, "(no error)", "1", "German", "", "learning_German.htm"},
        {"native.htm", "English", false, "(no error)", "1", "English", "", "learning_English.htm"},
        {"learning.htm", "Something else", false, "(no error)", "0", "English", "", "native.htm"},
        {"learning.htm", "Learn Spanish", false, "(no error)", "2", "English", "Spanish",
         "title_English.htm"},
        {"title.htm", "Back", false, "(no error)", "2", "English", "Spanish", "native.htm"},
        {"title.htm", "Continue", false, "(no error)", "5", "English", "Spanish", ""},
        {"tandc.htm", "Continue", false, refused, "5", "English", "Spanish", nullptr},
        {"tandc.htm", "Continue", true, "(no error)", "8", "English", "Spanish", nullptr},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(std::string(step.source) + " " + step.decision);
        imp->ClearCalls();
        std::vector<Field> fields = {{"Decision", step.decision}};
        if (step.ticked)
            fields.push_back({"Accept T&C", "on"});
        EXPECT_EQ(Handle(TargetOf(step.source), step.source, fields), step.error);
        EXPECT_EQ(Stage(), step.stage);
        EXPECT_EQ(Narrow(app->GetNativeLanguage()), step.native);
        EXPECT_EQ(Narrow(app->GetConfig()->ReadValue(L"Application", L"Native")), step.native);
        EXPECT_EQ(Narrow(app->GetLearningLanguage()), step.learning);
        if (step.page == nullptr)
        {
            // No first-run page follows (the accepted terms go on to the normal start, whose
            // please-wait page is its own).
            for (const std::string& shown : Shown())
                EXPECT_NE(std::filesystem::path(shown).filename().string().rfind("opening", 0), 0u) << shown;
            continue;
        }
        const std::string path = LastShownPath();
        EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("opening", 0), 0u) << path;
        EXPECT_EQ(Narrow(Tesk::WebFormHandler::GetCurrentPage()), path);
        if (*step.page != '\0')
        {
            EXPECT_EQ(LastShown(), Template(step.page));
            continue;
        }
        // The personal-details page of the first run, filled with the defaults: nothing is stored
        // for this installation yet, so the country is the native language's main one.
        const std::string page = LastShown();
        EXPECT_EQ(Count(page, marker), 1u);
        EXPECT_EQ(Count(page, "<option value=\"AF\">"), 1u);
        for (const char* filled : {"<option selected value=\"Private\">", "<option selected value=\"GB\">",
                                   "<option selected value=\"18\">",
                                   "<input type=\"hidden\" name=\"Customising\" value=\"no\" />"})
            EXPECT_NE(page.find(filled), std::string::npos) << filled;
        EXPECT_EQ(page.find("CHECKED"), std::string::npos);
    }
    // The learning language's colours went into the sheet once, when it was chosen.
    EXPECT_NE(ReadBytes(InPages("styles.css")), sheet);
}

TEST_F(FirstRunHandlers, ALearningLabelNamingNoLanguageLeavesTheSheetAlone)
{
    app->SetNativeLanguage(L"English");
    const std::string sheet = ReadBytes(InPages("styles.css"));
    EXPECT_EQ(Handle("title.htm", "learning.htm", {{"Decision", "I speak another language"}}), "(no error)");
    EXPECT_EQ(Stage(), "0");
    EXPECT_EQ(Narrow(app->GetConfig()->ReadValue(L"Application", L"Learning")), "");
    EXPECT_EQ(ReadBytes(InPages("styles.css")), sheet);
    EXPECT_EQ(LastShown(), Template("native.htm"));
}

TEST_F(FirstRunHandlers, ALanguageWithoutACourseForTheNativeLanguageIsRefusedOnTheSpotInThatLanguage)
{
    // The content server teaches Spanish to English speakers only: a German speaker is told so on
    // the learning page, which comes back with that choice disabled, and chooses again.
    ASSERT_EQ(Handle("learning.htm", "native.htm", {{"Decision", "Deutsch"}}), "(no error)");
    EXPECT_EQ(Handle("title.htm", "learning.htm", {{"Decision", "Spanisch lernen"}}), "(no error)");
    EXPECT_EQ(Stage(), "1");
    EXPECT_EQ(Narrow(app->GetLearningLanguage()), "");
    const std::string page = LastShown();
    EXPECT_EQ(Narrow(Tesk::WebFormHandler::GetCurrentPage()), LastShownPath());
    EXPECT_NE(page.find("<div id=\"nocourse\">"), std::string::npos) << page;
    EXPECT_NE(page.find("gibt es noch keinen Kurs f\xC3\xBCr diese Sprache"), std::string::npos) << page;
    EXPECT_NE(
        page.find(
            "<button type=\"submit\" name=\"Decision\" disabled=\"disabled\" value=\"Spanisch lernen\">"),
        std::string::npos)
        << page;
    EXPECT_EQ(Count(page, "disabled=\"disabled\""), 1u) << page;
    bool asked = false;
    for (const auto& request : local.server.GetRequests())
        asked = asked || request.uri == "/php/purchasesquery.php";
    EXPECT_TRUE(asked);

    // A pair the server teaches goes on; so does a choice when the server gives no answer.
    app->SetNativeLanguage(L"English");
    EXPECT_EQ(Handle("title.htm", "learning.htm", {{"Decision", "Learn Spanish"}}), "(no error)");
    EXPECT_EQ(Stage(), "2");
    app->SetNativeLanguage(L"German");
    SetCanned(cannedLock, canned, "/php/purchasesquery.php", refusal);
    EXPECT_EQ(Handle("title.htm", "learning.htm", {{"Decision", "Spanisch lernen"}}), "(no error)");
    EXPECT_EQ(Stage(), "2");
    EXPECT_EQ(Narrow(app->GetLearningLanguage()), "Spanish");
}

TEST_F(FirstRunHandlers, ATitlePageWithoutTranslationsStaysWithTheNativeConnectionText)
{
    imp->ClearCalls(); // start-up showed its own first page
    app->SetNativeLanguage(L"German");
    app->SetLearningLanguage(L"Spanish");
    delete app->GetConfig()->SetValue(L"Application", L"Opening Screen", L"2");
    SetCanned(cannedLock, canned, "/php/gettranslations.php", refusal);
    const std::string text = Handle("personal.htm", "title.htm", {{"Decision", "Continue"}});
    EXPECT_EQ(text, Narrow(app->GetLanguageData()[L"German"].GetConnectionErrorText()));
    EXPECT_NE(text.find("Internetverbindung"), std::string::npos) << text;
    EXPECT_EQ(Stage(), "2");
    EXPECT_TRUE(Shown().empty());
    // No details were asked for.
    for (const auto& request : local.server.GetRequests())
        EXPECT_NE(request.uri, "/php/read_username.php");
}

TEST_F(FirstRunHandlers, ATitlePageWhoseTranslationsArriveDamagedSaysSoInTheNativeLanguage)
{
    imp->ClearCalls(); // start-up showed its own first page
    app->SetNativeLanguage(L"German");
    app->SetLearningLanguage(L"Spanish");
    delete app->GetConfig()->SetValue(L"Application", L"Opening Screen", L"2");
    SetCanned(cannedLock, canned, "/php/gettranslations.php",
              "<?xml version=\"1.0\"?>\n<Reply>\n\t<Success>0</Success>\n\t<TranslationsInfo>\n"
              "\t\t<Filename>German.dat</Filename>\n\t\t<Data>bm8gYXJjaGl2ZSBoZXJlIQ==</Data>\n"
              "\t</TranslationsInfo>\n</Reply>\n");
    const std::string text = Handle("personal.htm", "title.htm", {{"Decision", "Continue"}});
    EXPECT_EQ(text, "Die vom Server gesendeten \xC3\x9C"
                    "bersetzungen kamen besch\xC3\xA4"
                    "digt an und wurden nicht installiert. Bitte versuchen Sie es sp\xC3\xA4ter erneut.");
    EXPECT_EQ(text.find("Internetverbindung"), std::string::npos) << text;
    EXPECT_EQ(Stage(), "2");
    EXPECT_TRUE(Shown().empty());
}

TEST_F(FirstRunHandlers, AStageThatCannotBeStoredIsLogged)
{
    // A folder where the stage's entry belongs: the store refuses the replacement.
    const std::string entry = Narrow(app->GetConfig()->GetRoot()) + "/Application/Opening Screen.cfg";
    std::filesystem::remove(entry);
    ASSERT_TRUE(std::filesystem::create_directories(entry));
    WriteFirstRunStage(app->GetFirstRunHost(), L"3");
    const std::string logged = ReadLog();
    std::filesystem::remove(entry);
    EXPECT_NE(logged.find("Couldn't replace file"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Opening Screen.cfg"), std::string::npos) << logged;
}

TEST_F(FirstRunHandlers, ATitlePageWhoseDetailsCannotBeFetchedStaysWithTheMessage)
{
    imp->ClearCalls(); // start-up showed its own first page
    app->SetNativeLanguage(L"English");
    app->SetLearningLanguage(L"Spanish");
    SetCanned(cannedLock, canned, "/php/read_username.php", refusal);
    EXPECT_EQ(Handle("personal.htm", "title.htm", {{"Decision", "Continue"}}),
              "Problem obtaining personal details");
    EXPECT_EQ(Stage(), "5");
    EXPECT_TRUE(Shown().empty());
    EXPECT_NE(ReadLog().find("Soap error:  5"), std::string::npos);
}

//==============================================================================
TEST_F(FirstRunHandlers, TheDetailsReachTheServerInOrderAndTheTermsPageFollows)
{
    ReachPersonalPage("Spanish");
    for (const bool ticked : {true, false})
    {
        SCOPED_TRACE(ticked ? "ticked" : "not ticked");
        imp->ClearCalls();
        std::vector<Field> fields = {{"Decision", "Continue"}, {"Name", "Ana \xc3\x9f"},
                                     {"Gender", "Female"},     {"Country", "DE"},
                                     {"AgeGroup", "25"},       {"Customising", "no"}};
        if (ticked)
            fields.push_back({"OptIn", "y"});
        const size_t before = PersonalRequests().size();
        // The stage is stored before the terms page is shown: wait for both.
        ASSERT_TRUE(Submit("tandc.htm", "personal.htm", fields,
                           [&]
                           { return Stage() == "7" && LastShownPath() == InPages("tandc_English.htm"); }));
        imp->Deliver(*app);

        const auto requests = PersonalRequests();
        ASSERT_EQ(requests.size(), before + 1);
        const std::vector<Field> expected = {
            {"Email", email},     {"DeviceID", device}, {"Db", "live"},     {"Name", "Ana \xc3\x9f"},
            {"Gender", "Female"}, {"Country", "DE"},    {"AgeGroup", "25"}, {"OptIn", ticked ? "y" : "n"}};
        EXPECT_EQ(requests.back().fields, expected);
        // The country the server took is kept: a language's first voice is that country's.
        EXPECT_EQ(Narrow(app->GetConfig()->ReadValue(L"UserDetails", L"Country")), "DE");

        // The please-wait form first, with one country list, then the terms page from its template.
        const auto paths = Shown();
        ASSERT_GE(paths.size(), 2u);
        const std::string waiting = ReadBytes(paths.front());
        EXPECT_NE(waiting.find("Please wait . . ."), std::string::npos);
        EXPECT_EQ(Count(waiting, "<option value=\"AF\">"), 1u);
        EXPECT_EQ(paths.back(), InPages("tandc_English.htm"));
        EXPECT_EQ(Narrow(Tesk::WebFormHandler::GetCurrentPage()), InPages("tandc_English.htm"));

        // Back to the form for the second round.
        delete app->GetConfig()->SetValue(L"Application", L"Opening Screen", L"5");
        ASSERT_EQ(ErrorText(app->ShowPersonalDetailsPage(false)), "(no error)");
        imp->Deliver(*app);
    }
}

TEST_F(FirstRunHandlers, ABlankNameNeverReachesTheServer)
{
    ReachPersonalPage("Spanish");
    ASSERT_TRUE(Submit("tandc.htm", "personal.htm",
                       {{"Decision", "Continue"}, {"Name", "   "}, {"Gender", "Male"}, {"Customising", "no"}},
                       [&] { return LastShown().find("Box cannot be empty") != std::string::npos; }));
    EXPECT_TRUE(PersonalRequests().empty());
    EXPECT_EQ(Stage(), "5");
}

TEST_F(FirstRunHandlers, ARefusalEndsInThreeAndTheFormComesBackWithOneCountryList)
{
    ReachPersonalPage("Spanish");
    SetCanned(cannedLock, canned, "/php/personal.php", refusal);
    const std::string message = "There was a problem. Please check your Internet connection. (3)";
    ASSERT_TRUE(Submit("tandc.htm", "personal.htm",
                       {{"Decision", "Continue"}, {"Name", "Ana"}, {"Country", "FR"}, {"Customising", "no"}},
                       [&] { return LastShown().find(message) != std::string::npos; }));
    EXPECT_EQ(Stage(), "5");
    const std::string page = LastShown();
    EXPECT_EQ(Count(page, marker), 1u);
    EXPECT_EQ(Count(page, "<option value=\"AF\">"), 1u);
    EXPECT_NE(page.find("<option selected value=\"FR\">"), std::string::npos);
    EXPECT_NE(ReadLog().find("Soap error:  5"), std::string::npos);
    EXPECT_EQ(Narrow(app->GetConfig()->ReadValue(L"UserDetails", L"Country")), "") << "kept though refused";

    // Sent again, once the server takes it: still one list while it waits.
    {
        std::lock_guard<std::mutex> lock(cannedLock);
        canned.clear();
    }
    imp->ClearCalls();
    ASSERT_TRUE(Submit("tandc.htm", "personal.htm",
                       {{"Decision", "Continue"}, {"Name", "Ana"}, {"Country", "FR"}, {"Customising", "no"}},
                       [&] { return Stage() == "7"; }));
    imp->Deliver(*app);
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Count(ReadBytes(Shown().front()), "<option value=\"AF\">"), 1u);
    EXPECT_EQ(Narrow(app->GetConfig()->ReadValue(L"UserDetails", L"Country")), "FR");
}

TEST_F(FirstRunHandlers, ANameWithMarkupIsKeptAsTypedAndComesBackEscapedInThePage)
{
    ReachPersonalPage("Spanish");
    const std::string name = "Ann <b> & \"x\"";
    ASSERT_TRUE(Submit("tandc.htm", "personal.htm",
                       {{"Decision", "Continue"},
                        {"Name", name},
                        {"Gender", "Female"},
                        {"Country", "FR"},
                        {"AgeGroup", "25"},
                        {"Customising", "no"}},
                       [&] { return Stage() == "7"; }));
    imp->Deliver(*app);
    imp->ClearCalls();
    ASSERT_EQ(ErrorText(app->ShowPersonalDetailsPage(false)), "(no error)");
    imp->Deliver(*app);
    const std::string page = LastShown();
    EXPECT_NE(page.find("value=\"Ann &lt;b&gt; &amp; &quot;x&quot;\""), std::string::npos) << page;
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("<option selected value=\"FR\">"), std::string::npos);
}

TEST_F(FirstRunHandlers, ADetailTheServerRefusesIsNamedAtItsFieldAndNotTakenForTheConnection)
{
    ReachPersonalPage("Spanish");
    auto refused = [](const char* field, const char* problem)
    {
        return std::string("<?xml version=\"1.0\"?>\n<Reply>\n\t<Success>9</Success>\n\t<Field>") + field +
               "</Field>\n\t<Problem>" + problem + "</Problem>\n</Reply>\n";
    };
    const struct
    {
        std::string name;
        std::string reply; // canned; empty: the server's own
        const char* told;
        bool atItsField;
    } cases[] = {
        {std::string(101, 'n'), "", "The name is too long. Please shorten it.", true},
        {"Ann", refused("Name", "NotText"),
         "The name holds a character that cannot be stored. Please change it.", true},
        {"Ann", refused("Country", "NotText"),
         "This detail cannot be stored as given. Please choose another value.", true},
        {"Ann", refused("Email", "TooLong"), "Your details could not be stored as given. Please check them.",
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.told);
        SetCanned(cannedLock, canned, c.reply.empty() ? "(none)" : "/php/personal.php", c.reply);
        imp->ClearCalls();
        ASSERT_TRUE(
            Submit("tandc.htm", "personal.htm",
                   {{"Decision", "Continue"}, {"Name", c.name}, {"Country", "FR"}, {"Customising", "no"}},
                   [&] { return LastShown().find(c.told) != std::string::npos; }));
        const std::string page = LastShown();
        EXPECT_EQ(page.find("Internet connection"), std::string::npos);
        EXPECT_EQ(page.find(c.told) < page.rfind("</form>"), c.atItsField);
        EXPECT_EQ(Stage(), "5");
    }
}

TEST_F(FirstRunHandlers, MissingVoicesLeadToTheVoicesPageAtStageSix)
{
    ReachPersonalPage("German");
    ASSERT_TRUE(Submit("tandc.htm", "personal.htm",
                       {{"Decision", "Continue"}, {"Name", "Ana"}, {"Customising", "no"}},
                       [&] { return Stage() == "6"; }));
    // The voices-needed page follows the please-wait form, both temporary pages "tmp".
    auto voicesPageShown = [&]
    {
        const std::string name = std::filesystem::path(LastShownPath()).filename().string();
        return name.rfind("tmp", 0) == 0 && LastShown().find("voicesneeded.htm") != std::string::npos;
    };
    ASSERT_TRUE(imp->PumpUntil(*app, voicesPageShown, "the voices-needed page"));
    EXPECT_NE(LastShown().find("German"), std::string::npos);
    EXPECT_EQ(Narrow(Tesk::WebFormHandler::GetCurrentPage()), LastShownPath());
    EXPECT_EQ(Stage(), "6");
}

TEST_F(FirstRunHandlers, AChangeOfDetailsEndsOnTheMorePageChecksNoVoicesAndKeepsTheStage)
{
    ReachPersonalPage("German"); // German has no voices: a voice check would show the voices page
    // Without "Customising" the page counts as opened from the More page.
    const std::vector<std::vector<Field>> submissions = {
        {{"Decision", "Continue"}, {"Name", "Ana"}},
        {{"Decision", "Continue"}, {"Name", "Ana"}, {"Customising", "yes"}},
    };
    for (size_t i = 0; i < submissions.size(); ++i)
    {
        SCOPED_TRACE(i);
        if (i > 0) // back on the form, as the More page's Account Details shows it
        {
            ASSERT_EQ(ErrorText(app->ShowPersonalDetailsPage(true)), "(no error)");
            imp->Deliver(*app);
        }
        imp->ClearCalls();
        ASSERT_TRUE(Submit("tandc.htm", "personal.htm", submissions[i],
                           [&] { return PersonalRequests().size() == i + 1; }));
        // The please-wait form, then the More page, made current.
        ASSERT_TRUE(imp->PumpUntil(
            *app,
            [&]
            { return Shown().size() >= 2 && LastShown().find("<title>More</title>") != std::string::npos; },
            "the More page"));
        imp->Deliver(*app);
        const auto paths = Shown();
        ASSERT_EQ(paths.size(), 2u);
        const std::string waiting = ReadBytes(paths.front());
        EXPECT_NE(waiting.find("Please wait . . ."), std::string::npos);
        EXPECT_NE(waiting.find("<title>About you</title>"), std::string::npos);
        EXPECT_NE(LastShown().find("customisetarget_placeholder.htm"), std::string::npos);
        EXPECT_EQ(Narrow(Tesk::WebFormHandler::GetCurrentPage()), LastShownPath());
        EXPECT_EQ(Stage(), "5");
        EXPECT_EQ(LastShown().find("voicesneeded.htm"), std::string::npos);
    }
}

//==============================================================================
TEST_F(FirstRunHandlers, ThePersonalPageShowsOnlyThisInstallationsDetails)
{
    app->SetNativeLanguage(L"English");
    {
        // The same address from another installation.
        ServerTest::QueueClient other(local.Host());
        Tesk::SafeItem<Tesk::SimpleSoap> request;
        ASSERT_EQ(ErrorText(other.Send(L"php/personal.php",
                                       {{L"Email", Tesk::String(email)},
                                        {L"DeviceID", L"another-device"},
                                        {L"Db", L"live"},
                                        {L"Name", L"Someone Else"},
                                        {L"Gender", L"Male"},
                                        {L"Country", L"NL"},
                                        {L"AgeGroup", L"55"},
                                        {L"OptIn", L"y"}},
                                       request)),
                  "(no error)");
    }
    Tesk::String page;
    ASSERT_EQ(ErrorText(app->MakePersonalDetailsPage(page, true)), "(no error)");
    const std::string text = Narrow(page);
    EXPECT_EQ(text.find("Someone Else"), std::string::npos);
    EXPECT_NE(text.find("<option selected value=\"Private\">"), std::string::npos);
    EXPECT_NE(text.find("<option selected value=\"GB\">"), std::string::npos);
    EXPECT_NE(text.find("<input type=\"hidden\" name=\"Customising\" value=\"yes\" />"), std::string::npos);

    const auto requests = local.server.GetRequests();
    ASSERT_FALSE(requests.empty());
    const std::vector<Field> expected = {{"Email", email}, {"DeviceID", device}, {"Db", "live"}};
    EXPECT_EQ(requests.back().uri, "/php/read_username.php");
    EXPECT_EQ(requests.back().fields, expected);
}

TEST_F(FirstRunHandlers, TheServersValuesAreEscapedAndAMissingTagTakesItsDefault)
{
    app->SetNativeLanguage(L"English");
    // No Gender, Country or OptIn tag at all; an age group the page offers.
    SetCanned(cannedLock, canned, "/php/read_username.php",
              "<?xml version=\"1.0\"?>\n<Reply>\n\t<Success>0</Success>\n"
              "\t<Name>A \"quoted\" &amp; x<b</Name>\n\t<AgeGroup>25</AgeGroup>\n</Reply>\n");
    ASSERT_EQ(ErrorText(app->ShowPersonalDetailsPage(false)), "(no error)");
    imp->Deliver(*app);
    const std::string page = LastShown();
    // The server's character references are decoded first: "&amp;" is the user's "&".
    EXPECT_NE(page.find("value=\"A &quot;quoted&quot; &amp; x&lt;b\""), std::string::npos) << page;
    EXPECT_EQ(page.find("x<b"), std::string::npos);
    EXPECT_NE(page.find("<option selected value=\"Private\">"), std::string::npos);
    EXPECT_NE(page.find("<option selected value=\"GB\">"), std::string::npos);
    EXPECT_NE(page.find("<option selected value=\"25\">"), std::string::npos);
    EXPECT_EQ(page.find("CHECKED"), std::string::npos);
    EXPECT_EQ(Narrow(Tesk::WebFormHandler::GetCurrentPage()), LastShownPath());
}

TEST_F(FirstRunHandlers, ANewUsersCountryIsTheNativeLanguagesMainOne)
{
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"German", "DE"}, {L"Spanish", "ES"}, {L"Dutch", "NL"}, {L"French", "FR"}, {L"Italian", "IT"}};
    for (const auto& [native, country] : cases)
    {
        SCOPED_TRACE(country);
        app->SetNativeLanguage(native);
        Tesk::String page;
        ASSERT_EQ(ErrorText(app->MakePersonalDetailsPage(page, false)), "(no error)");
        EXPECT_NE(Narrow(page).find(std::string("<option selected value=\"") + country + "\">"),
                  std::string::npos);
    }
}

} // namespace FirstRunHandlersTestCases
