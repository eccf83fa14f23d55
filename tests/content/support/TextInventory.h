#pragma once

#include <string>
#include <vector>

namespace Tesk::Testing
{

/** The English texts the program translates, found in its sources and page templates, in UTF-8.
    Both lists are sorted by byte and hold each text once. */
struct TextInventory
{
    /** What the page translation looks up in the templates it is applied to: ResStrings/L_html.txt. */
    std::vector<std::string> pageTexts;
    /** What passes through Tesk::Translate (messages, captions, labels of generated pages, hint
        sentences, level and tab names, the reminder text, the countries), less the page texts:
        ResStrings/L.txt. */
    std::vector<std::string> messageTexts;
    /** Translate calls whose argument the scan cannot resolve to a text and that no rule
        accounts for, as "file:line: argument". */
    std::vector<std::string> unresolvedCalls;
    /** Texts that the translation file format cannot hold (a double quote, a line break). */
    std::vector<std::string> unwritableTexts;
};

/** Scans the source tree at root (the repository's top folder). Deterministic; reads files only. */
TextInventory BuildTextInventory(const std::string& root);

/** The texts as a translation file that maps each to itself, one `"text"<TAB>"text"` line each,
    LF line ends, UTF-8 without a byte-order mark: a translator replaces the second word. */
std::string FormatReferenceFile(const std::vector<std::string>& texts);

/** Where the reference lists live, relative to the repository's top folder. */
inline const char* const referencePageTexts = "tests/content/reference/English_html.txt";
inline const char* const referenceMessageTexts = "tests/content/reference/English.txt";

} // namespace Tesk::Testing
