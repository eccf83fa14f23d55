/*
 * Checks two things: the country list with its option lines, and the page side of WebFormHandler,
 * from reading and filling templates to showing, cleaning and blocking pages. The country tests
 * load a map with LoadCountries and then read the text that GetCountryOptions makes from it. The
 * page tests write a template into the scratch page folder with raw file helpers, call the
 * handler, and compare bytes or count fragments. What was displayed comes from the recording user
 * interface, and what was refused or missing from the log. The loaded country map and the
 * translation dictionary are shared beyond a single test, so tests that expect certain rows load
 * them first.
 */
#include "tests/shell/forms/FormTestSupport.h"

#include "core/text/Translate.h"
#include "shell/forms/CountryList.h"

namespace FormPagesTestCases
{

using namespace FormTest;
using Tesk::WebFormHandler;

namespace
{

// The marker is matched as plain text, so the template and the argument must agree to the last
// character, including the space before the closing bracket. The tests take both from this
// constant.
const char* const countryMarker = "<select name=\"Country\" id=\"countries_selector\" size=\"1\" >";

// Fields are added in the sorted order of the std::map, not in the order written in the test.
// Empty braces give an empty map, which the tests use for "no values".
WebFormHandler::FieldMap Values(const std::map<std::string, std::string>& values)
{
    WebFormHandler::FieldMap fields;
    for (const auto& [name, value] : values)
        fields.Add(Widen(name), Widen(value));
    return fields;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". An empty part would match at each position and once more at the end.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Only text closed by a CRLF becomes a line: "a\r\nb" gives just "a". A count of 248 therefore
// also proves that the last option ends with a line break.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start))
    {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

class FormPages : public FormFixture
{
};

//==============================================================================
TEST(CountryList, EnglishListHoldsEveryRowInTableOrder)
{
    // Static because GetCountryOptions reads the map handed to LoadCountries after that call has
    // returned, as the end of this test shows. A local map would be gone while the list still
    // refers to it.
    static Tesk::Map<Tesk::String, Tesk::String> list;
    // Without a dictionary the names stay English, whatever translation was in use before; the
    // first and last rows below depend on that.
    Tesk::UseTranslations(nullptr);
    LoadCountries(&list);
    LoadCountries(&list); // rebuilt, not doubled
    ASSERT_EQ(list.GetCount(), 248u);
    EXPECT_EQ(GetCountryCount(), 248);

    const std::vector<std::string> lines = Lines(Narrow(GetCountryOptions()));
    ASSERT_EQ(lines.size(), 248u);
    EXPECT_EQ(lines.front(), "\t\t\t\t<option value=\"AF\">Afghanistan</option>");
    EXPECT_EQ(lines.back(), "\t\t\t\t<option value=\"ZW\">Zimbabwe</option>");
    const std::string all = Narrow(GetCountryOptions());
    // The code GS stands on two rows and both must survive, so the code alone cannot serve as a
    // unique key for a country.
    EXPECT_NE(all.find("<option value=\"GS\">South Georgia</option>"), std::string::npos);
    EXPECT_NE(all.find("<option value=\"GS\">South Sandwich Islands</option>"), std::string::npos);
    EXPECT_NE(all.find("<option value=\"AI\">Anguilla</option>"), std::string::npos);
    // The apostrophe has to come out as a character reference, which shows that untranslated names
    // are escaped as well.
    EXPECT_NE(all.find("<option value=\"CI\">Cote d&#39;Ivoire</option>"), std::string::npos);

    // The map is emptied only after loading. Empty options then prove that the text is built from
    // the caller's map at the time of the call, not from a copy taken earlier.
    static Tesk::Map<Tesk::String, Tesk::String> empty;
    LoadCountries(&empty);
    empty.RemoveAll();
    EXPECT_TRUE(GetCountryOptions().IsEmpty());
}

TEST(CountryList, TranslatedNamesAreSortedAndEscaped)
{
    // A local map is enough here because the translations are switched off again before the test
    // ends. The options are read after that switch and are still translated, so the names are
    // looked up while LoadCountries runs.
    Tesk::Map<Tesk::String, Tesk::String> dictionary;
    dictionary.Add(L"Austria", L"\u00D6sterreich");
    dictionary.Add(L"Germany", L"Deutschland");
    dictionary.Add(L"Chad", L"<Tchad>");
    Tesk::UseTranslations(&dictionary);
    static Tesk::Map<Tesk::String, Tesk::String> list;
    LoadCountries(&list);
    Tesk::UseTranslations(nullptr);

    const std::vector<std::string> lines = Lines(Narrow(GetCountryOptions()));
    // Translating three names must neither add nor drop a row, so the total stays the same as for
    // the English list.
    ASSERT_EQ(lines.size(), 248u);
    // A name beginning above U+007F comes after every plain Latin initial.
    EXPECT_EQ(lines.back(), "\t\t\t\t<option value=\"AT\">\xC3\x96sterreich</option>");
    // The translated name begins with "<" (U+003C), which sorts before "A" (U+0041), so Chad moves
    // from the middle of the list to its head. The brackets must reach the page as &lt; and &gt;,
    // or the browser would read a tag.
    EXPECT_EQ(lines.front(), "\t\t\t\t<option value=\"TD\">&lt;Tchad&gt;</option>");
    EXPECT_NE(Narrow(GetCountryOptions()).find("<option value=\"DE\">Deutschland</option>"),
              std::string::npos);
}

//==============================================================================
TEST_F(FormPages, LoadPageInsertsTheCountriesAfterTheFirstMarkerOnly)
{
    // Static for the same reason as in the country tests: the options are taken from this map when
    // the page is filled.
    static Tesk::Map<Tesk::String, Tesk::String> list;
    LoadCountries(&list);
    const std::string marker = countryMarker;
    // The marker appears twice with a paragraph between, so the checks can tell the first select
    // from the second.
    WriteBytes(InPages("person.htm"), "<form>\r\n" + marker + "\r\n</select>\r\n<p>between</p>\r\n" + marker +
                                          "\r\n</select>\r\n</form>\r\n");

    const std::string page =
        Narrow(WebFormHandler::LoadPage(L"person.htm", Values({{"Country", "GB"}}), Widen(countryMarker)));
    // 248 options in the whole page means one list was inserted, not two. Exactly one of them is
    // selected, the one whose code equals the Country value.
    EXPECT_EQ(Count(page, "<option"), 248u);
    EXPECT_EQ(Count(page, "<option selected value=\"GB\">United Kingdom</option>"), 1u);
    // The options begin on the line after the marker, so the marker's own line stays whole.
    EXPECT_NE(page.find(marker + "\r\n\t\t\t\t<option value=\"AF\">Afghanistan</option>\r\n"),
              std::string::npos);
    // The second marker is still followed directly by its closing tag, so nothing was inserted
    // there.
    EXPECT_NE(page.find("<p>between</p>\r\n" + marker + "\r\n</select>\r\n"), std::string::npos);

    // Without a marker and values the template comes back as it is.
    EXPECT_EQ(Narrow(WebFormHandler::LoadPage(L"person.htm", Values({}), Tesk::String())),
              ReadBytes(InPages("person.htm")));
}

// Filling must be repeatable. The output of the first call is the input of the second, and the
// second has to notice the options already standing after the marker instead of adding another
// 248.
TEST_F(FormPages, APageFilledBeforeKeepsOneCountryList)
{
    static Tesk::Map<Tesk::String, Tesk::String> list;
    LoadCountries(&list);
    const std::string marker = countryMarker;
    const Tesk::String empty = Widen("<form>\r\n" + marker + "\r\n</select>\r\n</form>\r\n");

    // Filled once, with and without a chosen country, then filled again as a page shown again
    // while it waits, or refused, is: the options are there already.
    for (const char* country : {"GB", ""})
    {
        SCOPED_TRACE(country);
        // The empty string stands for a map with no Country field at all, not for a Country field
        // with an empty value.
        const auto values = *country == '\0' ? Values({}) : Values({{"Country", country}});
        const Tesk::String once = WebFormHandler::FillTemplate(empty, values, Widen(countryMarker));
        const std::string twice = Narrow(WebFormHandler::FillTemplate(once, values, Widen(countryMarker)));
        EXPECT_EQ(Count(twice, "<option"), 248u);
        // The total alone could hide a repeated row that displaced another, so the first country
        // is counted separately.
        EXPECT_EQ(Count(twice, "value=\"AF\""), 1u);
    }
    // A marker on the last line still gets its options.
    EXPECT_EQ(Count(Narrow(WebFormHandler::FillTemplate(Widen(marker), Values({}), Widen(countryMarker))),
                    "<option"),
              248u);
}

// Missing, refused and empty files all give an empty text; only the log tells them apart. The
// first two leave a line naming the page, while an empty file is a valid page and logs nothing.
TEST_F(FormPages, PagesThatCannotBeReadGiveEmptyTexts)
{
    EXPECT_TRUE(WebFormHandler::LoadPage(L"missing.htm", Values({}), Tesk::String()).IsEmpty());
    EXPECT_NE(ReadLog().find("missing.htm"), std::string::npos);

    // Only files of the page folder are read.
    WriteBytes(DataFolder() + "/secret.htm", "secret");
    // The first name leads to a file that was just written one level above the page folder, so an
    // empty result there means refusal and not absence. The others cover an absolute path, a
    // backslash, a subfolder and no name at all.
    for (const wchar_t* name : {L"../secret.htm", L"/etc/passwd", L"..\\secret.htm", L"sub/page.htm", L""})
        EXPECT_TRUE(WebFormHandler::ReadLocalPage(name).IsEmpty()) << Narrow(name);
    EXPECT_NE(ReadLog().find("Page name refused: ../secret.htm"), std::string::npos);

    WriteBytes(InPages("empty.htm"), "");
    // The refusals above have already filled the log; it must be emptied so that the last check
    // sees only what reading the empty page adds.
    ClearLog();
    EXPECT_TRUE(WebFormHandler::ReadLocalPage(L"empty.htm").IsEmpty());
    EXPECT_EQ(ReadLog(), "");
}

TEST_F(FormPages, OnlyBareNamesReachThePageFolder)
{
    Tesk::String name(L"../escape.htm");
    Tesk::String path;
    // The last argument receives the path of the written page. It stays empty on refusal, which is
    // how a caller can tell that no file was made.
    app->WriteTempPage(L"text", L"tmp", name, path);
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(DataFolder() + "/escape.htm"));

    // The current page is noted first, because a refused name must neither post a display message
    // nor change which page counts as current.
    const Tesk::String current = WebFormHandler::GetCurrentPage();
    app->DisplayLocalPage(L"../escape.htm");
    EXPECT_EQ(imp->DisplayedCount(), 0u);
    EXPECT_EQ(WebFormHandler::GetCurrentPage(), current);
    // One log line for each refused call: the write and the display.
    EXPECT_EQ(Count(ReadLog(), "Page name refused: ../escape.htm"), 2u);
}

TEST_F(FormPages, ShowPageWritesDisplaysAndOptionallyMakesCurrent)
{
    // A known current page is set first, so that a ShowPage call with a false last argument can be
    // seen to leave it alone.
    const std::string kept = MakeCurrentPage("form.htm", "<form>\r\n");
    const std::string path = Narrow(WebFormHandler::ShowPage(L"tmp", L"first\r\n", false));
    EXPECT_EQ(path, InPages("tmp1.htm"));
    EXPECT_EQ(ReadBytes(path), "first\r\n");
    EXPECT_EQ(imp->LastDisplayed(), path);
    EXPECT_EQ(Narrow(WebFormHandler::GetCurrentPage()), kept);

    const std::string shown = Narrow(WebFormHandler::ShowPage(L"tmp", L"second\r\n", true));
    // The number after the prefix goes up with each page, from tmp1 to tmp2, so the second page
    // does not overwrite the first.
    EXPECT_EQ(shown, InPages("tmp2.htm"));
    EXPECT_EQ(Narrow(WebFormHandler::GetCurrentPage()), shown);
    // The application and the handler must name the same current page after the change.
    EXPECT_EQ(Narrow(app->GetCurrentPage()), shown);
}

//==============================================================================
TEST_F(FormPages, ClearFormMarksRemovesOneMarkPerLine)
{
    // Each line shows one case. The first carries two marks and loses only "disabled", so its
    // CHECKED stays. In the third only the word goes, and the two spaces before it and the one
    // after leave three. The error line starting with a break vanishes whole, while the similar
    // one that holds an input field is kept.
    const std::string original =
        MakeCurrentPage("marked.htm", "<input disabled=\"disabled\" CHECKED type=\"checkbox\" />\r\n"
                                      "<option selected value=\"1\">One</option>\r\n"
                                      "<input  CHECKED type=\"radio\" />\r\n"
                                      "<br /><div id=\"webformerror\"><p>Refused</p></div>\r\n"
                                      "<div id=\"webformerror\"><input value=\"kept\" /></div>\r\n"
                                      "<p>plain</p>\r\n");
    Tesk::String path = Widen(original);
    WebFormHandler::ClearFormMarks(path);
    // The path is both input and output: the cleaned text goes to another file, and the variable
    // then names that file.
    EXPECT_NE(Narrow(path), original);
    EXPECT_EQ(ReadBytes(Narrow(path)), "<input  CHECKED type=\"checkbox\" />\r\n"
                                       "<option value=\"1\">One</option>\r\n"
                                       "<input   type=\"radio\" />\r\n"
                                       "<div id=\"webformerror\"><input value=\"kept\" /></div>\r\n"
                                       "<p>plain</p>\r\n");

    // When the file cannot be read, the path must come back unchanged, and the log names the file.
    Tesk::String missing = Widen(InPages("missing.htm"));
    WebFormHandler::ClearFormMarks(missing);
    EXPECT_EQ(Narrow(missing), InPages("missing.htm"));
    EXPECT_NE(ReadLog().find("missing.htm"), std::string::npos);
}

TEST_F(FormPages, PleaseWaitFormReplacesThePressedButtonAndDisablesTheOthers)
{
    // The page as an earlier refusal left it: marked for another choice.
    MakeCurrentPage("choice.htm",
                    "<form>\r\n"
                    "<input name=\"Name\" type=\"text\" value=\"old\" />\r\n"
                    "<input name=\"Level\"  CHECKED type=\"radio\" value=\"1\" />\r\n"
                    "<input name=\"Level\" type=\"radio\" value=\"2\" />\r\n"
                    "<input type=\"submit\"\tdisabled=\"disabled\"  name=\"Decision\" value=\"Back\" />\r\n"
                    "<input type=\"submit\" name=\"Decision\" value=\"Continue\" />\r\n"
                    "<input type=\"button\" value=\"Help\" onclick=\"help()\" />\r\n"
                    "</form>\r\n");
    // The label "Continue" selects the pressed button by its value. The two Decision buttons share
    // a name, so the name could not tell them apart.
    WebFormHandler::ShowPleaseWaitForm(Values({{"Name", "Ann"}, {"Level", "2"}}), L"Continue",
                                       Tesk::String());

    // The current page is the form ready to be shown again: old marks removed, new values filled
    // in, all buttons usable. Level 1 keeps three spaces where its CHECKED stood, and level 2
    // gains the mark.
    const std::string clean = "<form>\r\n"
                              "<input name=\"Name\" type=\"text\" value=\"Ann\" />\r\n"
                              "<input name=\"Level\"   type=\"radio\" value=\"1\" />\r\n"
                              "<input name=\"Level\"  CHECKED type=\"radio\" value=\"2\" />\r\n"
                              "<input type=\"submit\"\t  name=\"Decision\" value=\"Back\" />\r\n"
                              "<input type=\"submit\" name=\"Decision\" value=\"Continue\" />\r\n"
                              "<input type=\"button\" value=\"Help\" onclick=\"help()\" />\r\n"
                              "</form>\r\n";
    EXPECT_EQ(ReadBytes(Narrow(WebFormHandler::GetCurrentPage())), clean);
    // The displayed page starts from the same filled form but blocks further clicks. Continue
    // gives way to the waiting text, and Back and Help are disabled in place. The tab and spaces
    // left in Back by the cleaning are still there behind the new attribute.
    EXPECT_EQ(ReadBytes(imp->LastDisplayed()),
              "<form>\r\n"
              "<input name=\"Name\" type=\"text\" value=\"Ann\" />\r\n"
              "<input name=\"Level\"   type=\"radio\" value=\"1\" />\r\n"
              "<input name=\"Level\"  CHECKED type=\"radio\" value=\"2\" />\r\n"
              "<input type=\"submit\"\tdisabled=\"disabled\" \t  name=\"Decision\" value=\"Back\" />\r\n"
              "Please wait . . .\r\n"
              "<input type=\"button\" disabled  value=\"Help\" onclick=\"help()\" />\r\n"
              "</form>\r\n");
    // Two separate files are needed, or the waiting text would end up in the form that is shown
    // again later.
    EXPECT_NE(imp->LastDisplayed(), Narrow(WebFormHandler::GetCurrentPage()));
}

TEST_F(FormPages, PleaseWaitFormWithoutALabelReplacesTheFirstButton)
{
    MakeCurrentPage("three.htm", "<form>\r\n"
                                 "<input type=\"submit\" name=\"Decision\" value=\"One\" />\r\n"
                                 "<input type=\"submit\" name=\"Decision\" value=\"Two\" />\r\n"
                                 "<input type=\"button\" value=\"Three\" />\r\n"
                                 "</form>\r\n");
    // With no label there is no button to match, so the first one is replaced by the waiting text.
    // The others become empty paragraphs here, instead of staying as disabled buttons as they do
    // when a label is given.
    WebFormHandler::ShowPleaseWaitForm(Values({}), Tesk::String(), Tesk::String());
    EXPECT_EQ(ReadBytes(imp->LastDisplayed()),
              "<form>\r\nPlease wait . . .\r\n<p></p>\r\n<p></p>\r\n</form>\r\n");
}

} // namespace

} // namespace FormPagesTestCases
