#include "app/content/ArrivingPackages.h"

#include "app/content/PackageText.h"
#include "core/files/BaseFile.h"
#include "core/log/ErrorLog.h"
#include "core/util/Path.h"

#include <algorithm>
#include <cstring>

namespace
{

// Longer names are no tag this scan looks for, nor a package name that Downloads can hold.
constexpr std::size_t longestTagName = 16;
constexpr std::size_t longestFileName = 1024;

} // namespace

ArrivingPackages::ArrivingPackages(const Tesk::String& downloadsFolder, const Tesk::UnpackLimit& unpackLimit)
    : downloads(downloadsFolder), limit(unpackLimit),
      // Made before the request goes out: a thread started while the reply arrives, on
      // processors busy receiving it, can wait milliseconds before it first runs.
      ready(std::make_unique<Tesk::ArrivingArchive>(unpackLimit))
{
}

ArrivingPackages::~ArrivingPackages() = default;

void ArrivingPackages::Begin()
{
    place = Place::outside;
    taken = 0;
    tagName.clear();
    fileName.clear();
    fileNameWhole = false;
    current.reset();
    received.clear();
}

void ArrivingPackages::Take(const char* bytes, std::size_t count)
{
    const char* const start = bytes;
    const char* const end = bytes + count;
    const auto at = [this, start](const char* p) { return taken + static_cast<std::size_t>(p - start); };
    while (bytes < end)
    {
        if (place == Place::tagName)
        {
            const char c = *bytes++;
            if (c == '>')
                EnterTag(at(bytes));
            else if (tagName.size() < longestTagName)
                tagName.push_back(c);
            else
                place = Place::outside;
            continue;
        }
        // Outside, or in a text: every text here ends at the next tag.
        const auto* tag =
            static_cast<const char*>(std::memchr(bytes, '<', static_cast<std::size_t>(end - bytes)));
        const char* const textEnd = tag != nullptr ? tag : end;
        const auto length = static_cast<std::size_t>(textEnd - bytes);
        if (place == Place::fileName && fileName.size() <= longestFileName)
            fileName.append(bytes, std::min(length, longestFileName + 1 - fileName.size()));
        else if (place == Place::data)
            TakeData(bytes, length);
        if (tag == nullptr)
            break;
        if (place == Place::fileName)
            fileNameWhole = true;
        else if (place == Place::data)
            EndData(at(tag));
        place = Place::tagName;
        tagName.clear();
        bytes = tag + 1;
    }
    taken += count;
}

void ArrivingPackages::EnterTag(std::size_t textStart)
{
    place = Place::outside;
    if (tagName == "Filename")
    {
        fileName.clear();
        fileNameWhole = false;
        place = Place::fileName;
    }
    else if (tagName == "Data")
    {
        BeginData(textStart);
        place = Place::data;
    }
}

void ArrivingPackages::BeginData(std::size_t textStart)
{
    current.reset();
    const std::string name = fileNameWhole ? fileName : std::string();
    fileName.clear();
    fileNameWhole = false;
    // The reply's reader refuses other names; this scan passes them by.
    const Tesk::String packageName(name.c_str());
    if (name.size() > longestFileName || !Tesk::IsVisibleBareFileName(packageName) ||
        !PackageText::IsPackageName(packageName))
        return;
    current = std::make_unique<Package>();
    current->name = name;
    current->textStart = textStart;
    Tesk::ReadableFile file(downloads + packageName);
    Tesk::ErrorInfo* error = file.Open();
    if (error == nullptr)
    {
        error = file.ReadAll(current->stored);
        Tesk::IgnoreError(file.Close()); // what was read is compared
    }
    if (error != nullptr)
    {
        delete error; // no such package yet: this one is new
        current->stored.clear();
        current->differs = true;
    }
}

void ArrivingPackages::TakeData(const char* text, std::size_t count)
{
    if (current == nullptr || count == 0)
        return;
    Package& package = *current;
    if (!package.differs)
    {
        const std::size_t left = package.stored.size() - package.matched;
        if (count <= left && std::memcmp(text, package.stored.data() + package.matched, count) == 0)
        {
            package.matched += count;
            return;
        }
        // New from here on: what matched so far is the start of its text.
        package.differs = true;
        Decode(package, reinterpret_cast<const char*>(package.stored.data()), package.matched);
        std::vector<unsigned char>().swap(package.stored);
    }
    Decode(package, text, count);
}

void ArrivingPackages::Decode(Package& package, const char* text, std::size_t count)
{
    if (package.archive != nullptr)
    {
        piece.clear();
        package.decoder.Add(text, count, piece);
        package.archive->Add(piece.data(), piece.size());
        return;
    }
    package.decoder.Add(text, count, package.decoded);
    if (package.decoded.size() < largeBytes)
        return;
    package.archive = ready != nullptr ? std::move(ready) : std::make_unique<Tesk::ArrivingArchive>(limit);
    package.archive->Add(package.decoded.data(), package.decoded.size());
    std::vector<unsigned char>().swap(package.decoded);
}

void ArrivingPackages::EndData(std::size_t textEnd)
{
    if (current == nullptr)
        return;
    current->textEnd = textEnd;
    // A text that ended as the stored one ends (before its NUL) is that package: the refresh
    // finds it on disc and checks nothing. One that ended early is left to the refresh's check.
    if (current->archive != nullptr)
        current->archive->End();
    std::vector<unsigned char>().swap(current->stored);
    std::vector<unsigned char>().swap(current->decoded);
    received.push_back(std::move(current));
}

const std::vector<Tesk::InflatedEntry>*
ArrivingPackages::InflatedFor(const Tesk::String& name, const std::vector<unsigned char>& archive)
{
    Tesk::ArrivingArchive* arrived = ArchiveOfLast(name);
    return arrived != nullptr && arrived->Holds(archive.data(), archive.size()) ? &arrived->GetInflated()
                                                                                : nullptr;
}

bool ArrivingPackages::DecodedAt(std::size_t start, std::size_t length,
                                 std::vector<unsigned char>& archive) const
{
    for (const std::unique_ptr<Package>& package : received)
        if (package->archive != nullptr && package->textStart == start && package->textEnd - start == length)
            return package->archive->CopyArrived(archive);
    return false;
}

bool ArrivingPackages::Inflates(const Tesk::String& name) const
{
    return ArchiveOfLast(name) != nullptr;
}

Tesk::ArrivingArchive* ArrivingPackages::ArchiveOfLast(const Tesk::String& name) const
{
    const std::string wanted = name.ToStdString();
    for (auto package = received.rbegin(); package != received.rend(); ++package)
        if ((*package)->name == wanted)
            return (*package)->archive.get();
    return nullptr;
}
