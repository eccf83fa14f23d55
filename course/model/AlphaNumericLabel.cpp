#include "course/model/AlphaNumericLabel.h"

namespace Tesk
{

namespace
{

bool IsSpace(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

/** A label split into its number and its suffix, without copying: labels are compared on every map lookup of
   a generation, so the split must not allocate. */
struct LabelParts
{
    long long number = 0;
    const wchar_t* suffix = nullptr;
    size_t suffixLength = 0;
};

/** One pass over the label: the leading blanks, the digits, then the rest up to the NUL, whose trailing
   blanks are not part of the suffix. */
inline LabelParts Split(const String& label)
{
    const wchar_t* text = label.CStr();
    size_t i = 0;
    while (IsSpace(text[i]))
        ++i;

    LabelParts parts;
    // Course scripts write small numbers; clamping keeps an absurd label from overflowing the arithmetic.
    const long long ceiling = 1000000000000LL;
    while (IsDigit(text[i]))
    {
        if (parts.number < ceiling)
            parts.number = parts.number * 10 + (text[i] - L'0');
        ++i;
    }
    size_t end = i;
    while (text[end] != 0)
        ++end;
    while (end > i && IsSpace(text[end - 1]))
        --end;
    parts.suffix = text + i;
    parts.suffixLength = end - i;
    return parts;
}

int CompareUnits(const wchar_t* a, size_t aLength, const wchar_t* b, size_t bLength)
{
    size_t common = aLength < bLength ? aLength : bLength;
    for (size_t i = 0; i < common; ++i)
    {
        // Code-unit order, as the String comparisons use: wchar_t is 32 bits wide here and holds code points.
        auto ca = static_cast<unsigned int>(a[i]);
        auto cb = static_cast<unsigned int>(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (aLength == bLength)
        return 0;
    return aLength < bLength ? -1 : 1;
}

} // namespace

AlphaNumericLabel::AlphaNumericLabel(const String& text) : String(text) {}

AlphaNumericLabel::AlphaNumericLabel(const wchar_t* text) : String(text) {}

int AlphaNumericLabel::Compare(const AlphaNumericLabel& a, const AlphaNumericLabel& b)
{
    const String& aText = a;
    const String& bText = b;
    if (aText.CStr() == bText.CStr())
        return 0; // one shared text

    LabelParts pa = Split(a);
    LabelParts pb = Split(b);
    if (pa.number != pb.number)
        return pa.number < pb.number ? -1 : 1;
    if (pa.suffixLength == 0 && pb.suffixLength != 0)
        return -1;
    if (pa.suffixLength != 0 && pb.suffixLength == 0)
        return 1;
    int bySuffix = CompareUnits(pa.suffix, pa.suffixLength, pb.suffix, pb.suffixLength);
    if (bySuffix != 0)
        return bySuffix;
    // The same number and suffix: equal texts are the same label, others order by their raw texts.
    if (aText == bText)
        return 0;
    return aText < bText ? -1 : 1;
}

} // namespace Tesk
