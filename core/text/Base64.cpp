#include "core/text/Base64.h"

#include <climits>
#include <cstdint>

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

void Base64Decoder::Add(const char* text, size_t count, std::vector<unsigned char>& output)
{
    // Every four characters give at most three bytes: room for all of them first, the unused
    // part given back at the end.
    const size_t start = output.size();
    output.resize(start + (count / 4 + 2) * 3);
    unsigned char* out = output.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = p + count;
    while (p < end)
    {
        // Most of a package's text is whole groups of four alphabet characters between its line
        // breaks: those are decoded in one step.
        if (inGroup == 0)
        {
            while (end - p >= 4)
            {
                const int a = ValueOf(p[0]);
                const int b = ValueOf(p[1]);
                const int c = ValueOf(p[2]);
                const int d = ValueOf(p[3]);
                // A foreign byte (negative) or a fill character (64) leaves the bits above 63 set.
                if (((a | b | c | d) & ~63) != 0)
                    break;
                const std::uint32_t bits =
                    (static_cast<std::uint32_t>(a) << 18) | (static_cast<std::uint32_t>(b) << 12) |
                    (static_cast<std::uint32_t>(c) << 6) | static_cast<std::uint32_t>(d);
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
