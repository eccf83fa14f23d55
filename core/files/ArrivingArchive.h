#pragma once

#include "core/files/PlatformServices.h"
#include "core/threads/CritSection.h"
#include "core/threads/Event.h"
#include "core/threads/ThreadAnnotations.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Tesk
{

/**
    A ZIP archive whose bytes are still arriving (decoded from a reply as it is received). Its
    entries are inflated on a thread of its own as soon as their bytes are there, walking their
    local headers in order (the thread starts with the archive and sleeps until bytes come: one
    started only while a reply arrives can wait long for a processor), so that the check of the
    whole archive once it has come (CheckZipArchive) can take what was inflated here instead of
    inflating it a second time: for a large course module the inflating costs more than its
    download.

    Nothing is judged here: an entry that does not inflate whole, or a header this walk cannot
    follow (an entry whose sizes come after its data), only ends the walk, and the check inflates
    the rest itself. What was inflated is handed on only for exactly the bytes that arrived
    (Holds), and the check takes an entry's result only where the archive's own directory places
    an entry on exactly those bytes. The walk inflates no more than limit allows.

    Threads: one thread adds the bytes and ends the arrival; any thread may then call Holds and
    GetInflated. The destructor ends the arrival and waits for the walk.
*/
class ArrivingArchive
{
public:
    explicit ArrivingArchive(const UnpackLimit& limit);
    ~ArrivingArchive();

    ArrivingArchive(const ArrivingArchive&) = delete;
    ArrivingArchive& operator=(const ArrivingArchive&) = delete;

    /** Appends count bytes that arrived. */
    void Add(const unsigned char* bytes, std::size_t count);
    /** No more bytes come: the walk ends at what it has. */
    void End();

    /** Ends the arrival and waits for the walk; then true when the bytes that arrived are exactly
        these count bytes. */
    bool Holds(const void* bytes, std::uint64_t count);
    /** Appends the bytes that arrived to bytes, without waiting for the walk, once the arrival
        has ended; false, bytes untouched, before. */
    bool CopyArrived(std::vector<unsigned char>& bytes);

    /** After Holds: the entries inflated whole, in the order of the archive. */
    const std::vector<InflatedEntry>& GetInflated() const { return inflated; }

    /** Copies up to count bytes from position at into destination, waiting for them to arrive;
        fewer only when the arrival ended first (or the archive is being destroyed). Called by
        the walk. */
    std::size_t ReadAt(std::uint64_t at, unsigned char* destination, std::size_t count);

private:
    class Walk;
    static constexpr std::size_t blockBytes = std::size_t(1) << 20;

    /** Waits until the bytes up to end have arrived or the arrival has ended; the bytes there. */
    std::uint64_t WaitFor(std::uint64_t end);

    UnpackLimit limit;
    mutable CritSection lock{"ArrivingArchive"};
    // Blocks of blockBytes, each filled before the next begins: a block's bytes below arrived
    // never change again, so the walk copies them outside the lock.
    std::vector<std::unique_ptr<unsigned char[]>> blocks GUARDED_BY(lock);
    std::uint64_t arrived GUARDED_BY(lock) = 0;
    bool ended GUARDED_BY(lock) = false;
    Event moreArrived{false};
    // Written by the walk only; read after it has ended.
    std::vector<InflatedEntry> inflated;
    std::unique_ptr<Walk> walk;
};

} // namespace Tesk
