#include "core/linux/PlatformServicesImp.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <juce_core/juce_core.h>

#include "core/files/BaseFile.h"
#include "core/files/JUCEFileImp.h"
#include "core/files/ZipEntryReader.h"
#include "core/linux/FileSync.h"

namespace Tesk
{

namespace
{

String FromJuce(const juce::String& text)
{
    return String(text.toRawUTF8());
}

// Takes over an error that nobody reads.
bool Succeeded(ErrorInfo* error)
{
    const bool ok = error == nullptr;
    delete error;
    return ok;
}

// The user database entry of the effective user, or false when there is none.
bool ReadUserEntry(std::string& loginName, std::string& homeFolder)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    struct passwd entry
    {
    };
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    loginName = found->pw_name != nullptr ? found->pw_name : "";
    homeFolder = found->pw_dir != nullptr ? found->pw_dir : "";
    return true;
}

enum class EntryCheck
{
    safe,
    symbolicLink,
    absolutePath,
    outside,
    badName
};

// Judges an entry's path as JUCE will use it (back-slashes taken as separators), resolving
// "." and ".." the way the file system will, so that "a/../../x" is caught as well; parts gets
// what is left, the levels below the target folder, the last one the entry itself. A name that
// is not UTF-8 is refused: JUCE keeps its bytes as they are, and its path operations then go
// wrong on them (a parent that is the path itself).
EntryCheck CheckEntry(const juce::ZipFile::ZipEntry& entry, juce::StringArray& parts)
{
    parts.clear();
    if (!juce::CharPointer_UTF8::isValidString(entry.filename.toRawUTF8(), std::numeric_limits<int>::max()))
        return EntryCheck::badName;
    const juce::String entryPath = entry.filename.replaceCharacter('\\', '/');
    if (entry.isSymbolicLink)
        return EntryCheck::symbolicLink;
    if (entryPath.startsWithChar('/') ||
        (entryPath.length() >= 2 && juce::CharacterFunctions::isLetter(entryPath[0]) && entryPath[1] == ':'))
        return EntryCheck::absolutePath;

    juce::StringArray tokens;
    tokens.addTokens(entryPath, "/", "");
    for (const juce::String& part : tokens)
    {
        if (part.isEmpty() || part == ".")
            continue;
        if (part != "..")
            parts.add(part);
        else if (parts.isEmpty())
            return EntryCheck::outside;
        else
            parts.remove(parts.size() - 1);
    }
    return parts.isEmpty() ? EntryCheck::outside : EntryCheck::safe; // the folder itself is no entry
}

EntryCheck CheckEntry(const juce::ZipFile::ZipEntry& entry)
{
    juce::StringArray parts;
    return CheckEntry(entry, parts);
}

} // namespace

bool CopyFileImp(String source, String target, bool noOverwrite)
{
    if (noOverwrite)
    {
        ReadableFile existing(target);
        if (Succeeded(existing.Open()))
            return false;
    }

    ReadableFile input(source);
    if (!Succeeded(input.Open()))
        return false;
    std::uint64_t size = 0;
    if (!Succeeded(input.GetSize(size)))
        return false;
    // An empty source is copied as an empty target; an exact read of 0 bytes would fail.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size > 0 ? static_cast<size_t>(size) : 1]);
    if (size > 0 && !Succeeded(input.ReadExactly(bytes.get(), size)))
        return false;

    // A copy that the disc did not take is no copy, and the earlier target stays whole.
    return Succeeded(ReplaceFileImp(target, bytes.get(), size));
}

bool DeleteFileImp(String path)
{
    if (path.IsEmpty())
        return true;
    return JUCEFileImp::ToJuceFile(path).deleteFile();
}

