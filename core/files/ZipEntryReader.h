#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include <juce_core/juce_core.h>

namespace Tesk
{

/** Reads a ZIP entry's data from its stored bytes, inflating them when the entry is compressed,
    and hands it on a piece at a time.

    Every reader of entries reads through this: the archive check, the unpacking and the walk over
    an archive that is still arriving. JUCE's inflating stream gives nothing of a piece in which a
    damaged deflate stream breaks, so how much of such an entry a reader counts depends on the
    pieces it asks for; readers that asked differently could count different sizes, and an archive
    the check passed could fail to unpack. Here the pieces follow from the size the entry declares
    alone: whole pieces up to it, the last one ending exactly there, then a single byte, so that an
    entry that holds more than it declares is told from one that ends there.

    The pieces are large and the inflater writes straight into them: each call to it then gives
    as much as its input allows, and no copy through a buffer of its own follows. One reader
    belongs to one thread; it keeps its piece from entry to entry. */
class ZipEntryReader
{
public:
    static constexpr int pieceBytes = 256 * 1024;

    // The piece is left as it comes: only bytes a read gave are ever handed on.
    ZipEntryReader() : piece(new char[pieceBytes]) {}

    /** Reads the data of an entry that declares declared bytes from stored (its stored bytes from
        the first) and calls take(const char* bytes, int count) for each piece, until the data ends
        or take returns false. A piece past the declared size is one byte long. */
    template <typename Take>
    void Read(juce::InputStream& stored, bool compressed, std::uint64_t declared, Take&& take)
    {
        std::unique_ptr<juce::GZIPDecompressorInputStream> inflating;
        juce::InputStream* data = &stored;
        if (compressed)
        {
            inflating = std::make_unique<juce::GZIPDecompressorInputStream>(
                &stored, false, juce::GZIPDecompressorInputStream::deflateFormat);
            data = inflating.get();
        }
        for (std::uint64_t read = 0;;)
        {
            const int wanted =
                read < declared ? static_cast<int>(std::min<std::uint64_t>(pieceBytes, declared - read)) : 1;
            const int got = data->read(piece.get(), wanted);
            if (got <= 0 || !take(static_cast<const char*>(piece.get()), got))
                return;
            read += static_cast<std::uint64_t>(got);
        }
    }

private:
    std::unique_ptr<char[]> piece;
};

} // namespace Tesk
