// The first-run pages as the build ships them: each posts to its handler's placeholder with the
// source page the handler is registered under, its button labels name the languages the way the
// built-in language table spells them (or, inside a phrase, the way a sentence does), and the
// personal-details form fills through the page machinery the way the application fills it.

#include "app/HardCodedLanguageData.h"
#include "course/languages/LanguageSentence.h"
#include "shell/forms/CountryList.h"
#include "shell/forms/WebFormHandler.h"
#include "tests/shell/app/AppTestSupport.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace FirstRunTemplatesTestCases
{

using namespace AppTest;

namespace
{

const char* const languages[] = {"Dutch", "English", "French", "German", "Italian", "Spanish"};

std::vector<std::string> Lines(const std::string& page)
{
    std::istringstream text(Tesk::Testing::ReadBytes(ShippedTemplates() + "/" + page));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(text, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<size_t> LinesWith(const std::vector<std::string>& lines, const std::string& part)
{
    std::vector<size_t> found;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(part) != std::string::npos)
            found.push_back(i);
    return found;
}

/** The values of the page's Decision buttons, in page order. Each button stands alone on its
    line, with no double quote in its label or its text. */
std::vector<std::string> Decisions(const std::vector<std::string>& lines)
{
    const std::string start = "<button type=\"submit\" name=\"Decision\" value=\"";
    std::vector<std::string> values;
    for (const std::string& line : lines)
    {
        if (line.find("name=\"Decision\"") == std::string::npos)
            continue;
        const size_t at = line.find(start);
        EXPECT_NE(at, std::string::npos) << line;
        EXPECT_EQ(line.find_first_not_of('\t'), at) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '"'), 6) << line;
        EXPECT_EQ(line.substr(line.size() - 9), "</button>") << line;
        if (at == std::string::npos)
            continue;
        const size_t begin = at + start.size();
        values.push_back(line.substr(begin, line.find('"', begin) - begin));
    }
    return values;
}

/** The word of a label that names a language: the last one, or the one before a closing
    "lernen" (German puts the verb after the language). */
std::string NamingWord(const std::string& label)
{
    std::istringstream words(label);
    std::vector<std::string> all;
    for (std::string word; words >> word;)
        all.push_back(word);
    if (!all.empty() && all.back() == "lernen")
        all.pop_back();
    return all.empty() ? std::string() : all.back();
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

class FirstRunTemplates : public ::testing::Test
{
protected:
    FirstRunTemplates() { BuildHardCodedLanguageData(table); }

    /** How the record of one language writes the name of another, without surrounding blanks. */
    std::string NameIn(const char* record, const char* named)
    {
        const HardCodedLanguageData& data = table[Tesk::String(record)];
        for (std::uint64_t i = 0; i < data.GetCount(); ++i)
            if (data.GetValue(i) == Tesk::String(named))
                return Trimmed(data.GetKey(i));
        return std::string();
    }

    /** True when the word is any record's name of any language. */
    bool NamesALanguage(const std::string& word)
    {
        for (const char* record : languages)
            for (const char* named : languages)
                if (NameIn(record, named) == word)
                    return true;
        return false;
    }

    Tesk::Map<HardCodedLanguageData, Tesk::String> table;
};

TEST_F(FirstRunTemplates, EveryPageLinksTheSheetAndPostsToItsHandlersPlaceholder)
{
    struct Family
    {
        const char* prefix; // "" for a page without a language
        const char* target;
        const char* source;
    };
    const Family families[] = {
        {"native.htm", "learning.htm", "native.htm"}, {"learning_", "title.htm", "learning.htm"},
        {"title_", "personal.htm", "title.htm"},      {"personal_", "tandc.htm", "personal.htm"},
        {"tandc_", "home.htm", "tandc.htm"},          {"startlearning.htm", "home.htm", "startlearning.htm"},
    };
    for (const Family& family : families)
    {
        std::vector<std::string> pages;
        if (std::string(family.prefix).find(".htm") != std::string::npos)
            pages.push_back(family.prefix);
        else
            for (const char* language : languages)
                pages.push_back(std::string(family.prefix) + language + ".htm");

        for (const std::string& page : pages)
        {
            SCOPED_TRACE(page);
            const auto lines = Lines(page);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(
                LinesWith(lines, "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\"").size(),
                1u);
            const auto form = LinesWith(lines, "<form ");
            ASSERT_EQ(form.size(), 1u);
            EXPECT_EQ(lines[form[0]],
                      std::string("<form action=\"http://") + family.target + "/\" method=\"get\">");
            const auto source = LinesWith(lines, "name=\"src\"");
            ASSERT_EQ(source.size(), 1u);
            EXPECT_EQ(lines[source[0]],
                      std::string("<input type=\"hidden\" name=\"src\" value=\"") + family.source + "\" />");
            const auto end = LinesWith(lines, "</form>");
            ASSERT_EQ(end.size(), 1u);
            EXPECT_LT(source[0], end[0]);
            EXPECT_FALSE(Decisions(lines).empty());
        }
    }
}

TEST_F(FirstRunTemplates, TheNativePageNamesEachLanguageInItself)
{
    const auto decisions = Decisions(Lines("native.htm"));
    ASSERT_EQ(decisions.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(NamingWord(decisions[i]), NameIn(languages[i], languages[i])) << decisions[i];
}

TEST_F(FirstRunTemplates, EachLearningPageNamesTheOtherFiveInItsLanguageAndOffersAWayBack)
{
    for (const char* native : languages)
    {
        SCOPED_TRACE(native);
        const auto decisions = Decisions(Lines(std::string("learning_") + native + ".htm"));
        std::vector<const char*> others;
        for (const char* language : languages)
            if (std::string(language) != native)
                others.push_back(language);
        ASSERT_EQ(decisions.size(), others.size() + 1);
        // A label names the language as its language writes it there: alone as the table has it
        // ("Nederlands"), inside a phrase as a sentence does ("Aprender inglés").
        for (size_t i = 0; i < others.size(); ++i)
        {
            const std::string word = NamingWord(decisions[i]);
            const std::string inSentence =
                Tesk::SentenceName(Tesk::String(native), Tesk::String(others[i]), false).ToStdString();
            EXPECT_TRUE(word == NameIn(native, others[i]) || (word != decisions[i] && word == inSentence))
                << decisions[i];
        }
        // The last button names no language, which takes the user back to the native page.
        EXPECT_FALSE(NamesALanguage(NamingWord(decisions.back()))) << decisions.back();
    }
}

TEST_F(FirstRunTemplates, TitleAndTermsPagesContinueInEveryLanguage)
{
    for (const char* language : languages)
    {
        SCOPED_TRACE(language);
        const auto title = Lines(std::string("title_") + language + ".htm");
        EXPECT_EQ(LinesWith(title, "<button type=\"submit\" name=\"Decision\" value=\"Continue\">").size(),
                  1u);
        // Any other label starts the choice of languages again; it must not look like one.
        for (const std::string& decision : Decisions(title))
            EXPECT_FALSE(NamesALanguage(NamingWord(decision))) << decision;

        const auto terms = Lines(std::string("tandc_") + language + ".htm");
        EXPECT_EQ(LinesWith(terms, "<input type=\"checkbox\" name=\"Accept T&C\"").size(), 1u);
        EXPECT_EQ(LinesWith(terms, "<button type=\"submit\" name=\"Decision\" value=\"Continue\">").size(),
                  1u);
    }
}

TEST_F(FirstRunTemplates, EachPersonalPageFillsWithTheServersDetailsAndOneCountryList)
{
    const std::string marker = "<select name=\"Country\" id=\"countries_selector\" size=\"1\" >";
    // The country list outlives the test: the option writer keeps a pointer to it.
    static Tesk::Map<Tesk::String, Tesk::String> countries;
    LoadCountries(&countries);

    for (const char* language : languages)
    {
        SCOPED_TRACE(language);
        const std::string page = std::string("personal_") + language + ".htm";
        const auto lines = Lines(page);
        const auto select = LinesWith(lines, marker);
        ASSERT_EQ(select.size(), 1u);
        EXPECT_EQ(lines[select[0]], marker);
        ASSERT_LT(select[0] + 1, lines.size());
        EXPECT_EQ(lines[select[0] + 1], "</select>");

        Tesk::WebFormHandler::FieldMap values;
        values.Add(L"Name", L"Ana");
        values.Add(L"Gender", L"Female");
        values.Add(L"Country", L"DE");
        values.Add(L"AgeGroup", L"18");
        values.Add(L"OptIn", L"y");
        values.Add(L"Customising", L"no");
        const std::string filled =
            Tesk::WebFormHandler::FillTemplate(
                Tesk::WebFormHandler::ReadPageFile(Tesk::String((ShippedTemplates() + "/" + page).c_str())),
                values, Tesk::String(marker.c_str()))
                .ToStdString();

        for (const char* expected :
             {"name=\"Name\" id=\"personal_name\" value=\"Ana\"", "<option selected value=\"Female\">",
              "<option selected value=\"DE\">", "<option selected value=\"18\">",
              " CHECKED type=\"checkbox\" name=\"OptIn\"",
              "<input type=\"hidden\" name=\"Customising\" value=\"no\" />"})
            EXPECT_NE(filled.find(expected), std::string::npos) << expected;
        for (const char* gender : {"Male", "Private"})
            EXPECT_NE(filled.find(std::string("<option value=\"") + gender + "\">"), std::string::npos)
                << gender;
        const size_t first = filled.find("<option value=\"AF\">");
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(filled.find("<option value=\"AF\">", first + 1), std::string::npos);
    }
}

} // namespace

} // namespace FirstRunTemplatesTestCases
