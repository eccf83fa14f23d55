#pragma once

// The word splitting shared by course-script lines and verb-file lines: blanks and tabs
// separate words, a double-quoted run is one word without its quotes, and two double quotes
// in a row give one empty word. Both readers need the same rule, so it lives in one place.

#include "core/text/String.h"

#include <vector>

namespace Tesk
{

// Replaces words with the words of line, in order.
void SplitScriptWords(const String& line, std::vector<String>& words);

// Replaces entries with the comma-separated entries of text: runs of commas give no empty
// entry, and blanks belong to the entries ("Verb" person and tense lists).
void SplitAtCommas(const String& text, std::vector<String>& entries);

} // namespace Tesk
