// The More page's handler and the language-switch handler against a host that records every
// call, inside a small headless application (for the please-wait form). The problem report's
// way to the server is tested with the application and the content server (tests/app/more).

#include "pages/handlers/MoreFormHandlers.h"

#include "core/text/Translate.h"
#include "tests/shell/forms/FormTestSupport.h"
#include "tests/shell/support/OnTestApplication.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace MoreFormHandlersTestCases
{

using namespace FormTest;

namespace
{

using Fields = std::vector<std::pair<std::string, std::string>>;
using Calls = std::vector<std::string>;

/** The application's side as the handlers see it. Calls are recorded in order; a page the
    handler has shown in between is recorded as "WaitForm" when it is the please-wait form, as
    "Page" otherwise. */
class RecordingHost : public MoreHost, public Tesk::Testing::OnTestApplication
{
public:
    // The pages displayed so far are not the handler's, so counting starts behind them.
    explicit RecordingHost(RecordingImp& userInterface) : imp(userInterface), pagesSeen(imp.DisplayedCount())
    {
    }

    // What the host answers, set by a test before the submission.
    std::vector<std::string> pairs{"French_English", "Spanish_English"};
    // The two failure flags take effect after the call is recorded, so a failing page still
    // appears in the list, followed by what the handler does about it.
    bool detailsFail = false;
    bool languagesFail = false;
    // What ShowMessage returns. With 1 the handler goes on to the More page after a problem; with
    // -1, a box ended by quitting, it shows nothing further.
    int messageAnswer = 1;

    Calls TakeCalls()
    {
        // Needed for submissions that end without a host call: with an unknown label the
        // please-wait form would otherwise go unrecorded.
        NotePages();
        return std::move(calls);
    }

    // The getters leave no entry in the list, so the expected calls hold actions and not
    // questions. The two languages return as arguments in the expected ShowVoiceChoicePage call.
    Tesk::String GetLearningLanguage() override { return L"Spanish"; }
    Tesk::String GetNativeLanguage() override { return L"English"; }
    Tesk::VArray<Tesk::String, Tesk::String> GetLanguagePairKeys() override
    {
        // Built afresh from pairs for every call, so a test can change the offer up to the moment
        // of the submission. Malformed entries are passed on as they are.
        Tesk::VArray<Tesk::String, Tesk::String> keys;
        for (const std::string& pair : pairs)
            keys.Add(Widen(pair));
        return keys;
    }
    Tesk::String GetEmail() override { return L"user@example.com"; }
    void RecordUsage(const Tesk::String& kind, const Tesk::String& value) override
    {
        // An empty value still leaves the comma, so the use of the account page reads
        // "RecordUsage(Account,)".
        Note("RecordUsage(" + Narrow(kind) + "," + Narrow(value) + ")");
    }
    int ShowMessage(const Tesk::String& text) override
    {
        Note("ShowMessage(" + Narrow(text) + ")");
        return messageAnswer;
    }
    void DisableHelpTab() override { Note("DisableHelpTab"); }
    void ShowHelp(int step, int mode) override
    {
        Note("ShowHelp(" + std::to_string(step) + "," + std::to_string(mode) + ")");
    }
    void ShowFaqIndex() override { Note("ShowFaqIndex"); }
    void ShowVoiceChoicePage(const Tesk::String& language, const Tesk::String& alternate, int purpose,
                             bool reload) override
    {
        // The flag is written as 1 or 0, so "(Spanish,English,0,1)" means purpose 0 with
        // reloading.
        Note("ShowVoiceChoicePage(" + Narrow(language) + "," + Narrow(alternate) + "," +
             std::to_string(purpose) + "," + std::to_string(reload ? 1 : 0) + ")");
    }
    Tesk::ErrorInfo* ShowPersonalDetailsPage(bool customising) override
    {
        Note(std::string("ShowPersonalDetailsPage(") + (customising ? "1" : "0") + ")");
        // The caller receives a new error and has to delete it. Its text is meant for the log; the
        // message box carries a general wording.
        return detailsFail ? Tesk::MakeErrorInfo(Tesk::String(L"details server down")) : nullptr;
    }
    void ShowCustomisePage() override { Note("ShowCustomisePage"); }
    void ShowSwitchLanguagesPage() override { Note("ShowSwitchLanguagesPage"); }
    Tesk::ErrorInfo* ShowNewLanguageScreen() override
    {
        Note("ShowNewLanguageScreen");
        return languagesFail ? Tesk::MakeErrorInfo(Tesk::String(L"languages server down")) : nullptr;
    }
    void ShowProblemPage() override { Note("ShowProblemPage"); }
    void ChangeLanguages(const Tesk::String& learning, const Tesk::String& native) override
    {
        Note("ChangeLanguages(" + Narrow(learning) + "," + Narrow(native) + ")");
    }

private:
    void Note(const std::string& call)
    {
        // Collecting the pages first keeps the please-wait form ahead of the call that followed
        // it.
        NotePages();
        calls.push_back(call);
    }
    void NotePages()
    {
        // Goes on from the last page already recorded and tells the please-wait form by its text,
        // since the interface reports pages and not what they are for.
        const std::vector<std::string> displayed = imp.Displayed();
        for (; pagesSeen < displayed.size(); ++pagesSeen)
            calls.push_back(ReadBytes(displayed[pagesSeen]).find("Please wait . . .") != std::string::npos
                                ? "WaitForm"
                                : "Page");
    }

    RecordingImp& imp;
    size_t pagesSeen;
    Calls calls;
};

/** Whether handling the fields throws the keyed map's error (which is deleted). */
bool ThrowsKeyedError(Tesk::WebFormHandler& handler, const Tesk::WebFormHandler::FieldMap& fields)
{
    // The delete covers a handler that returns normally, where the result is an error or null.
    // When the lookup throws, ThrownErrorText supplies a text that differs from noErrorText.
    return Tesk::Testing::ThrownErrorText([&] { delete handler.Handle(fields); }) !=
           Tesk::Testing::noErrorText;
}

// An empty list gives an empty map, which is how the tests submit a form without a Decision.
Tesk::WebFormHandler::FieldMap ToFields(const Fields& fields)
{
    Tesk::WebFormHandler::FieldMap map;
    for (const auto& [name, value] : fields)
        map.Add(Widen(name), Widen(value));
    return map;
}

/** A started headless application whose current page is a form with two buttons. */
class MoreHandlers : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        Reset();
    }
    void TearDown() override
    {
        // Ends the use of a dictionary that was a local of the finished test, before the host and
        // the application go.
        Tesk::UseTranslations(nullptr);
        host.reset();
        FormFixture::TearDown();
    }

    /** A fresh host, an empty log and the form current: one case of a table after another. */
    void Reset()
    {
        // The tests on failures search the log for the cause, which must come from the submission
        // at hand.
        ClearLog();
        MakeCurrentPage("more.htm",
                        "<form method=\"get\" action=\"http://customisetarget_placeholder.htm\">\r\n"
                        "<input type=\"submit\" name=\"Decision\" value=\"One\" />\r\n"
                        "<input type=\"submit\" name=\"Decision\" value=\"Two\" />\r\n"
                        "</form>\r\n");
        // Has the default answers again, so flags and pairs set on the former host do not carry
        // over. Translations are not touched.
        host = std::make_unique<RecordingHost>(*imp);
    }

    /** Runs the handler on the fields; neither handler ever returns an error. */
    template <class Handler>
    void Submit(const Fields& fields)
    {
        // Built for a single submission; what a case leaves behind is found in the host and the
        // log, not in the handler.
        Handler handler(*host, L"test_target.htm", L"test_source.htm");
        Tesk::ErrorInfo* error = handler.Handle(ToFields(fields));
        EXPECT_EQ(error, nullptr);
        delete error;
    }

    std::unique_ptr<RecordingHost> host;
};

