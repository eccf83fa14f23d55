// The voice choice and voice installation handlers against a host that records every call, with
// a real voice manager over a scripted speech bridge, inside a small headless application (for the
// configuration, the pages and the posted messages). The voice choice page is the shipped English
// template; no translations are loaded, so every label is its English text.

#include "pages/handlers/VoiceFormHandlers.h"
#include "pages/handlers/NewLanguageFormHandler.h"

#include "core/config/AppConfig.h"
#include "speech/tts/TTS.h"
#include "speech/voices/VoiceManager.h"
#include "tests/shell/forms/FormTestSupport.h"
#include "tests/shell/support/OnTestApplication.h"
#include "tests/speech/ScriptedBridge.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TextSearch.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace VoiceFormHandlersTestCases
{

using namespace FormTest;
using Tesk::Testing::FindNamedValue;

namespace
{

using Fields = std::vector<std::pair<std::string, std::string>>;
using Calls = std::vector<std::string>;

/** Records, besides the pages, the addresses handed to the browser and the quit requests. */
class BrowserImp : public RecordingImp
{
public:
    // Compares the exact dynamic type, so a class derived from either message would not be
    // counted. The message is examined before the base class gets it, and nothing here touches it
    // afterwards. The inner block ends the lock first, so the base class never runs while this
    // mutex is held.
    void PostMessage(Tesk::AppMessage* message) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (typeid(*message) == typeid(Tesk::HandoverToAppMessage))
                opened.push_back(Narrow(static_cast<Tesk::HandoverToAppMessage*>(message)->url));
            else if (typeid(*message) == typeid(Tesk::QuitAppMessage))
                ++quits;
        }
        RecordingImp::PostMessage(message);
    }

    // Returns a copy made under the lock, so a test can compare it while further messages arrive.
    std::vector<std::string> Opened()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return opened;
    }
    int Quits()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return quits;
    }

private:
    // Guards the two fields below it and nothing of the base class.
    std::mutex mutex;
    std::vector<std::string> opened;
    int quits = 0;
};

/** The application's side of the languages for the voice manager. */
class Languages : public VoiceLanguages, public Tesk::Testing::OnTestApplication
{
public:
    // Public and mutable so that a test can switch the native language between cases without
    // building a new host.
    Tesk::String native = L"English";
    Tesk::String GetNativeLanguage() override { return native; }
    // Spanish is the one name with an answer of its own; every other name, Italian included, comes
    // back as English. The second argument is ignored.
    Tesk::String GetLocalLanguageName(const Tesk::String& englishName, const Tesk::String&) override
    {
        return englishName == Tesk::String(L"Spanish") ? Tesk::String(L"Spanish") : Tesk::String(L"English");
    }
    Tesk::String GetProductWebSite() override { return L"www.velnora.example"; }
};

/** The application as the handlers see it. Calls are recorded in order; a page shown in between
    is recorded as "WaitForm" when it is the please-wait form, as "Page" otherwise, and kept. */
class RecordingHost : public VoiceHost, public NewLanguageHost, public Tesk::Testing::OnTestApplication
{
public:
    // Counting starts at the pages already displayed, so a new host does not report those of the
    // host before it. The initialiser of pagesSeen reads imp, which works because imp is declared
    // first.
    explicit RecordingHost(RecordingImp& userInterface) : imp(userInterface), pagesSeen(imp.DisplayedCount())
    {
    }

    // Must stay declared before the manager, which is constructed with a reference to it.
    Languages languages;
    VoiceManager manager{languages};
    Tesk::String webSite = L"www.velnora.example";

