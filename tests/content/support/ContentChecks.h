#pragma once

#include <locale>
#include <regex>
#include <string>
#include <vector>

namespace Tesk::Testing
{

/** The five languages the interface is translated into (English is the code's own). */
inline const char* const translatedLanguages[] = {"Dutch", "French", "German", "Italian", "Spanish"};

/** The faults of one shipped translation file's bytes: every line that is not exactly two words
    (one word, or three or more, as a stray quote makes: the loader would map the text to itself),
    every word that holds a double quote, and every expected text without an entry. Each problem
    is one line of text, "line N: ..." or "missing: ...". */
std::vector<std::string> CheckTranslationFile(const std::string& bytes,
                                              const std::vector<std::string>& expected);

/** Families whose buttons send each language's own words (the learning-language choice is read
    with the native language's table of language names): their sent values are not compared. */
inline const char* const familiesSendingOwnWords[] = {"learning"};

/** What one template family (name_<Language>.htm in the page folder) gets wrong: a missing
    language, a file whose form targets, field names, hidden values, sent values (of choices and
    labelled buttons) or marker lines differ from the English file's, and files whose visible texts are still
   the English ones. */
struct FamilyReport
{
    std::vector<std::string> missingLanguages;
    std::vector<std::string> differences;  // "German: field names ..."
    std::vector<std::string> stillEnglish; // languages whose file shows English texts
};

/** The families of the page folder: every name with a name_<Language>.htm file, sorted. */
std::vector<std::string> TemplateFamilies(const std::string& pageFolder);

FamilyReport CheckTemplateFamily(const std::string& pageFolder, const std::string& family);

/** One pattern of a never-list, with its text and the "file:line" it came from. */
struct NeverPattern
{
    std::wregex pattern;
    std::string text;
    std::string origin;
};

/** A locale whose character classes know the letters beyond ASCII: C.UTF-8 where the system has
    it, else the classic one. */
std::locale TextLocale();

/** Reads a never-list: one ECMAScript regular expression a line, UTF-8, lines that are empty or
    begin with "#" skipped. name is the file's name in folder, for the patterns' origins. A failure
    text (unreadable file, a line that is no regular expression), empty on success. */
std::string ReadNeverList(const std::string& folder, const std::string& name,
                          std::vector<NeverPattern>& patterns);

} // namespace Tesk::Testing