namespace
{

const wchar_t* RefusalOf(EntryCheck check)
{
    switch (check)
    {
    case EntryCheck::symbolicLink:
        return L"Zip entry is a symbolic link:";
    case EntryCheck::absolutePath:
        return L"Zip entry has an absolute path:";
    case EntryCheck::outside:
        return L"Zip entry lies outside the target folder:";
    case EntryCheck::badName:
        return L"Zip entry has a name that is not UTF-8:";
    case EntryCheck::safe:
        break;
    }
    return nullptr;
}

bool IsFolderEntry(const juce::ZipFile::ZipEntry& entry)
{
    return entry.filename.endsWithChar('/') || entry.filename.endsWithChar('\\');
}

/** What reading one entry's data came to. */
enum class Inflation
{
    whole,     // exactly the declared size
    cutShort,  // less than declared, or unreadable
    overlong,  // more than declared
    overLimit, // more than the limit allows, in the entry or in all
};

/** Reads the entry's data in pieces from archive (the bytes the zip was opened on), counting what
    it inflates to, and hands each piece to take (which may refuse it by returning false; reading
    then stops). total counts across entries. Reading stops as soon as the count passes the
    entry's declared size or the limit, so no entry is ever inflated much further than it may go. */
template <typename Take>
Inflation Inflate(juce::ZipFile& zip, int index, juce::InputStream& archive, const UnpackLimit& limit,
                  std::uint64_t& total, ZipEntryReader& reader, Take take)
{
    const auto declared = static_cast<std::uint64_t>(zip.getEntry(index)->uncompressedSize);
    juce::int64 start = 0;
    juce::int64 length = 0;
    bool compressed = false;
    // An entry whose local header cannot be read gives no bytes, as the zip's own entry stream.
    if (!zip.getEntryStoredRange(index, start, length, compressed) || length < 0)
        length = 0;
    juce::SubregionStream stored(&archive, start, length, false);
    std::uint64_t read = 0;
    Inflation inflation = Inflation::whole;
    reader.Read(stored, compressed, declared,
                [&](const char* bytes, int got)
                {
                    read += static_cast<std::uint64_t>(got);
                    total += static_cast<std::uint64_t>(got);
                    if (read > limit.perEntry || total > limit.total)
                        inflation = Inflation::overLimit;
                    else if (read > declared)
                        inflation = Inflation::overlong;
                    else if (!take(bytes, got))
                        inflation = Inflation::cutShort;
                    return inflation == Inflation::whole;
                });
    if (inflation != Inflation::whole)
        return inflation;
    return read == declared ? Inflation::whole : Inflation::cutShort;
}

/** The entry of inflated whose bytes are exactly those that entry index of zip stores and which
    inflated to the size that entry declares, or null: an entry that did not is inflated again, so
    that what is wrong with it is told as always. */
const InflatedEntry* FindInflated(juce::ZipFile& zip, int index, const std::vector<InflatedEntry>& inflated)
{
    const auto declared =
        static_cast<std::uint64_t>(std::max<juce::int64>(zip.getEntry(index)->uncompressedSize, 0));
    juce::int64 start = 0;
    juce::int64 length = 0;
    bool compressed = false;
    if (!zip.getEntryStoredRange(index, start, length, compressed))
        return nullptr;
    for (const InflatedEntry& entry : inflated)
        if (entry.start == start && entry.length == length && entry.compressed == compressed &&
            entry.size == declared)
            return &entry;
    return nullptr;
}

/** What Inflate finds for an entry whose stored bytes are known to inflate to exactly the size it
    declares and then end: that size, counted against the limit as Inflate counts it. */
Inflation Counted(const InflatedEntry& known, const UnpackLimit& limit, std::uint64_t& total)
{
    const std::uint64_t declared = known.size;
    total += declared;
    return declared > limit.perEntry || total > limit.total ? Inflation::overLimit : Inflation::whole;
}

String LimitText(const UnpackLimit& limit)
{
    String text(L"at most ");
    text << String(std::to_string(limit.total).c_str()) << L" bytes in all and "
         << String(std::to_string(limit.perEntry).c_str()) << L" in one entry";
    return text;
}

/** The first entry that declares more than limit allows, alone or with those before it; -1 when
    none does. Headers are no proof of what an entry holds, but one that claims too much is refused
    before anything is inflated. */
int FirstOversizedEntry(juce::ZipFile& zip, const UnpackLimit& limit)
{
    std::uint64_t declaredTotal = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto declared =
            static_cast<std::uint64_t>(std::max<juce::int64>(zip.getEntry(i)->uncompressedSize, 0));
        declaredTotal += declared;
        if (declared > limit.perEntry || declaredTotal > limit.total)
            return i;
    }
    return -1;
}

