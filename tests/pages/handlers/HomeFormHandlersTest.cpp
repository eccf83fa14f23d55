// The start, home, topic and module handlers against a host that records every call, inside a
// small headless application (for the configuration and the please-wait form) with a real phrase
// player. No translations are loaded, so every label is its English text.

#include "pages/handlers/HomeFormHandlers.h"

#include "core/config/AppConfig.h"
#include "speech/player/PhrasePlayer.h"
#include "tests/shell/forms/FormTestSupport.h"
#include "tests/shell/support/OnTestApplication.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace HomeFormHandlersTestCases
{

using namespace FormTest;

namespace
{

using Fields = std::vector<std::pair<std::string, std::string>>;
using Calls = std::vector<std::string>;

// GetProductWebSite answers with this address, and the text of updateMessage contains it too, so
// the two have to change together.
const char* const webSite = "www.velnora.example";
// Written the way Note records a ShowMessage call, with the name and both parentheses, so that it
// can stand as an entry in an expected call list. The comparison is exact, down to the full stop.
const char* const updateMessage =
    "ShowMessage(Current language learning module requires a more up to date version of "
    "Velnora. Please go to www.velnora.example to update your software, free of charge.)";

/** The application's side as the handlers see it. Calls are recorded in order; a page the
    handler has shown in between is recorded as "WaitForm" when it is the please-wait form, as
    "Page" otherwise. */
class RecordingHost : public HomeHost, public Tesk::Testing::OnTestApplication
{
public:
    // Counting starts at the pages displayed so far, so whatever was shown before the host existed
    // is not taken for a page of the handler's.
    explicit RecordingHost(RecordingImp& userInterface) : imp(userInterface), pagesSeen(imp.DisplayedCount())
    {
    }

    // What the host answers, set by a test before the submission.
    int currentModule = 1001;
    // The modules ListsModule says yes to. A number outside this set, such as 9999, has to lead
    // back to the home page.
    std::set<int> listed{1001, 1002};
    // The three ways IsModuleVersionSupported can end: it returns true, returns false, or throws
    // as a failed map lookup does.
    enum class Version
    {
        supported,
        tooNew,
        notInCatalogue
    } version = Version::supported;
    // When false, GetBrowserSize returns false and leaves its output arguments untouched, so any
    // width that reaches SetPageMetrics comes from the handler.
    bool knowsSize = true;
    int browserWidth = 812;
    int browserHeight = 640;
    // Runs inside IsModuleVersionSupported, after the call is recorded and before it is answered,
    // so a test can change the player's state in the middle of a submission.
    std::function<void()> duringVersionCheck; // e.g. a chain that starts meanwhile

    // What the host was told.
    int metricsWidth = -1;
    // Both metrics start at -1, so a test can tell that SetPageMetrics ran and with what. They are
    // kept as numbers and not in the call text, which lets the width of a character be compared as
    // a floating-point value.
    double metricsCharWidth = -1;
    // A real player, so the tests read the mode and the active flag that the handler really left
    // behind. It belongs to the host, so Reset replaces it as well.
    PhrasePlayer player;

    // Hands over the calls since the last take. The vector is moved out, which leaves the list
    // empty for whatever is recorded next.
    Calls TakeCalls()
    {
        // A page shown after the last host call has had no Note to pick it up, so it is collected
        // here. Without this an expected empty list would not prove that no page was shown.
        NotePages();
        return std::move(calls);
    }

    PhrasePlayer& GetPlayer() override { return player; }
    void PlayNextPhrase() override { Note("PlayNextPhrase"); }
    bool IsModuleVersionSupported(int module) override
    {
        Note("IsModuleVersionSupported(" + std::to_string(module) + ")");
        // The hook has to run before the answer: the handler then finds the player active after a
        // check it began with an idle player.
        if (duringVersionCheck)
            duringVersionCheck();
        // Thrown as a pointer, like the error of a keyed map. The handler is expected to catch it,
        // log its text after "Module 1001 is not in the catalogue: " and come back with a refusal.
        if (version == Version::notInCatalogue)
            throw Tesk::MakeErrorInfo(Tesk::String(L"Unable to find keyed item in map"));
        return version == Version::supported;
    }
    bool ListsModule(int module) override
    {
        Note("ListsModule(" + std::to_string(module) + ")");
        return listed.count(module) > 0;
    }
    void ShowLevelChoiceScreen() override { Note("ShowLevelChoiceScreen"); }
    int GetCurrentModuleNumber() override { return currentModule; }
    void ChangeModule(int module) override { Note("ChangeModule(" + std::to_string(module) + ")"); }
    void SetTopicSelected(int topicIndex) override
    {
        Note("SetTopicSelected(" + std::to_string(topicIndex) + ")");
    }
    void SetSpeakingOrder(int order) override { Note("SetSpeakingOrder(" + std::to_string(order) + ")"); }
    void SetPageMetrics(int width, double charWidth) override
    {
        // Recorded without its arguments, unlike most calls here; the tests check those through
        // metricsWidth and metricsCharWidth.
        Note("SetPageMetrics");
        metricsWidth = width;
        metricsCharWidth = charWidth;
    }
    bool GetBrowserSize(int& width, int& height) override
    {
        Note("GetBrowserSize");
        if (!knowsSize)
            return false;
        width = browserWidth;
        height = browserHeight;
        return true;
    }
    void ShowWait(const Tesk::String& caption) override { Note("ShowWait(" + Narrow(caption) + ")"); }
    int ShowMessage(const Tesk::String& text) override
    {
        Note("ShowMessage(" + Narrow(text) + ")");
        return 1;
    }
    void StartHints() override { Note("StartHints"); }
    void ShowHintPopup() override { Note("ShowHintPopup"); }
    void LoadCourseAndVoices() override { Note("LoadCourseAndVoices"); }
    void ShowHomePage() override { Note("ShowHomePage"); }
    void ShowPlayPage() override { Note("ShowPlayPage"); }
    Tesk::String GetProductWebSite() override { return Tesk::String(webSite); }

private:
    // Pages are collected before the call is added, so a page shown between two calls also stands
    // between them in the list.
    void Note(const std::string& call)
    {
        NotePages();
        calls.push_back(call);
    }
    // Turns each displayed page from pagesSeen on into one entry and moves pagesSeen forward, so
    // no page is reported twice. The please-wait form is recognised by its text in the page's
    // contents, so a change to that wording would turn "WaitForm" into "Page" in these lists.
    void NotePages()
    {
        const std::vector<std::string> displayed = imp.Displayed();
        for (; pagesSeen < displayed.size(); ++pagesSeen)
            calls.push_back(ReadBytes(displayed[pagesSeen]).find("Please wait . . .") != std::string::npos
                                ? "WaitForm"
                                : "Page");
    }

    // Not owned. The fixture destroys the host before it takes down the application, so the
    // reference stays valid for the host's life.
    RecordingImp& imp;
    size_t pagesSeen;
    Calls calls;
};

// The tables use narrow text in a list for easy reading; the handlers look fields up by wide name.
// A field left out of the list is absent from the map, not empty, and the tests for missing fields
// depend on that difference.
Tesk::WebFormHandler::FieldMap ToFields(const Fields& fields)
{
    Tesk::WebFormHandler::FieldMap map;
    for (const auto& [name, value] : fields)
        map.Add(Widen(name), Widen(value));
    return map;
}

// Written to the configuration before a case so that "nothing was stored" can be told from "an
// empty direction was stored": the first leaves this text, the second reads back as "".
const char* const unset = "(unset)";

/** A started headless application whose current page is a home page with three buttons; the
    stored direction is unset. */
class HomeHandlers : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // Has to follow the base class's SetUp, since Reset uses the application and the recording
        // interface.
        Reset();
    }
    void TearDown() override
    {
        // The host refers to the fixture's recording interface and holds a player, so it goes
        // before the base class takes the application down.
        host.reset();
        FormFixture::TearDown();
    }

    /** A fresh host, an empty log, the home page current and the direction unset: one case of a
        table after another in the same application. */
    void Reset()
    {
        // Without this, a message logged by an earlier row could satisfy a later row's search of
        // the log.
        ClearLog();
        MakeCurrentPage("home.htm",
                        "<form method=\"get\" action=\"http://play.htm\">\r\n"
                        "<input type=\"submit\" name=\"Decision\" value=\"Play Phrases\" />\r\n"
                        "<input type=\"submit\" name=\"Decision\" value=\"Continuous Play\" />\r\n"
                        "<input type=\"submit\" name=\"Decision\" value=\"Change Level\" />\r\n"
                        "</form>\r\n");
        delete app->GetConfig()->SetValue(L"Application", L"TranslationMode", Widen(unset));
        // Comes after the page is made current, because the host takes the number of displayed
        // pages as its starting point when it is built.
        host = std::make_unique<RecordingHost>(*imp);
    }

    // Reads the direction back through the configuration. Where a folder stands in place of the
    // entry the result is empty, which is what the last row of the home table expects.
    std::string StoredMode()
    {
        return Narrow(app->GetConfig()->ReadValue(L"Application", L"TranslationMode"));
    }

    /** Runs the handler on the fields; none of the four ever returns an error. */
    template <class Handler>
    void Submit(const Fields& fields)
    {
        // A new handler for every submission, so nothing carries over from one to the next except
        // through the host and the configuration.
        Handler handler(*host, L"test_target.htm", L"test_source.htm");
        Tesk::ErrorInfo* error = handler.Handle(ToFields(fields));
        EXPECT_EQ(error, nullptr);
        delete error;
    }

    /** The handler's refusal: the message the form comes back with, or empty. */
    template <class Handler>
    std::string Refusal(const Fields& fields)
    {
        Handler handler(*host, L"test_target.htm", L"test_source.htm");
        Tesk::ErrorInfo* error = handler.Handle(ToFields(fields));
        // The text is copied before the error is deleted. A null error gives an empty string,
        // which matches the default of HomeCase::refused.
        const std::string text = error != nullptr ? error->GetMessage().ToStdString() : std::string();
        delete error;
        return text;
    }

    // Replaced by Reset, so a reference or flag taken from the old host is gone afterwards and has
    // to be set again.
    std::unique_ptr<RecordingHost> host;
};

