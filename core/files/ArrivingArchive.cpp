#include "core/files/ArrivingArchive.h"

#include "core/containers/VarArray.h"
#include "core/files/ZipEntryReader.h"
#include "core/threads/Thread.h"

#include <algorithm>
#include <cstring>

#include <juce_core/juce_core.h>

namespace Tesk
{

namespace
{

constexpr std::uint32_t localHeaderSignature = 0x04034b50;
constexpr std::uint32_t descriptorSignature = 0x08074b50;
constexpr std::size_t localHeaderBytes = 30;
// The general-purpose flag that puts an entry's sizes in a descriptor after its data.
constexpr unsigned sizesAfterData = 8;

std::uint32_t Little16(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8;
}

std::uint32_t Little32(const unsigned char* bytes)
{
    return Little16(bytes) | Little16(bytes + 2) << 16;
}

/** One entry's stored bytes as they arrive, read the way a ZIP reader's entry stream reads them:
    from start, at most length bytes. Notes a read that the end of the arrival cut short. */
class StoredBytes : public juce::InputStream
{
public:
    StoredBytes(ArrivingArchive& source, std::uint64_t from, std::uint64_t count)
        : archive(source), start(from), length(static_cast<juce::int64>(count))
    {
    }

    bool WasCutShort() const { return cutShort; }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }
    bool setPosition(juce::int64 newPosition) override
    {
        position = std::clamp<juce::int64>(newPosition, 0, length);
        return true;
    }
    int read(void* destination, int howMany) override
    {
        const auto wanted = static_cast<std::size_t>(std::min<juce::int64>(howMany, length - position));
        if (wanted == 0)
            return 0;
        const std::size_t got = archive.ReadAt(start + static_cast<std::uint64_t>(position),
                                               static_cast<unsigned char*>(destination), wanted);
        cutShort = cutShort || got < wanted;
        position += static_cast<juce::int64>(got);
        return static_cast<int>(got);
    }

private:
    ArrivingArchive& archive;
    const std::uint64_t start;
    const juce::int64 length;
    juce::int64 position = 0;
    bool cutShort = false;
};

} // namespace

/** The walk over the local headers, on a thread of its own: each entry's stored bytes read the
    way the check reads them, so that they give the same count. */
class ArrivingArchive::Walk : public Thread
{
public:
    Walk(ArrivingArchive& source, const UnpackLimit& unpackLimit, std::vector<InflatedEntry>& results)
        : Thread("Archive inflation"), archive(source), limit(unpackLimit), inflated(results)
    {
    }
    ~Walk() override { WaitForEnd(); }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

protected:
    ErrorInfo* Run(bool& stop) override
    {
        WalkEntries();
        stop = true;
        return nullptr;
    }

private:
    void WalkEntries()
    {
        std::uint64_t at = 0;
        std::uint64_t total = 0;
        ZipEntryReader reader;
        unsigned char header[localHeaderBytes];
        // The central directory, a header this walk cannot follow, or the end of what arrived
        // ends the walk.
        while (archive.ReadAt(at, header, localHeaderBytes) == localHeaderBytes &&
               Little32(header) == localHeaderSignature)
        {
            const std::uint32_t flags = Little16(header + 6);
            const std::uint64_t length = Little32(header + 18);
            const std::uint64_t declared = Little32(header + 22);
            // The check refuses an entry that claims more than the limit without inflating it.
            if (((flags & sizesAfterData) != 0 && length == 0) || declared > limit.perEntry ||
                declared > limit.total - std::min(total, limit.total))
                return;
            InflatedEntry entry;
            entry.start = static_cast<std::int64_t>(at + localHeaderBytes + Little16(header + 26) +
                                                    Little16(header + 28));
            entry.length = static_cast<std::int64_t>(length);
            entry.compressed = Little16(header + 8) != 0;
            // Only an entry that gave exactly what its local header declares is handed on: the
            // check takes it only where its directory declares the same.
            if (!Inflate(entry, declared, reader) || entry.size != declared)
                return;
            total += entry.size;
            inflated.push_back(entry);
            at = static_cast<std::uint64_t>(entry.start) + length;
            if ((flags & sizesAfterData) != 0)
            {
                unsigned char signature[4];
                const bool marked =
                    archive.ReadAt(at, signature, 4) == 4 && Little32(signature) == descriptorSignature;
                at += marked ? 16 : 12;
            }
        }
    }

