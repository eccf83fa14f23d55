#include "app/content/TextBundle.h"

#include "core/files/BaseFile.h"
#include "core/files/Directory.h"
#include "core/files/StreamedLineFile.h"
#include "core/util/Path.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace
{

const Tesk::String endMarker(L"-- END OF FILE --");

/** The parts of a path line: split at "/", or at backslashes when it holds no "/"; empty and "."
    parts are dropped, so a leading separator stays inside the target folder. */
std::vector<Tesk::String> PathParts(const Tesk::String& line)
{
    const Tesk::String path = line.Find(Tesk::String(L"/")) >= 0 ? line : Tesk::MakeNativePath(line);
    std::vector<Tesk::String> parts;
    Tesk::String part;
    const unsigned long length = path.Length();
    for (unsigned long i = 0; i <= length; ++i)
    {
        if (i == length || path[i] == L'/')
        {
            if (!part.IsEmpty() && part != Tesk::String(L"."))
                parts.push_back(part);
            part.Clear();
        }
        else
            part << path[i];
    }
    return parts;
}

Tesk::String WithoutTrailingSeparator(const Tesk::String& folder)
{
    Tesk::String result = folder;
    while (result.Length() > 1 &&
           (result[result.Length() - 1] == L'/' || result[result.Length() - 1] == L'\\'))
        result.Truncate(result.Length() - 1);
    return result;
}

/** What one split has already found out about the folders below its target folder: each level
    that was seen to be a real folder (no symbolic link) is asked of the file system once, not once
    for every file in it. Only what this split itself saw or made is remembered; nothing outlives
    the split. */
class CheckedFolders
{
public:
    bool Holds(const Tesk::String& folder) const
    {
        return std::find(folders.begin(), folders.end(), folder) != folders.end();
    }

    void Add(const Tesk::String& folder)
    {
        if (!Holds(folder))
            folders.push_back(folder);
    }

private:
    std::vector<Tesk::String> folders; // a bundle fills a handful of folders: a list is enough
};

/** The type of what path names, a symbolic link itself and not what it points to. */
std::filesystem::file_type EntryType(const Tesk::String& path)
{
    std::error_code ignored;
    return std::filesystem::symlink_status(path.ToStdString(), ignored).type();
}

/** Checks the path line and gives the file's full path in fullPath and its folder in folderPath
    (split at "/" only: a backslash or ":" is part of a name here); an error when a part is "..",
    when the file would lie outside confinedTo, or when a level below targetFolder is a link.
    Folder levels already in checked are not asked again; those found to be real folders are
    added. folderReady tells whether every level of folderPath is known to be a folder, so that
    nothing needs to be created for the file. */
Tesk::ErrorInfo* ResolvePath(const Tesk::String& line, const Tesk::String& targetFolder,
                             const Tesk::String& confinedTo, CheckedFolders& checked, Tesk::String& fullPath,
                             Tesk::String& folderPath, bool& folderReady)
{
    const std::vector<Tesk::String> parts = PathParts(line);
    for (const Tesk::String& part : parts)
        if (part == Tesk::String(L".."))
            return Tesk::MakeErrorInfo(Tesk::String(L"Text bundle path leaves its folder:"), line);

    fullPath = WithoutTrailingSeparator(targetFolder);
    std::vector<Tesk::String> levels;
    folderPath = fullPath;
    for (const Tesk::String& part : parts)
    {
        folderPath = fullPath;
        fullPath << L'/' << part;
        levels.push_back(fullPath);
    }

    // An empty path line names no file: its open fails below with the open's own error.
    if (!parts.empty())
    {
        const Tesk::String confined = WithoutTrailingSeparator(confinedTo) + L"/";
        if (fullPath.Left(confined.Length()) != confined || fullPath.Length() == confined.Length())
            return Tesk::MakeErrorInfo(Tesk::String(L"Text bundle path is outside its folder:"), line);
    }

    // Every level is checked before anything is created; the last one (the file itself) each
    // time, since an earlier entry says nothing about it.
    folderReady = checked.Holds(folderPath);
    bool levelsAreFolders = true;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const bool isFolder = i + 1 < levels.size();
        if (isFolder && checked.Holds(levels[i]))
            continue;
        const std::filesystem::file_type type = EntryType(levels[i]);
        if (type == std::filesystem::file_type::symlink)
            return Tesk::MakeErrorInfo(Tesk::String(L"Text bundle path runs through a symbolic link:"), line);
        if (!isFolder)
            continue;
        if (type == std::filesystem::file_type::directory)
            checked.Add(levels[i]);
        else
            levelsAreFolders = false;
    }
    // A real folder below the target means that the target and its parents are folders too.
    if (levels.size() > 1 && levelsAreFolders)
        folderReady = true;
    return nullptr;
}