/** Makes the folders from root down to the entry's own (all of parts but the last when the entry
    is a file, all of them when it is a folder), walking them by name, never through JUCE's
    parent operations. A level that is a symbolic link is refused, so that nothing is written
    through one; so is a level that an earlier entry is to become as a file, since the two could
    not both be put in place. The highest level made is noted in made, so that a refusal can take
    it away again. Gives the entry's full path, or an empty text on a refusal; failure is the
    system's error number when a folder could not be made (a full disc), 0 otherwise. */
juce::String MakeFolders(const juce::String& root, const juce::StringArray& parts, bool folderEntry,
                         const std::set<juce::String>& files, std::vector<juce::File>& made, int& failure)
{
    failure = 0;
    juce::String path = root;
    bool madeOne = false;
    for (int i = 0; i < parts.size(); ++i)
    {
        path << "/" << parts[i];
        if (i + 1 == parts.size() && !folderEntry)
            break;
        const juce::File level(path);
        if (level.isSymbolicLink() || files.count(path) != 0)
            return {};
        if (level.isDirectory())
            continue;
        if (level.exists())
            return {};
        if (!level.createDirectory())
        {
            failure = errno;
            return {};
        }
        if (!madeOne)
            made.push_back(level);
        madeOne = true;
    }
    return path;
}

/** Every entry's name checked, then the sizes the entries declare held against the limit: the
    first refusal, or null. */
ErrorInfo* CheckEntries(juce::ZipFile& zip, const String& archive, const UnpackLimit& limit)
{
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const juce::ZipFile::ZipEntry* entry = zip.getEntry(i);
        if (entry->filename.isEmpty())
            continue;
        if (const wchar_t* refusal = RefusalOf(CheckEntry(*entry)))
            return MakeErrorInfo(String(refusal), FromJuce(entry->filename) + L" in " + archive);
    }
    const int oversized = FirstOversizedEntry(zip, limit);
    if (oversized >= 0)
        return MakeErrorInfo(String(L"Zip archive unpacks to more than its limit:"),
                             FromJuce(zip.getEntry(oversized)->filename) + L" in " + archive + L" (" +
                                 LimitText(limit) + L")");
    return nullptr;
}

/** What the unpacking of one archive carries from entry to entry: the files whole and waiting to
    take their places, their paths, the folders it made, and the bytes inflated so far. */
struct Unpacking
{
    Unpacking(juce::ZipFile& archiveZip, juce::InputStream& bytes, const String& archiveName,
              const juce::String& root, const UnpackLimit& unpackLimit,
              std::vector<std::unique_ptr<FileReplacementImp>>& files, std::vector<juce::File>& folders)
        : zip(archiveZip), archiveBytes(bytes), archive(archiveName), rootPath(root), limit(unpackLimit),
          unpacked(files), madeFolders(folders)
    {
    }

    juce::ZipFile& zip;
    juce::InputStream& archiveBytes; // what zip was opened on
    const String& archive;
    const juce::String& rootPath;
    const UnpackLimit& limit;
    std::vector<std::unique_ptr<FileReplacementImp>>& unpacked;
    std::vector<juce::File>& madeFolders;
    std::set<juce::String> unpackedFiles;
    ZipEntryReader reader;
    std::uint64_t total = 0;
};

/** Entry index made in its place: its folders made, a file's bytes inflated into a temporary file
    beside its place, which waits in unpacking until every entry is whole. The failure, or null. */
