/*
 * Keeps each setting as the first line of its own small file and opens that file anew on every
 * call. AppConfig passes its calls to an AppConfigImp, which differs from FileTreeConfigImp only
 * in the folder it hands down. Names are checked before a path is built from them. GetValue is the
 * read that also writes: it stores the default over an empty entry. Errors travel as ErrorInfo
 * objects that the receiver must delete, while the reads that return a String report none.
 */
#include "core/config/AppConfig.h"

#include "core/files/BaseFile.h"
#include "core/files/Directory.h"
#include "core/files/FormatableTextFile.h"
#include "core/files/LineParsableFile.h"
#include "core/linux/FileSync.h"
#include "core/linux/PlatformServicesImp.h"

#include <cstdio>

namespace Tesk
{

namespace
{
// Entry and section names end up in paths, and entry names are built from language and pair
// names that can come from outside: nothing may lead out of the section's folder.
bool IsAcceptableName(const String& name)
{
    // Only the whole names "." and ".." can move through the tree, because the loop below refuses
    // separators; "a..b" therefore passes.
    if (name.IsEmpty() || name == String(L".") || name == String(L".."))
        return false;
    for (unsigned long i = 0; i < name.Length(); ++i)
    {
        const wchar_t c = name[i];
        if (c == L'/' || c == L'\\' || c == L'\0')
            return false;
    }
    return true;
}

ErrorInfo* CheckNames(const String& section, const String& entry)
{
    if (!IsAcceptableName(section))
        return MakeErrorInfo(String(L"Invalid configuration section :"), section);
    if (!IsAcceptableName(entry))
        return MakeErrorInfo(String(L"Invalid configuration entry :"), entry);
    return nullptr;
}

// The same test for callers that answer with an empty value and have no use for the error object
// that CheckNames makes.
bool AcceptableNames(const String& section, const String& entry)
{
    return IsAcceptableName(section) && IsAcceptableName(entry);
}

// A missing file, a failed read and an empty first line all come back as an empty text.
// ReadExistingValue does its own reading because it has to report a failed read.
String FirstLine(const String& path)
{
    LineParsableFile file(path);
    if (ErrorInfo* openError = file.Open())
    {
        delete openError;
        return String();
    }
    String line;
    ErrorInfo* readError = nullptr;
    if (file.GetNextLine(line, readError) == 0)
        line = String();
    delete readError;
    IgnoreError(file.Close()); // the line is read
    return line;
}

// Whether folder lists an entry (a file or a folder) called name.
bool IsListed(const String& folder, const String& name)
{
    // One listing gives either files or folders, hence two passes: a folder standing at the
    // entry's path also counts as there.
    for (int flags : {Directory::filesOnly, Directory::foldersOnly})
    {
        DiscDirectory listing(folder, flags, flags == Directory::filesOnly ? L"*.*" : L"*.");
        String found;
        FileDate date;
        std::uint64_t size = 0;
        ErrorInfo* error = nullptr;
        for (bool more = listing.GetFirstEntry(found, date, size, error); more;
             more = listing.GetNextEntry(found, date, size, error))
        {
            if (found == name)
            {
                delete error;
                return true;
            }
        }
        delete error;
    }
    return false;
}

// Whether name is "<entry>.cfg.<n>.tmp", the temporary file of a write (ReplaceFileImp).
bool IsTemporaryName(const String& name)
{
    const int cfg = name.ReverseFind(L".cfg.");
    // The search from the end finds the last ".cfg.", so an entry name may hold that text itself.
    // A match at position 0 leaves no entry name and is refused.
    if (cfg <= 0 || name.Length() < 4 || name.Right(4) != String(L".tmp"))
        return false;
    // For "Voice.cfg.12.tmp" cfg is 5, first is 10 and last is 12, so the characters at 10 and 11
    // must be digits. In "Voice.cfg.tmp" the two marks share a dot: first is 10, last is 9, and
    // the name is refused.
    const unsigned long first = static_cast<unsigned long>(cfg) + 5;
    const unsigned long last = name.Length() - 4;
    if (first >= last)
        return false;
    for (unsigned long i = first; i < last; ++i)
        if (name[i] < L'0' || name[i] > L'9')
            return false;
    return true;
}

} // namespace

//==============================================================================
ErrorInfo* ConfigBase::GetString(const String& section, const String& entry, String& value,
                                 const String& defaultValue)
{
    try
    {
        value = GetValue(section, entry, defaultValue);
    }
    catch (ErrorInfo* error)
    {
        return error;
    }
    return nullptr;
}

ErrorInfo* ConfigBase::GetOption(const String& section, const String& entry, String& value,
                                 const String& optionA, const String& optionB, const String& defaultValue)
{
    if (ErrorInfo* error = GetString(section, entry, value, defaultValue))
        return error;
    // The default that GetValue falls back to is compared too, so a defaultValue that is neither
    // option is reported like a bad stored value.
    if (value == optionA || value == optionB)
        return nullptr;
    return MakeConfigReadError(section, entry,
                               String(L"Illegal option. Must be ") + optionA + L" or " + optionB);
}

ErrorInfo* MakeConfigReadError(const String& section, const String& entry, const String& reason)
{
    String message(L"Error reading configuration. ");
    message << L"In section [" << section << L"] entry : " << entry << L". " << reason;
    return MakeErrorInfo(message);
}

//==============================================================================
FileTreeConfigImp::FileTreeConfigImp(const String& folder)
{
    String base = folder;
    const String separator = GetPathSeparator();
    // Dropping one separator makes "/data" and "/data/" give the same root, "/data/Configuration".
    // For "/" alone base becomes empty and the root is "/Configuration".
    if (!base.IsEmpty() && base.Right(1) == separator)
        base.Truncate(base.Length() - 1);
    root = base + separator + L"Configuration";
    IgnoreError(CheckFolder()); // every write makes the folder again
    // Comes after CheckFolder, so that there is a root to list. It takes no lock, because no other
    // thread can hold this store before its constructor ends.
    RemoveStaleTemporaries();
}

void FileTreeConfigImp::RemoveStaleTemporaries()
{
    // Before the first write of this store nobody else writes here, so every temporary file is
    // the remains of a write that a crash cut short. What cannot be listed or removed stays.
    DiscDirectory sections(root, Directory::foldersOnly, L"*.");
    String section;
    FileDate date;
    std::uint64_t size = 0;
    ErrorInfo* error = nullptr;
    for (bool more = sections.GetFirstEntry(section, date, size, error); more;
         more = sections.GetNextEntry(section, date, size, error))
    {
        // "x" is a filler that passes, so only the section name is tested here.
        if (!AcceptableNames(section, String(L"x")))
            continue;
        DiscDirectory folder(root + GetPathSeparator() + section, Directory::filesOnly, L"*.tmp");
        String entry;
        ErrorInfo* listError = nullptr;
        for (bool file = folder.GetFirstEntry(entry, date, size, listError); file;
             file = folder.GetNextEntry(entry, date, size, listError))
        {
            // The pattern matches every .tmp file; only names of the form that a write makes are
            // removed.
            if (IsTemporaryName(entry))
                IgnoreError(folder.RemoveFile(entry)); // tried again at the next start
        }
        delete listError;
    }
    delete error;
}

// Needs no lock: root does not change after the constructor.
ErrorInfo* FileTreeConfigImp::CheckFolder()
{
    return DiscDirectory(root, Directory::filesOnly, L"*.*").Create();
}

String FileTreeConfigImp::GetValue(const String& section, const String& entry, const String& defaultValue)
{
    // Held across the read and the writing of the default; otherwise another thread could set the
    // entry in between and lose its value to the default. ReadValue and WriteValue take the lock
    // again, which its re-entrance allows.
    CritSectionLock lock(entrySection);
    const String stored = ReadValue(section, entry);
    if (!stored.IsEmpty())
        return stored;
    // Refused names arrive here too: ReadValue gave an empty text, WriteValue returns the name
    // error, and the caller gets the default with nothing stored.
    IgnoreError(WriteValue(section, entry, defaultValue)); // the default is still the answer
    return defaultValue;
}

String FileTreeConfigImp::ReadValue(const String& section, const String& entry)
{
    if (!AcceptableNames(section, entry))
        return String();
    CritSectionLock lock(entrySection);
    const String folder = root + GetPathSeparator() + section;
    if (ErrorInfo* error = DiscDirectory(folder, Directory::filesOnly, L"*.*").Create())
    {
        delete error;
        return String();
    }
    return FirstLine(folder + GetPathSeparator() + entry + L".cfg");
}

String FileTreeConfigImp::ReadValueIfPresent(const String& section, const String& entry)
{
    if (!AcceptableNames(section, entry))
        return String();
    CritSectionLock lock(entrySection);
    const String folder = root + GetPathSeparator() + section;
    // Exists in place of Create is the one difference from ReadValue: a missing section ends the
    // read here and nothing is made on the disc.
    if (ErrorInfo* error = DiscDirectory(folder, Directory::filesOnly, L"*.*").Exists())
    {
        delete error;
        return String();
    }
    return FirstLine(folder + GetPathSeparator() + entry + L".cfg");
}

ErrorInfo* FileTreeConfigImp::ReadExistingValue(const String& section, const String& entry, String& value)
{
    value = String();
    if (ErrorInfo* error = CheckNames(section, entry))
        return error;
    CritSectionLock lock(entrySection);
    const String folder = root + GetPathSeparator() + section;
    const String name = entry + L".cfg";

    LineParsableFile file(folder + GetPathSeparator() + name);
    ErrorInfo* error = file.Open();
    if (error == nullptr)
    {
        // An empty file is an empty value, though reading it as text fails.
        std::uint64_t size = 0;
        error = file.GetSize(size);
        if (error == nullptr && size > 0)
        {
            String line;
            if (file.GetNextLine(line, error) > 0)
                value = line;
        }
        // Close runs even after a failed size or read. Its own failure counts as well, and a value
        // already taken from the file is then given up below.
        error = CombineErrors(error, file.Close());
    }
    if (error == nullptr)
        return nullptr;

    // Only now is the listing worth its cost: a failed open of a missing entry is no fault.
    const bool present = IsListed(folder, name);
    // The reason is taken out before its error object is deleted; MakeConfigReadError puts it into
    // a new one that names the section and the entry.
    const String reason = error->GetMessage();
    delete error;
    value = String();
    if (!present)
        return nullptr;
    return MakeConfigReadError(section, entry, reason);
}

ErrorInfo* FileTreeConfigImp::WriteValue(const String& section, const String& entry, const String& value)
{
    if (ErrorInfo* error = CheckNames(section, entry))
        return error;
    CritSectionLock lock(entrySection);
    const String folder = root + GetPathSeparator() + section;
    if (ErrorInfo* error = DiscDirectory(folder, Directory::filesOnly, L"*.*").Create())
        return error;

    // Replaced in one step: whoever opens the entry's file, in this process or after a crash,
    // finds the old value or the new one, never an empty file.
    String text = value;
    // The line end gives even an empty value a first line: the file then holds just CR LF and
    // reads back as empty. A value must be a single line, since a read stops at the first line's
    // end.
    text << CrLf;
    const std::string bytes = text.ToStdString();
    return ReplaceFileImp(folder + GetPathSeparator() + entry + L".cfg", bytes.data(), bytes.size());
}

//==============================================================================
AppConfigImp::AppConfigImp(const String& folderName, const String& appName, const String& base)
    : FileTreeConfigImp(base + GetPathSeparator() + folderName + GetPathSeparator() + appName)
{
}

// Making the object already touches the disc: with base "/d", folderName "F" and appName "A" it
// creates the folders down to "/d/F/A/Configuration" and clears stale temporaries there.
AppConfig::AppConfig(const String& folderName, const String& appName, const String& base)
    : imp(std::make_unique<AppConfigImp>(folderName, appName, base))
{
}

AppConfig::~AppConfig() = default;

String AppConfig::ReadWithoutStore(const String& folderName, const String& appName, const String& base,
                                   const String& section, const String& entry)
{
    if (!AcceptableNames(section, entry))
        return String();
    // The layout of AppConfigImp and FileTreeConfigImp, which would make and tidy the folders.
    const String separator = GetPathSeparator();
    // Must change together with the paths built by the two constructors and by WriteValue, for
    // example "/d/F/A/Configuration/Application/Native.cfg". No lock is needed, because a write
    // renames a finished file into place.
    return FirstLine(base + separator + folderName + separator + appName + separator + L"Configuration" +
                     separator + section + separator + entry + L".cfg");
}

String AppConfig::GetValue(const String& section, const String& entry, const String& defaultValue)
{
    return imp->GetValue(section, entry, defaultValue);
}

ErrorInfo* AppConfig::SetValue(const String& section, const String& entry, const String& value)
{
    return imp->WriteValue(section, entry, value);
}

// Goes to ReadValueIfPresent and not to the imp's own ReadValue, which would create the section's
// folder.
String AppConfig::ReadValue(const String& section, const String& entry)
{
    return imp->ReadValueIfPresent(section, entry);
}

ErrorInfo* AppConfig::ReadExistingValue(const String& section, const String& entry, String& value)
{
    return imp->ReadExistingValue(section, entry, value);
}

ErrorInfo* AppConfig::CheckFolder()
{
    return imp->CheckFolder();
}

} // namespace Tesk