//==============================================================================
TEST_F(HomeHandlers, StartShowsTheWaitFormThenHintsMetricsAndTheCourseInThatOrder)
{
    // The please-wait form is not a host call; it comes first in the list because ShowWait is the
    // first call to be noted after it was displayed.
    Submit<StartFormHandler>({{"Decision", "Start"}});
    EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm", "ShowWait(Starting Velnora)", "StartHints",
                                        "GetBrowserSize", "SetPageMetrics", "LoadCourseAndVoices"}));
    // The character width is the layout's constant, not a measurement.
    EXPECT_EQ(host->metricsWidth, 812);
    // 229.225 / 30 is about 7.64. The width of 812, by contrast, is the one the host gave as the
    // browser's.
    EXPECT_DOUBLE_EQ(host->metricsCharWidth, 229.225 / 30);
}

TEST_F(HomeHandlers, StartWithoutTheBrowserSizeKeepsTheDefaultWidth)
{
    // The host still holds 812, so a recorded width of 400 shows that the handler fell back to its
    // own default. The empty field list also shows that this handler needs no Decision.
    host->knowsSize = false;
    Submit<StartFormHandler>({});
    EXPECT_EQ(host->metricsWidth, 400);
    EXPECT_DOUBLE_EQ(host->metricsCharWidth, 229.225 / 30);
}

