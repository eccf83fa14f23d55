// The shipped help and FAQ texts, read as a learner meets them in each of the six languages: a
// button they name is written with no-break blanks, so that no line break can fall inside its
// name; the FAQ on
// learning another pair names the More page's entry for it; and the style sheet gives every
// going-back and going-on button of the help pages its fixed place, in every language.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace ShippedHelpTextsTestCases
{

namespace
{

// A blank no line may break at (U+00A0), in UTF-8. The reflow counts it as the one character it
// shows, where the entity would count six.
const char* const noBreakSpace = "\xc2\xa0";

const char* const languages[] = {"Dutch", "English", "French", "German", "Italian", "Spanish"};

const std::string localWeb = std::string(VELNORA_RESOURCES_SOURCE) + "/Local Web/";

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/** The language's translations of the program's texts, as the server hands them out: English to
    the language. Empty for English. */
std::map<std::string, std::string> Translations(const std::string& language)
{
    std::map<std::string, std::string> map;
    if (language == "English")
        return map;
    const std::string folder = std::string(VELNORA_RESOURCES_SOURCE) + "/../server/content/translations/" +
                               language + "/ResStrings/";
    for (const std::string& name : {language + "_html.txt", language + ".txt"})
    {
        std::istringstream lines(Read(folder + name));
        std::string line;
        while (std::getline(lines, line))
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const size_t tab = line.find("\"\t\"");
            if (line.size() < 5 || line.front() != '"' || line.back() != '"' || tab == std::string::npos)
                continue;
            map.emplace(line.substr(1, tab - 1), line.substr(tab + 3, line.size() - tab - 4));
        }
    }
    return map;
}

std::string InLanguage(const std::map<std::string, std::string>& translations, const std::string& english)
{
    const auto found = translations.find(english);
    return found == translations.end() ? english : found->second;
}

/** The labels of the page's submit buttons: their values, or their texts. */
std::vector<std::string> ButtonLabels(const std::string& page)
{
    std::vector<std::string> labels;
    for (size_t at = page.find("type=\"submit\""); at != std::string::npos;
         at = page.find("type=\"submit\"", at + 1))
    {
        const size_t tagEnd = page.find('>', at);
        const size_t value = page.find("value=\"", at);
        if (value != std::string::npos && value < tagEnd)
            labels.push_back(page.substr(value + 7, page.find('"', value + 7) - value - 7));
    }
    for (size_t at = page.find("<button"); at != std::string::npos; at = page.find("<button", at + 1))
    {
        const size_t open = page.find('>', at);
        labels.push_back(page.substr(open + 1, page.find("</button>", open) - open - 1));
    }
    return labels;
}

/** Whether the page template is one language's copy ("voices_French.htm"). */
bool IsOfALanguage(const std::string& name)
{
    for (const char* language : languages)
    {
        const std::string ending = std::string("_") + language + ".htm";
        if (name.size() > ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    }
    return false;
}

/** The labels the program writes into its pages itself, which no template holds. */
const char* const writtenLabels[] = {
    "Previous App Help", "Next App Help",      "Leave Help",        "Previous Page", "Next Page",
    "Previous FAQ",      "Next FAQ",           "Get Help",          "Course Index",  "Easier Lesson",
    "Next Lesson",       "Quit Course",        "Switch Languages",  "Play Audio",    "Spoken Slower",
    "Spoken Faster",     "More Thinking Time", "Less Thinking Time"};

/** Every button label of more than one word a speaker of the language meets: those of the
    language's own templates, those of the shared templates and those the program writes, both
    through the translations. The FAQ index's buttons are the FAQs' headings, not names quoted. */
std::set<std::string> MultiWordLabels(const std::string& language)
{
    const std::map<std::string, std::string> translations = Translations(language);
    std::set<std::string> labels;
    for (const char* label : writtenLabels)
        labels.insert(InLanguage(translations, label));
    for (const auto& entry : std::filesystem::directory_iterator(localWeb))
    {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".htm" || name.rfind("faqindex_", 0) == 0)
            continue;
        const bool own = name.find("_" + language + ".htm") != std::string::npos;
        if (!own && IsOfALanguage(name))
            continue;
        for (const std::string& label : ButtonLabels(Read(entry.path().string())))
            labels.insert(own ? label : InLanguage(translations, label));
    }
    std::set<std::string> multiWord;
    for (const std::string& label : labels)
        if (label.find(' ') != std::string::npos)
            multiWord.insert(label);
    return multiWord;
}

/** The help and FAQ texts of the language, by file name. */
std::vector<std::string> HelpTexts(const std::string& language)
{
    const std::string faqs = language == "English" ? localWeb : localWeb + language + "/";
    std::vector<std::string> files = {localWeb + "help_" + language + ".txt"};
    for (int number = 1; std::filesystem::is_regular_file(faqs + "faq" + std::to_string(number) + ".txt");
         ++number)
        files.push_back(faqs + "faq" + std::to_string(number) + ".txt");
    return files;
}

bool IsWordCharacter(char c)
{
    return static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c)) != 0;
}

/** Where the label's words stand in the text with a breakable blank (a blank, tab or line end)
    between two of them, as whole words; npos when nowhere. */
