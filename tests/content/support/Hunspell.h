#pragma once

// Spelling checks against Debian's hunspell dictionaries, through the `hunspell` command
// (packages hunspell and hunspell-de-de, -en-gb, -es, -fr, -it, -nl, installed by scripts/setup.sh).
// For the content tests; one thread at a time.

#include <map>
#include <set>
#include <string>

namespace Tesk::Testing
{

/** The hunspell dictionary of a course language ("German" gives "de_DE"), or empty for another
    name. */
std::string HunspellDictionary(const std::string& language);

/** The words of text, as a speller sees them: runs of letters, an apostrophe inside a word (l'eau,
    all'aeroporto) kept; everything else (blanks, marks of punctuation, brackets, digits) separates. */
std::set<std::string> SpelledWords(const std::wstring& text);

/** Asks hunspell about each of words, one at a time, and enters in rejected, for each word that
    the dictionary does not take, the parts of it that hunspell rejects, as it reports them: the
    word itself, or a part that it split off of its own accord (at an apostrophe). Returns a failure
    text, empty on success: the dictionary or the command missing, or the command failing. */
std::string CheckSpelling(const std::string& dictionary, const std::set<std::string>& words,
                          std::map<std::string, std::set<std::string>>& rejected);

} // namespace Tesk::Testing