//==============================================================================
struct HomeCase
{
    const char* name;
    Fields fields;
    // Run on the fresh host after Reset and after the player's mode is set, just before the
    // submission.
    std::function<void(RecordingHost&)> arrange;
    // The complete list in order: an extra, missing or misplaced call fails the row.
    Calls calls;
    const char* stored; // the direction in the configuration afterwards
    // A 2 means the handler left the mode alone, as the loop sets timed-course mode beforehand.
    // Playing one phrase leaves 0 and the chain leaves 1.
    int mode;           // the player's, which starts in timed-course mode
    bool active;
    const char* logged;       // a part of the error log, or empty
    const char* refused = ""; // the message the home page comes back with, or empty
};

TEST_F(HomeHandlers, HomeDecisionTable)
{
    const auto none = [](RecordingHost&) {};
    // The file in which the configuration keeps the direction. The last row puts a folder in its
    // place, and the end of the test removes that folder.
    const std::string blocked = Narrow(app->GetConfig()->GetRoot()) + "/Application/TranslationMode.cfg";
    // The lists show the order of the work: the direction is stored, the speaking order is set,
    // and then the button is acted on. "Learning To Native" gives order 0, "Native To Learning" 1
    // and anything else 2. With module -1 the handler stops before it asks about the version, so
    // that call is missing from the row. The please-wait form appears only once the version is
    // accepted and the player is still idle.
    const std::vector<HomeCase> cases = {
        {"an active player ignores the submission",
         {{"Decision", "Play Phrases"}, {"TranslationMode", "Native To Learning"}},
         [](RecordingHost& h) { h.player.SetActive(true); },
         {},
         unset,
         2,
         true,
         ""},
        {"no direction stores an empty one and alternates",
         {{"Decision", "Something Else"}},
         none,
         {"SetSpeakingOrder(2)"},
         "",
         2,
         false,
         ""},
        {"an unknown direction is stored as sent and alternates",
         {{"Decision", "Something Else"}, {"TranslationMode", "Sideways"}},
         none,
         {"SetSpeakingOrder(2)"},
         "Sideways",
         2,
         false,
         ""},
        {"Play Phrases when idle plays one phrase",
         {{"Decision", "Play Phrases"}, {"TranslationMode", "Native To Learning"}},
         none,
         {"SetSpeakingOrder(1)", "IsModuleVersionSupported(1001)", "WaitForm", "ShowHintPopup",
          "ShowPlayPage"},
         "Native To Learning",
         0,
         false,
         ""},
        {"Play Phrases while a chain has just started does nothing more",
         {{"Decision", "Play Phrases"}, {"TranslationMode", "Learning To Native"}},
         [](RecordingHost& h) { h.duringVersionCheck = [&h] { h.player.SetActive(true); }; },
         {"SetSpeakingOrder(0)", "IsModuleVersionSupported(1001)"},
         "Learning To Native",
         2,
         true,
         ""},
        {"a module too new for this version gives the update message and the home page",
         {{"Decision", "Play Phrases"}, {"TranslationMode", "Learning To Native"}},
         [](RecordingHost& h) { h.version = RecordingHost::Version::tooNew; },
         {"SetSpeakingOrder(0)", "IsModuleVersionSupported(1001)", updateMessage, "ShowHomePage"},
         "Learning To Native",
         2,
         false,
         ""},
        {"no loaded module is logged and the home page comes back saying there is no course",
         {{"Decision", "Play Phrases"}},
         [](RecordingHost& h) { h.currentModule = -1; },
         {"SetSpeakingOrder(2)"},
         "",
         2,
         false,
         "No module is loaded to play",
         "Velnora has no course yet for this pair of languages."},
        {"a module the catalogue lacks is logged and the home page comes back saying so",
         {{"Decision", "Continuous Play"}},
         [](RecordingHost& h) { h.version = RecordingHost::Version::notInCatalogue; },
         {"SetSpeakingOrder(2)", "IsModuleVersionSupported(1001)"},
         "",
         2,
         false,
         "Module 1001 is not in the catalogue: Unable to find keyed item in map",
         "Velnora has no course yet for this pair of languages."},
        {"Continuous Play when idle starts the chain",
         {{"Decision", "Continuous Play"}, {"TranslationMode", "Languages Alternating"}},
         none,
         {"SetSpeakingOrder(2)", "IsModuleVersionSupported(1001)", "WaitForm", "ShowHintPopup",
          "ShowPlayPage", "PlayNextPhrase"},
         "Languages Alternating",
         1,
         true,
         ""},
        {"Change Level shows the level choice",
         {{"Decision", "Change Level"}, {"TranslationMode", "Native To Learning"}},
         none,
         {"SetSpeakingOrder(1)", "ShowLevelChoiceScreen"},
         "Native To Learning",
         2,
         false,
         ""},
        {"a direction that cannot be stored is logged and still sets the order",
         {{"Decision", "Play Phrases"}, {"TranslationMode", "Native To Learning"}},
         [blocked](RecordingHost&)
         {
             // A folder where the entry belongs: the store refuses the replacement.
             std::filesystem::remove(blocked);
             // Reset has just written the entry as a file, and a folder cannot be created under a
             // name a file holds, hence the removal first. Failing to store must not stop the
             // submission: order 1 is still set and the phrase is played.
             std::filesystem::create_directories(blocked);
         },
         {"SetSpeakingOrder(1)", "IsModuleVersionSupported(1001)", "WaitForm", "ShowHintPopup",
          "ShowPlayPage"},
         "",
         0,
         false,
         "Couldn't replace file"},
    };
    for (const HomeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Has to precede the two lines that prepare the player and the host, because it replaces
        // both.
        Reset();
        host->player.SetMode(PhrasePlayer::timedCourseMode);
        c.arrange(*host);
        // The submission itself happens inside this check, so it must stay ahead of the checks on
        // calls, configuration and player.
        EXPECT_EQ(Refusal<HomeFormHandler>(c.fields), c.refused);
        EXPECT_EQ(host->TakeCalls(), c.calls);
        EXPECT_EQ(StoredMode(), c.stored);
        EXPECT_EQ(host->player.GetMode(), c.mode);
        EXPECT_EQ(host->player.GetState().active, c.active);
        // An empty text leaves the log unchecked; it does not claim that nothing was logged.
        if (*c.logged != '\0')
        {
            EXPECT_NE(ReadLog().find(c.logged), std::string::npos) << ReadLog();
        }
    }
    // Frees the entry's place again. The row that creates the folder has to stay last, as the
    // Reset of a row after it would try to store the direction where the folder stands.
    std::filesystem::remove(blocked);
}

