// The application's members that the content manager and the first-run handlers call: the
// language setters, the translation table, the country list, the tab labels, the style-sheet
// rewrite and the quit check.

#include "app/DovrelApp.h"

#include "core/config/AppConfig.h"
#include "core/text/Translate.h"
#include "shell/forms/CountryList.h"
#include "tests/app/StartedApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace AppMembersTestCases
{

using namespace AppTest;

namespace
{

// Every line gets a CRLF, the last one too, so an empty string in the list stands for an empty
// line: {"a", ""} gives "a\r\n\r\n".
std::string Crlf(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

/** A started application over a recording user-interface side. */
class AppMembersTest : public StartedAppTest
{
protected:
    // The translation table is detached before the base class takes its part down, so that no
    // later test translates through a table loaded by this one.
    void TearDown() override
    {
        Tesk::UseTranslations(nullptr);
        StartedAppTest::TearDown();
    }

    /** The log records written since the last call. */
    std::string NewLog()
    {
        const std::string all = ReadLog();
        // The min keeps substr from throwing should the log have become shorter than the part
        // already read; the result is then empty.
        const std::string added = all.substr(std::min(logSeen, all.size()));
        logSeen = all.size();
        return added;
    }

    // How many bytes of the log NewLog has already returned. It starts at 0, so the first call
    // also returns what the start-up wrote; tests call NewLog once and drop the result to begin
    // from a known point.
    size_t logSeen = 0;
};

// Counts the places where part begins. The search resumes one character after each hit, so
// overlapping hits count too: "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

} // namespace

//==============================================================================
// Language setters

TEST_F(AppMembersTest, TheLearningLanguageIsStoredAndOnlyACourseLanguageIsTaken)
{
    app->GetLanguagePair().SetLearningLanguage(L"Spanish");
    EXPECT_EQ(Narrow(app->GetLanguagePair().GetLearningLanguage()), "Spanish");
    EXPECT_EQ(Narrow(app->GetConfig()->ReadValue(L"Application", L"Learning")), "Spanish");
    // Storing the learning language must leave the key of the native one unwritten.
    EXPECT_EQ(Narrow(app->GetConfig()->ReadValue(L"Application", L"Native")), "");
    // Drops the records so far, so that the log read below comes from the refused names alone.
    NewLog();

    // The name picks colours, page templates and configuration keys.
    for (const wchar_t* name : {L"../Spanish", L"spanish", L"", L"Korbish <b>"})
        app->GetLanguagePair().SetLearningLanguage(name);
    // A path, a wrong case, an empty name and one with markup have all been refused, and neither
    // the member nor the stored value has moved from "Spanish".
    EXPECT_EQ(Narrow(app->GetLanguagePair().GetLearningLanguage()), "Spanish");
    EXPECT_EQ(Narrow(app->GetConfig()->ReadValue(L"Application", L"Learning")), "Spanish");
    const std::string log = NewLog();
    EXPECT_NE(log.find("Not a course language: ../Spanish"), std::string::npos) << log;
    // The refused name reaches the log with its markup escaped.
    EXPECT_NE(log.find("Not a course language: Korbish &lt;b&gt;"), std::string::npos) << log;
}

//==============================================================================
// Translations, country list and tabs

TEST_F(AppMembersTest, TranslationsComeFromTheHtmlFileFirstThenThePlainOne)
{
    // A key and its translation share a line, parted by a space; texts with spaces of their own
    // stand in quotes, where a trailing space counts as part of the text. This file has CRLF
    // endings and the next one LF: both must be read.
    WriteBytes(InData("ResStrings/French_html.txt"),
               "Speak Parler\r\n\"Info and help at: \" \"Aide : \"\r\n");
    // "Speak" is in both files with different translations, so the result shows which file wins;
    // "Help" is only here, so it shows that the second file still fills the gaps.
    WriteBytes(InData("ResStrings/French.txt"), "Speak Dire\nHelp Aide\n");
    app->GetInterfaceTexts().LoadTranslations(L"French");
    EXPECT_EQ(Narrow(Tesk::Translate(L"Speak")), "Parler");
    EXPECT_EQ(Narrow(Tesk::Translate(L"Help")), "Aide");
    EXPECT_EQ(Narrow(Tesk::Translate(L"Info and help at: ")), "Aide : ");
    // A text found in neither file comes back as it was given.
    EXPECT_EQ(Narrow(Tesk::Translate(L"Course")), "Course");
    NewLog();

    // Reloading empties the table first: nothing of the earlier load is left.
    std::filesystem::remove(InData("ResStrings/French_html.txt"));
    app->GetInterfaceTexts().LoadTranslations(L"French");
    // With the first file gone the plain file's "Dire" shows through, and the quoted text, which
    // only the removed file had, is its own translation again.
    EXPECT_EQ(Narrow(Tesk::Translate(L"Speak")), "Dire");
    EXPECT_EQ(Narrow(Tesk::Translate(L"Info and help at: ")), "Info and help at: ");
    EXPECT_NE(NewLog().find("French_html.txt"), std::string::npos) << "a missing file is logged";
}

TEST_F(AppMembersTest, EnglishAndLanguagesWithoutFilesLeaveEveryTextAsWritten)
{
    // Three of these files are traps. The English ones would turn "Speak" into "Talk" if English
    // were read at all, and the French.txt beside ResStrings is what "../French" would reach if
    // the name were used as a path.
    WriteBytes(InData("ResStrings/French.txt"), "Speak Parler\n");
    WriteBytes(InData("ResStrings/English.txt"), "Speak Talk\n");
    WriteBytes(InData("ResStrings/English_html.txt"), "Speak Talk\n");
    WriteBytes(InData("French.txt"), "Speak Parler\n");

    const struct
    {
        const wchar_t* language;
        const char* logged; // "" for nothing logged
    } cases[] = {
        {L"English", ""},                                          // no file read
        {L"German", "German.txt"},                                 // both files missing
        {L"../French", "No translations for language: ../French"}, // never a path out of ResStrings
        {L"french", "No translations for language: french"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.language));
        // Each case starts with French loaded, so "Speak" coming back untranslated proves that the
        // table was emptied, even for a name that is refused.
        app->GetInterfaceTexts().LoadTranslations(L"French");
        ASSERT_EQ(Narrow(Tesk::Translate(L"Speak")), "Parler");
        NewLog();

        app->GetInterfaceTexts().LoadTranslations(c.language);
        EXPECT_EQ(Narrow(Tesk::Translate(L"Speak")), "Speak");
        const std::string log = NewLog();
        if (*c.logged == '\0')
        {
            EXPECT_EQ(log, "");
        }
        else
        {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
    }
}

TEST_F(AppMembersTest, TheCountryListFollowsTheTranslations)
{
    app->GetInterfaceTexts().LoadCountryLists();
    // The reference is taken once and used again after the second load, which must therefore
    // refill the same map and not put another in its place.
    const Tesk::Map<Tesk::String, Tesk::String>& list = app->GetInterfaceTexts().GetCountryList();
    EXPECT_EQ(list.GetCount(), static_cast<std::uint64_t>(GetCountryCount()));
    ASSERT_NE(list.FindValue(L"Germany"), nullptr);
    EXPECT_EQ(Narrow(*list.FindValue(L"Germany")), "DE");

    // The map goes from the translated name to the country code. Only Germany has a translation
    // here.
    WriteBytes(InData("ResStrings/German.txt"), "Germany Deutschland\n");
    app->GetInterfaceTexts().LoadTranslations(L"German");
    app->GetInterfaceTexts().LoadCountryLists();
    // An unchanged count means that the old names were removed before the new ones went in;
    // otherwise "Germany" would remain beside "Deutschland", both with the code DE.
    EXPECT_EQ(list.GetCount(), static_cast<std::uint64_t>(GetCountryCount()));
    EXPECT_EQ(list.FindValue(L"Germany"), nullptr);
    ASSERT_NE(list.FindValue(L"Deutschland"), nullptr);
    EXPECT_EQ(Narrow(*list.FindValue(L"Deutschland")), "DE");
    EXPECT_NE(Narrow(GetCountryOptions()).find("<option value=\"DE\">Deutschland</option>"),
              std::string::npos);
}

TEST_F(AppMembersTest, TheCountryOptionsForgetTheListOfAnApplicationThatWent)
{
    app->GetInterfaceTexts().LoadCountryLists();
    // Without this the final check could pass merely because the options were never filled.
    ASSERT_FALSE(GetCountryOptions().IsEmpty());
    app.reset();
    // The list was the application's member: the options must not read it any more.
    EXPECT_TRUE(GetCountryOptions().IsEmpty());
}

TEST_F(AppMembersTest, TabLabelsAreStoredInEnglishWhateverTheNativeLanguage)
{
    app->GetLanguagePair().SetNativeLanguage(L"French");
    WriteBytes(InData("ResStrings/French.txt"), "Speak Parler\nHelp Aide\nCourse Cours\nMore Plus\n");
    app->GetInterfaceTexts().LoadTranslations(L"French");
    ASSERT_EQ(Narrow(Tesk::Translate(L"More")), "Plus");

    // Two blank labels are set beforehand, so that the four expected ones can only come from the
    // SetTabNames call below, and blanks left in front of them would fail the comparison. The
    // qualified call reaches the base class's own version.
    Tesk::VArray<Tesk::String, Tesk::String> blanks;
    blanks.AppendPointer(new Tesk::String(L" "));
    blanks.AppendPointer(new Tesk::String(L" "));
    app->Tesk::ProxyAppInterface::SetTabNames(blanks);

    app->GetInterfaceTexts().SetTabNames();
    std::vector<std::string> labels;
    for (std::uint64_t i = 0; i < app->tabNames.GetCount(); ++i)
        labels.push_back(Narrow(app->tabNames[i]));
    EXPECT_EQ(labels, (std::vector<std::string>{"Speak", "Help", "Course", "More"}));
}

//==============================================================================
// Quit check

TEST_F(AppMembersTest, QuittingIsRefusedWhileTheContentManagerIsBusyAndThePoolStaysOpen)
{
    {
        // The content manager counts as busy while this guard lives; the end of the block releases
        // it. The second CanQuit shows that one refusal does not make the next call succeed.
        ContentManager::BusyGuard busy(app->GetContentManager());
        EXPECT_FALSE(app->CanQuit());
        EXPECT_FALSE(app->CanQuit());
    }

    // The refusal came before the pool was asked: it still takes tasks.
    Tesk::Event done;
    // A null result means that the pool took the task. The event must outlive the task, hence the
    // wait below before the test can end normally.
    ASSERT_EQ(app->GetThreadPool().RunTask(
                  L"After a refused quit", [](void*) {}, nullptr, &done),
              nullptr);
    Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
    events.Append(&done);
    ASSERT_EQ(Tesk::WaitForEvents(events, Tesk::Testing::PatienceMilliseconds()), 0) << "the task's end";
    // The event tells of the task's end, not of the pool's own count, so the count is awaited as
    // well before CanQuit is expected to agree.
    ASSERT_TRUE(Eventually([&] { return app->GetThreadPool().GetBusyCount() == 0; }, "an idle pool"));

    EXPECT_TRUE(app->CanQuit());
}

//==============================================================================
// Style sheet

namespace
{

// Stops before the closing quote of href, so that PageWithLink can add a version such as "?v=7" or
// nothing.
const std::string linkStart = "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css";

std::string PageWithLink(const std::string& href, const char* ending)
{
    return std::string("<html>") + ending + "<head>" + ending + linkStart + href + "\" />" + ending +
           "</head>" + ending + "<body><p>x</p></body>" + ending + "</html>" + ending;
}

/** A rewritten rule's opening line and its four declarations. */
std::string RuleOf(DovrelApp& app, const std::string& opening, bool contentRule, const wchar_t* language)
{
    // The declarations come from the application's own MakeBackgroundStyle, so comparisons with
    // this text check where the rule is put and what surrounds it, not the colours themselves.
    Tesk::String declarations;
    app.GetStyleSheet().MakeBackgroundStyle(language, contentRule, declarations);
    return opening + "\r\n" + Narrow(declarations);
}

// A page as a rewrite leaves it: CRLF throughout and one NUL at the end. The NUL is built by count
// because a "\0" literal would append nothing.
std::string CrlfPageWithLink(const std::string& href)
{
    return PageWithLink(href, "\r\n") + std::string(1, '\0');
}

/** A page folder of the fixture's own files only. */
class StyleSheetTest : public AppMembersTest
{
protected:
    // The application starts first, with the page folder it expects; then the folder is emptied
    // and refilled, so that the rewrite meets exactly the files listed below.
    void SetUp() override
    {
        AppMembersTest::SetUp();
        std::error_code ignored;
        std::filesystem::remove_all(InPages(""), ignored);
        std::filesystem::create_directories(InPages(""));

        WriteBytes(InPages("styles.css"), sheet);
        for (const auto& page : pages)
            WriteBytes(InPages(page.first), page.second);
        NewLog();
    }

    std::string Rule(const std::string& opening, bool contentRule, const wchar_t* language)
    {
        return RuleOf(*app, opening, contentRule, language);
    }

    // Blank and tab lines, a rule that only names ".form" and LF endings.
    const std::string sheet = "/* sheet */\n"
                              "body {\n\tmargin: 0;\n}\n"
                              "\n"
                              ".content {\n\tbackground: a;\n\tbackground: b;\n\tbackground: c;\n"
                              "\tbackground: d;\n\tpadding: 1px;\n}\n"
                              "div.form {\r\n\told 1\r\n\told 2\r\n\r\n\told 4\r\n\tcolor: red;\r\n}\r\n"
                              "p.formal { color: blue; }\n";

    // Its link has a version that a rewrite would raise to 8, so unchanged bytes prove that the
    // page was skipped. It must stay declared before pages, whose initialiser copies it.
    const std::string excludedPage = PageWithLink("?v=7", "\n");
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"seven.htm", PageWithLink("?v=7", "\n")},
        {"plain.htm", PageWithLink("", "\r\n")},
        {"word.htm", PageWithLink("?v=abc", "\n")},
        {"nolink.htm", "<p>one</p>\n<p>two</p>"},
        {"native.htm", excludedPage},
        {"learning.htm", excludedPage},
        {"home_placeholder.htm", excludedPage},
        {"course_skeleton2_English.htm", excludedPage},
        {"learning_French.htm", PageWithLink("?v=2", "\n")},
        {"notes.txt", excludedPage},
    };
};

} // namespace