struct Case
{
    const char* name;
    Fields fields;
    // Leaves out the please-wait form, which both tables put in front because these handlers show
    // it whatever the button.
    Calls calls; // after the please-wait form
};

//==============================================================================
TEST_F(MoreHandlers, CustomiseDecisionTable)
{
    // One row for each button plus two labels that match none. The order inside a row matters: the
    // help tab is disabled before the help opens, and the use of the account page is recorded
    // before the page is asked for, so it counts even when the page fails.
    const std::vector<Case> cases = {
        {"App Help opens the application help at its first page",
         {{"Decision", "App Help"}},
         {"DisableHelpTab", "ShowHelp(0,0)"}},
        {"FAQs", {{"Decision", "FAQs"}}, {"ShowFaqIndex"}},
        {"Choose Voices, learning language first, reloaded",
         {{"Decision", "Choose Voices"}},
         {"ShowVoiceChoicePage(Spanish,English,0,1)"}},
        {"Account Details",
         {{"Decision", "Account Details"}},
         {"RecordUsage(Account,)", "ShowPersonalDetailsPage(1)"}},
        {"Switch Languages", {{"Decision", "Switch Languages"}}, {"ShowSwitchLanguagesPage"}},
        {"Learn Another Language", {{"Decision", "Learn Another Language"}}, {"ShowNewLanguageScreen"}},
        {"Report Bad Translation", {{"Decision", "Report Bad Translation"}}, {"ShowProblemPage"}},
        {"a label compared exactly", {{"Decision", "faqs"}}, {}},
        {"an unknown label leaves the please-wait form", {{"Decision", "Something Else"}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        Submit<CustomiseFormHandler>(c.fields);
        Calls expected{"WaitForm"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(host->TakeCalls(), expected);
    }
}

TEST_F(MoreHandlers, FailingAccountDetailsRecordOneEventSayWhyAndReturnToTheMorePage)
{
    // In the form Note records, so it can be compared as an entry of the list. The literals join
    // into one text, which is why the first ends in a space.
    const std::string message =
        "ShowMessage(Problem finding personal details. Please check connection to the "
        "internet and try again)";
    host->detailsFail = true;
    Submit<CustomiseFormHandler>({{"Decision", "Account Details"}});
    EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm", "RecordUsage(Account,)", "ShowPersonalDetailsPage(1)",
                                        message, "ShowCustomisePage"}));
    // The user sees the general message about the connection; the server's own words go to the
    // log.
    EXPECT_NE(ReadLog().find("details server down"), std::string::npos);

    // A box ended by quitting shows nothing more; the use is recorded all the same.
    Reset();
    // Reset has built a new host, so the failure has to be set again along with the answer.
    host->detailsFail = true;
    host->messageAnswer = -1;
    Submit<CustomiseFormHandler>({{"Decision", "Account Details"}});
    EXPECT_EQ(host->TakeCalls(),
              (Calls{"WaitForm", "RecordUsage(Account,)", "ShowPersonalDetailsPage(1)", message}));
}