size_t FindBreakable(const std::string& text, const std::string& label)
{
    std::vector<std::string> words;
    std::istringstream split(label);
    for (std::string word; split >> word;)
        words.push_back(word);
    for (size_t at = text.find(words[0]); at != std::string::npos; at = text.find(words[0], at + 1))
    {
        if (at > 0 && IsWordCharacter(text[at - 1]))
            continue;
        size_t end = at + words[0].size();
        bool matches = true;
        for (size_t w = 1; w < words.size() && matches; ++w)
        {
            const size_t gap = end;
            while (end < text.size() &&
                   (text[end] == ' ' || text[end] == '\t' || text[end] == '\r' || text[end] == '\n'))
                ++end;
            matches = end > gap && text.compare(end, words[w].size(), words[w]) == 0;
            end += words[w].size();
        }
        if (matches && (end >= text.size() || !IsWordCharacter(text[end])))
            return at;
    }
    return std::string::npos;
}

} // namespace

TEST(ShippedHelpTexts, NoButtonTheyNameCanBeSplitAcrossTwoLines)
{
    for (const char* language : languages)
    {
        const std::set<std::string> labels = MultiWordLabels(language);
        ASSERT_FALSE(labels.empty()) << language;
        for (const std::string& file : HelpTexts(language))
        {
            std::istringstream lines(Read(file));
            std::string line;
            while (std::getline(lines, line))
            {
                // Headings are not reflowed, and the FAQ headings are the FAQ index's buttons.
                if (line.find("<h2>") != std::string::npos)
                    continue;
                for (const std::string& label : labels)
                    EXPECT_EQ(FindBreakable(line, label), std::string::npos)
                        << std::filesystem::path(file).filename() << " (" << language << "): \"" << label
                        << "\" with a breakable blank in: " << line;
            }
        }
    }
}

TEST(ShippedHelpTexts, FindBreakableFindsOnlyWholeNamesWithAPlainBlank)
{
    const struct
    {
        const char* text;
        bool found;
    } cases[] = {
        {"Press Next App Help to go on.", true},
        {"Press Next App\r\nHelp to go on.", true},
        {"Press Next\xc2\xa0"
         "App\xc2\xa0"
         "Help to go on.",
         false},
        {"Press Next App Helper.", false},
        {"Press ANext App Help.", false},
        {"Press Next app help.", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindBreakable(c.text, "Next App Help") != std::string::npos, c.found) << c.text;
}

TEST(ShippedHelpTexts, TheFaqOnAnotherPairNamesTheMorePagesEntryForIt)
{
    for (const char* language : languages)
    {
        // The entry's label as the language's More page shows it.
        std::string entry;
        for (const std::string& label : ButtonLabels(Read(localWeb + "customise_" + language + ".htm")))
            if (label == InLanguage(Translations(language), "Learn Another Language"))
                entry = label;
        ASSERT_FALSE(entry.empty()) << language << ": the More page has no entry to learn another language";

        std::string nonBreaking = entry;
        for (size_t at = nonBreaking.find(' '); at != std::string::npos; at = nonBreaking.find(' ', at))
            nonBreaking.replace(at, 1, noBreakSpace);
        const std::string faq = Read(HelpTexts(language).back());
        EXPECT_NE(faq.find("<h2>"), std::string::npos) << language;
        EXPECT_NE(faq.find(nonBreaking), std::string::npos) << language << ": " << faq;
    }
}

TEST(ShippedHelpTexts, EveryBackAndOnButtonOfTheHelpPagesHasItsPlaceInTheStyleSheet)
{
    const std::string sheet = Read(localWeb + "styles.css");
    // The rule whose selectors name the labels: the text between the rule's first selector and
    // its opening brace that holds grid-column, the place it sets.
    const auto rule = [&](const std::string& label) -> std::string
    {
        const size_t at = sheet.find(".button-block input[value=\"" + label + "\"]");
        if (at == std::string::npos)
            return "(none)";
        const size_t open = sheet.find('{', at);
        const size_t close = sheet.find('}', open);
        return sheet.substr(open, close - open);
    };
    const struct
    {
        const char* label;
        const char* place;
    } buttons[] = {
        {"Previous App Help", "grid-column: 1 / span 3"},
        {"Previous Page", "grid-column: 1 / span 3"},
        {"Previous FAQ", "grid-column: 1 / span 3"},
        {"Easier Lesson", "grid-column: 1 / span 3"},
        {"Next App Help", "grid-column: 4 / span 3"},
        {"Next Page", "grid-column: 4 / span 3"},
        {"Next FAQ", "grid-column: 4 / span 3"},
        {"Next Lesson", "grid-column: 4 / span 3"},
        {"Leave Help", "grid-column: 1 / -1"},
        {"FAQs", "grid-column: 1 / -1"},
    };
    for (const char* language : languages)
    {
        const std::map<std::string, std::string> translations = Translations(language);
        for (const auto& button : buttons)
        {
            const std::string label = InLanguage(translations, button.label);
            EXPECT_NE(rule(label).find(button.place), std::string::npos)
                << language << " \"" << label << "\": " << rule(label);
        }
    }
}

} // namespace ShippedHelpTextsTestCases