    // Notes outstanding pages first, so a page shown after the last recorded call still ends the
    // list. Moving the vector out leaves it empty, and the next call therefore returns just what
    // happened since. The kept page texts are not cleared, so LastPage still works afterwards.
    Calls TakeCalls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        NotePages();
        return std::move(calls);
    }
    /** The last voice choice page shown (not the please-wait form), as written. */
    std::string LastPage()
    {
        // The helper takes and releases the mutex itself. Calling it under the lock below would
        // deadlock, as std::mutex is not recursive. The noted pages stay in the call list and turn
        // up in the next TakeCalls. The result is empty if this host has seen no page other than
        // wait forms.
        TakeCallsKeepingPages();
        std::lock_guard<std::mutex> lock(mutex);
        return pages.empty() ? std::string() : pages.back();
    }
    /** Notes a call from another thread (the speech thread). */
    void Note(const std::string& call)
    {
        // Pages displayed before this call are noted ahead of it, which is what puts pages and
        // calls in one sequence. With a page and then the wait form on display, noting an
        // utterance gives "Page", "WaitForm", "Speak(...)".
        std::lock_guard<std::mutex> lock(mutex);
        NotePages();
        calls.push_back(call);
    }

    VoiceManager& GetVoiceManager() override { return manager; }
    void ShowHelp(int step, int mode) override
    {
        Note("ShowHelp(" + std::to_string(step) + "," + std::to_string(mode) + ")");
    }
    void ShowHomePage() override { Note("ShowHomePage"); }
    void ShowCustomisePage() override { Note("ShowCustomisePage"); }
    void ChangeLanguages(const Tesk::String& learning, const Tesk::String& native) override
    {
        Note("ChangeLanguages(" + Narrow(learning) + "," + Narrow(native) + ")");
    }
    void ShowLevelChoiceFor(const Tesk::String& learning) override
    {
        Note("ShowLevelChoiceFor(" + Narrow(learning) + ")");
    }
    // Questions such as this one and the getters are not recorded, so the expected lists in the
    // tests hold actions and pages only.
    bool IsLanguageOnOffer(const Tesk::String& language) override
    {
        for (const std::string& offered : onOffer)
            if (Widen(offered) == language)
                return true;
        return false;
    }
    // The fixture's bridge has no answer for Italian, which makes it the language that is on offer
    // but lacks a voice.
    std::vector<std::string> onOffer{"Spanish", "Italian"};
    void RecordUsage(const Tesk::String& kind, const Tesk::String& value) override
    {
        Note("RecordUsage(" + Narrow(kind) + "," + Narrow(value) + ")");
    }
    // Reads the same field as the voice manager's language source, so the handlers and the manager
    // cannot disagree about the native language.
    Tesk::String GetNativeLanguage() override { return languages.native; }
    Tesk::String GetProductWebSite() override { return webSite; }

private:
    void TakeCallsKeepingPages()
    {
        std::lock_guard<std::mutex> lock(mutex);
        NotePages();
    }
    // Walks the displayed pages from pagesSeen on, so each one is noted once. The imp supplies
    // file paths, and the text is read here rather than at display time. The wait form is
    // recognised by its English wording; if that text changed, it would be noted as "Page" and
    // kept as a voice page.
    void NotePages() // under mutex
    {
        const std::vector<std::string> displayed = imp.Displayed();
        for (; pagesSeen < displayed.size(); ++pagesSeen)
        {
            const std::string page = ReadBytes(displayed[pagesSeen]);
            const bool waitForm = page.find("Please wait . . .") != std::string::npos;
            calls.push_back(waitForm ? "WaitForm" : "Page");
            if (!waitForm)
                pages.push_back(page);
        }
    }

    RecordingImp& imp;
    std::mutex mutex;
    size_t pagesSeen;
    Calls calls;
    std::vector<std::string> pages;
};

/** The scripted bridge, noting each utterance among the host's calls as it reaches the platform. */
class NotingBridge : public SpeechTest::ScriptedBridge
{
public:
    // May be empty, in which case the utterance is not noted. The fixture clears it before it
    // destroys the host that the callback uses.
    std::function<void(const std::string&)> onSpeak;
    void Speak(const char* text, const char* voiceIdentifier, int rate, int volume, int pauseMs) override
    {
        // Noted before the scripted bridge handles the utterance, so anything that follows from
        // the speech comes later in the list.
        if (onSpeak)
            onSpeak(std::string("Speak(") + text + ")");
        ScriptedBridge::Speak(text, voiceIdentifier, rate, volume, pauseMs);
    }
};

// A field missing from the list is also missing from the map, which the handlers treat differently
// from an empty value: an empty "voices" is recorded as a change, an absent one is not.
Tesk::WebFormHandler::FieldMap ToFields(const Fields& fields)
{
    Tesk::WebFormHandler::FieldMap map;
    for (const auto& [name, value] : fields)
        map.Add(Widen(name), Widen(value));
    return map;
}

