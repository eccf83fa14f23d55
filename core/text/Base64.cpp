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

// Counts the decoded bytes, and writes those that fit when output is given.
size_t Decode(const char* text, unsigned char* output, size_t capacity)
{
    size_t produced = 0;
    int group[4];
    int inGroup = 0;

    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    {
        const int value = ValueOf(*p);
        if (value == foreignValue)
            continue;
        group[inGroup++] = value;
        if (inGroup < 4)
            continue;
        inGroup = 0;

        const int bytes = (group[2] == padValue && group[3] == padValue) ? 1 : (group[3] == padValue ? 2 : 3);
        std::uint32_t bits = 0;
        for (int v : group)
            bits = (bits << 6) | static_cast<std::uint32_t>(v == padValue ? 0 : v);

        for (int i = 0; i < bytes; ++i, ++produced)
        {
            if (output != nullptr && produced < capacity)
                output[produced] = static_cast<unsigned char>(bits >> (16 - 8 * i));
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

} // namespace Tesk