TEST_F(HomeHandlers, HomeSubmissionWithoutDecisionFailsInTheLookupBeforeAnythingHappens)
{
    HomeFormHandler handler(*host, L"test_target.htm", L"test_source.htm");
    ASSERT_NE(Tesk::Testing::ThrownErrorText(
                  [&] {
                      // The keyed lookup of Decision throws, so the delete is not reached; it is
                      // there for a handler that returns. The lookup comes before the direction is
                      // stored, which is why the configuration still reads as unset although a
                      // direction was sent.
                      delete handler.Handle(ToFields({{"TranslationMode", "Native To Learning"}}));
                  }),
              Tesk::Testing::noErrorText);
    EXPECT_EQ(host->TakeCalls(), Calls{});
    EXPECT_EQ(StoredMode(), unset);
}

//==============================================================================
struct FieldsCase
{
    // Must hold at least one field, because the trace text is made from the first.
    Fields fields;
    Calls calls;
    const char* stored;
};

TEST_F(HomeHandlers, TopicDecisionTable)
{
    // Radio carries the direction and wins over Index when both are sent. It is read by its
    // leading digits: "+1st" gives 1 and "x" gives 0. A number beyond 2 reaches SetSpeakingOrder
    // unchanged, so "5" sets order 5, but is stored as "Languages Alternating". Index alone
    // selects a topic and leaves the direction as it was.
    const std::vector<FieldsCase> cases = {
        {{{"Radio", "0"}}, {"SetSpeakingOrder(0)"}, "Learning To Native"},
        {{{"Radio", "1"}}, {"SetSpeakingOrder(1)"}, "Native To Learning"},
        {{{"Radio", "2"}}, {"SetSpeakingOrder(2)"}, "Languages Alternating"},
        {{{"Radio", "5"}}, {"SetSpeakingOrder(5)"}, "Languages Alternating"},
        {{{"Radio", "x"}}, {"SetSpeakingOrder(0)"}, "Learning To Native"},
        {{{"Radio", "+1st"}}, {"SetSpeakingOrder(1)"}, "Native To Learning"},
        {{{"Radio", "2"}, {"Index", "3"}}, {"SetSpeakingOrder(2)"}, "Languages Alternating"},
        {{{"Index", "3"}}, {"SetTopicSelected(3)"}, unset},
        {{{"Index", "3x"}}, {"SetTopicSelected(3)"}, unset},
        {{{"Decision", "Other"}}, {}, unset},
    };
    for (const FieldsCase& c : cases)
    {
        // The suffix keeps the row with Radio 2 and an Index apart from the row with Radio 2
        // alone.
        SCOPED_TRACE(c.fields.front().first + "=" + c.fields.front().second +
                     (c.fields.size() > 1 ? " and more" : ""));
        Reset();
        Submit<TopicFormHandler>(c.fields);
        // Neither kind of submission shows a page of its own: the content manager does for a topic.
        EXPECT_EQ(host->TakeCalls(), c.calls);
        EXPECT_EQ(StoredMode(), c.stored);
    }
}

