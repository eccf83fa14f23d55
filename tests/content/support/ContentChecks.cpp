/*
 * Checks content on disk or in memory: the bytes of a translation file, page templates kept in one
 * file per language, and lists of regular expressions. Faults in translations and templates are
 * gathered and returned together, while ReadNeverList stops at the first line it cannot use. For
 * templates the English file is the reference: small helpers cut a page into attribute values,
 * marker lines and visible texts, and CheckTemplateFamily compares the results for each other
 * language with the English ones. The markup helpers read one line at a time, so an element counts
 * only when it opens and closes on the same line. TemplateFamilies finds the family names that
 * CheckTemplateFamily takes.
 */
#include "tests/content/support/ContentChecks.h"

#include "core/text/String.h"
#include "pages/text/FormatablePage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace Tesk::Testing
{

namespace
{

/** The words of a translation line as the loader splits them, and whether a quote stood inside
    a word or was left open (the loader would then split the line differently from its look). */
std::vector<std::string> Words(const std::string& line, bool& strayQuote)
{
    std::vector<std::string> words;
    strayQuote = false;
    std::size_t i = 0;
    while (i < line.size())
    {
        if (line[i] == ' ' || line[i] == '\t')
        {
            ++i;
            continue;
        }
        // A quoted word may hold blanks and may be empty: "" gives an empty word, which is how
        // CheckTranslationFile can tell an empty translation from a missing one.
        if (line[i] == '"')
        {
            const std::size_t close = line.find('"', i + 1);
            // With no closing quote the rest of the line becomes the last word, blanks included,
            // and the scan ends there.
            if (close == std::string::npos)
            {
                strayQuote = true;
                words.push_back(line.substr(i + 1));
                return words;
            }
            words.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            // The rest is read as a word of its own on the next round, so "text"more gives the two
            // words text and more. Without the flag such a line would pass for a key and its
            // translation.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t')
                strayQuote = true; // "text"more
            continue;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
        {
            if (line[i] == '"')
                strayQuote = true; // te"xt
            ++i;
        }
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Binary mode keeps the bytes as they are, carriage returns included, so those who split the
// result into lines must deal with a trailing \r. A file that cannot be opened reads as empty
// text, which is why CheckTemplateFamily tests for the file first.
std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Unlike translatedLanguages this list includes English, because the names also serve as file name
// suffixes and English has template files too.
const char* const languages[] = {"English", "Dutch", "French", "German", "Italian", "Spanish"};

/** The elements ("<...>") of a line, in order. */
std::vector<std::string> Elements(const std::string& line)
{
    std::vector<std::string> elements;
    // Setting open to the closing bracket makes the next search start just behind it: in "<a><b>"
    // the first element ends at 2 and the second is found at 3. A "<" that is never closed ends
    // the search.
    for (std::size_t open = line.find('<'); open != std::string::npos; open = line.find('<', open + 1))
    {
        const std::size_t close = line.find('>', open);
        if (close == std::string::npos)
            break;
        elements.push_back(line.substr(open, close - open + 1));
        open = close;
    }
    return elements;
}

/** The line without its elements. */
std::string WithoutElements(const std::string& line)
{
    std::string text;
    std::size_t from = 0;
    // Copies the stretches between elements: for "a<b>c" the loop adds "a" and moves from to 4,
    // and the return adds "c". An unclosed "<" stays in the text with all that follows it.
    for (std::size_t open = line.find('<'); open != std::string::npos; open = line.find('<', from))
    {
        const std::size_t close = line.find('>', open);
        if (close == std::string::npos)
            break;
        text += line.substr(from, open - from);
        from = close + 1;
    }
    return text + line.substr(std::min(from, line.size()));
}

/** The values of attribute="..." of the elements that hold one of filters (all elements when
    there is none), in order. */
std::vector<std::string> Attributes(const std::string& page, const std::string& attribute,
                                    const std::vector<std::string>& filters)
{
    std::vector<std::string> values;
    std::istringstream lines(page);
    std::string line;
    // The opening quote belongs to the mark, so an attribute written without quotes or with single
    // quotes is not found.
    const std::string mark = attribute + "=\"";
    while (std::getline(lines, line))
    {
        for (const std::string& element : Elements(line))
        {
            // A filter is a plain substring of the element, so it can name the tag ("<form") or an
            // attribute with its value (type="hidden").
            const bool chosen =
                filters.empty() ||
                std::any_of(filters.begin(), filters.end(),
                            [&](const std::string& f) { return element.find(f) != std::string::npos; });
            // Meta elements also carry a name attribute; without this test those would be counted
            // among the field names of the page.
            if (!chosen || element.rfind("<meta", 0) == 0)
                continue;
            // The attribute itself, not the end of a longer name (a "name" inside "classname").
            std::size_t at = element.find(mark);
            while (at != std::string::npos && at > 0 && element[at - 1] != ' ' && element[at - 1] != '\t')
                at = element.find(mark, at + 1);
            if (at == std::string::npos)
                continue;
            const std::size_t from = at + mark.size();
            // The value runs to the next double quote. An empty value is kept as an empty entry,
            // so it still takes its place in the comparison, while a value without a closing quote
            // adds nothing.
            const std::size_t quote = element.find('"', from);
            if (quote != std::string::npos)
                values.push_back(element.substr(from, quote - from));
        }
    }
    return values;
}

/** The lines the page code looks for or keeps: those that hold markup only (no visible text),
    trimmed; the html element's lang attribute is the language's own. */
std::vector<std::string> MarkerLines(const std::string& page)
{
    std::vector<std::string> markers;
    std::istringstream lines(page);
    std::string line;
    while (std::getline(lines, line))
    {
        // The page was read in binary mode, so a file with Windows line ends still has its \r
        // here; left in, it would count as text and rule the line out as a marker.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string text = WithoutElements(line);
        // Buttons show their label in the value: translated like any text.
        if (text.find_first_not_of(" \t") != std::string::npos || line.find("<html") != std::string::npos ||
            line.find("type=\"submit\"") != std::string::npos || line.find("<button") != std::string::npos)
            continue;
        // Only the indentation is dropped, so files may indent differently, while blanks at the
        // end of a line still count. A blank line has no first character and is left out.
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos)
            markers.push_back(line.substr(first));
    }
    return markers;
}

/** The first place where found differs from expected, as "item N: x instead of y". */
std::string FirstDifference(const std::vector<std::string>& found, const std::vector<std::string>& expected)
{
    // For found {a, b} and expected {a, c, d} the loop stops at index 1, giving: item 2: "b"
    // instead of "c". When one list is the beginning of the other, the shorter one shows as
    // nothing. Meant for lists that differ, since equal ones would give nothing on both sides.
    std::size_t i = 0;
    while (i < found.size() && i < expected.size() && found[i] == expected[i])
        ++i;
    const auto at = [](const std::vector<std::string>& items, std::size_t k)
    { return k < items.size() ? "\"" + items[k] + "\"" : std::string("nothing"); };
    return "item " + std::to_string(i + 1) + ": " + at(found, i) + " instead of " + at(expected, i);
}

/** What the page translation would see as visible texts, and the title. */
std::set<std::string> VisibleTexts(const std::string& page)
{
    // A set, so a text repeated on the page counts once and its place on the page plays no part.
    std::set<std::string> texts;
    for (const Tesk::String& text :
         FormatablePage(Tesk::String::FromUTF8(page.data(), page.size())).TextsToTranslate())
        texts.insert(text.ToStdString());
    const std::size_t title = page.find("<title>");
    // Without an opening tag titleEnd takes the npos of title, so the one test below covers a
    // missing opening tag as well as a missing closing one. The 7 is the length of "<title>".
    const std::size_t titleEnd = title == std::string::npos ? title : page.find("</title>", title);
    if (titleEnd != std::string::npos)
        texts.insert(page.substr(title + 7, titleEnd - title - 7));
    return texts;
}

// Counts runs of characters between whitespace, so punctuation standing alone is a word too.
std::size_t WordCount(const std::string& text)
{
    std::istringstream words(text);
    std::string word;
    std::size_t count = 0;
    while (words >> word)
        ++count;
    return count;
}

} // namespace

std::vector<std::string> CheckTranslationFile(const std::string& bytes,
                                              const std::vector<std::string>& expected)
{
    std::vector<std::string> problems;
    std::set<std::string> keys;
    // A leading UTF-8 byte order mark is cut off; otherwise it would become part of the first key
    // and that text would be reported as missing.
    std::string text = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? bytes.substr(3) : bytes;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        bool strayQuote = false;
        const std::vector<std::string> words = Words(line, strayQuote);
        // Blank lines are passed over but were already counted, so the reported numbers match
        // those of an editor.
        if (words.empty())
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        // A line gets at most one problem, and the order matters: a stray quote makes the word
        // count unreliable, and words[1] may be read only once the count is known to be 2.
        if (strayQuote)
            problems.push_back(where + "a double quote inside a word: " + line);
        else if (words.size() != 2)
            problems.push_back(where + std::to_string(words.size()) + " words: " + line);
        else if (words[1].empty())
            problems.push_back(where + "an empty translation: " + line);
        // The loader keeps the first entry of a text, whatever the line's shape.
        keys.insert(words[0]);
    }
    // Keys of faulty lines were stored as well, so a text whose line is already reported is not
    // also called missing.
    for (const std::string& wanted : expected)
        if (keys.count(wanted) == 0)
            problems.push_back("missing: " + wanted);
    return problems;
}

std::vector<std::string> TemplateFamilies(const std::string& pageFolder)
{
    std::set<std::string> families;
    // A folder that does not exist or cannot be read makes the iterator throw
    // std::filesystem::filesystem_error.
    for (const auto& entry : fs::directory_iterator(pageFolder))
    {
        const std::string name = entry.path().filename().string();
        for (const char* language : languages)
        {
            const std::string suffix = std::string("_") + language + ".htm";
            // The name must be longer than the suffix, so "_Dutch.htm" alone gives no family. For
            // "login_Dutch.htm" the suffix takes 10 of 15 characters, leaving "login"; the set
            // merges the same family found in several languages.
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                families.insert(name.substr(0, name.size() - suffix.size()));
        }
    }
    return {families.begin(), families.end()};
}

FamilyReport CheckTemplateFamily(const std::string& pageFolder, const std::string& family)
{
    FamilyReport report;
    const auto fileOf = [&](const char* language)
    { return fs::path(pageFolder) / (family + "_" + language + ".htm"); };
    for (const char* language : languages)
        if (!fs::is_regular_file(fileOf(language)))
            report.missingLanguages.push_back(language);
    // Without the English file there is nothing to compare with, so the report holds the missing
    // languages only.
    if (!fs::is_regular_file(fileOf("English")))
        return report;

    const std::string english = ReadWhole(fileOf("English"));
    const std::set<std::string> englishTexts = VisibleTexts(english);
    // One thing to compare: its label in the report and the function that draws it from a page.
    // The member is a plain function pointer, so the lambdas in the table cannot capture anything.
    struct Aspect
    {
        const char* name;
        std::vector<std::string> (*of)(const std::string&);
    };
    const Aspect aspects[] = {
        {"form targets", [](const std::string& p) { return Attributes(p, "action", {"<form"}); }},
        {"field names", [](const std::string& p) { return Attributes(p, "name", {}); }},
        {"hidden values", [](const std::string& p) { return Attributes(p, "value", {"type=\"hidden\""}); }},
        // What a choice or a labelled button sends is what the handlers compare, whatever it shows.
        {"sent values",
         [](const std::string& p) {
             return Attributes(p, "value", {"<option", "<button", "type=\"radio\"", "type=\"checkbox\""});
         }},
        {"marker lines", MarkerLines},
    };
    for (const char* language : languages)
    {
        if (std::string(language) == "English" || !fs::is_regular_file(fileOf(language)))
            continue;
        const std::string page = ReadWhole(fileOf(language));
        for (const Aspect& aspect : aspects)
        {
            // The exemption finds its aspect by label, so the text "sent values" here and in the
            // table must stay the same. The other aspects are still compared for these families.
            const bool ownWords =
                std::any_of(std::begin(familiesSendingOwnWords), std::end(familiesSendingOwnWords),
                            [&](const char* name) { return family == name; });
            if (ownWords && std::string(aspect.name) == "sent values")
                continue;
            // Whole lists are compared, so a change of order or number counts as a difference too.
            // Only the first one of each aspect is reported.
            const std::vector<std::string> expected = aspect.of(english);
            const std::vector<std::string> found = aspect.of(page);
            if (found != expected)
                report.differences.push_back(std::string(language) + ": " + aspect.name + ", " +
                                             FirstDifference(found, expected));
        }
        // Texts of one or two words are let through, since short labels and names can rightly be
        // the same in two languages. From three words on, an exact match with an English text is
        // reported.
        for (const std::string& text : VisibleTexts(page))
            if (WordCount(text) >= 3 && englishTexts.count(text) != 0)
                report.stillEnglish.push_back(std::string(language) + ": " + text);
    }
    return report;
}

std::locale TextLocale()
{
    try
    {
        // The constructor throws std::runtime_error when the system does not know the name.
        return std::locale("C.UTF-8");
    }
    catch (const std::runtime_error&)
    {
        return std::locale::classic();
    }
}

// Patterns are added to those already in the vector, so several lists can be read into one. After
// a failure the patterns of the lines before the bad one remain there.
std::string ReadNeverList(const std::string& folder, const std::string& name,
                          std::vector<NeverPattern>& patterns)
{
    std::ifstream in(folder + "/" + name, std::ios::binary);
    if (!in)
        return "cannot read " + name;
    int number = 0;
    for (std::string line; std::getline(in, line);)
    {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only a "#" in the first column makes a comment; after a blank it is part of a pattern.
        // Skipped lines still count in number, so origin points at the real line.
        if (line.empty() || line[0] == '#')
            continue;
        NeverPattern entry;
        entry.text = line;
        entry.origin = name + ":" + std::to_string(number);
        try
        {
            // The locale must be set before the pattern is assigned: imbue discards a pattern
            // already compiled, and the character classes are resolved with the locale in force at
            // assign.
            entry.pattern.imbue(TextLocale());
            entry.pattern.assign(String(line.c_str()).CStr(), std::regex::ECMAScript);
        }
        catch (const std::regex_error&)
        {
            return entry.origin + ": not a regular expression: " + entry.text;
        }
        patterns.push_back(std::move(entry));
    }
    return {};
}

} // namespace Tesk::Testing