/** Makes sure that folderPath and every level above it exist, unless this split already knows
    them to; then remembers it and targetFolder as ready. */
Tesk::ErrorInfo* MakeFolder(const Tesk::String& folderPath, const Tesk::String& targetFolder,
                            bool folderReady, CheckedFolders& checked)
{
    if (!folderReady)
    {
        Tesk::DiscDirectory folder(folderPath, Tesk::Directory::filesOnly, L"*.*");
        if (Tesk::ErrorInfo* error = folder.Create())
            return error;
    }
    // Levels between the target and folderPath were added by the check; what Create made there
    // is a folder of our own.
    checked.Add(folderPath);
    checked.Add(WithoutTrailingSeparator(targetFolder));
    return nullptr;
}

/** One file of the bundle being written: its lines go out in pieces as they come, in UTF-8 with
    CR LF after each, and the file ends in the text's NUL when it has any line. */
class BundleEntry
{
public:
    explicit BundleEntry(const Tesk::String& path) : file(path) {}

    Tesk::ErrorInfo* Open() { return file.Open(false); }

    /** Gives the file up: the one it was to replace stays as it was. */
    void Discard() { file.Discard(); }

    Tesk::ErrorInfo* AddLine(const Tesk::String& line)
    {
        Tesk::AppendUTF8(pending, line.CStr(), line.Length());
        pending += "\r\n";
        hasText = true;
        return pending.size() >= pieceBytes ? WritePending() : nullptr;
    }

    /** Writes what is pending with the terminator, then closes the file. */
    Tesk::ErrorInfo* Finish()
    {
        if (hasText)
            pending.push_back('\0');
        Tesk::ErrorInfo* error = WritePending();
        if (error == nullptr && hasText)
            error = file.Flush();
        return Tesk::CombineErrors(error, file.Close());
    }

private:
    static constexpr size_t pieceBytes = 65536;

    Tesk::ErrorInfo* WritePending()
    {
        if (pending.empty())
            return nullptr;
        Tesk::ErrorInfo* error = file.WriteExactly(pending.data(), pending.size());
        pending.clear();
        return error;
    }

    Tesk::WriteableFile file;
    std::string pending; // UTF-8 not yet written
    bool hasText = false;
};

Tesk::ErrorInfo* Finish(std::unique_ptr<BundleEntry>& entry)
{
    Tesk::ErrorInfo* error = entry->Finish();
    entry.reset();
    return error;
}

} // namespace

Tesk::ErrorInfo* TextBundle::Split(const Tesk::String& bundlePath, const Tesk::String& targetFolder,
                                   const Tesk::String& confinedTo)
{
    // Read in pieces and written in pieces: a bundle of any size takes a piece and a line of
    // memory, never the whole text.
    Tesk::StreamedLineFile bundle(bundlePath);
    if (Tesk::ErrorInfo* error = bundle.Open())
        return error;

    std::unique_ptr<BundleEntry> file;
    CheckedFolders checked;
    Tesk::String line;
    Tesk::ErrorInfo* error = nullptr;
    while (bundle.GetNextLine(line, error) != 0)
    {
        if (!file)
        {
            Tesk::String fullPath;
            Tesk::String folderPath;
            bool folderReady = false;
            if ((error = ResolvePath(line, targetFolder, confinedTo, checked, fullPath, folderPath,
                                     folderReady)) != nullptr)
                return error;
            if ((error = MakeFolder(folderPath, targetFolder, folderReady, checked)) != nullptr)
                return error;
            file = std::make_unique<BundleEntry>(fullPath);
            if ((error = file->Open()) != nullptr)
                return error;
        }
        else if (line.Find(endMarker) >= 0)
        {
            if ((error = Finish(file)) != nullptr)
                return error;
        }
        else if ((error = file->AddLine(line)) != nullptr)
        {
            file->Discard(); // cut short: the file it was to replace stays
            return error;
        }
    }
    if (error != nullptr)
    {
        if (file)
            file->Discard(); // as above
        return error;
    }
    return file ? Finish(file) : nullptr;
}
