// The texts the program shows in each language, as a native reader meets them: the page
// templates, the first-run help and the FAQs, the voice pages of the web site, the translations
// and the titles of the courses. A heading, a title, a button, a list entry, and a label that
// begins its line, begins with a capital in every language (a Spanish name of a language too);
// and no text holds a pattern of its language's never-list in texts/ (the other register than
// the interface's, a form that takes a gender the reader may not have, a wrong name).
//
// The topic help of a course is not read against the never-lists: it quotes the forms of the
// language it teaches ("tu veux", "sei stanco") as they are.

#include "tests/content/support/ContentChecks.h"

#include "core/text/String.h"
#include "course/languages/CourseLanguages.h"
#include "speech/tts/TTSImp.h"
#include "speech/voices/VoiceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace UserTextsTestCases
{

namespace fs = std::filesystem;
using namespace Tesk::Testing;

namespace
{

const std::string root = VELNORA_SOURCE_ROOT;
const std::string pageFolder = root + "/resources/Local Web";
const std::string listFolder = root + "/tests/content/texts";

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::wstring Wide(const std::string& utf8)
{
    return Tesk::String(utf8.c_str()).CStr();
}

std::string Utf8(const std::wstring& text)
{
    return Tesk::String(text.c_str()).ToStdString();
}

/** A page's text as a reader sees it: without its style sheet, its scripts and its tags. */
std::string Visible(const std::string& page)
{
    std::string text;
    std::size_t at = 0;
    while (at < page.size())
    {
        const std::size_t open = page.find('<', at);
        text += page.substr(at, open == std::string::npos ? std::string::npos : open - at);
        if (open == std::string::npos)
            break;
        std::size_t close = page.find('>', open);
        for (const char* block : {"<style", "<script"})
            if (page.compare(open, std::strlen(block), block) == 0)
            {
                const std::size_t end = page.find(std::string("</") + (block + 1), open);
                close = end == std::string::npos ? end : page.find('>', end);
            }
        text += ' ';
        at = close == std::string::npos ? page.size() : close + 1;
    }
    for (std::size_t space = text.find("&nbsp;"); space != std::string::npos;
         space = text.find("&nbsp;", space))
        text.replace(space, 6, " ");
    return text;
}

/** Whether text begins with a small letter, after any blanks and marks ("¿qué", "- listen");
    false when it begins with a digit ("5 minutes") or a placeholder ("{language}"), or holds no
    letter. */
bool StartsSmall(const std::string& text)
{
    const std::locale locale = TextLocale();
    for (const wchar_t c : Wide(text))
    {
        if (c == L'{' || std::isdigit(c, locale))
            return false;
        if (std::isalpha(c, locale))
            return std::islower(c, locale);
    }
    return false;
}

/** One text of a language and where it comes from. */
struct Text
{
    std::string origin;
    std::string text;
};

/** The files of the interface in a language: its templates, its first-run help, its FAQs and its
    voice page of the web site. */
std::vector<fs::path> InterfaceFiles(const std::string& language, const std::string& code)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(pageFolder))
    {
        const std::string name = entry.path().filename().string();
        if (name.size() > language.size() + 5 &&
            name.compare(name.size() - language.size() - 5, std::string::npos, "_" + language + ".htm") == 0)
            files.push_back(entry.path());
    }
    files.push_back(pageFolder + "/help_" + language + ".txt");
    const fs::path faqs = language == "English" ? fs::path(pageFolder) : fs::path(pageFolder) / language;
    for (const auto& entry : fs::directory_iterator(faqs))
        if (entry.path().filename().string().rfind("faq", 0) == 0 && entry.path().extension() == ".txt")
            files.push_back(entry.path());
    for (const auto& entry : fs::directory_iterator(root + "/resources/Web/voice/" + code))
        files.push_back(entry.path());
    return files;
}

/** The paragraphs in language a page for every language holds ("<p lang=\"fr\">"), one text each:
    the pages a reader meets before the interface has a language of its own. */
std::vector<Text> ParagraphsIn(const std::string& code)
{
    std::vector<Text> texts;
    const std::string opening = "<p lang=\"" + code + "\">";
    for (const auto& entry : fs::directory_iterator(pageFolder))
    {
        if (entry.path().extension() != ".htm")
            continue;
        const std::string page = Read(entry.path());
        for (std::size_t at = page.find(opening); at != std::string::npos; at = page.find(opening, at + 1))
        {
            const std::size_t begin = at + opening.size();
            texts.push_back({fs::relative(entry.path(), root).string() + " (" + code + ")",
                             Visible(page.substr(begin, page.find("</p>", begin) - begin))});
        }
    }
    return texts;
}