// Stored form of a voice: the place, a comma, the voice's name. The bridge's "v/es,Castilian"
// under es-ES appears as "Spain,Castilian". The third value matches no scripted voice, so finding
// it in the configuration later shows that a submission left the entry alone.
const char* const spain = "Spain,Castilian";
const char* const mexico = "Mexico,Latin";
const char* const earlier = "Spain,Earlier";

/** A started headless application with the English voice choice template and a scripted bridge:
    Spanish has two voices, English one. */
class VoiceHandlers : public ::testing::Test
{
protected:
    // The order matters. The bridge gets its answers before any voices are asked for, and the
    // template is written after the page folder is cleared but before Reset shows a page made from
    // it. If the application does not initialise, the assertion ends the set-up and GoogleTest
    // skips the test body, though TearDown still runs.
    void SetUp() override
    {
        DataFolder();
        bridge.answers["es-ES"] = "\"v/es,Castilian\"";
        bridge.answers["es-MX"] = "\"v/mx,Latin\"";
        bridge.answers["en-GB"] = "\"v/en,British\"";
        imp = new BrowserImp();
        app = std::make_unique<TestApplication>(imp);
        ASSERT_TRUE(app->DoInitialise());
        ClearPageFolder();
        ClearLog();
        // The current page belongs to the handler class and not to an object, so one set by an
        // earlier test would otherwise carry over.
        Tesk::WebFormHandler::SetCurrentPage(Tesk::String());
        Tesk::WebFormHandler::CheckUrl(L"file:///start/home.htm");
        WriteBytes(InPages("voices_English.htm"),
                   ReadBytes(std::string(VELNORA_RESOURCES_SOURCE) + "/Local Web/voices_English.htm"));
        Reset();
    }
    void TearDown() override
    {
        // The callback goes first because it uses the host. The host goes before the application
        // because it holds a reference to the imp, which the application owns.
        bridge.onSpeak = nullptr;
        Tesk::TTS::Stop();
        host.reset();
        Tesk::WebFormHandler::EndDeferral();
        app.reset();
    }

    /** A fresh host and voice manager, the Spanish voice choice page shown for purpose, and the
        Spanish voice stored as earlier: one case of a table after another in the same application. */
    void Reset(int purpose = 0)
    {
        // The callback dereferences host, so it must be gone before the old host is destroyed. It
        // is set again once the new host exists and before the page is shown.
        bridge.onSpeak = nullptr;
        host.reset();
        host = std::make_unique<RecordingHost>(*imp);
        bridge.onSpeak = [this](const std::string& call) { host->Note(call); };
        host->manager.ShowVoiceChoicePage(L"Spanish", L"English", purpose, true);
        // After the page: its first showing stores an installed voice in place of a missing one.
        delete app->GetConfig()->SetValue(L"Application", L"SpanishVoice", Widen(earlier));
        // Drops the page shown just above, so a test's list begins with what its own submission
        // caused. The page's text is kept, and LastPage returns it if the submission shows
        // nothing.
        host->TakeCalls();
    }

    // The entry is named after the language, for example "SpanishVoice".
    std::string Stored(const char* language)
    {
        return Narrow(app->GetConfig()->ReadValue(L"Application", Tesk::String(language) + L"Voice"));
    }

    template <class Handler>
    void Submit(const Fields& fields, const wchar_t* target, const wchar_t* source)
    {
        // Each submission gets a new handler, so whatever lasts from one to the next lives in the
        // host, its manager or the configuration. An exception from Handle passes through to the
        // test. A returned error belongs to the caller; deleting the expected null has no effect.
        Handler handler(*host, target, source);
        Tesk::ErrorInfo* error = handler.Handle(ToFields(fields));
        EXPECT_EQ(error, nullptr);
        delete error;
    }
    void Choose(const Fields& fields) { Submit<VoiceChoiceFormHandler>(fields, L"home.htm", L"voices.htm"); }
    void Install(const Fields& fields)
    {
        Submit<InstallVoicesFormHandler>(fields, L"anysource_placeholder.htm", L"voicesneeded.htm");
    }

    // The fields sent by the Spanish page. The alternate names the other language, and its name
    // doubles as the value of the button that leads there, so the decision "English" asks for the
    // English voices.
    static Fields Choice(const std::string& decision, const std::string& voice)
    {
        return {{"src", "voices.htm"},
                {"Decision", decision},
                {"language", "Spanish"},
                {"alternate", "English"},
                {"voices", voice}};
    }