TEST_F(MoreHandlers, LanguagesOnOfferThatCannotBeFoundAreSaidAndLeadBackToTheMorePage)
{
    const std::string message = "ShowMessage(Problem finding the languages on offer. Please check connection "
                                "to the internet and try again)";
    // The same path as a failing account page, but without a RecordUsage entry: that belongs to
    // the account details.
    host->languagesFail = true;
    Submit<CustomiseFormHandler>({{"Decision", "Learn Another Language"}});
    EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm", "ShowNewLanguageScreen", message, "ShowCustomisePage"}));
    // The cause returned by the host has to reach the log, as the message box does not mention it.
    EXPECT_NE(ReadLog().find("languages server down"), std::string::npos);

    // A box ended by quitting shows nothing more.
    Reset();
    host->languagesFail = true;
    host->messageAnswer = -1;
    // With the answer -1 the list ends at the message, so ShowCustomisePage must depend on how the
    // box was closed.
    Submit<CustomiseFormHandler>({{"Decision", "Learn Another Language"}});
    EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm", "ShowNewLanguageScreen", message}));
}

TEST_F(MoreHandlers, OnlyTheTranslatedLabelActs)
{
    // Has entries for two labels and none for "Choose Voices", so one dictionary covers both the
    // translated and the untranslated case. It has to outlive the submissions, which use it by
    // address.
    Tesk::Map<Tesk::String, Tesk::String> dictionary;
    dictionary.Add(L"FAQs", L"Häufige Fragen");
    dictionary.Add(L"Account Details", L"Kontodaten");
    Tesk::UseTranslations(&dictionary);

    // The English label has a translation now and no longer matches, so nothing follows the
    // please-wait form.
    Submit<CustomiseFormHandler>({{"Decision", "FAQs"}});
    EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm"}));

    Reset();
    // The label goes through Widen before it is compared with the dictionary's wide text, so this
    // also checks a label with a letter outside ASCII.
    Submit<CustomiseFormHandler>({{"Decision", "Häufige Fragen"}});
    EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm", "ShowFaqIndex"}));

    Reset();
    Submit<CustomiseFormHandler>({{"Decision", "Kontodaten"}});
    EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm", "RecordUsage(Account,)", "ShowPersonalDetailsPage(1)"}));

    // A label without an entry stays English and acts as it is.
    Reset();
    Submit<CustomiseFormHandler>({{"Decision", "Choose Voices"}});
    EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm", "ShowVoiceChoicePage(Spanish,English,0,1)"}));
}

