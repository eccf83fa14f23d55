#pragma once

// Writes small ZIP archives byte by byte, so that tests can make archives that no well-behaved
// tool would: paths that climb out, absolute paths, entries marked as symbolic links in their
// external attributes, and deflated entries whose headers claim sizes their data does not hold.

#include <cstdint>
#include <string>
#include <vector>

namespace TestFiles
{

class ZipWriter
{
public:
    static constexpr std::uint32_t regularFile = 0100644u << 16; // Unix mode in the high half
    static constexpr std::uint32_t symbolicLink = 0120777u << 16;

    /** A stored entry: its data as it is, with its true size and check value. */
    void Add(const std::string& name, const std::string& data, std::uint32_t externalAttributes = regularFile)
    {
        entries.push_back(
            {name, data, externalAttributes, stored, static_cast<std::uint32_t>(data.size()), Crc32(data)});
    }

    /** A deflated entry: raw deflate data as given, under whatever size and check value the
        header is to claim. */
    void AddDeflated(const std::string& name, const std::string& deflated, std::uint32_t declaredSize,
                     std::uint32_t crc)
    {
        entries.push_back({name, deflated, regularFile, deflatedMethod, declaredSize, crc});
    }

    std::string Bytes() const
    {
        std::string out;
        std::vector<std::uint32_t> offsets;
        for (const Entry& e : entries)
        {
            offsets.push_back(static_cast<std::uint32_t>(out.size()));
            Put32(out, 0x04034b50);
            Put16(out, 20); // version needed
            Put16(out, 0);  // flags
            Put16(out, e.method);
            Put16(out, 0); // time
            Put16(out, dosDate);
            Put32(out, e.crc);
            Put32(out, static_cast<std::uint32_t>(e.data.size()));
            Put32(out, e.uncompressedSize);
            Put16(out, static_cast<std::uint16_t>(e.name.size()));
            Put16(out, 0); // extra
            out += e.name;
            out += e.data;
        }

        const std::uint32_t directoryStart = static_cast<std::uint32_t>(out.size());
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const Entry& e = entries[i];
            Put32(out, 0x02014b50);
            Put16(out, 0x031E); // made by Unix, version 3.0: the attributes' high half is a mode
            Put16(out, 20);
            Put16(out, 0);
            Put16(out, e.method);
            Put16(out, 0);
            Put16(out, dosDate);
            Put32(out, e.crc);
            Put32(out, static_cast<std::uint32_t>(e.data.size()));
            Put32(out, e.uncompressedSize);
            Put16(out, static_cast<std::uint16_t>(e.name.size()));
            Put16(out, 0); // extra
            Put16(out, 0); // comment
            Put16(out, 0); // disk
            Put16(out, 0); // internal attributes
            Put32(out, e.externalAttributes);
            Put32(out, offsets[i]);
            out += e.name;
        }
        const std::uint32_t directorySize = static_cast<std::uint32_t>(out.size()) - directoryStart;

        Put32(out, 0x06054b50);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, static_cast<std::uint16_t>(entries.size()));
        Put16(out, static_cast<std::uint16_t>(entries.size()));
        Put32(out, directorySize);
        Put32(out, directoryStart);
        Put16(out, 0);
        return out;
    }

private:
    static constexpr std::uint16_t stored = 0;
    static constexpr std::uint16_t deflatedMethod = 8;

    struct Entry
    {
        std::string name;
        std::string data; // as it lies in the archive
        std::uint32_t externalAttributes;
        std::uint16_t method;
        std::uint32_t uncompressedSize; // as the headers claim it
        std::uint32_t crc;
    };

    static constexpr std::uint16_t dosDate = (20 << 9) | (1 << 5) | 1; // 1 January 2000

    static void Put16(std::string& out, std::uint16_t v)
    {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    }
    static void Put32(std::string& out, std::uint32_t v)
    {
        Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
        Put16(out, static_cast<std::uint16_t>(v >> 16));
    }
    static std::uint32_t Crc32(const std::string& data)
    {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char c : data)
        {
            crc ^= c;
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }

    std::vector<Entry> entries;
};

} // namespace TestFiles