    // Members are destroyed in reverse order, so the bridge declared here outlives both the
    // application and the host.
    NotingBridge bridge;
    BrowserImp* imp = nullptr; // owned by the application
    std::unique_ptr<TestApplication> app;
    std::unique_ptr<RecordingHost> host;
};

// A missing field gives "(none)", which keeps it apart from a field that is present but empty.
std::string HiddenValue(const std::string& page, const std::string& name)
{
    std::string value;
    return FindNamedValue(page, name, value) ? value : std::string("(none)");
}

// Both quotes are part of the search, so a voice whose name merely contains this one does not
// match.
bool Lists(const std::string& page, const std::string& voice)
{
    return page.find("value=\"" + voice + "\"") != std::string::npos;
}

// Relies on the page writing "selected" directly after the value, with one space between them.
bool Selects(const std::string& page, const std::string& voice)
{
    return page.find("value=\"" + voice + "\" selected") != std::string::npos;
}

//==============================================================================
TEST_F(VoiceHandlers, EveryButtonStoresTheListedVoiceAndRecordsTheChangeFirst)
{
    // Needed because "Test Choice" is among the decisions and speaks.
    Tesk::TTS::Start();
    for (const char* decision : {"Test Choice", "Done Choosing", "Try Again", "Quit App", "English"})
    {
        SCOPED_TRACE(decision);
        // Puts the earlier voice back, so each decision has to store the new one itself.
        Reset();
        Choose(Choice(decision, mexico));
        EXPECT_EQ(Stored("Spanish"), mexico);
        const Calls calls = host->TakeCalls();
        // Stops here on an empty list, since front() below would be undefined. The expected entry
        // reads "RecordUsage(VoiceChange,Mexico,Latin)": the second comma is part of the voice.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), std::string("RecordUsage(VoiceChange,") + mexico + ")");
    }

    // An empty choice is recorded all the same, but keeps the stored voice; no list, no record.
    Reset();
    // The stored voice is not overwritten with nothing, yet the record is made with an empty value
    // after its comma. The second submission has no "voices" field at all, and there the page is
    // the only entry.
    Choose(Choice("Try Again", ""));
    EXPECT_EQ(Stored("Spanish"), earlier);
    EXPECT_EQ(host->TakeCalls(), (Calls{"RecordUsage(VoiceChange,)", "Page"}));
    Reset();
    Choose({{"Decision", "Try Again"}, {"language", "Spanish"}, {"alternate", "English"}});
    EXPECT_EQ(Stored("Spanish"), earlier);
    EXPECT_EQ(host->TakeCalls(), (Calls{"Page"}));
}

TEST_F(VoiceHandlers, TestChoiceShowsThePageWaitsSpeaksWithTheNewVoiceAndShowsItAgain)
{
    Tesk::TTS::Start();
    Reset(1);
    // A voice installed since the page was shown: Test Choice does not list it, Try Again does.
    bridge.answers["es-AR"] = "\"v/ar,Porteno\"";
    // The list is read as soon as the submission returns, so the handler must have waited for the
    // utterance before showing the second page. The identifier "v/es" checked below belongs to the
    // newly chosen voice; the previously stored one has no counterpart in the bridge.
    Choose(Choice("Test Choice", spain));
    EXPECT_EQ(host->TakeCalls(), (Calls{std::string("RecordUsage(VoiceChange,") + spain + ")", "Page",
                                        "WaitForm", "Speak(Hablo tu idioma.)", "Page"}));
    const auto said = bridge.Said();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].identifier, "v/es");
    std::string page = host->LastPage();
    EXPECT_TRUE(Selects(page, spain)) << page;
    EXPECT_FALSE(Lists(page, "Argentina,Porteno")) << "not reloaded";
    EXPECT_EQ(HiddenValue(page, "language"), "Spanish");
    EXPECT_EQ(host->manager.GetPagePurpose(), 1) << "the opener's purpose is kept";

    // The same submission with the other button asks the bridge again, so the voice added after
    // the first page now appears. The choice, the language and the purpose stay as they were.
    Choose(Choice("Try Again", spain));
    page = host->LastPage();
    EXPECT_TRUE(Lists(page, "Argentina,Porteno")) << page;
    EXPECT_TRUE(Selects(page, spain));
    EXPECT_EQ(HiddenValue(page, "language"), "Spanish");
    EXPECT_EQ(host->manager.GetPagePurpose(), 1);
}

