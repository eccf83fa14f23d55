#pragma once

// Reads verb files into a verb table. A verb file declares tables of regular prefixes and
// suffixes per tense, the tenses whose stem is the whole infinitive, and the verbs built from
// them; an irregular verb overrides single tenses of its prefixes, stems or suffixes.
//
//   REGULAR_SUFFIXES                       a section: TENSE lines until a line without words
//   TENSE Present o as a amos áis an
//
//   ROOT_INFINITVE Future                  later verbs of this file use the infinitive as stem
//   REGULAR "hablar" "habl"                infinitive and root
//   IRREGULAR "tener" "ten"                then override lines until an empty line
//   STEM Present teng tien tien ten ten tien
//
// Messages that point at a line end in " in " + path + " at line " + number. Files arrive in
// downloaded bundles, so every shape of line ends in a message or is ignored, never in a crash.
//
// One reader per file and thread; the table is the caller's to guard.

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "course/verbs/VerbTable.h"

#include <vector>

namespace Tesk
{

class TextTokenizer;

// Reads every "*.txt" file of the folder, in name order, and adds each verb declared in them
// to the table, which is not emptied first. The first failure stops the reading (no further
// line, no further file) and is returned; the verbs stored before it stay in the table. A
// folder without such a file (or no folder) gives "No script files found in" and the folder.
[[nodiscard]] ErrorInfo* ReadVerbFiles(const String& folder, VerbTable& table);

// The reading of one file: its tables, its root-infinitive tenses and its line count live
// exactly as long as the file is read.
class VerbFileReader
{
public:
    VerbFileReader(const String& path, VerbTable& table);

    // Reads the whole file; none on success.
    [[nodiscard]] ErrorInfo* Read();
    // Reads text as the file's content, with the same messages; the disc is not read, and the
    // path only names the file in messages. An empty text fails as an empty file does.
    [[nodiscard]] ErrorInfo* ReadText(const String& text);

private:
    // Tense -> six forms, for the tenses that the file declared (an empty list for the others).
    struct FormTable
    {
        std::vector<String> forms[TenseCount];

        bool Has(int tense) const { return !forms[tense].empty(); }
        bool IsEmpty() const;
    };

    enum class Section
    {
        None,
        Prefixes,
        Suffixes
    };

    [[nodiscard]] ErrorInfo* ReadSectionLine(const std::vector<String>& words);
    [[nodiscard]] ErrorInfo* ReadRegular(const std::vector<String>& words);
    [[nodiscard]] ErrorInfo* ReadIrregular(const std::vector<String>& words);
    // Reads the next line into line and words; false at the end of the file.
    bool NextLine(String& line, std::vector<String>& words);

    [[nodiscard]] ErrorInfo* LineError(const wchar_t* message) const;
    // Adds the verb to the table: for every tense and person the prefix, the stem and the suffix.
    // A tense that stems does not hold takes the file's stem for it (root or infinitive).
    void Store(const String& infinitive, const String& root, const FormTable& prefixTable,
               const FormTable& stems, const FormTable& suffixTable);

    String path;
    VerbTable& table;
    FormTable prefixes;
    FormTable suffixes;
    bool rootInfinitive[TenseCount] = {};
    Section section = Section::None;
    int lineNumber = 0;
    String location;                // " in " + path + " at line "
    TextTokenizer* lines = nullptr; // the lines of the file being read, only during ReadText
};

} // namespace Tesk
