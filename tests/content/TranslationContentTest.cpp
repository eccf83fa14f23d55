/*
 * Holds the translation files and the per-language page templates in the source tree to their
 * English counterparts, and tries the checkers behind those tests on small inputs with known
 * faults. The inventory scanned from the source says which texts each translation file must hold;
 * the files then go through both a line checker and the program's own loader. Templates are
 * compared family by family. The checkers return lists of problems instead of failing themselves,
 * so a shipped file passes when its lists are empty, and the tests on made-up input compare the
 * lists with the exact faults planted.
 */
#include "tests/content/support/ContentChecks.h"
#include "tests/content/support/TextInventory.h"

#include "core/containers/Map.h"
#include "core/text/Translate.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace TranslationContentTestCases
{

namespace
{

// The languages whose translation files must ship; the others are checked once their files exist.
const std::set<std::string> requiredLanguages = {"Dutch", "French", "German", "Italian", "Spanish"};

// The template families held to the English file's forms and markers (every family: "*").
const std::set<std::string> checkedFamilies = {"*"};

// Binary mode keeps the byte order mark and the CR of each line end, so the checker sees the
// file's exact bytes. A file that cannot be opened reads as an empty string, not as an error.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts each problem on an indented line of its own below the failure message; an empty list gives
// an empty string.
std::string Lines(const std::vector<std::string>& problems)
{
    std::string out;
    for (const std::string& problem : problems)
        out += "\n  " + problem;
    return out;
}

} // namespace

// server/content/translations/L/ResStrings/L_html.txt and L.txt: every text of the inventory
// has its entry in the file of its list, and every line is an entry of exactly two words.
TEST(TranslationContent, ShippedFilesCoverTheInventoryWithWellFormedLines)
{
    const std::string root = VELNORA_SOURCE_ROOT;
    const Tesk::Testing::TextInventory inventory = Tesk::Testing::BuildTextInventory(root);
    for (const char* language : Tesk::Testing::translatedLanguages)
    {
        const std::filesystem::path folder =
            std::filesystem::path(root) / "server/content/translations" / language / "ResStrings";
        // The pairs point into inventory, which must outlive them; each of the two lists is
        // checked only against its own file.
        const std::pair<std::string, const std::vector<std::string>*> files[] = {
            {std::string(language) + "_html.txt", &inventory.pageTexts},
            {std::string(language) + ".txt", &inventory.messageTexts}};
        for (const auto& [name, texts] : files)
        {
            const std::filesystem::path path = folder / name;
            if (!std::filesystem::is_regular_file(path))
            {
                // A missing file fails the test only for a required language; for the others it is
                // passed over until it exists.
                EXPECT_EQ(requiredLanguages.count(language), 0u) << "missing " << path;
                continue;
            }
            const std::vector<std::string> problems =
                Tesk::Testing::CheckTranslationFile(ReadFile(path), *texts);
            EXPECT_TRUE(problems.empty()) << path << ":" << Lines(problems);

            // The program's own loader agrees: every text has a translation of its own.
            Tesk::Map<Tesk::String, Tesk::String> dictionary;
            Tesk::LoadTranslations(Tesk::String::FromUTF8(path.string().data(), path.string().size()),
                                   &dictionary);
            // The dictionary dies at the end of this pass, so no translations may stay in use that
            // point to it.
            Tesk::UseTranslations(nullptr);
            for (const std::string& text : *texts)
            {
                const Tesk::String* found =
                    dictionary.FindValue(Tesk::String::FromUTF8(text.data(), text.size()));
                // An entry with an empty translation counts as no entry, the same as a text that
                // is not found.
                EXPECT_TRUE(found != nullptr && !found->IsEmpty()) << path << ": no entry for " << text;
            }
        }
    }
}

TEST(TranslationContent, CheckRefusesBrokenLinesAndReportsMissingTexts)
{
    const std::string file = "\xEF\xBB\xBF\"Ready\"\t\"Fertig\"\r\n"
                             "\r\n"
                             "\"Stop\"\r\n"                                 // one word
                             "\"Play Phrases\" \"Phrasen \"abspielen\"\"\n" // a quote in the label
                             "\"Repeat\" Noch mal\n"                        // three words
                             "\"Help\"\t\"\"\n"                             // no translation
                             "\"Change Level\"\t\"Stufe wechseln\"\n";
    const std::vector<std::string> problems =
        Tesk::Testing::CheckTranslationFile(file, {"Ready", "Stop", "Change Level", "Continuous Play"});
    // Line faults come first, in file order, then the missing texts. "Stop" is asked for and its
    // line is broken, yet it is not also reported missing. "Play Phrases", "Repeat" and "Help" are
    // not asked for, but their lines are checked all the same.
    EXPECT_EQ(problems,
              (std::vector<std::string>{
                  "line 3: 1 words: \"Stop\"",
                  "line 4: a double quote inside a word: \"Play Phrases\" \"Phrasen \"abspielen\"\"",
                  "line 5: 3 words: \"Repeat\" Noch mal",
                  "line 6: an empty translation: \"Help\"\t\"\"",
                  "missing: Continuous Play",
              }));
}

// Every per-language family in the page folder: six files with the English file's form targets,
// field names, hidden values and marker lines, and none showing the English texts.
TEST(TranslationContent, TemplateFamiliesHaveSixMatchingLanguages)
{
    const std::string pages = std::string(VELNORA_SOURCE_ROOT) + "/resources/Local Web";
    const std::vector<std::string> families = Tesk::Testing::TemplateFamilies(pages);
    // Without this floor, a scan that found no families would let the loop below pass without
    // checking anything.
    EXPECT_GE(families.size(), 20u);
    for (const std::string& family : families)
    {
        // While checkedFamilies holds "*", no family is skipped; with names in its place, only the
        // named families are checked.
        if (checkedFamilies.count("*") == 0 && checkedFamilies.count(family) == 0)
            continue;
        const Tesk::Testing::FamilyReport report = Tesk::Testing::CheckTemplateFamily(pages, family);
        EXPECT_TRUE(report.missingLanguages.empty())
            << family << ": no file for" << Lines(report.missingLanguages);
        EXPECT_TRUE(report.differences.empty()) << family << ":" << Lines(report.differences);
        EXPECT_TRUE(report.stillEnglish.empty())
            << family << ": English texts in" << Lines(report.stillEnglish);
    }
}

TEST(TranslationContent, FamilyCheckFindsChangedFormsAndEnglishTexts)
{
    Tesk::Testing::ScratchFolder pages;
    ASSERT_TRUE(pages.IsValid());
    const std::string english =
        "<html lang=\"en\">\n<form action=\"http://tandc.htm/\" method=\"get\">\n"
        "<input type=\"hidden\" name=\"src\" value=\"personal.htm\" />\n"
        "<select name=\"Country\" id=\"countries_selector\" size=\"1\" >\n</select>\n"
        "<select name=\"AgeGroup\">\n<option value=\"18\">18 to 24</option>\n</select>\n"
        "<p>Tell us a little about yourself.</p>\n"
        "<input class=\"b\" type=\"submit\" name=\"Decision\" value=\"Continue\" />\n</form>\n";
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // the check reads it.
    const auto write = [&](const std::string& language, const std::string& text)
    { std::ofstream(pages.Path("personal_" + language + ".htm"), std::ios::binary) << text; };
    write("English", english);
    // A translated file may change its lang, texts and button labels, nothing else.
    std::string german = english;
    // 9 is the length of the text searched for. The search has to succeed, since replace throws
    // when given npos as its position.
    german.replace(german.find("lang=\"en\""), 9, "lang=\"de\"");
    german.replace(german.find("Tell us a little about yourself."), 33, "Erzählen Sie uns von sich.");
    german.replace(german.find("value=\"Continue\""), 16, "value=\"Weiter\"");
    write("German", german);
    // French starts from the German text and so carries its permitted changes; the next edits
    // plant four faults, one for each kind of comparison, and one more permitted change.
    std::string french = german;
    french.replace(french.find("tandc.htm"), 9, "terms.htm");
    french.replace(french.find("name=\"src\""), 10, "name=\"source\"");
    french.replace(french.find("personal.htm"), 12, "personnel.htm");
    // The search finds the first closing select, that of Country, and the comment lands on a line
    // of its own inside the list.
    french.replace(french.find("\n</select>"), 10, "\n<!-- countries -->\n</select>");
    french.replace(french.find("value=\"Weiter\""), 14, "value=\"Continuer\""); // a button's label: free
    write("French", french);
    // An untouched copy has the right structure, so Italian must appear under stillEnglish and not
    // under differences.
    write("Italian", english); // left in English
    std::string spanish = german;
    // The visible choice stays the same; only the value the form would send changes.
    spanish.replace(spanish.find("value=\"18\""), 10, "value=\"18-24\"");
    write("Spanish", spanish);

    const Tesk::Testing::FamilyReport report = Tesk::Testing::CheckTemplateFamily(pages.Path(), "personal");
    // No Dutch file was written, which makes it the one missing language.
    EXPECT_EQ(report.missingLanguages, (std::vector<std::string>{"Dutch"}));
    // Four differences from French and one from Spanish. The assertion stops the test here on
    // another count, so the indexing below stays within the list.
    ASSERT_EQ(report.differences.size(), 5u) << Lines(report.differences);
    EXPECT_EQ(report.differences[0],
              "French: form targets, item 1: \"http://terms.htm/\" instead of \"http://tandc.htm/\"");
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // rest of the message free.
    EXPECT_EQ(report.differences[1].rfind("French: field names, item 1: \"source\"", 0), 0u);
    EXPECT_EQ(report.differences[2].rfind("French: hidden values, item 1: \"personnel.htm\"", 0), 0u);
    EXPECT_EQ(report.differences[3].rfind("French: marker lines", 0), 0u);
    EXPECT_EQ(report.differences[4], "Spanish: sent values, item 1: \"18-24\" instead of \"18\"");
    // Only the paragraph is reported: the option text "18 to 24" stays in every copy, and the
    // Italian button still says "Continue", without either being listed.
    EXPECT_EQ(report.stillEnglish, (std::vector<std::string>{"Italian: Tell us a little about yourself."}));
    // Five files that differ only in their language suffix make one family, named without suffix
    // or extension.
    EXPECT_EQ(Tesk::Testing::TemplateFamilies(pages.Path()), (std::vector<std::string>{"personal"}));
}

} // namespace TranslationContentTestCases
