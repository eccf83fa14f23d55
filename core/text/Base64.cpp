#include "core/text/Base64.h"

#include <climits>
#include <cstdint>

namespace Tesk
{

namespace
{

constexpr int fill = 64;
constexpr int foreign = -1;

int ValueOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return fill;
    return foreign;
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
        if (value == foreign)
            continue;
        group[inGroup++] = value;
        if (inGroup < 4)
            continue;
        inGroup = 0;

        const int bytes = (group[2] == fill && group[3] == fill) ? 1 : (group[3] == fill ? 2 : 3);
        std::uint32_t bits = 0;
        for (int v : group)
            bits = (bits << 6) | static_cast<std::uint32_t>(v == fill ? 0 : v);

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