TEST_F(VoiceHandlers, AnotherLabelShowsTheOtherLanguageReloadingItsVoices)
{
    Reset(2);
    // Added after Reset has shown its page, so it can only be listed if the voices are loaded
    // again.
    bridge.answers["en-US"] = "\"v/us,American\"";
    Choose(Choice("English", spain));
    EXPECT_EQ(host->TakeCalls(), (Calls{std::string("RecordUsage(VoiceChange,") + spain + ")", "Page"}));
    const std::string page = host->LastPage();
    // The two languages change places, so the alternate button on the new page leads back to
    // Spanish.
    EXPECT_EQ(HiddenValue(page, "language"), "English");
    EXPECT_EQ(HiddenValue(page, "alternate"), "Spanish");
    EXPECT_TRUE(Lists(page, "USA,American")) << page;
    EXPECT_EQ(host->manager.GetPagePurpose(), 2);
    EXPECT_TRUE(imp->Opened().empty());
    EXPECT_EQ(imp->Quits(), 0);
}

TEST_F(VoiceHandlers, DoneChoosingReturnsToWhereThePageWasOpenedFrom)
{
    struct Case
    {
        // The value given to ShowVoiceChoicePage, which decides where "Done Choosing" leads. The
        // "JustInstalled" setting matters for purpose 1 alone; the rows for 2, 3 and 0 set it to
        // "yes" and still go to their own pages.
        int purpose;
        const char* justInstalled;
        const char* next;
    };
    const Case cases[] = {
        {1, "yes", "ShowHelp(0,0)"},
        {1, "no", "ShowHomePage"},
        {1, "maybe", "ShowHomePage"}, // neither option: logged, and taken as not just installed
        {2, "yes", "ChangeLanguages(German,French)"},
        {3, "yes", "ShowLevelChoiceFor(Spanish)"},
        {0, "yes", "ShowCustomisePage"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.purpose) + " " + c.justInstalled);
        Reset(c.purpose);
        ClearLog();
        // Has to follow Reset, which builds a new manager. The pair is set in every case, but only
        // purpose 2 may use it; the other rows would show a wrong use as an unexpected call.
        host->manager.SetPendingLanguages(L"German", L"French");
        delete app->GetConfig()->SetValue(L"Application", L"JustInstalled", Widen(c.justInstalled));
        Choose(Choice("Done Choosing", spain));
        EXPECT_EQ(host->TakeCalls(),
                  (Calls{std::string("RecordUsage(VoiceChange,") + spain + ")", "WaitForm", c.next}));
        EXPECT_EQ(Narrow(app->GetConfig()->ReadValue(L"Application", L"JustInstalled")), c.justInstalled)
            << "the help page, not this handler, ends the first start";
        // Compares two booleans, so the log entry must appear for "maybe" and must be absent for
        // "yes" and "no". Clearing the log at the top of the loop keeps one case's entry out of
        // the next.
        EXPECT_EQ(ReadLog().find("Illegal option") != std::string::npos,
                  std::string(c.justInstalled) == "maybe");
    }
    EXPECT_EQ(imp->Quits(), 0);
}

TEST_F(VoiceHandlers, ANewLanguagesPageLeadsToItsLevelChoiceAlsoAfterShowingTheNativeVoices)
{
    Reset(3);
    // The manager remembers the language the page was opened for separately from the language
    // whose voices are on display. The rest of the test depends on that difference.
    EXPECT_EQ(Narrow(host->manager.GetPurposeLanguage()), "Spanish");
    // Its alternate button shows the native language's voices; the language to learn stays.
    Choose(Choice("English", spain));
    EXPECT_EQ(HiddenValue(host->LastPage(), "language"), "English");
    EXPECT_EQ(host->manager.GetPagePurpose(), 3);
    // Discards the record and page of the first submission, so the list below covers the second
    // one alone.
    host->TakeCalls();
    // These are the fields of the page now on display, with English as its language. The level
    // choice must still be for Spanish, which shows that the handler takes it from the manager's
    // purpose language and not from the form.
    Choose({{"src", "voices.htm"},
            {"Decision", "Done Choosing"},
            {"language", "English"},
            {"alternate", "Spanish"},
            {"voices", "England,British"}});
    EXPECT_EQ(host->TakeCalls(),
              (Calls{"RecordUsage(VoiceChange,England,British)", "WaitForm", "ShowLevelChoiceFor(Spanish)"}));
}