TEST_F(StyleSheetTest, TheSheetGetsTheFlagColoursAndThePagesTheNextVersion)
{
    app->GetStyleSheet().Update(L"Spanish");

    // After each opening line the next four lines give way to the four new declarations and an
    // empty line. In "div.form" the blank third line counts as one of the four, so "color: red" is
    // the first to survive. "p.formal" does not match, and the mixed endings all become CRLF.
    const std::string rewritten =
        Crlf({"/* sheet */", "body {", "\tmargin: 0;", "}", ""}) + Rule(".content {", true, L"Spanish") +
        Crlf({"", "\tpadding: 1px;", "}"}) + Rule("div.form {", false, L"Spanish") +
        Crlf({"", "\tcolor: red;", "}", "p.formal { color: blue; }"}) + std::string(1, '\0');
    EXPECT_EQ(ReadBytes(InPages("styles.css")), rewritten);
    // One colour is checked literally, since the rest of the expected text comes from the code
    // under test.
    EXPECT_NE(rewritten.find("\tbackground: hsla(2, 83%, 56%, 1); \r\n"), std::string::npos);

    // A number goes up by one (7 to 8, 2 to 3); a missing or non-numeric version becomes 1. A page
    // without the link still gets CRLF endings and the NUL. "learning_French.htm" is rewritten
    // although "learning.htm" is skipped.
    const struct
    {
        const char* name;
        std::string expected;
    } cases[] = {
        {"seven.htm", CrlfPageWithLink("?v=8")},
        {"plain.htm", CrlfPageWithLink("?v=1")},
        {"word.htm", CrlfPageWithLink("?v=1")},
        {"nolink.htm", std::string("<p>one</p>\r\n<p>two</p>\r\n") + '\0'},
        {"learning_French.htm", CrlfPageWithLink("?v=3")},
        {"native.htm", excludedPage},
        {"learning.htm", excludedPage},
        {"home_placeholder.htm", excludedPage},
        {"course_skeleton2_English.htm", excludedPage},
        {"notes.txt", excludedPage},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadBytes(InPages(c.name)), c.expected) << c.name;
    EXPECT_EQ(NewLog(), "");
}