/** Each translation of a translated language, with the English text it translates. */
std::vector<std::pair<std::string, Text>> Translations(const std::string& language)
{
    std::vector<std::pair<std::string, Text>> entries;
    const fs::path folder = fs::path(root) / "server/content/translations" / language / "ResStrings";
    for (const std::string& name : {language + "_html.txt", language + ".txt"})
    {
        std::ifstream in(folder / name, std::ios::binary);
        int number = 0;
        for (std::string line; std::getline(in, line);)
        {
            ++number;
            static const std::regex entry("^(?:\xEF\xBB\xBF)?\"([^\"]*)\"\\s+\"([^\"]*)\"\\r?$");
            std::smatch match;
            if (std::regex_match(line, match, entry))
                entries.push_back({match[1], {name + ":" + std::to_string(number), match[2]}});
        }
    }
    return entries;
}

/** The titles and descriptions the catalogues give in language: the learning side of its own
    courses, the native side of English learnt from it (English: the other way round). */
std::vector<Text> CatalogueTexts(const std::string& language, bool titlesOnly)
{
    std::vector<Text> texts;
    for (const auto& entry : fs::directory_iterator(root + "/server/content/catalogue"))
    {
        const std::string name = entry.path().stem().string(); // "French_English": learning_native
        const std::size_t bar = name.find('_');
        if (bar == std::string::npos)
            continue;
        const std::string learning = name.substr(0, bar);
        const std::string native = name.substr(bar + 1);
        const char* side = learning == language ? "learning" : native == language ? "native" : nullptr;
        if (side == nullptr)
            continue;
        const std::string fields = titlesOnly ? "title" : "(?:title|description)";
        const std::regex field("<" + std::string(side) + fields + ">([^<]*)</");
        const std::string file = Read(entry.path());
        for (std::sregex_iterator at(file.begin(), file.end(), field), end; at != end; ++at)
            texts.push_back({entry.path().filename().string(), (*at)[1]});
    }
    return texts;
}

/** The elements of a page that begin with a capital, and the text of each: headings, the title,
    buttons, list entries and choices always, a label when it begins its line (one that goes on
    from the words before it, "Remind me to practise every day / at", does not). */
std::vector<std::string> LineStarts(const std::string& page)
{
    static const std::set<std::string> starting = {"h1",     "h2", "h3",     "h4", "h5",     "h6",   "title",
                                                   "button", "li", "option", "th", "legend", "label"};
    static const std::set<std::string> lineStarting = {"p",  "br", "div", "li", "td", "h1",
                                                       "h2", "h3", "h4",  "h5", "h6"};
    std::vector<std::string> starts;
    std::size_t lineBegin = 0; // where the last line-starting element ended
    for (std::size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1))
    {
        std::size_t nameEnd = at + 1;
        while (nameEnd < page.size() && std::isalnum(static_cast<unsigned char>(page[nameEnd])))
            ++nameEnd;
        std::string name = page.substr(at + 1, nameEnd - at - 1);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        const std::size_t open = page.find('>', at);
        if (open == std::string::npos)
            break;
        if (starting.count(name) != 0)
        {
            const std::size_t close = page.find("</" + name, open);
            const bool goesOn =
                name == "label" &&
                Visible(page.substr(lineBegin, at - lineBegin)).find_first_not_of(" \t\r\n") !=
                    std::string::npos;
            if (!goesOn)
                starts.push_back(
                    Visible(page.substr(open + 1, close == std::string::npos ? 0 : close - open - 1)));
        }
        if (lineStarting.count(name) != 0)
            lineBegin = open + 1;
    }
    return starts;
}

/** The never-list's patterns each text holds, as failure lines. */
void ExpectNone(const std::vector<NeverPattern>& patterns, const std::vector<Text>& texts)
{
    for (const Text& text : texts)
    {
        const std::wstring wide = Wide(text.text);
        for (const NeverPattern& pattern : patterns)
        {
            std::wsmatch match;
            if (std::regex_search(wide, match, pattern.pattern))
                ADD_FAILURE() << text.origin << " holds \"" << Utf8(match.str()) << "\", which "
                              << pattern.origin << " says the language never writes there";
        }
    }
}

} // namespace

