/*
 * Builds complete conjugations from verb files. A file is drawn as one stream of lines: its
 * sections fill the prefix and suffix tables, and a later verb line joins those with its own words
 * into finished forms. Each verb uses the tables as they stand at its line, so sections and
 * ROOT_INFINITVE lines affect only the verbs below them. The first error ends the reading, and
 * verbs stored before it stay in the table.
 */
#include "course/verbs/VerbFileReader.h"

#include "core/files/BaseFile.h"
#include "core/files/Directory.h"
#include "core/text/TextTokenizer.h"
#include "course/script/ScriptWords.h"

#include <cstdint>
#include <cwchar>

namespace Tesk
{

namespace
{
bool Is(const String& word, const wchar_t* keyword)
{
    return std::wcscmp(word.CStr(), keyword) == 0;
}

const wchar_t* const blankLineNeeded =
    L"After an IRREGULAR declaration last line of file must be a blank line";
} // namespace

ErrorInfo* ReadVerbFiles(const String& folder, VerbTable& table)
{
    DiscDirectory directory(folder, 0, L"*.txt");
    String name;
    FileDate date;
    std::uint64_t size = 0;
    ErrorInfo* error = nullptr;
    if (!directory.GetFirstEntry(name, date, size, error))
    {
        // A folder that is missing reads as one without verb files.
        delete error;
        return MakeErrorInfo(String(L"No script files found in"), folder);
    }
    do
    {
        // A new reader for each file keeps the sections of one file from reaching the next; only
        // the verb table is common to them.
        VerbFileReader reader(folder + GetPathSeparator() + name, table);
        if (ErrorInfo* failure = reader.Read())
            return failure;
    } while (directory.GetNextEntry(name, date, size, error));
    return error;
}

bool VerbFileReader::FormTable::IsEmpty() const
{
    for (const std::vector<String>& tense : forms)
    {
        if (!tense.empty())
            return false;
    }
    return true;
}

VerbFileReader::VerbFileReader(const String& filePath, VerbTable& verbTable)
    : path(filePath), table(verbTable)
{
    location << L" in " << path << L" at line ";
}

ErrorInfo* VerbFileReader::Read()
{
    ReadableFile file(path);
    if (ErrorInfo* error = file.Open())
        return error;
    String text;
    if (ErrorInfo* error = file.ReadText(text))
        return error;
    return ReadText(text);
}

ErrorInfo* VerbFileReader::ReadText(const String& text)
{
    if (text.IsEmpty())
        return MakeErrorInfo(String(L"Unexpected end of file when reading from"), path);
    TextTokenizer fileLines(text);
    fileLines.lineMode = true;
    // ReadIrregular draws the rest of its block from this same tokenizer through NextLine. The
    // tokenizer is local, so the pointer is good only during this call and is reset at the end.
    lines = &fileLines;

    ErrorInfo* result = nullptr;
    String line;
    std::vector<String> words;
    while (result == nullptr && NextLine(line, words))
    {
        // Inside a section no keyword is recognised until a blank line: a REGULAR line right after
        // a TENSE row fails as bad syntax.
        if (section != Section::None)
        {
            result = ReadSectionLine(words);
            continue;
        }
        if (words.empty())
            continue;
        const String& keyword = words[0];
        if (Is(keyword, L"REGULAR_PREFIXES"))
            section = Section::Prefixes;
        else if (Is(keyword, L"REGULAR_SUFFIXES"))
            section = Section::Suffixes;
        else if (Is(keyword, L"ROOT_INFINITVE"))
        {
            if (words.size() != 2)
                result = LineError(L"ROOT_INFINITVE needs tense ");
            else
            {
                // A word that names no tense can never match a tense, so it is dropped here.
                const Tense tense = TenseFromName(words[1]);
                if (tense != InvalidTense)
                    rootInfinitive[tense] = true;
            }
        }
        else if (Is(keyword, L"REGULAR"))
            result = ReadRegular(words);
        else if (Is(keyword, L"IRREGULAR"))
            result = ReadIrregular(words);
        // COMMENT and every other first word: the line says nothing to the reader.
    }
    lines = nullptr;
    return result;
}

bool VerbFileReader::NextLine(String& line, std::vector<String>& words)
{
    if (!lines->GetNextToken(line, 0))
        return false;
    // Counting here, where both ReadText and ReadIrregular get their lines, keeps the numbers in
    // messages right after an irregular block.
    ++lineNumber;
    SplitScriptWords(line, words);
    return true;
}

ErrorInfo* VerbFileReader::ReadSectionLine(const std::vector<String>& words)
{
    if (words.empty())
    {
        section = Section::None;
        return nullptr;
    }
    // TENSE, the tense and six persons make eight words; a person without an affix is written as
    // "" to keep the count.
    if (words.size() != 8 || !Is(words[0], L"TENSE"))
        return LineError(L"Bad syntax at line ");
    const Tense tense = TenseFromName(words[1]);
    if (tense == InvalidTense)
        return LineError(L"Bad tense at line ");
    FormTable& target = section == Section::Prefixes ? prefixes : suffixes;
    // The tables are not cleared between sections, so a tense given by an earlier section of the
    // same kind is refused too.
    if (target.Has(tense))
        return LineError(L"Tense already present at line ");
    target.forms[tense].assign(words.begin() + 2, words.end());
    return nullptr;
}

ErrorInfo* VerbFileReader::ReadRegular(const std::vector<String>& words)
{
    if (prefixes.IsEmpty() && suffixes.IsEmpty())
        return LineError(L"No prefixes or suffixes declared yet at line ");
    if (words.size() != 3)
        return LineError(L"Regular or irregular verb needs quoted infinitive and root ");
    // The empty stem table makes each tense fall back on the root or the infinitive.
    Store(words[1], words[2], prefixes, FormTable(), suffixes);
    return nullptr;
}

ErrorInfo* VerbFileReader::ReadIrregular(const std::vector<String>& words)
{
    if (words.size() != 3)
        return LineError(L"Regular or irregular verb needs quoted infinitive and root ");
    const String infinitive = words[1];
    const String root = words[2];

    // The overrides change this verb only: they go into copies of the file's tables.
    FormTable verbPrefixes = prefixes;
    FormTable verbSuffixes = suffixes;
    FormTable stems;

    String line;
    std::vector<String> overrideWords;
    while (NextLine(line, overrideWords))
    {
        if (overrideWords.empty())
        {
            // Only a blank line stores the verb; a bad override or the end of the file returns
            // without adding it.
            Store(infinitive, root, verbPrefixes, stems, verbSuffixes);
            // A line of blanks ends the block, but the file's author meant an empty line.
            return line.IsEmpty() ? nullptr : MakeErrorInfo(String(blankLineNeeded));
        }
        const String& keyword = overrideWords[0];
        const bool isPrefix = Is(keyword, L"PREFIXES");
        const bool isStem = Is(keyword, L"STEM");
        const bool isSuffix = Is(keyword, L"SUFFIXES");
        // Other first words are passed over, even REGULAR and IRREGULAR, so no new verb starts
        // before the blank line.
        if (!isPrefix && !isStem && !isSuffix)
            continue;
        if (overrideWords.size() != 8)
        {
            String message(keyword);
            message << L" needs tense and six person declensions" << location << lineNumber;
            return MakeErrorInfo(message);
        }
        const Tense tense = TenseFromName(overrideWords[1]);
        if (tense == InvalidTense)
            return LineError(L"Bad tense at line ");
        // A prefix or suffix tense that the file's sections did not declare is added to this
        // verb alone.
        FormTable& target = isStem ? stems : isPrefix ? verbPrefixes : verbSuffixes;
        // Unlike a section row, a second line for the same tense replaces the first.
        target.forms[tense].assign(overrideWords.begin() + 2, overrideWords.end());
    }
    return MakeErrorInfo(String(blankLineNeeded));
}

ErrorInfo* VerbFileReader::LineError(const wchar_t* message) const
{
    String text(message);
    text << location << lineNumber;
    return MakeErrorInfo(text);
}

void VerbFileReader::Store(const String& infinitive, const String& root, const FormTable& prefixTable,
                           const FormTable& stems, const FormTable& suffixTable)
{
    // Built in place: a verb is 96 forms, and copying them into the table twice would double
    // the cost of reading a language's verbs.
    auto* verb = new VerbTable::MapElem(infinitive, Conjugation());
    // The table owns the verb from here on, while the loop below goes on filling it through the
    // same pointer; entry is handled likewise.
    table.Elements().AddOwned(verb);
    for (int tense = 0; tense < TenseCount; ++tense)
    {
        auto* entry = new Conjugation::MapElem(static_cast<Tense>(tense), PersonForms());
        verb->value.Elements().AddOwned(entry);
        // With root "habl" and infinitive "hablar", a suffix "o" gives "hablo"; a tense named by
        // ROOT_INFINITVE starts from "hablar", so "é" gives "hablaré". A STEM override goes before
        // both.
        const String& fileStem = rootInfinitive[tense] ? infinitive : root;
        for (std::size_t person = 0; person < 6; ++person)
        {
            auto* form = new String();
            // An undeclared tense has an empty list, so it must be tested before indexing by
            // person; without affixes the form is the bare stem. The parts are joined with nothing
            // between them, so a blank after a prefix must stand inside its quotes, as in "he ".
            if (prefixTable.Has(tense))
                *form << prefixTable.forms[tense][person];
            *form << (stems.Has(tense) ? stems.forms[tense][person] : fileStem);
            if (suffixTable.Has(tense))
                *form << suffixTable.forms[tense][person];
            // Appending in person order makes the index of a form its person, 0 to 5.
            entry->value.AppendPointer(form);
        }
    }
}

} // namespace Tesk