ErrorInfo* UnpackEntry(Unpacking& unpacking, int index)
{
    const juce::ZipFile::ZipEntry* entry = unpacking.zip.getEntry(index);
    if (entry->filename.isEmpty())
        return nullptr;
    juce::StringArray parts;
    CheckEntry(*entry, parts); // safe: every entry was checked before
    int folderFailure = 0;
    const juce::String target = MakeFolders(unpacking.rootPath, parts, IsFolderEntry(*entry),
                                            unpacking.unpackedFiles, unpacking.madeFolders, folderFailure);
    if (target.isEmpty())
        return MakeErrorInfo(String(L"Zip entry cannot be put in place (through a symbolic link, "
                                    L"over a file, or where no folder can be made):"),
                             FromJuce(entry->filename) + L" in " + unpacking.archive)
            ->SetSystemError(folderFailure);
    if (IsFolderEntry(*entry))
        return nullptr;

    const String name = FromJuce(target);
    auto replacement = std::make_unique<FileReplacementImp>(name, false);
    ErrorInfo* failure = replacement->Open();
    if (failure != nullptr)
        return failure;
    const Inflation inflation = Inflate(
        unpacking.zip, index, unpacking.archiveBytes, unpacking.limit, unpacking.total, unpacking.reader,
        [&](const char* bytes, int count)
        {
            failure = replacement->Write(bytes, static_cast<std::uint64_t>(count));
            return failure == nullptr;
        });
    if (failure != nullptr)
        return failure;
    if (inflation == Inflation::overLimit)
        return MakeErrorInfo(String(L"Zip archive unpacks to more than its limit:"),
                             FromJuce(entry->filename) + L" in " + unpacking.archive + L" (" +
                                 LimitText(unpacking.limit) + L")");
    if (inflation != Inflation::whole)
        return MakeErrorInfo(String(L"Zip entry does not unpack to its declared size:"),
                             FromJuce(entry->filename) + L" in " + unpacking.archive);
    if ((failure = replacement->Close()) != nullptr)
        return failure;
    unpacking.unpacked.push_back(std::move(replacement));
    unpacking.unpackedFiles.insert(target);
    return nullptr;
}

} // namespace

ErrorInfo* UnzipImp(String archive, String folder, const UnpackLimit& limit)
{
    const juce::File archiveFile = JUCEFileImp::ToJuceFile(archive);
    juce::FileInputStream archiveBytes(archiveFile);
    if (archiveFile.isDirectory() || archiveBytes.failedToOpen())
        return MakeErrorInfo(String(L"Couldn't open to read, file"), archive);

    juce::ZipFile zip(archiveFile);
    if (zip.getNumEntries() == 0)
        return MakeErrorInfo(String(L"Couldn't read zip file"), archive);
    if (ErrorInfo* refusal = CheckEntries(zip, archive, limit))
        return refusal;

    // Every entry goes to a temporary file beside its place first; only when all are whole do
    // they take their places. Until then a failure takes away what this call made.
    const juce::File root = JUCEFileImp::ToJuceFile(folder);
    const juce::String rootPath = root.getFullPathName();
    std::vector<std::unique_ptr<FileReplacementImp>> unpacked;
    std::vector<juce::File> madeFolders;
    if (!root.isDirectory())
    {
        if (!root.createDirectory())
            return MakeErrorInfo(String(L"Cannot create directory :"), folder)->SetSystemError(errno);
        madeFolders.push_back(root);
    }
    Unpacking unpacking(zip, archiveBytes, archive, rootPath, limit, unpacked, madeFolders);
    ErrorInfo* failure = nullptr;
    for (int i = 0; i < zip.getNumEntries() && failure == nullptr; ++i)
        failure = UnpackEntry(unpacking, i);

    for (size_t i = 0; i < unpacked.size() && failure == nullptr; ++i)
        failure = unpacked[i]->Commit();
    if (failure != nullptr)
    {
        unpacked.clear(); // removes the temporary files not yet in place
        for (auto made = madeFolders.rbegin(); made != madeFolders.rend(); ++made)
            made->deleteRecursively();
    }
    return failure;
}

