#include "core/linux/PlatformServicesImp.h"

#include <cstdlib>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <juce_core/juce_core.h>

#include "core/files/BaseFile.h"
#include "core/files/JUCEFileImp.h"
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
    outside
};

// Judges an entry's path as JUCE will use it (back-slashes taken as separators), resolving
// "." and ".." the way the file system will, so that "a/../../x" is caught as well.
EntryCheck CheckEntry(const juce::ZipFile::ZipEntry& entry)
{
    const juce::String entryPath = entry.filename.replaceCharacter('\\', '/');
    if (entry.isSymbolicLink)
        return EntryCheck::symbolicLink;
    if (entryPath.startsWithChar('/') ||
        (entryPath.length() >= 2 && juce::CharacterFunctions::isLetter(entryPath[0]) && entryPath[1] == ':'))
        return EntryCheck::absolutePath;

    int depth = 0;
    juce::StringArray parts;
    parts.addTokens(entryPath, "/", "");
    for (const juce::String& part : parts)
    {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
        {
            if (--depth < 0)
                return EntryCheck::outside;
        }
        else
            ++depth;
    }
    return depth > 0 ? EntryCheck::safe : EntryCheck::outside; // the folder itself is no entry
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

ErrorInfo* UnzipImp(String archive, String folder)
{
    const juce::File archiveFile = JUCEFileImp::ToJuceFile(archive);
    if (archiveFile.isDirectory() || juce::FileInputStream(archiveFile).failedToOpen())
        return MakeErrorInfo(String(L"Couldn't open to read, file"), archive);

    juce::ZipFile zip(archiveFile);
    if (zip.getNumEntries() == 0)
        return MakeErrorInfo(String(L"Couldn't read zip file"), archive);

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const juce::ZipFile::ZipEntry* entry = zip.getEntry(i);
        if (entry->filename.isEmpty())
            continue;

        const wchar_t* refusal = nullptr;
        switch (CheckEntry(*entry))
        {
        case EntryCheck::symbolicLink:
            refusal = L"Zip entry is a symbolic link:";
            break;
        case EntryCheck::absolutePath:
            refusal = L"Zip entry has an absolute path:";
            break;
        case EntryCheck::outside:
            refusal = L"Zip entry lies outside the target folder:";
            break;
        case EntryCheck::safe:
            break;
        }
        if (refusal != nullptr)
        {
            String detail = FromJuce(entry->filename);
            detail << L" in " << archive;
            return MakeErrorInfo(String(refusal), detail);
        }
    }

    const juce::Result result = zip.uncompressTo(JUCEFileImp::ToJuceFile(folder), true);
    if (result.failed())
        return MakeErrorInfo(FromJuce(result.getErrorMessage()));
    return nullptr;
}

ErrorInfo* CheckZipArchiveImp(const void* bytes, std::uint64_t count)
{
    const String damaged(L"Not a whole zip archive:");
    if (bytes == nullptr || count == 0)
        return MakeErrorInfo(damaged, L"no data");
    juce::ZipFile zip(new juce::MemoryInputStream(bytes, static_cast<size_t>(count), false), true);
    // A cut archive has lost its directory, which lies at the end: it lists nothing.
    if (zip.getNumEntries() == 0)
        return MakeErrorInfo(damaged, L"no entries");

    std::vector<char> piece(65536);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const juce::ZipFile::ZipEntry* entry = zip.getEntry(i);
        if (entry->filename.isEmpty())
            continue;
        if (CheckEntry(*entry) != EntryCheck::safe)
            return MakeErrorInfo(damaged, FromJuce(entry->filename) + L" may not be unpacked");
        if (entry->filename.endsWithChar('/'))
            continue;
        std::unique_ptr<juce::InputStream> data(zip.createStreamForEntry(i));
        juce::int64 read = 0;
        for (int got = 1; data != nullptr && got > 0;)
        {
            got = data->read(piece.data(), static_cast<int>(piece.size()));
            read += got > 0 ? got : 0;
            if (read > entry->uncompressedSize)
                break;
        }
        if (data == nullptr || read != entry->uncompressedSize)
            return MakeErrorInfo(damaged, FromJuce(entry->filename) + L" is cut short");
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
