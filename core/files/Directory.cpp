/*
 * Lists a folder into memory, filtered and sorted, hands the entries out one by one, and walks a
 * path level by level to check or create it. Directory holds this logic and reaches the disc only
 * through virtual calls, which DiscDirectory passes to the platform object it owns. Listing,
 * iteration and deletion share entries, iterationIndex and listOnDemand: while listOnDemand is
 * set, asking for an entry reads the folder first, and only a listing that ended without error
 * clears it.
 */
#include "core/files/Directory.h"

#include "core/files/JUCEDirectoryImp.h"
#include "core/files/NativeName.h"
#include "core/text/TextTokenizer.h"

namespace Tesk
{

String GetPathSeparator()
{
    static const String separator(L"/");
    return separator;
}

Directory::Directory(const String& folderPath, int listFlags, const wchar_t* listPattern)
    : path(folderPath), pattern(listPattern), flags(listFlags)
{
    entries.growStep = 66;
}

Directory::~Directory() = default;

void Directory::ToNativeName(const String& text, char*& native, bool escaped)
{
    native = NewNativeName(text, escaped);
}

wchar_t* Directory::FromNativeName(const char* native)
{
    return NewWideName(native);
}

String Directory::WithTrailingSeparator(const String& folderPath)
{
    const unsigned long length = folderPath.Length();
    if (length > 0 && (folderPath[length - 1] == L'/' || folderPath[length - 1] == L'\\'))
        return folderPath;
    return folderPath + L"/";
}

// Rebuilds the path from its tokens and calls operation after each one: "a/b" gives "a", then
// "a/b". A leading slash is put back only before the first token, so a relative path stays
// relative.
ErrorInfo* Directory::ForEachLevel(LevelOperation operation)
{
    TextTokenizer parts(path);
    parts.splitSlash = true;

    String level;
    String part;
    bool first = true;
    while (parts.GetNextToken(part, 0))
    {
        if (first)
        {
            if (path.CStr()[0] == L'/')
                level << L"/";
            first = false;
        }
        else
            level << L"/";
        level << part;

        if (ErrorInfo* error = (this->*operation)(level))
            return error;
    }
    return nullptr;
}

ErrorInfo* Directory::Exists()
{
    if (path == String(L"/"))
        return nullptr;
    return ForEachLevel(&Directory::CheckFolder);
}

ErrorInfo* Directory::Create()
{
    if (path == String(L"/"))
        return nullptr;
    return ForEachLevel(&Directory::CreateFolder);
}

ErrorInfo* Directory::ReadEntries(int listFlags, const String& listPattern)
{
    flags = listFlags;
    // Refresh and GetFirstEntry pass the members themselves, so listPattern can refer to pattern;
    // changing pattern before this line would lose the argument.
    pattern = listPattern;
    entries.RemoveAll();

    String prefix;
    String wildcard = pattern;
    const int star = pattern.Find(String(L"*"));
    // For "ab*.txt" star is 2, giving prefix "ab" and wildcard "*.txt"; with the star first or
    // absent, the whole pattern stays the wildcard.
    if (star >= 1)
    {
        prefix = pattern.Left(static_cast<unsigned long>(star));
        wildcard = pattern.Mid(static_cast<unsigned long>(star));
    }

    // Set before anything can fail, so that a listing that breaks off is read again by the next
    // GetFirstEntry or GetNextEntry.
    listOnDemand = true;

    if (path != String(L"."))
    {
        if (ErrorInfo* error = Exists())
            return error;
    }

    const bool onlyFolders = flags == foldersOnly;
    String entryName;
    FileDate date;
    std::uint64_t size = 0;
    bool done = false;
    ErrorInfo* error = FindFirst(onlyFolders, path, wildcard, entryName, date, size, done);
    while (error == nullptr && !done)
    {
        auto* info = new FileInfo;
        info->name = entryName;
        info->date = date;
        info->size = size;
        entries.AppendPointer(info);
        error = FindNext(onlyFolders, path, wildcard, entryName, date, size, done);
    }

    if (!prefix.IsEmpty())
    {
        // The back-end saw only the wildcard, so for "ab*.txt" a file "xy.txt" came through too
        // and is dropped here. Running from the end, a removal shifts only entries already
        // checked.
        for (std::uint64_t i = entries.GetCount(); i-- > 0;)
        {
            const String& name = entries[i].name;
            if (name.Length() < prefix.Length() || name.Left(prefix.Length()) != prefix)
                entries.RemoveAt(i);
        }
    }

    entries.Sort();

    if (error == nullptr)
    {
        iterationIndex = 0;
        listOnDemand = false;
    }
    return error;
}

ErrorInfo* Directory::Refresh()
{
    return ReadEntries(flags, pattern);
}

bool Directory::GetFirstEntry(String& entryName, FileDate& date, std::uint64_t& size, ErrorInfo*& error)
{
    error = nullptr;
    if (listOnDemand && (error = ReadEntries(flags, pattern)) != nullptr)
        return false;

    if (entries.GetCount() == 0)
        return false;

    const FileInfo& info = entries[0];
    entryName = info.name;
    date = info.date;
    size = info.size;
    // Entry 0 has just been handed out, so GetNextEntry goes on with 1; another GetFirstEntry
    // restarts the walk.
    iterationIndex = 1;
    return true;
}

bool Directory::GetNextEntry(String& entryName, FileDate& date, std::uint64_t& size, ErrorInfo*& error)
{
    if (listOnDemand)
        return GetFirstEntry(entryName, date, size, error);

    error = nullptr;
    if (iterationIndex >= entries.GetCount())
        return false;

    const FileInfo& info = entries[iterationIndex++];
    entryName = info.name;
    date = info.date;
    size = info.size;
    return true;
}

// Lists the matching files, then deletes from the last name to the first, dropping each entry once
// its file is gone. If the second of three fails, entries 0 and 1 stay listed. The listing
// replaces the stored flags and pattern, so a later Refresh uses deletePattern too.
ErrorInfo* Directory::DeleteFiles(const wchar_t* deletePattern)
{
    if (ErrorInfo* error = ReadEntries(filesOnly, String(deletePattern)))
    {
        iterationIndex = 0;
        return error;
    }

    for (std::uint64_t i = entries.GetCount(); i-- > 0;)
    {
        if (ErrorInfo* error = RemoveFile(entries[i].name))
        {
            iterationIndex = 0;
            return error;
        }
        entries.RemoveAt(i);
    }

    iterationIndex = 0;
    return nullptr;
}

DiscDirectory::DiscDirectory(const String& folderPath, int listFlags, const wchar_t* listPattern)
    : Directory(folderPath, listFlags, listPattern), imp(std::make_unique<JUCEDirectoryImp>(*this))
{
}

DiscDirectory::~DiscDirectory() = default;

ErrorInfo* DiscDirectory::FindFirst(bool onlyFolders, const String& folder, const String& wildcard,
                                    String& entryName, FileDate& date, std::uint64_t& size, bool& done)
{
    imp->Find(onlyFolders, folder, wildcard, entryName, date, size, done);
    return nullptr;
}

ErrorInfo* DiscDirectory::FindNext(bool onlyFolders, const String& folder, const String& wildcard,
                                   String& entryName, FileDate& date, std::uint64_t& size, bool& done)
{
    imp->Find(onlyFolders, folder, wildcard, entryName, date, size, done);
    return nullptr;
}

ErrorInfo* DiscDirectory::ChangeTo(const String& folder)
{
    return FailureError(imp->ChangeTo(folder));
}

ErrorInfo* DiscDirectory::CreateFolder(const String& folder)
{
    ErrorInfo* error = FailureError(imp->CreateFolder(folder));
    // The failure number is fetched only after a failed call; on success there is no ErrorInfo to
    // attach it to.
    return error == nullptr ? nullptr : error->SetSystemError(imp->CreateFailure());
}

ErrorInfo* DiscDirectory::RemoveFolder(const String& folder)
{
    return FailureError(imp->RemoveFolder(folder));
}

ErrorInfo* DiscDirectory::RemoveFile(const String& fileName)
{
    // DeleteFiles passes bare names, so the folder goes in front: "/a" and "x.txt" give
    // "/a/x.txt".
    return FailureError(imp->RemoveFile(WithTrailingSeparator(path) + fileName));
}

ErrorInfo* DiscDirectory::GetCurrentFolder(String& folder)
{
    folder = imp->GetCurrentFolder();
    return nullptr;
}

ErrorInfo* DiscDirectory::CheckFolder(const String& folder)
{
    return FailureError(imp->CheckFolder(folder));
}

} // namespace Tesk