TEST_F(VoiceHandlers, ANewLanguageOnOfferLeadsToItsVoicesAndAnythingElseBackToTheMorePage)
{
    // Shown when a language on offer has no installed voice, as happens with Italian here.
    WriteBytes(InPages("voicesneeded_English.htm"),
               ReadBytes(std::string(VELNORA_RESOURCES_SOURCE) + "/Local Web/voicesneeded_English.htm"));
    const std::string more = InPages("newlanguage_test.htm");
    WriteBytes(more, "<form action=\"http://anysource_placeholder.htm/\" method=\"get\">\r\n"
                     "<input type=\"submit\" name=\"Decision\" value=\"Learn This Language\" />\r\n"
                     "<input type=\"submit\" name=\"Decision\" value=\"Cancel\" />\r\n"
                     "</form>\r\n");
    struct Case
    {
        const char* name;
        Fields fields;
        Calls calls;          // after the please-wait form
        const char* language; // of the voice page shown, "" none
        bool voicesNeeded;
    };
    const std::vector<Case> cases = {
        {"Cancel", {{"Decision", "Cancel"}, {"Learning", "Spanish"}}, {"ShowCustomisePage"}, "", false},
        {"a language on offer with voices",
         {{"Decision", "Learn This Language"}, {"Learning", "Spanish"}},
         {"Page"},
         "Spanish",
         false},
        {"a language on offer without voices",
         {{"Decision", "Learn This Language"}, {"Learning", "Italian"}},
         {"Page"},
         "",
         true},
        {"a language not on offer",
         {{"Decision", "Learn"}, {"Learning", "French"}},
         {"ShowCustomisePage"},
         "",
         false},
        {"no language", {{"Decision", "Learn"}}, {"ShowCustomisePage"}, "", false},
        {"a line break",
         {{"Decision", "Learn"}, {"Learning", "Spanish\r\n"}},
         {"ShowCustomisePage"},
         "",
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset(0);
        ClearLog();
        // Done after Reset, which shows a page of its own, so that the submission is handled with
        // the page written above as the current one.
        Tesk::WebFormHandler::SetCurrentPage(Widen(more));
        Submit<NewLanguageFormHandler>(c.fields, L"anysource_placeholder.htm", L"newlanguage.htm");
        // Every case starts with the wait form, so the table leaves it out and it is put in front
        // here. Cancel thus expects "WaitForm", "ShowCustomisePage".
        Calls expected{"WaitForm"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(host->TakeCalls(), expected);
        const std::string page = host->LastPage();
        // Only rows that name a language look at the page, because in a row that shows none
        // LastPage still returns the one from Reset. Reset used purpose 0, so the 3 and the
        // purpose language found here were set by the submission.
        if (*c.language != '\0')
        {
            EXPECT_EQ(HiddenValue(page, "language"), c.language) << page;
            EXPECT_EQ(HiddenValue(page, "alternate"), "English") << page;
            EXPECT_EQ(host->manager.GetPagePurpose(), 3);
            EXPECT_EQ(Narrow(host->manager.GetPurposeLanguage()), c.language);
        }
        if (c.voicesNeeded)
        {
            EXPECT_NE(page.find("You need to install text-to-speech voices: Italian."), std::string::npos)
                << page;
        }
        // Cancel and a refusal both end on the customise page; the log is what tells them apart.
        // Cancel must leave no refusal there.
        const bool refused = c.calls == Calls{"ShowCustomisePage"} && std::string(c.name) != "Cancel";
        EXPECT_EQ(ReadLog().find("New language refused") != std::string::npos, refused);
    }
    EXPECT_TRUE(imp->Opened().empty());
    EXPECT_EQ(imp->Quits(), 0);
}

TEST_F(VoiceHandlers, LanguagesOtherThanTheSixCourseLanguagesAreRefusedAndLogged)
{
    // Each name becomes a configuration entry (name + "Voice"): a line break would add lines.
    const std::pair<const char*, const char*> cases[] = {
        {"Spanish\r\n[Application]", "English"}, {"Korbish", "English"}, {"", "English"},
        {"Spanish", "English\r\nNative=Dutch"},  {"Spanish", ""},        {"spanish", "English"},
    };
    for (const auto& [language, alternate] : cases)
    {
        // The rows cover a line break, an unknown name, an empty name and a wrong case, in the
        // language or in the alternate. The voice sent with them is a valid one, so the refusal
        // can only be due to the languages.
        SCOPED_TRACE(std::string(language) + " / " + alternate);
        Reset();
        ClearLog();
        // Three different buttons show that the languages are checked before the decision is acted
        // on: even "Quit App" does not quit. Nothing is reset in between, so the checks below
        // cover all three submissions together.
        for (const char* decision : {"Test Choice", "Quit App", "English"})
            Choose({{"Decision", decision},
                    {"language", language},
                    {"alternate", alternate},
                    {"voices", mexico}});
        EXPECT_EQ(Stored("Spanish"), earlier);
        EXPECT_TRUE(host->TakeCalls().empty()) << "nothing recorded, no page";
        EXPECT_EQ(imp->Quits(), 0);
        EXPECT_NE(ReadLog().find("Voice choice refused"), std::string::npos);
    }
}

TEST_F(VoiceHandlers, QuitAppShowsTheWaitFormAndEndsTheApplication)
{
    Choose(Choice("Quit App", spain));
    EXPECT_EQ(host->TakeCalls(), (Calls{std::string("RecordUsage(VoiceChange,") + spain + ")", "WaitForm"}));
    // The imp is new for each test, so the count starts at zero. The voice is stored even though
    // the application is about to end.
    EXPECT_EQ(imp->Quits(), 1);
    EXPECT_EQ(Stored("Spanish"), spain);
}

TEST_F(VoiceHandlers, ASubmissionWithoutDecisionChangesNothing)
{
    // The comparison is "not equal", so the test passes when the handler does throw. A voice is
    // included in the fields, yet nothing is stored or recorded, which means the decision is
    // looked up before the voice is dealt with.
    EXPECT_NE(Tesk::Testing::ThrownErrorText(
                  [&] {
                      Choose({{"language", "Spanish"}, {"alternate", "English"}, {"voices", spain}});
                  }),
              Tesk::Testing::noErrorText)
        << "the keyed lookup's error, for the dispatcher to log";
    EXPECT_EQ(Stored("Spanish"), earlier);
    EXPECT_TRUE(host->TakeCalls().empty());
}

//==============================================================================
TEST_F(VoiceHandlers, InstallOpensTheSitesSpanishOrEnglishPageAndAlwaysQuits)
{
    struct Case
    {
        // Only Spanish leads to the "es" folder; the other five native languages share "en".
        const char* native;
        const char* decision;
        const char* opened; // empty: nothing opened
    };
    const Case cases[] = {
        {"Spanish", "Continue", "https://www.velnora.example/voice/es/voiceinstall_linux.htm"},
        {"German", "Continue", "https://www.velnora.example/voice/en/voiceinstall_linux.htm"},
        {"English", "Continue", "https://www.velnora.example/voice/en/voiceinstall_linux.htm"},
        {"Dutch", "Continue", "https://www.velnora.example/voice/en/voiceinstall_linux.htm"},
        {"French", "Continue", "https://www.velnora.example/voice/en/voiceinstall_linux.htm"},
        {"Italian", "Continue", "https://www.velnora.example/voice/en/voiceinstall_linux.htm"},
        {"Spanish", "Weiter", ""}, // a label, not the button's value
        {"Spanish", "Cancel", ""},
    };
    // The button's label and value differ on purpose. "Continue" is accepted and the label
    // "Weiter" is not, although it is the text a user would see.
    const std::string neededPage = InPages("voicesneeded_test.htm");
    WriteBytes(neededPage, "<form action=\"http://anysource_placeholder.htm/\" method=\"get\">\r\n"
                           "<button type=\"submit\" name=\"Decision\" value=\"Continue\">Weiter</button>\r\n"
                           "</form>\r\n");
    Tesk::WebFormHandler::SetCurrentPage(Widen(neededPage));
    // The host is not reset between the cases, so both counts run on and each case is measured
    // against the one before.
    int quits = imp->Quits();
    size_t opened = imp->Opened().size();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.native) + " " + c.decision);
        host->languages.native = Widen(c.native);
        Install({{"src", "voicesneeded.htm"}, {"Decision", c.decision}});
        EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm"}));
        const std::vector<std::string> now = imp->Opened();
        if (*c.opened != '\0')
        {
            // Checked with an assertion because back() below needs an element, and a stale last
            // address could otherwise be compared.
            ASSERT_EQ(now.size(), opened + 1);
            EXPECT_EQ(now.back(), c.opened);
        }
        else
            EXPECT_EQ(now.size(), opened);
        opened = now.size();
        // The increment comes before the comparison: every case must add exactly one quit request,
        // including Cancel and the label that opens nothing.
        EXPECT_EQ(imp->Quits(), ++quits);
    }
}