TEST_F(StyleSheetTest, ASecondRewriteLeavesOneMoreEmptyLineAndOneFinalNul)
{
    app->GetStyleSheet().Update(L"Dutch");
    app->GetStyleSheet().Update(L"Spanish");

    // The second pass again replaces just four lines, so the empty line of the first pass stays
    // and a new one joins it. None of the Dutch colours remain, and the NUL is not doubled.
    const std::string twice =
        Crlf({"/* sheet */", "body {", "\tmargin: 0;", "}", ""}) + Rule(".content {", true, L"Spanish") +
        Crlf({"", "", "\tpadding: 1px;", "}"}) + Rule("div.form {", false, L"Spanish") +
        Crlf({"", "", "\tcolor: red;", "}", "p.formal { color: blue; }"}) + std::string(1, '\0');
    EXPECT_EQ(ReadBytes(InPages("styles.css")), twice);
    // Two passes: 7 to 8 to 9.
    EXPECT_EQ(ReadBytes(InPages("seven.htm")), CrlfPageWithLink("?v=9"));
    EXPECT_EQ(ReadBytes(InPages("nolink.htm")), std::string("<p>one</p>\r\n<p>two</p>\r\n") + '\0');
    EXPECT_EQ(ReadBytes(InPages("native.htm")), excludedPage);
}