struct ModuleCase
{
    Fields fields;
    Calls calls;
    const char* logged; // a part of the error log, or empty when nothing is logged
};

TEST_F(HomeHandlers, ModuleDecisionTable)
{
    // The module is changed only after the host has confirmed that it lists it. A missing field
    // and one without digits both count as 0, which is not in the listed set, so they end like the
    // unknown 9999: a log entry and the home page.
    const std::vector<ModuleCase> cases = {
        {{{"Module", "1002"}}, {"ListsModule(1002)", "ChangeModule(1002)"}, ""},
        {{{"Module", "0"}}, {"ListsModule(0)", "ShowHomePage"}, "does not list the chosen module 0"},
        {{{"Decision", "Other"}}, {"ListsModule(0)", "ShowHomePage"}, "does not list the chosen module 0"},
        {{{"Module", "9999"}}, {"ListsModule(9999)", "ShowHomePage"}, "does not list the chosen module 9999"},
        {{{"Module", "junk"}}, {"ListsModule(0)", "ShowHomePage"}, "does not list the chosen module 0"},
    };
    for (const ModuleCase& c : cases)
    {
        SCOPED_TRACE(c.fields.front().first + "=" + c.fields.front().second);
        Reset();
        Submit<ModuleFormHandler>(c.fields);
        EXPECT_EQ(host->TakeCalls(), c.calls);
        const std::string log = ReadLog();
        // Where nothing should be logged, the search is for the words common to the refusals, so
        // unrelated log entries do not fail the row.
        if (*c.logged == '\0')
        {
            EXPECT_EQ(log.find("does not list"), std::string::npos) << log;
        }
        else
        {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
        // Choosing a module leaves the stored direction alone, in the refused rows as in the
        // accepted one.
        EXPECT_EQ(StoredMode(), unset);
    }
}

} // namespace

} // namespace HomeFormHandlersTestCases
