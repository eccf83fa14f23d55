#pragma once

#include "core/containers/Map.h"
#include "core/text/String.h"

namespace Tesk
{

// Translation of the user-interface texts. Every text the application shows is written in
// English in the code and passes through Translate on its way to a page, a message box or a
// notification; a text without an entry is shown unchanged.
//
// Translation file format: UTF-8 (with or without a byte-order mark, or one of the marked 16-
// and 32-bit encodings the text reader detects), lines ending in CR, LF or CR LF, one entry per
// line. Words are separated by blanks and tabs; a text in double quotes is one word (its blanks
// included, the quotes not), and "" is an empty word; a word cannot hold a double quote. A line
// of two words maps the first (the English text) to the second; a line of one word, or of three
// or more, maps its first word to itself; a line without words is ignored. Of several entries
// for one text the first read wins, across all the files loaded into one dictionary.
//
// Threads: Translate may run on any thread at any time, also while another thread loads. The
// dictionary it consults is a private copy that a load builds in full and then publishes in one
// atomic step; a reader keeps the copy it started with alive until it is done, so a reload never
// frees or changes a dictionary under a reader. Loading is done by one thread at a time.

/** The translation of text in the current dictionary, or a copy of text when there is no
    dictionary or no entry for it. Exact, case-sensitive look-up; never throws. */
String Translate(const String& text);

/** Adds the entries of the translation file at path to dictionary (an entry whose English text
    is already there is left out), then makes a copy of the whole dictionary the one Translate
    consults. A file that cannot be opened is logged and changes nothing; a read error part-way
    is logged and the entries read so far are kept and published. The dictionary stays the
    caller's; Translate never reads it directly. */
void LoadTranslations(const String& path, Map<String, String>* dictionary);

/** Makes a copy of dictionary the one Translate consults, or none when it is null (every text
    then stays English). An owner that empties its dictionary and loads no file for a language,
    as for English, calls this so that the emptied dictionary takes effect. */
void UseTranslations(const Map<String, String>* dictionary);

} // namespace Tesk