TEST_F(StyleSheetTest, WithoutASheetOrColoursNothingIsRewritten)
{
    const struct
    {
        const char* what;
        bool removeSheet;
        const wchar_t* language;
        const char* logged;
    } cases[] = {
        {"no colours", false, L"Korbish", "Korbish"},
        {"no language", false, L"", "language"},
        {"missing sheet", true, L"Spanish", "styles.css"}, // last: the sheet stays missing
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.removeSheet)
            std::filesystem::remove(InPages("styles.css"));
        app->GetStyleSheet().Update(c.language);

        const std::string log = NewLog();
        // Each log record ends with one CRLF, so counting them counts the records.
        EXPECT_EQ(Count(log, "\r\n"), 1u) << "one record: " << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(Exists(InPages("styles.css")), !c.removeSheet);
        if (!c.removeSheet)
        {
            EXPECT_EQ(ReadBytes(InPages("styles.css")), sheet);
        }
        // The pages must keep their old version whenever the sheet was not rewritten.
        for (const auto& page : pages)
            EXPECT_EQ(ReadBytes(InPages(page.first)), page.second) << page.first;
    }
}

// Uses the plain fixture, which leaves the installed pages in place, where StyleSheetTest would
// replace them with its own.
TEST_F(AppMembersTest, TheShippedSheetHasBothRulesRewritten)
{
    const std::string shipped = ReadBytes(InPages("styles.css"));
    app->GetStyleSheet().Update(L"German");
    const std::string sheet = ReadBytes(InPages("styles.css"));
    for (const auto& rule : {std::make_pair(".content {", true), std::make_pair(".form {", false)})
    {
        const size_t at = sheet.find(std::string(rule.first) + "\r\n");
        ASSERT_NE(at, std::string::npos) << rule.first;
        // The last CRLF is the empty line added after the declarations.
        const std::string expected = RuleOf(*app, rule.first, rule.second, L"German") + "\r\n";
        EXPECT_EQ(sheet.substr(at, expected.size()), expected) << rule.first;
    }
    // Only the eight background lines changed; one empty line is added after each rule.
    EXPECT_EQ(Count(sheet, "\r\n"), Count(shipped, "\r\n") + 2);
    EXPECT_EQ(sheet.back(), '\0');
    // The closing quote keeps "v=1" from also matching a version such as 10.
    EXPECT_NE(ReadBytes(InPages("voices_English.htm")).find("styles.css?v=1\""), std::string::npos);
}

} // namespace AppMembersTestCases
