#pragma once

// Archives that inflate to far more than they are, made at test time in a few milliseconds: a
// block deflated once after a full flush gives the same bytes every time it is repeated, so the
// deflate data of a text followed by a billion bytes is that text's data and a few thousand
// copies of one short piece. zlib also combines the check values without going over the bytes.

#include "tests/core/files/ZipWriter.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace TestFiles
{

/** Raw deflate data of text, then repeats copies of block, then the end of the data; size and
    crc are those of what it inflates to. */
struct BombData
{
    std::string deflated;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

/** The raw deflate data of bytes ended by a full flush (finish: by the last block instead). */
inline std::string DeflatePiece(const std::string& bytes, bool finish)
{
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        std::abort();
    std::string out(deflateBound(&stream, bytes.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, finish ? Z_FINISH : Z_FULL_FLUSH);
    if (result != (finish ? Z_STREAM_END : Z_OK) || stream.avail_in != 0)
        std::abort();
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline BombData MakeBombData(const std::string& text, const std::string& block, std::uint64_t repeats)
{
    BombData bomb;
    bomb.deflated = DeflatePiece(text, false);
    bomb.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    const std::string piece = DeflatePiece(block, false);
    const uLong blockCrc =
        crc32(0, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size()));
    bomb.deflated.reserve(bomb.deflated.size() + piece.size() * repeats + 16);
    for (std::uint64_t i = 0; i < repeats; ++i)
    {
        bomb.deflated += piece;
        bomb.crc =
            static_cast<std::uint32_t>(crc32_combine(bomb.crc, blockCrc, static_cast<z_off_t>(block.size())));
    }
    bomb.deflated += DeflatePiece(std::string(), true);
    bomb.size = text.size() + block.size() * repeats;
    return bomb;
}

/** An archive of one deflated entry, name, holding text and repeats copies of block, whose
    headers declare declaredSize (its true size when 0; the true size must then fit the field). */
inline std::string BombArchive(const std::string& name, const std::string& text, const std::string& block,
                               std::uint64_t repeats, std::uint64_t declaredSize = 0)
{
    const BombData bomb = MakeBombData(text, block, repeats);
    ZipWriter zip;
    zip.AddDeflated(name, bomb.deflated,
                    static_cast<std::uint32_t>(declaredSize != 0 ? declaredSize : bomb.size), bomb.crc);
    return zip.Bytes();
}

} // namespace TestFiles