TEST_F(VoiceHandlers, TheInstallAddressIsAlwaysHttpsOnTheSite)
{
    // All five spellings of the site must give one address: a missing scheme is added, "http"
    // becomes "https", and surrounding blanks and a closing slash are dropped. The cases after the
    // loop show that a port is kept and that an unknown native language falls back to the "en"
    // page.
    const char* const page = "/voice/es/voiceinstall_linux.htm";
    for (const char* site :
         {"www.velnora.example", "https://www.velnora.example", "https://www.velnora.example/",
          " www.velnora.example/ ", "http://www.velnora.example"})
        EXPECT_EQ(Narrow(InstallVoicesFormHandler::MakeInstallAddress(Widen(site), L"Spanish")),
                  std::string("https://www.velnora.example") + page)
            << site;
    EXPECT_EQ(Narrow(InstallVoicesFormHandler::MakeInstallAddress(L"localhost:8080", L"French")),
              "https://localhost:8080/voice/en/voiceinstall_linux.htm");
    EXPECT_EQ(Narrow(InstallVoicesFormHandler::MakeInstallAddress(L"www.velnora.example", L"Korbish")),
              "https://www.velnora.example/voice/en/voiceinstall_linux.htm");
}

//==============================================================================
/** The action and hidden source of the form of a page template. */
std::pair<std::string, std::string> FormPair(const std::string& page)
{
    // The first form whose action is a host alone, with or without a closing slash.
    const std::string opening = "<form action=\"http://";
    std::string host;
    for (size_t at = page.find(opening); at != std::string::npos; at = page.find(opening, at + 1))
    {
        const size_t begin = at + opening.size();
        const size_t end = page.find_first_of("/\"", begin);
        if (end == std::string::npos)
            break;
        if (page[end] == '"' || page.compare(end, 2, "/\"") == 0)
        {
            host = page.substr(begin, end - begin);
            break;
        }
    }
    std::string source;
    FindNamedValue(page, "src", source);
    return {host, source};
}