    /** Inflates the entry's stored bytes and sets its size; false when they gave more than the
        entry declares, or the arrival ended before them. */
    bool Inflate(InflatedEntry& entry, std::uint64_t declared, ZipEntryReader& reader)
    {
        StoredBytes stored(archive, static_cast<std::uint64_t>(entry.start),
                           static_cast<std::uint64_t>(entry.length));
        std::uint64_t read = 0;
        reader.Read(stored, entry.compressed, declared,
                    [&read, declared](const char*, int got)
                    {
                        read += static_cast<std::uint64_t>(got);
                        return read <= declared;
                    });
        entry.size = read;
        return read <= declared && !stored.WasCutShort();
    }

    ArrivingArchive& archive;
    const UnpackLimit limit;
    std::vector<InflatedEntry>& inflated;
};

ArrivingArchive::ArrivingArchive(const UnpackLimit& unpackLimit) : limit(unpackLimit)
{
    walk = std::make_unique<Walk>(*this, limit, inflated);
    if (ErrorInfo* error = walk->Start())
    {
        delete error; // the check inflates everything itself
        walk.reset();
    }
}

ArrivingArchive::~ArrivingArchive()
{
    End();
    walk.reset();
}

void ArrivingArchive::Add(const unsigned char* bytes, std::size_t count)
{
    if (count == 0)
        return;
    {
        CritSectionLock held(lock);
        if (ended)
            return;
        while (count > 0)
        {
            const std::size_t used = static_cast<std::size_t>(arrived % blockBytes);
            if (used == 0)
                blocks.push_back(std::make_unique<unsigned char[]>(blockBytes));
            const std::size_t taken = std::min(count, blockBytes - used);
            std::memcpy(blocks.back().get() + used, bytes, taken);
            bytes += taken;
            count -= taken;
            arrived += taken;
        }
    }
    moreArrived.Set();
}

void ArrivingArchive::End()
{
    {
        CritSectionLock held(lock);
        ended = true;
    }
    moreArrived.Set();
}

bool ArrivingArchive::Holds(const void* bytes, std::uint64_t count)
{
    End();
    if (walk != nullptr)
        walk->WaitForEnd();
    CritSectionLock held(lock);
    if (arrived != count)
        return false;
    const auto* expected = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        const std::uint64_t from = static_cast<std::uint64_t>(i) * blockBytes;
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(blockBytes, count - from));
        if (std::memcmp(blocks[i].get(), expected + from, size) != 0)
            return false;
    }
    return true;
}

bool ArrivingArchive::CopyArrived(std::vector<unsigned char>& bytes)
{
    std::uint64_t count = 0;
    {
        CritSectionLock held(lock);
        if (!ended)
            return false;
        count = arrived;
    }
    const std::size_t from = bytes.size();
    bytes.resize(from + static_cast<std::size_t>(count));
    // A block at a time, so that the walk is never kept waiting long for the lock.
    for (std::uint64_t at = 0; at < count; at += blockBytes)
        ReadAt(at, bytes.data() + from + at,
               static_cast<std::size_t>(std::min<std::uint64_t>(blockBytes, count - at)));
    return true;
}

std::uint64_t ArrivingArchive::WaitFor(std::uint64_t end)
{
    SVArray<Event*, Event*> events;
    events.Append(&moreArrived);
    for (;;)
    {
        {
            CritSectionLock held(lock);
            if (arrived >= end || ended)
                return arrived;
        }
        WaitForEvents(events, -1);
    }
}

std::size_t ArrivingArchive::ReadAt(std::uint64_t at, unsigned char* destination, std::size_t count)
{
    const std::uint64_t there = WaitFor(at + count);
    if (there <= at)
        return 0;
    const auto available = static_cast<std::size_t>(std::min<std::uint64_t>(count, there - at));
    CritSectionLock held(lock);
    for (std::size_t copied = 0; copied < available;)
    {
        const std::uint64_t position = at + copied;
        const auto offset = static_cast<std::size_t>(position % blockBytes);
        const std::size_t taken = std::min(available - copied, blockBytes - offset);
        std::memcpy(destination + copied,
                    blocks[static_cast<std::size_t>(position / blockBytes)].get() + offset, taken);
        copied += taken;
    }
    return available;
}

} // namespace Tesk
