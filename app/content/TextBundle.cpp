#include "app/content/ContentManager.h"

#include "core/files/Directory.h"
#include "core/files/FormatableTextFile.h"
#include "core/files/LineParsableFile.h"
#include "core/util/Path.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

// A text bundle is many text files of a folder tree in one: for each file its path relative to the
// target folder on a line of its own ("/" between the parts, or backslashes when the line holds no
// "/"), its lines, and an end line holding the marker anywhere. A bundle comes from the server, so
// every path is checked before anything is written: no ".." part, no level below the target
// folder that is a symbolic link, and nothing outside the folder the caller confines it to.
//
// A bundle that ends inside an entry (no end line) is no error: the lines collected for that last
// file are written as if its end line had come.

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

bool IsSymbolicLink(const Tesk::String& path)
{
    std::error_code ignored;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path.ToStdString(), ignored));
}

/** Checks the path line and gives the file's full path in fullPath and its folder in folderPath
    (split at "/" only: a backslash or ":" is part of a name here); an error when a part is "..",
    when the file would lie outside confinedTo, or when a level below targetFolder is a link. */
Tesk::ErrorInfo* ResolvePath(const Tesk::String& line, const Tesk::String& targetFolder,
                             const Tesk::String& confinedTo, Tesk::String& fullPath, Tesk::String& folderPath)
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

    for (const Tesk::String& level : levels)
        if (IsSymbolicLink(level))
            return Tesk::MakeErrorInfo(Tesk::String(L"Text bundle path runs through a symbolic link:"), line);
    return nullptr;
}

/** Writes what the open file holds (with its terminator) and closes it. */
Tesk::ErrorInfo* Finish(std::unique_ptr<Tesk::FormatableTextFile>& file)
{
    Tesk::ErrorInfo* error = file->Close();
    file.reset();
    return error;
}

} // namespace

Tesk::ErrorInfo* ContentManager::SplitTextBundle(const Tesk::String& bundlePath,
                                                 const Tesk::String& targetFolder,
                                                 const Tesk::String& confinedTo)
{
    Tesk::LineParsableFile bundle(bundlePath);
    if (Tesk::ErrorInfo* error = bundle.Open())
        return error;

    std::unique_ptr<Tesk::FormatableTextFile> file;
    Tesk::String line;
    Tesk::ErrorInfo* error = nullptr;
    while (bundle.GetNextLine(line, error) != 0)
    {
        if (!file)
        {
            Tesk::String fullPath;
            Tesk::String folderPath;
            if ((error = ResolvePath(line, targetFolder, confinedTo, fullPath, folderPath)) != nullptr)
                return error;
            Tesk::DiscDirectory folder(folderPath, Tesk::Directory::filesOnly, L"*.*");
            if ((error = folder.Create()) != nullptr)
                return error;
            file = std::make_unique<Tesk::FormatableTextFile>(fullPath);
            if ((error = file->Open(false)) != nullptr)
                return error;
        }
        else if (line.Find(endMarker) >= 0)
        {
            if ((error = Finish(file)) != nullptr)
                return error;
        }
        else
            *file << line << Tesk::CrLf;
    }
    if (error != nullptr)
    {
        if (file)
            delete Finish(file);
        return error;
    }
    return file ? Finish(file) : nullptr;
}