// Needs no application, as it only reads the shipped templates. The pairs expected here are the
// targets and sources that Choose and Install pass to the handlers, so the templates and those
// tests have to change together.
TEST(VoicePageTemplates, PostToTheVoiceHandlers)
{
    for (const char* language : {"Dutch", "English", "French", "German", "Italian", "Spanish"})
    {
        SCOPED_TRACE(language);
        const std::string folder = std::string(VELNORA_RESOURCES_SOURCE) + "/Local Web/";
        const std::string voices = ReadBytes(folder + "voices_" + language + ".htm");
        EXPECT_EQ(FormPair(voices), (std::pair<std::string, std::string>{"home.htm", "voices.htm"}));
        EXPECT_NE(voices.find("<select name=\"voices\">"), std::string::npos);
        const std::string needed = ReadBytes(folder + "voicesneeded_" + language + ".htm");
        EXPECT_EQ(FormPair(needed),
                  (std::pair<std::string, std::string>{"anysource_placeholder.htm", "voicesneeded.htm"}));
        // The value must stay "Continue" in each language, whatever the label says, because the
        // handler goes by the value.
        EXPECT_NE(needed.find("name=\"Decision\" value=\"Continue\""), std::string::npos);
    }
}

} // namespace

} // namespace VoiceFormHandlersTestCases
