#include "core/text/Base64.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace Tesk
{

namespace
{

constexpr int padValue = 64;
constexpr int foreignValue = -1;

// The value of every byte, looked up in one step: installation decodes megabytes of it.
struct ValueTable
{
    signed char values[256];
    constexpr ValueTable() : values()
    {
        for (int c = 0; c < 256; ++c)
            values[c] = foreignValue;
        for (int c = 'A'; c <= 'Z'; ++c)
            values[c] = static_cast<signed char>(c - 'A');
        for (int c = 'a'; c <= 'z'; ++c)
            values[c] = static_cast<signed char>(c - 'a' + 26);
        for (int c = '0'; c <= '9'; ++c)
            values[c] = static_cast<signed char>(c - '0' + 52);
        values[static_cast<unsigned char>('+')] = 62;
        values[static_cast<unsigned char>('/')] = 63;
        values[static_cast<unsigned char>('=')] = padValue;
    }
};
constexpr ValueTable valueTable;

int ValueOf(unsigned char c)
{
    return valueTable.values[c];
}

// The same values already at their places in a group's 24 bits, one table for each of the four
// places, and bit 24 set for a foreign byte or a fill character: a whole group decodes in four
// look-ups and three ORs.
struct PlacedTables
{
    std::uint32_t placed[4][256];
    constexpr PlacedTables() : placed()
    {
        for (int place = 0; place < 4; ++place)
            for (int c = 0; c < 256; ++c)
            {
                const int value = valueTable.values[c];
                placed[place][c] = value < 0 || value == padValue
                                       ? std::uint32_t(1) << 24
                                       : static_cast<std::uint32_t>(value) << (18 - 6 * place);
            }
    }
};
constexpr PlacedTables placedTables;

// The 24 bits of the four characters at p, or bit 24 set when one of them is not in the alphabet.
std::uint32_t GroupBits(const unsigned char* p)
{
    return placedTables.placed[0][p[0]] | placedTables.placed[1][p[1]] | placedTables.placed[2][p[2]] |
           placedTables.placed[3][p[3]];
}

// Decodes one whole group of four values into out; gives the number of bytes written (1 to 3).
int DecodeGroup(const int (&group)[4], unsigned char* out)
{
    const int bytes = (group[2] == padValue && group[3] == padValue) ? 1 : (group[3] == padValue ? 2 : 3);
    std::uint32_t bits = 0;
    for (int v : group)
        bits = (bits << 6) | static_cast<std::uint32_t>(v == padValue ? 0 : v);
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(bits >> (16 - 8 * i));
    return bytes;
}

// Adds the value of c to the group, unless c is foreign; true when that completes the group,
// which then starts again.
bool AddToGroup(unsigned char c, int (&group)[4], int& inGroup)
{
    const int value = ValueOf(c);
    if (value == foreignValue)
        return false;
    group[inGroup++] = value;
    if (inGroup < 4)
        return false;
    inGroup = 0;
    return true;
}

// Counts the decoded bytes, and writes those that fit when output is given.
size_t Decode(const char* text, unsigned char* output, size_t capacity)
{
    size_t produced = 0;
    int group[4];
    int inGroup = 0;

    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    {
        if (!AddToGroup(*p, group, inGroup))
            continue;
        unsigned char bytes[3];
        const int count = DecodeGroup(group, bytes);
        for (int i = 0; i < count; ++i, ++produced)
        {
            if (output != nullptr && produced < capacity)
                output[produced] = bytes[i];
        }
    }
    return produced;
}

int ToInt(size_t count)
{
    return count > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

} // namespace

int Base64DecodedLength(const char* text)
{
    return ToInt(Decode(text, nullptr, 0));
}

int Base64Decode(const char* text, unsigned char* output)
{
    return Base64Decode(text, output, static_cast<size_t>(Base64DecodedLength(text)));
}

int Base64Decode(const char* text, unsigned char* output, size_t capacity)
{
    const size_t produced = Decode(text, output, capacity);
    return ToInt(produced < capacity ? produced : capacity);
}

size_t Base64Decoder::RoomFor(size_t count)
{
    // Three bytes for every four characters, three for a group that the piece before began, and
    // room for the last store of eight bytes where six are kept.
    return (count / 4 + 3) * 3;
}

void Base64Decoder::Add(const char* text, size_t count, std::vector<unsigned char>& output)
{
    // Room for all the bytes first, the unused part given back at the end.
    const size_t start = output.size();
    output.resize(start + RoomFor(count));
    unsigned char* out = output.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = p + count;
    while (p < end)
    {
        // Most of a package's text is whole groups of four alphabet characters between its line
        // breaks: those are decoded in one step.
        if (inGroup == 0)
        {
            // Two groups at a time while both are whole, then one.
            while (end - p >= 8)
            {
                const std::uint32_t first = GroupBits(p);
                const std::uint32_t second = GroupBits(p + 4);
                if (((first | second) >> 24) != 0)
                    break;
                // The six bytes in one store of eight: the room asked for above leaves two to
                // spare, which the next store or the final size drops.
                const std::uint64_t six =
                    __builtin_bswap64((std::uint64_t(first) << 40) | (std::uint64_t(second) << 16));
                std::memcpy(out, &six, 8);
                out += 6;
                p += 8;
            }
            while (end - p >= 4)
            {
                const std::uint32_t bits = GroupBits(p);
                if ((bits >> 24) != 0)
                    break;
                out[0] = static_cast<unsigned char>(bits >> 16);
                out[1] = static_cast<unsigned char>(bits >> 8);
                out[2] = static_cast<unsigned char>(bits);
                out += 3;
                p += 4;
            }
            if (p == end)
                break;
        }
        if (AddToGroup(*p++, group, inGroup))
            out += DecodeGroup(group, out);
    }
    output.resize(static_cast<size_t>(out - output.data()));
}

} // namespace Tesk
