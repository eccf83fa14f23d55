/*
 * Lists, creates, changes to and removes folders, and removes files, through juce::File.
 * ReadFolder reads a listing whole into pending and repeated Find calls hand it out, with
 * deliveryIndex as the place reached, so disc changes made after the read do not show in it. Names
 * are filtered by MatchesWildcard, which deals with '*' itself and leaves every other element to
 * MatchOne. Relative names are resolved against the process's current folder, which ChangeTo
 * moves.
 */
#include "core/files/JUCEDirectoryImp.h"

#include <cerrno>

#include <juce_core/juce_core.h>

#include "core/files/JUCEFileImp.h"
#include "core/linux/FileStatusImp.h"

namespace Tesk
{

namespace
{

String Failure(const wchar_t* text, const String& name)
{
    String message(text);
    message << L" " << name;
    return message;
}

wchar_t FoldCase(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// Tests both cases of c, because the bounds are taken as written: for A-C, 'b' lies outside but
// its upper form 'B' lies inside. A range whose low end is above its high end matches nothing.
bool InRange(wchar_t c, wchar_t low, wchar_t high)
{
    const wchar_t folded = FoldCase(c);
    const wchar_t upper =
        (folded >= L'a' && folded <= L'z') ? static_cast<wchar_t>(folded - L'a' + L'A') : folded;
    return (folded >= low && folded <= high) || (upper >= low && upper <= high);
}

// Matches one character c against the wildcard element at w (not '*'); sets length to the
// element's size. A '[' without its closing ']' is an ordinary character.
bool MatchOne(const wchar_t* w, wchar_t c, size_t& length)
{
    if (*w == L'?')
    {
        length = 1;
        return true;
    }

    if (*w == L'[')
    {
        const wchar_t* p = w + 1;
        const bool negate = *p == L'!' || *p == L'^';
        if (negate)
            ++p;

        bool matched = false;
        bool first = true;
        // A ']' standing first in the set, also after the negation mark, is a member and not the
        // end: "[]a]" matches ']' or 'a'.
        while (*p != L'\0' && (*p != L']' || first))
        {
            first = false;
            wchar_t low = *p;
            if (low == L'\\' && p[1] != L'\0')
                low = *++p;
            // A '-' just before the closing bracket is no range: "[a-]" matches 'a' or '-'.
            if (p[1] == L'-' && p[2] != L'\0' && p[2] != L']')
            {
                wchar_t high = p[2];
                // Steps past low, '-' and high; if high was a backslash, p now stands on the
                // escaped character, which becomes the real upper bound.
                p += 3;
                if (high == L'\\' && *p != L'\0')
                    high = *p++;
                matched = matched || InRange(c, low, high);
            }
            else
            {
                matched = matched || FoldCase(low) == FoldCase(c);
                ++p;
            }
        }

        if (*p == L']')
        {
            // p stands on the ']', so the bracket itself is added: "[a-c]" gives 4 + 1 = 5.
            length = static_cast<size_t>(p - w) + 1;
            return matched != negate;
        }
        // no closing bracket: fall through and take the '[' literally
    }

    // A backslash makes the next character literal; one at the very end of the wildcard stands for
    // itself.
    if (*w == L'\\' && w[1] != L'\0')
    {
        length = 2;
        return FoldCase(w[1]) == FoldCase(c);
    }

    length = 1;
    return FoldCase(*w) == FoldCase(c);
}

} // namespace

JUCEDirectoryImp::JUCEDirectoryImp(DiscDirectory& directory) : owner(directory) {}

bool JUCEDirectoryImp::MatchesWildcard(const wchar_t* name, const wchar_t* wildcard)
{
    // Greedy matching that backs up to the last '*' seen on a mismatch.
    const wchar_t* n = name;
    const wchar_t* w = wildcard;
    const wchar_t* starWildcard = nullptr;
    const wchar_t* starName = nullptr;

    while (*n != L'\0')
    {
        if (*w == L'*')
        {
            while (*w == L'*')
                ++w;
            starWildcard = w;
            starName = n;
            continue;
        }

        size_t length = 0;
        if (*w != L'\0' && MatchOne(w, *n, length))
        {
            w += length;
            ++n;
            continue;
        }

        if (starWildcard == nullptr)
            return false;
        // Lets the last '*' take one more character and tries again behind it. With "*b" on "abcb"
        // the first 'b' uses up the wildcard while "cb" is left, so the '*' grows until it covers
        // "abc" and the last 'b' matches.
        w = starWildcard;
        n = ++starName;
    }

    // The name is used up: remaining stars can match nothing, but any other element would still
    // need a character.
    while (*w == L'*')
        ++w;
    return *w == L'\0';
}

void JUCEDirectoryImp::ReadFolder(bool onlyFolders, const String& folder, const String& wildcard)
{
    String pattern = wildcard;
    // Both patterns mean every entry here; matched literally, "*.*" would leave out names without
    // a dot.
    if (pattern == String(L"*.*") || pattern == String(L"*."))
        pattern = String(L"*");

    const juce::File directory = JUCEFileImp::ToJuceFile(folder);
    for (const juce::DirectoryEntry& entry :
         juce::RangedDirectoryIterator(directory, false, "*", juce::File::findFilesAndDirectories))
    {
        if (entry.isDirectory() != onlyFolders)
            continue;

        wchar_t* wide = owner.FromNativeName(entry.getFile().getFileName().toRawUTF8());
        const String entryName(wide);
        delete[] wide;

        if (!MatchesWildcard(entryName.CStr(), pattern.CStr()))
            continue;

        auto* info = new Directory::FileInfo;
        info->name = entryName;
        info->date = JUCEFileImp::LocalFileDate(entry.getModificationTime().toMilliseconds());
        info->size = static_cast<std::uint64_t>(entry.getFileSize());
        pending.AppendPointer(info);
    }
}

void JUCEDirectoryImp::Find(bool onlyFolders, const String& folder, const String& wildcard, String& entryName,
                            FileDate& date, std::uint64_t& size, bool& done)
{
    // Folder, wildcard and onlyFolders count only on the call that starts a listing; until done is
    // set, later calls continue that one. Two matches take three calls, the third setting done,
    // and the call after that reads the folder afresh.
    if (pending.GetCount() == 0)
    {
        deliveryIndex = 0;
        ReadFolder(onlyFolders, folder, wildcard);
    }

    if (deliveryIndex < pending.GetCount())
    {
        const Directory::FileInfo& info = pending[deliveryIndex++];
        entryName = info.name;
        date = info.date;
        size = info.size;
        done = false;
        return;
    }

    done = true;
    pending.RemoveAll();
    deliveryIndex = 0;
}

String JUCEDirectoryImp::ChangeTo(const String& folder)
{
    const juce::File directory = JUCEFileImp::ToJuceFile(folder);
    if (!directory.isDirectory() || !directory.setAsCurrentWorkingDirectory())
        return Failure(L"Cannot find directory :", folder);
    // Reached only once the change has succeeded, so a failure leaves the earlier folder recorded.
    currentFolder = folder;
    return String();
}

String JUCEDirectoryImp::CheckFolder(const String& folder)
{
    // What ChangeTo would find, asked of the file system without changing the current folder.
    const String absolute = JUCEFileImp::MakeAbsolute(folder.CStr());
    if (!IsEnterableFolderImp(absolute.ToStdString().c_str()))
        return Failure(L"Cannot find directory :", folder);
    return String();
}

String JUCEDirectoryImp::CreateFolder(const String& folder)
{
    const juce::File directory = JUCEFileImp::ToJuceFile(folder);
    if (directory.isDirectory())
        return String();
    createFailure = 0;
    if (directory.createDirectory().failed())
    {
        // Taken at once: the failed mkdir's number, which tells a full disc from other refusals.
        createFailure = errno;
        return Failure(L"Cannot create directory :", folder);
    }
    return String();
}

String JUCEDirectoryImp::RemoveFolder(const String& folder)
{
    const juce::File directory = JUCEFileImp::ToJuceFile(folder);
    // A folder already gone counts as removed. The link test is needed because exists() follows
    // links and is false for one whose target is missing, which must still be deleted.
    if (!directory.exists() && !directory.isSymbolicLink())
        return String();
    if (!directory.deleteFile())
        return Failure(L"Cannot remove directory :", folder);
    return String();
}

String JUCEDirectoryImp::RemoveFile(const String& fullName)
{
    const juce::File file = JUCEFileImp::ToJuceFile(fullName);
    if (!file.exists() && !file.isSymbolicLink())
        return String();
    if (!file.deleteFile())
        return Failure(L"Cannot remove file :", fullName);
    return String();
}

String JUCEDirectoryImp::GetCurrentFolder()
{
    wchar_t* wide =
        owner.FromNativeName(juce::File::getCurrentWorkingDirectory().getFullPathName().toRawUTF8());
    const String folder(wide);
    delete[] wide;
    return folder;
}

} // namespace Tesk
