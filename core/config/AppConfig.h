#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"

#include <memory>

namespace Tesk
{

/*
    The configuration store: the application's persistent settings as a tree of small files.

        <root> = <folder>/Configuration        (for the application: <data folder>/<folder name>/<app name>)
        <root>/<section>/<entry>.cfg           the value and CR LF, UTF-8 without a mark

    Only the first line of an entry's file is its value; an entry whose file is missing,
    unreadable or begins with an empty line is empty, and the next read with a default writes
    the default. Nothing is cached: every read opens the file and every write replaces it at once.

    A write goes to a temporary file <entry>.cfg.<n>.tmp in the section's folder, which is synced
    to the disc and then renamed over the entry's file, and the folder is synced after it; so
    neither a read running at the same time, nor a crash, nor a power cut ever finds the file
    empty (which a read with a default would then overwrite): it holds the old value or the new
    one. Temporary files that a crash left behind are removed when the store opens.

    Section and entry names become a folder name and a file name. Names that are empty, "." or
    "..", or that hold "/", "\" or NUL are refused: a write returns an error, a read finds the
    entry empty and writes nothing. Values are compared exactly (case-sensitive).

    Any thread may call the store. Each call works on one file, opened and closed within the
    call, under the store's one re-entrant lock "FileTreeConfigImp::entrySection", so that a read
    never meets a write half-way and a read that finds an entry empty writes its default before
    any other call can set the entry. Inside the lock only "RefCountControl" is taken.
*/

/** The configuration interface: a value by section and entry, with a default. */
class ConfigBase
{
public:
    virtual ~ConfigBase() = default;

    /** The stored value; when it is empty the default is written back and returned. */
    virtual String GetValue(const String& section, const String& entry, const String& defaultValue) = 0;

    /** Assigns GetValue to value. An error object thrown while reading (a keyed-map miss) is
        caught and returned, and value is then left unchanged; otherwise null. */
    [[nodiscard]] ErrorInfo* GetString(const String& section, const String& entry, String& value,
                                       const String& defaultValue);

    /** As GetString, for an entry that must be optionA or optionB (exact comparison). Another
        value is kept in value, left in the file and reported with MakeConfigReadError. */
    [[nodiscard]] ErrorInfo* GetOption(const String& section, const String& entry, String& value,
                                       const String& optionA, const String& optionB,
                                       const String& defaultValue);
};

/** The store as a file tree below one root folder. */
class FileTreeConfigImp
{
public:
    /** root = folder (without one trailing "/") + "/Configuration". The root folder is created
        with every missing level; a failure there shows later, in CheckFolder. The temporary files
        of writes that a crash cut short are removed from the section folders. */
    explicit FileTreeConfigImp(const String& folder);
    virtual ~FileTreeConfigImp() = default;

    FileTreeConfigImp(const FileTreeConfigImp&) = delete;
    FileTreeConfigImp& operator=(const FileTreeConfigImp&) = delete;

    virtual String GetValue(const String& section, const String& entry, const String& defaultValue);

    /** The stored value or empty; creates the section's folder (as a read through GetValue does). */
    String ReadValue(const String& section, const String& entry);
    /** The stored value or empty; creates no folder and no file. */
    String ReadValueIfPresent(const String& section, const String& entry);
    /** As ReadValueIfPresent, but an entry whose file (or whatever else stands at its path) is
        there and cannot be opened or read is not taken for an empty one: value is then empty and
        the error (MakeConfigReadError) is returned. A missing entry is empty and no error. */
    [[nodiscard]] ErrorInfo* ReadExistingValue(const String& section, const String& entry, String& value);
    /** Replaces the entry's file with value and CR LF; null on success. An error from syncing
        the folder after the rename leaves the new value in place, not yet sure to survive a
        power cut. */
    [[nodiscard]] ErrorInfo* WriteValue(const String& section, const String& entry, const String& value);
    /** Creates the root folder with every missing level; its error, or null. */
    [[nodiscard]] ErrorInfo* CheckFolder();

    const String& GetRoot() const { return root; }

private:
    void RemoveStaleTemporaries();

    String root;
    CritSection entrySection{"FileTreeConfigImp::entrySection"};
};

/** The application's store below base / folderName / appName. */
class AppConfigImp : public FileTreeConfigImp
{
public:
    AppConfigImp(const String& folderName, const String& appName, const String& base);
};

/** The one store object: made by the application base once it knows the data folder, checked
    with CheckFolder, kept for the application's life and deleted at shutdown. Deleting it
    touches no file. */
class AppConfig : public ConfigBase
{
public:
    AppConfig(const String& folderName, const String& appName, const String& base);
    ~AppConfig() override;

    String GetValue(const String& section, const String& entry, const String& defaultValue) override;

    /** Writes the value at once; the file layer's error, or null. The caller deletes it. */
    [[nodiscard]] ErrorInfo* SetValue(const String& section, const String& entry, const String& value);

    /** The stored value or empty, creating nothing and writing no default. */
    String ReadValue(const String& section, const String& entry);

    /** As ReadValue, telling an unreadable entry from a missing one (FileTreeConfigImp's
        ReadExistingValue); for a reader that must not act on a value it could not read. */
    [[nodiscard]] ErrorInfo* ReadExistingValue(const String& section, const String& entry, String& value);

    [[nodiscard]] ErrorInfo* CheckFolder();

    const String& GetRoot() const { return imp->GetRoot(); }

    /** The value that the store these arguments would make holds for section and entry, or
        empty, without making the store: nothing is created, and nothing removed. For a look into
        a data folder that another instance may be using. */
    static String ReadWithoutStore(const String& folderName, const String& appName, const String& base,
                                   const String& section, const String& entry);

private:
    std::unique_ptr<AppConfigImp> imp;
};

/** "Error reading configuration. In section [<section>] entry : <entry>. <reason>" */
[[nodiscard]] ErrorInfo* MakeConfigReadError(const String& section, const String& entry,
                                             const String& reason);

} // namespace Tesk
