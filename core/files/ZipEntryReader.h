#pragma once

#include <cstddef>
#include <memory>

#include <juce_core/juce_core.h>

namespace Tesk
{

/** Reads a ZIP entry's data from its stored bytes, inflating them when the entry is compressed,
    and hands it on a piece at a time.

    Every reader of entries reads through this: the archive check, the unpacking and the walk over
    an archive that is still arriving. Where a damaged deflate stream stops depends on the pieces
    it is asked for, so readers that asked for different pieces could count different sizes for
    one entry, and an archive the check passed could fail to unpack. Reading in one way everywhere
    keeps their counts equal.

    The pieces are large and the inflater writes straight into them: each call to it then gives
    as much as its input allows, and no copy through a buffer of its own follows. One reader
    belongs to one thread; it keeps its piece from entry to entry. */
class ZipEntryReader
{
public:
    static constexpr int pieceBytes = 256 * 1024;

    // The piece is left as it comes: only bytes a read gave are ever handed on.
    ZipEntryReader() : piece(new char[pieceBytes]) {}

    /** Reads the entry's data from stored (its stored bytes from the first) and calls
        take(const char* bytes, int count) for each piece, until the data ends or take returns
        false. */
    template <typename Take>
    void Read(juce::InputStream& stored, bool compressed, Take&& take)
    {
        std::unique_ptr<juce::GZIPDecompressorInputStream> inflating;
        juce::InputStream* data = &stored;
        if (compressed)
        {
            inflating = std::make_unique<juce::GZIPDecompressorInputStream>(
                &stored, false, juce::GZIPDecompressorInputStream::deflateFormat);
            data = inflating.get();
        }
        for (;;)
        {
            const int got = data->read(piece.get(), pieceBytes);
            if (got <= 0 || !take(static_cast<const char*>(piece.get()), got))
                return;
        }
    }

private:
    std::unique_ptr<char[]> piece;
};

} // namespace Tesk
