#pragma once

#include <cstdint>
#include <memory>

#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/files/FileMedium.h"
#include "core/text/String.h"

namespace Tesk
{

class JUCEDirectoryImp;

/** "/", the folder separator of this platform; paths are built with it. */
String GetPathSeparator();

/**
    One folder and what the system does with folders: list its files or its sub-folders that
    match a wildcard pattern, sorted by name, with their dates and sizes; make sure it exists,
    creating every missing level; delete every file that matches a pattern.

    A pattern is a prefix up to its first '*' (when that is not the first character), matched
    exactly, and a wildcard from that '*' on, matched without regard to ASCII case ('*', '?'
    and bracket sets); "*.*" lists every file, names without a dot too, and "*." every folder.
    Hidden entries are listed. The folder is read once per listing and the entries are then
    handed out from memory, so files added later show up only after Refresh.

    Exists (and so every listing of a path other than ".") checks the levels of the path one
    by one without changing the process's current folder, so it may run while other threads
    resolve paths.

    Every operation that can fail returns a new ErrorInfo owned by the caller, or null. A
    directory object belongs to one thread at a time.
*/
class Directory : public FileBase
{
public:
    /** One listed entry: its name without the folder, its date and its size in bytes. */
    struct FileInfo
    {
        String name;
        FileDate date;
        std::uint64_t size = 0;

        // Entries are kept in the String order of their names (by code unit, case-sensitive).
        friend bool operator<(const FileInfo& a, const FileInfo& b) { return a.name < b.name; }
        friend bool operator<(const String& key, const FileInfo& b) { return key < b.name; }
        friend bool operator<(const FileInfo& a, const String& key) { return a.name < key; }
    };

    static constexpr int filesOnly = 0;
    static constexpr int foldersOnly = 1;

    Directory(const String& folderPath, int listFlags, const wchar_t* listPattern);
    ~Directory() override;

    /** Lists the folder first when it has not been listed (an error then goes to error and
        the result is false); false when there is no entry, otherwise the first one. */
    bool GetFirstEntry(String& entryName, FileDate& date, std::uint64_t& size, ErrorInfo*& error);

    /** The next entry, or false past the last; acts as GetFirstEntry while the folder waits to
        be listed. */
    bool GetNextEntry(String& entryName, FileDate& date, std::uint64_t& size, ErrorInfo*& error);

    /** Lists the folder again with the stored flags and pattern. */
    [[nodiscard]] ErrorInfo* Refresh();

    /** Stores flags (filesOnly or foldersOnly) and pattern and lists the folder. */
    [[nodiscard]] ErrorInfo* ReadEntries(int listFlags, const String& listPattern);

    /** Null when every level of the path is a folder that can be entered; otherwise "Cannot find
        directory :", a blank and the first level that cannot, written in full. */
    [[nodiscard]] ErrorInfo* Exists();

    /** Creates every missing level; on failure "Cannot create directory :", a blank and the first
        level that could not be created. */
    [[nodiscard]] ErrorInfo* Create();

    /** Deletes the folder's files that match pattern. */
    [[nodiscard]] ErrorInfo* DeleteFiles(const wchar_t* deletePattern);

    /** folderPath with "/" appended unless it ends in '/' or '\\'; "" gives "/". */
    static String WithTrailingSeparator(const String& folderPath);

    String GetPath() const { return path; }

    // The native-name conversions, as FileMedium's.
    virtual void ToNativeName(const String& text, char*& native, bool escaped);
    virtual wchar_t* FromNativeName(const char* native);

    // What a back-end supplies. FindFirst starts a listing of folder and FindNext goes on with it;
    // both deliver one entry per call until done is set.
    [[nodiscard]] virtual ErrorInfo* FindFirst(bool onlyFolders, const String& folder, const String& wildcard,
                                               String& entryName, FileDate& date, std::uint64_t& size,
                                               bool& done) = 0;
    [[nodiscard]] virtual ErrorInfo* FindNext(bool onlyFolders, const String& folder, const String& wildcard,
                                              String& entryName, FileDate& date, std::uint64_t& size,
                                              bool& done) = 0;
    /** Makes folder the process's current folder ("Cannot find directory :"). */
    [[nodiscard]] virtual ErrorInfo* ChangeTo(const String& folder) = 0;
    /** Creates folder with any missing parents unless it exists ("Cannot create directory :"). */
    [[nodiscard]] virtual ErrorInfo* CreateFolder(const String& folder) = 0;
    /** Removes folder, which must be empty, if it exists ("Cannot remove directory :"). */
    [[nodiscard]] virtual ErrorInfo* RemoveFolder(const String& folder) = 0;
    /** Removes the file of that name in this folder if it exists ("Cannot remove file :"). */
    [[nodiscard]] virtual ErrorInfo* RemoveFile(const String& fileName) = 0;
    /** The process's current folder. Never fails. */
    [[nodiscard]] virtual ErrorInfo* GetCurrentFolder(String& folder) = 0;
    /** Null when folder is a folder that can be entered ("Cannot find directory :"); unlike
        ChangeTo it leaves the current folder alone. */
    [[nodiscard]] virtual ErrorInfo* CheckFolder(const String& folder) = 0;

protected:
    using LevelOperation = ErrorInfo* (Directory::*)(const String&);

    /** Applies operation to /a, /a/b and /a/b/c for the path /a/b/c; the first error stops it. */
    [[nodiscard]] ErrorInfo* ForEachLevel(LevelOperation operation);

    String path;
    String pattern;
    int flags;
    bool listOnDemand = true;
    std::uint64_t iterationIndex = 0;
    VArray<FileInfo, String> entries;
};

/** The directory of the local disc, over a JUCEDirectoryImp that it owns. */
class DiscDirectory : public Directory
{
public:
    DiscDirectory(const String& folderPath, int listFlags, const wchar_t* listPattern);
    ~DiscDirectory() override;

    [[nodiscard]] ErrorInfo* FindFirst(bool onlyFolders, const String& folder, const String& wildcard,
                                       String& entryName, FileDate& date, std::uint64_t& size,
                                       bool& done) override;
    [[nodiscard]] ErrorInfo* FindNext(bool onlyFolders, const String& folder, const String& wildcard,
                                      String& entryName, FileDate& date, std::uint64_t& size,
                                      bool& done) override;
    [[nodiscard]] ErrorInfo* ChangeTo(const String& folder) override;
    [[nodiscard]] ErrorInfo* CreateFolder(const String& folder) override;
    [[nodiscard]] ErrorInfo* RemoveFolder(const String& folder) override;
    [[nodiscard]] ErrorInfo* RemoveFile(const String& fileName) override;
    [[nodiscard]] ErrorInfo* GetCurrentFolder(String& folder) override;
    [[nodiscard]] ErrorInfo* CheckFolder(const String& folder) override;

private:
    std::unique_ptr<JUCEDirectoryImp> imp;
};

} // namespace Tesk
