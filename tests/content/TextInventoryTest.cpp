#include "tests/content/support/TextInventory.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace TextInventoryTestCases
{

namespace
{

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

bool Holds(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

} // namespace

// The committed lists are what translators work from: a new translated text in the code, or a
// changed one, must show up in them (regenerate with velnora_text_inventory <repository>
// tests/content/reference).
TEST(TextInventory, ReferenceListsMatchTheCode)
{
    const std::string root = VELNORA_SOURCE_ROOT;
    const Tesk::Testing::TextInventory inventory = Tesk::Testing::BuildTextInventory(root);

    EXPECT_EQ(Tesk::Testing::FormatReferenceFile(inventory.pageTexts),
              ReadFile(root + "/" + Tesk::Testing::referencePageTexts));
    EXPECT_EQ(Tesk::Testing::FormatReferenceFile(inventory.messageTexts),
              ReadFile(root + "/" + Tesk::Testing::referenceMessageTexts));
    // A Translate call whose text the scan cannot see needs a rule in TextInventory.cpp.
    EXPECT_TRUE(inventory.unresolvedCalls.empty()) << ::testing::PrintToString(inventory.unresolvedCalls);
    EXPECT_TRUE(inventory.unwritableTexts.empty()) << ::testing::PrintToString(inventory.unwritableTexts);

    // The country list is translated whole; the home and play pages' buttons by the page pass.
    std::size_t countries = 0;
    for (const char* name :
         {"Afghanistan", "Aland Islands", "Yugoslavia", "Zimbabwe", "Virgin Islands (U.S.)"})
        countries += Holds(inventory.messageTexts, name) ? 1 : 0;
    EXPECT_EQ(countries, 5u);
    EXPECT_TRUE(Holds(inventory.pageTexts, "Play Phrases"));
    EXPECT_TRUE(Holds(inventory.pageTexts, "- Listen to phrase -"));
    EXPECT_FALSE(Holds(inventory.pageTexts, "Learning_Native")); // replaced before translation
}

// Each way a text reaches Translate, in a small source tree of its own.
TEST(TextInventory, ScanFindsEveryKindOfTranslatedCall)
{
    Tesk::Testing::ScratchFolder root;
    ASSERT_TRUE(root.IsValid());
    WriteFile(root.Path("app/Sample.cpp"), R"(#include "core/text/Translate.h"
#define NOT_A_CALL Translate(L"in a macro line")
namespace
{
const wchar_t* const stored = L"A stored "
                              L"text";
String Label(const wchar_t* english) { return Tesk::EscapeHtml(Tesk::Translate(String(english))); }
String Button(const String& colour, const wchar_t* label) { return colour + Label(label); }
bool Same(const String& a, const wchar_t* english) { return a == english || a == Tesk::Translate(english); }
} // namespace
void Page(bool on)
{
    // Translate(L"in a comment")
    /* Translate(L"in a block") */
    page << Tesk::Translate(L"Direct \"quoted\"\u00e9") << Translate(String(L"Wrapped"));
    page << Tesk::Translate(Tesk::String(L"Named")) << Translate(stored);
    page << Label(L"By a wrapper") << Button(colour, L"By a wrapper's wrapper");
    page << Label(on ? L"Either" : L"Or");
    if (Same(decision, L"Second parameter")) {}
    page.Translate(dictionary);
    page << Translate(made);
}
)");
    WriteFile(
        root.Path("shell/forms/CountryList.cpp"),
        "const Country countries[] = {\n    {L\"Atlantis\", L\"AT\"},\n    {L\"Lemuria\", L\"LM\"},\n};\n");
    WriteFile(root.Path("resources/Local Web/home.htm"),
              "<div class=\"content\">\n\t<h3>Level</h3>\n\t<h3>Pick one</h3>\n"
              "\t<input class=\"b\" type=\"submit\" name=\"Decision\" value=\"Go\" />\n"
              "\t<input type=\"hidden\" name=\"src\" value=\"home.htm\" />\n</div>\n");
    WriteFile(root.Path("resources/Local Web/other.htm"), "<h3>Not translated by the page pass</h3>\n");

    const Tesk::Testing::TextInventory inventory = Tesk::Testing::BuildTextInventory(root.Path());

    EXPECT_EQ(inventory.pageTexts, (std::vector<std::string>{"Go", "Pick one"}));
    for (const char* text : {"Direct \"quoted\"\xC3\xA9", "Wrapped", "Named", "A stored text", "By a wrapper",
                             "By a wrapper's wrapper", "Either", "Or", "Second parameter", "Atlantis",
                             "Lemuria", "Velnora Lesson Reminder for "})
        EXPECT_TRUE(Holds(inventory.messageTexts, text)) << text;
    for (const char* text : {"in a macro line", "in a comment", "in a block", "AT", "english", "label"})
        EXPECT_FALSE(Holds(inventory.messageTexts, text)) << text;
    EXPECT_EQ(inventory.unresolvedCalls, (std::vector<std::string>{"app/Sample.cpp:21: Translate(made)"}));
    // A text with a double quote has no place in a translation file and is reported.
    EXPECT_EQ(inventory.unwritableTexts, (std::vector<std::string>{"Direct \"quoted\"\xC3\xA9"}));
    EXPECT_EQ(Tesk::Testing::FormatReferenceFile({"Go", "Say \"hi\"", "Tab\tbed "}),
              "\"Go\"\t\"Go\"\n\"Tab\tbed \"\t\"Tab\tbed \"\n");
}

} // namespace TextInventoryTestCases