ErrorInfo* CheckZipArchiveImp(const void* bytes, std::uint64_t count, const UnpackLimit& limit,
                              const std::vector<InflatedEntry>* inflated)
{
    const String damaged(L"Not a whole zip archive:");
    if (bytes == nullptr || count == 0)
        return MakeErrorInfo(damaged, L"no data");
    juce::ZipFile zip(new juce::MemoryInputStream(bytes, static_cast<size_t>(count), false), true);
    // A cut archive has lost its directory, which lies at the end: it lists nothing.
    if (zip.getNumEntries() == 0)
        return MakeErrorInfo(damaged, L"no entries");
    const int oversized = FirstOversizedEntry(zip, limit);
    if (oversized >= 0)
        return MakeErrorInfo(damaged, FromJuce(zip.getEntry(oversized)->filename) + L" declares more than " +
                                          LimitText(limit));

    juce::MemoryInputStream archiveBytes(bytes, static_cast<size_t>(count), false);
    ZipEntryReader reader;
    std::uint64_t total = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const juce::ZipFile::ZipEntry* entry = zip.getEntry(i);
        if (entry->filename.isEmpty())
            continue;
        if (CheckEntry(*entry) != EntryCheck::safe)
            return MakeErrorInfo(damaged, FromJuce(entry->filename) + L" may not be unpacked");
        if (IsFolderEntry(*entry))
            continue;
        const InflatedEntry* known = inflated != nullptr ? FindInflated(zip, i, *inflated) : nullptr;
        const Inflation inflation = known != nullptr ? Counted(*known, limit, total)
                                                     : Inflate(zip, i, archiveBytes, limit, total, reader,
                                                               [](const char*, int) { return true; });
        switch (inflation)
        {
        case Inflation::whole:
            break;
        case Inflation::overLimit:
            return MakeErrorInfo(damaged, FromJuce(entry->filename) + L" unpacks to more than allowed, " +
                                              LimitText(limit));
        case Inflation::overlong:
            return MakeErrorInfo(damaged, FromJuce(entry->filename) + L" holds more than it declares");
        case Inflation::cutShort:
            return MakeErrorInfo(damaged, FromJuce(entry->filename) + L" is cut short");
        }
    }
    return nullptr;
}

bool SetFileAttributesNormalImp(String path)
{
    if (path.IsEmpty())
        return false;

    // Only the owner gets the write bit: juce::File::setReadOnly(false) would make the file
    // writable for group and others as well.
    const std::string native = JUCEFileImp::MakeAbsolute(path.CStr()).ToStdString();
    struct stat status
    {
    };
    if (::stat(native.c_str(), &status) != 0)
        return false;
    return ::chmod(native.c_str(), (status.st_mode & 07777) | S_IWUSR) == 0;
}

bool StartMillisecondCounterImp()
{
    return true;
}

std::uint32_t GetMillisecondsImp()
{
    return juce::Time::getMillisecondCounter();
}

String ExecutableFolderOf(const String& executablePath)
{
    const wchar_t* characters = executablePath.CStr();
    for (unsigned long i = executablePath.Length(); i-- > 1;)
    {
        if (characters[i] == L'/')
            return executablePath.Left(i);
    }
    return executablePath;
}

String GetExecutableFolderImp()
{
    char buffer[1025];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    buffer[length > 0 ? length : 0] = '\0';
    return ExecutableFolderOf(String(buffer));
}

String GetResourcesFolderImp()
{
    return GetExecutableFolderImp() + L"/../Resources";
}

String GetPreferencesFolderImp(String name)
{
    std::string base;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/')
        base = configHome; // a relative value is to be ignored
    else
    {
        const char* home = std::getenv("HOME");
        std::string homeFolder = home != nullptr ? home : "";
        std::string loginName;
        if (homeFolder.empty())
            ReadUserEntry(loginName, homeFolder);
        base = homeFolder + "/.config";
    }

    String folder(base.c_str());
    folder << L"/" << name;
    return folder;
}

String GetLocalWebFolderNameImp()
{
    return String(L"Local Web");
}

String GetEmptyParagraphImp()
{
    return String(L"<p>&nbsp;</p>");
}

bool IsReminderSuppressedImp()
{
    return false;
}

String GetUserNameImp()
{
    std::string loginName;
    std::string homeFolder;
    if (!ReadUserEntry(loginName, homeFolder))
        return String();
    return String(loginName.c_str());
}

} // namespace Tesk