TEST(UserTexts, HeadingsLabelsButtonsAndListEntriesBeginWithACapital)
{
    std::vector<fs::path> pages;
    for (const auto& entry : fs::recursive_directory_iterator(root + "/resources"))
        if (entry.path().extension() == ".htm" ||
            (entry.path().extension() == ".txt" &&
             entry.path().parent_path().string().find("Local Web") != std::string::npos))
            pages.push_back(entry.path());
    for (const auto& entry : fs::recursive_directory_iterator(root + "/server/content/courses"))
        if (entry.path().filename() == "help.txt" || entry.path().filename() == "special.txt")
            pages.push_back(entry.path());
    ASSERT_GT(pages.size(), 100u);
    for (const fs::path& page : pages)
        for (const std::string& start : LineStarts(Read(page)))
            EXPECT_FALSE(StartsSmall(start)) << fs::relative(page, root).string() << ": \"" << start << "\"";

    // What a page puts where a heading, a label or a list entry begins: the catalogues' titles, and
    // each translation of a text that begins with a capital. A voice's region and its variant are
    // the exceptions: they stand in brackets after the language's name, "Ingl\u00e9s (Reino Unido,
    // pronunciaci\u00f3n est\u00e1ndar)".
    std::set<std::string> regions;
    int rowCount = 0;
    const Tesk::LocaleRow* rows = Tesk::GetLocaleTable(rowCount);
    for (int i = 0; i < rowCount; ++i)
        regions.insert(Tesk::String(rows[i].region).ToStdString());
    for (const wchar_t* variant : VoiceManager::engineVariants)
        regions.insert(Tesk::String(variant).ToStdString());
    for (const Tesk::CourseLanguage& language : Tesk::courseLanguages)
    {
        const std::string name = Tesk::String(language.name).ToStdString();
        for (const Text& title : CatalogueTexts(name, true))
            EXPECT_FALSE(StartsSmall(title.text)) << title.origin << ": \"" << title.text << "\"";
        if (name == "English")
            continue;
        for (const auto& [english, translation] : Translations(name))
        {
            if (!StartsSmall(english) && regions.count(english) == 0)
            {
                EXPECT_FALSE(StartsSmall(translation.text))
                    << translation.origin << ": \"" << english << "\" is \"" << translation.text << "\"";
            }
        }
    }
}

TEST(UserTexts, NoInterfaceTextHoldsAPatternItsLanguageNeverWritesThere)
{
    for (const Tesk::CourseLanguage& language : Tesk::courseLanguages)
    {
        const std::string name = Tesk::String(language.name).ToStdString();
        SCOPED_TRACE(name);
        std::vector<NeverPattern> patterns;
        ASSERT_EQ(ReadNeverList(listFolder, name + ".never", patterns), "");

        std::vector<Text> texts;
        for (const fs::path& file : InterfaceFiles(name, Tesk::String(language.code).ToStdString()))
            texts.push_back({fs::relative(file, root).string(), Visible(Read(file))});
        for (const auto& [english, translation] : Translations(name))
            texts.push_back(translation);
        for (const Text& text : CatalogueTexts(name, false))
            texts.push_back(text);
        const std::vector<Text> paragraphs = ParagraphsIn(Tesk::String(language.code).ToStdString());
        EXPECT_GE(paragraphs.size(), 2u);
        texts.insert(texts.end(), paragraphs.begin(), paragraphs.end());
        ASSERT_GT(texts.size(), 20u);
        ExpectNone(patterns, texts);
    }
}

TEST(UserTexts, ANeverListFindsWhatItNamesAndOnlyThat)
{
    std::vector<NeverPattern> patterns;
    ASSERT_EQ(ReadNeverList(listFolder, "Spanish.never", patterns), "");
    const auto holds = [&](const char* text)
    {
        for (const NeverPattern& pattern : patterns)
            if (std::regex_search(Wide(text), pattern.pattern))
                return true;
        return false;
    };
    EXPECT_TRUE(holds("Elija una pregunta."));
    EXPECT_TRUE(holds("Pulsa Empezar cuando est\xC3\xA9s listo."));
    EXPECT_TRUE(holds("<h1>Bienvenido a Velnora</h1>"));
    EXPECT_FALSE(holds("Elige una pregunta."));
    EXPECT_FALSE(holds("Cuando quieras, pulsa Empezar."));
    EXPECT_FALSE(holds("Ten la lista a mano.")); // "lista" as a noun
}

} // namespace UserTextsTestCases