TEST_F(MoreHandlers, CustomiseWithoutDecisionFailsInTheKeyedLookupAfterThePleaseWaitForm)
{
    CustomiseFormHandler handler(*host, L"test_target.htm", L"test_source.htm");
    // The form is displayed before Decision is looked up, so the user already sees it when the
    // lookup throws.
    EXPECT_TRUE(ThrowsKeyedError(handler, ToFields({})));
    EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm"}));
}

//==============================================================================
TEST_F(MoreHandlers, SwitchTable)
{
    // Some of these entries are malformed on purpose. As "SpanishEnglish" and "_French" are on
    // offer, their rows show that being listed is not enough for a switch.
    host->pairs = {"French_English", "French_Korbish", "Spanish_English", "SpanishEnglish", "_French"};
    // A switch needs a value with a name on both sides of the underscore, listed among the pairs,
    // and both names course languages: "French_English" gives learning French and native English.
    // "French_Korbish" is listed but fails on the name, "German_English" is not listed. Refused
    // values leave the please-wait form and no ChangeLanguages call. Cancel works without looking
    // at the pair.
    const std::vector<Case> cases = {
        {"an offered pair of course languages",
         {{"Decision", "Switch"}, {"languages", "French_English"}},
         {"ChangeLanguages(French,English)"}},
        {"a value that begins with _", {{"Decision", "Switch"}, {"languages", "_French"}}, {}},
        {"a value without _", {{"Decision", "Switch"}, {"languages", "French"}}, {}},
        {"a value without _ that the pairs list",
         {{"Decision", "Switch"}, {"languages", "SpanishEnglish"}},
         {}},
        {"an offered pair with a name that is no course language",
         {{"Decision", "Switch"}, {"languages", "French_Korbish"}},
         {}},
        {"a pair of course languages that is not offered",
         {{"Decision", "Switch"}, {"languages", "German_English"}},
         {}},
        {"a path in place of a language", {{"Decision", "Switch"}, {"languages", "French_../English"}}, {}},
        {"Cancel returns to the More page",
         {{"Decision", "Cancel"}, {"languages", "French_English"}},
         {"ShowCustomisePage"}},
        {"Cancel needs no pair", {{"Decision", "Cancel"}}, {"ShowCustomisePage"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A copy and not a reference, because Reset destroys the host that holds the list. The new
        // host would otherwise offer its two default pairs.
        const std::vector<std::string> pairs = host->pairs;
        Reset();
        host->pairs = pairs;
        Submit<SwitchFormHandler>(c.fields);
        Calls expected{"WaitForm"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(host->TakeCalls(), expected);
    }
}

TEST_F(MoreHandlers, SwitchWithoutAPairFailsInTheKeyedLookup)
{
    SwitchFormHandler handler(*host, L"test_target.htm", L"test_source.htm");
    // Unlike Cancel, Switch has to read the pair, so its absence ends in the keyed error and no
    // language is changed.
    EXPECT_TRUE(ThrowsKeyedError(handler, ToFields({{"Decision", "Switch"}})));
    EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm"}));
}

TEST_F(MoreHandlers, ProblemPageButtonsButTheReportReturnToTheMorePageWithoutSending)
{
    // The application here has no server link: a report would fail, not return to the page.
    for (const Fields& fields :
         {Fields{{"Decision", "Cancel"}, {"Original", "a"}, {"Correct", "b"}}, Fields{}})
    {
        Reset();
        // The empty submission must not throw here: unlike the other two handlers, this one treats
        // a missing Decision like Cancel and returns to the More page. In the first set the filled
        // text fields make no difference either.
        Submit<ProblemFormHandler>(fields);
        EXPECT_EQ(host->TakeCalls(), (Calls{"WaitForm", "ShowCustomisePage"}));
    }
}

} // namespace

} // namespace MoreFormHandlersTestCases
