#include "core/text/String.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <limits>
#include <locale>
#include <memory>
#include <new>
#include <sstream>
#include <system_error>
#include <utility>

namespace Tesk
{

namespace
{

unsigned long AtLeastOne(unsigned long growStep)
{
    return growStep == 0 ? 1 : growStep;
}

// The classic C locale's white space; nothing above U+0020 counts.
bool IsWhiteSpace(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Code-unit order of two NUL-terminated texts, with the units taken as unsigned 32-bit values.
int CompareText(const wchar_t* a, const wchar_t* b)
{
    if (a == b)
        return 0;
    for (;; ++a, ++b)
    {
        auto x = static_cast<std::uint32_t>(*a);
        auto y = static_cast<std::uint32_t>(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

// The leading white space and sign of a number; returns the first character after them.
const wchar_t* SkipSpaceAndSign(const wchar_t* p, bool& negative)
{
    while (IsWhiteSpace(*p))
        ++p;
    negative = false;
    if (*p == L'+' || *p == L'-')
    {
        negative = *p == L'-';
        ++p;
    }
    return p;
}

// UTF-8 output works on unsigned values: wchar_t is signed here, and a negative unit must not pass
// as ASCII. What is not a Unicode scalar value becomes the replacement character.
std::uint32_t ScalarValue(wchar_t c)
{
    auto u = static_cast<std::uint32_t>(c);
    if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        return 0xFFFD;
    return u;
}

int EncodeUTF8(std::uint32_t u, unsigned char* bytes)
{
    if (u < 0x80)
    {
        bytes[0] = static_cast<unsigned char>(u);
        return 1;
    }
    if (u < 0x800)
    {
        bytes[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
        bytes[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
        return 2;
    }
    if (u < 0x10000)
    {
        bytes[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
        bytes[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<unsigned char>(0xF0 | (u >> 18));
    bytes[1] = static_cast<unsigned char>(0x80 | ((u >> 12) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
    bytes[3] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    return 4;
}

// How many continuation bytes the lead byte b takes, whatever they hold, with the bits it
// contributes in c; a stray byte takes none and gives 0.
int ContinuationCount(unsigned b, std::uint32_t& c)
{
    if (b < 0x80)
    {
        c = b;
        return 0;
    }
    if (b >= 0xC2 && b <= 0xDF)
    {
        c = b & 0x1F;
        return 1;
    }
    if (b >= 0xE0 && b <= 0xEF)
    {
        c = b & 0x0F;
        return 2;
    }
    if (b >= 0xF0 && b <= 0xF7)
    {
        c = b & 0x07;
        return 3;
    }
    c = 0;
    return 0;
}

// Decodes [p, end) leniently into characters handed to append: a lead byte decides the length,
// continuation bytes are not checked, a stray byte gives 0 (which append drops), and a sequence
// cut short by the end is dropped.
template <typename Append>
void DecodeUTF8(const unsigned char* p, const unsigned char* end, Append append)
{
    while (p < end)
    {
        std::uint32_t c;
        const int more = ContinuationCount(*p, c);
        if (end - p - 1 < more)
            return;
        ++p;
        for (int i = 0; i < more; ++i)
            c = (c << 6) | (*p++ & 0x3Fu);
        append(static_cast<wchar_t>(c));
    }
}

// A body with room for capacity characters holding the characters of source (its NUL included),
// with source's grow step and format state.
StringImp* CopyBody(const StringImp& source, std::uint64_t capacity)
{
    StringImp* copy = StringImp::Make(capacity, source.growStep);
    std::wmemcpy(copy->Data(), source.Data(), source.count);
    copy->count = source.count;
    copy->digits = source.digits;
    copy->decimals = source.decimals;
    copy->fieldWidth = source.fieldWidth;
    copy->zeroFill = source.zeroFill;
    return copy;
}

} // namespace

//==============================================================================
// StringImp

StringImp* StringImp::Make(std::uint64_t capacity, unsigned long growStep)
{
    if (capacity == 0)
        capacity = 1;
    void* block = ::operator new(sizeof(StringImp) + capacity * sizeof(wchar_t));
    auto* imp = new (block) StringImp();
    imp->capacity = capacity;
    imp->growStep = AtLeastOne(growStep);
    imp->Data()[0] = 0;
    return imp;
}

StringImp* StringImp::MakeCopy(const StringImp& other)
{
    return CopyBody(other, other.capacity);
}

void StringImp::operator delete(void* block)
{
    ::operator delete(block);
}

//==============================================================================
// Construction

namespace
{
// A body holding the n characters at text followed by the m at more, allocated once with room for
// at least minimum characters (the NUL included) and growing by growStep after that.
StringImp* MakeBody(const wchar_t* text, size_t n, const wchar_t* more, size_t m, unsigned long growStep,
                    std::uint64_t minimum)
{
    const std::uint64_t needed = n + m + 1;
    StringImp* imp = StringImp::Make(needed > minimum ? needed : minimum, growStep);
    wchar_t* out = imp->Data();
    if (n > 0)
        std::wmemcpy(out, text, n);
    if (m > 0)
        std::wmemcpy(out + n, more, m);
    out[n + m] = 0;
    imp->count = needed;
    return imp;
}

// A body made from a literal: as if the text had been appended to an empty body in one block, so
// a grow step given to pre-size the string is the capacity from the start.
StringImp* MakeLiteralBody(const wchar_t* text, unsigned long growStep)
{
    return MakeBody(text, std::wcslen(text), nullptr, 0, growStep, AtLeastOne(growStep));
}

// A body for a piece of text computed from others (Mid, +): exactly its size, since most such
// pieces are only read; appending to it later grows it by the default step.
StringImp* MakeExactBody(const wchar_t* text, size_t n, const wchar_t* more, size_t m)
{
    return MakeBody(text, n, more, m, StringImp::defaultGrowStep, 0);
}
} // namespace

String::String() = default;

String::String(const wchar_t* text) : body(MakeLiteralBody(text, StringImp::defaultGrowStep)) {}

String::String(const wchar_t* text, unsigned long growStep) : body(MakeLiteralBody(text, growStep)) {}

String::String(const char* utf8) : String(FromUTF8(utf8, std::strlen(utf8))) {}

String String::FromUTF8(const char* bytes, size_t n)
{
    if (n == 0)
        return String();
    if (const void* nul = std::memchr(bytes, 0, n))
        n = static_cast<size_t>(static_cast<const char*>(nul) - bytes);

    // Never more characters than bytes: the body is allocated once, and decoded into directly.
    StringImp* imp = StringImp::Make(n + 1, static_cast<unsigned long>(n + 1));
    wchar_t* out = imp->Data();
    size_t used = 0;
    auto* p = reinterpret_cast<const unsigned char*>(bytes);
    DecodeUTF8(p, p + n,
               [out, &used](wchar_t c)
               {
                   if (c != 0)
                       out[used++] = c;
               });
    out[used] = 0;
    imp->count = used + 1;
    return String(imp, Adopt{});
}

size_t String::WholeUTF8Length(const char* bytes, size_t n)
{
    size_t whole = 0;
    while (whole < n)
    {
        std::uint32_t ignored;
        const size_t length =
            1 + static_cast<size_t>(ContinuationCount(static_cast<unsigned char>(bytes[whole]), ignored));
        if (n - whole < length)
            break;
        whole += length;
    }
    return whole;
}

String::String(StringImp* owned, Adopt) : body(owned) {}

String::String(const String& other) : body(other.body) {}

String::String(String&& other) noexcept : body(std::move(other.body)) {}

String& String::operator=(const String& other)
{
    body = other.body;
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    body = std::move(other.body);
    return *this;
}

String::~String() = default;

String EmptyString()
{
    return String();
}

StringImp& String::UnsharedBody()
{
    if (body.IsNull())
        body = ClonableRefcounted<StringImp>(
            StringImp::Make(StringImp::defaultGrowStep, StringImp::defaultGrowStep));
    return *body.GetItem();
}

namespace
{
// The capacity of a body that must take more characters than it has room for: it grows by its step,
// or by half its size when that is more, or to what is needed when that is more still. The share keeps
// a text built a line at a time (a page of thousands of rows) from being copied once per step, which
// made building it quadratic; the step stays the least a body grows by.
std::uint64_t GrownCapacity(const StringImp& b, std::uint64_t more)
{
    const std::uint64_t share = b.capacity / 2;
    const std::uint64_t stepped = b.capacity + (share > b.growStep ? share : b.growStep);
    const std::uint64_t needed = b.count + more;
    return stepped > needed ? stepped : needed;
}
} // namespace

//==============================================================================
// Reading

int String::Find(const String& sub, unsigned long start) const
{
    const wchar_t* text = CStr();
    const size_t length = Length();
    const wchar_t* pattern = sub.CStr();
    const size_t m = std::wcslen(pattern);
    if (start > length)
        return -1;

    // A short stretch (a sentence, a name) is searched in one pass that stops at a NUL: the library scans
    // below cost more in calls than they save there.
    if (m > 0 && length - start < 64)
    {
        if (start > 0 && std::wmemchr(text, 0, start) != nullptr)
            return -1;
        if (m > length - start)
            return -1;
        const wchar_t first = pattern[0];
        for (size_t i = start, last = length - m; i <= last; ++i)
        {
            const wchar_t c = text[i];
            if (c == first)
            {
                size_t k = 1;
                while (k < m && text[i + k] == pattern[k])
                    ++k;
                if (k == m)
                    return static_cast<int>(i);
            }
            else if (c == 0)
            {
                return -1; // the text ends here, before any later hit
            }
        }
        return -1;
    }

    // Search the whole array, then make sure no NUL ends the text before the hit.
    size_t hit = start;
    if (m > 0)
    {
        bool found = false;
        for (size_t i = start; length - i >= m;)
        {
            const wchar_t* p = std::wmemchr(text + i, pattern[0], length - i - m + 1);
            if (p == nullptr)
                break;
            hit = static_cast<size_t>(p - text);
            if (std::wmemcmp(p + 1, pattern + 1, m - 1) == 0)
            {
                found = true;
                break;
            }
            i = hit + 1;
        }
        if (!found)
            return -1;
    }
    if (std::wmemchr(text, 0, hit) != nullptr)
        return -1;
    return static_cast<int>(hit);
}

int String::ReverseFind(const String& sub) const
{
    // The last position at which sub matches: the same answer as repeated forward searches, each
    // one character after the previous hit.
    const wchar_t* text = CStr();
    const size_t length = std::wcslen(text);
    const wchar_t* pattern = sub.CStr();
    const size_t m = std::wcslen(pattern);
    if (m > length)
        return -1;
    for (size_t i = length - m + 1; i-- > 0;)
    {
        if (std::wmemcmp(text + i, pattern, m) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

bool String::operator==(const String& other) const
{
    return CompareText(CStr(), other.CStr()) == 0;
}

bool String::operator==(const wchar_t* text) const
{
    // The literal is compared where it lies: no temporary string, no allocation.
    return CompareText(CStr(), text) == 0;
}

bool String::operator!=(const String& other) const
{
    return !(*this == other);
}

bool String::operator<(const String& other) const
{
    return CompareText(CStr(), other.CStr()) < 0;
}

int String::CompareWith(const String& other) const
{
    return CompareText(CStr(), other.CStr());
}

bool String::operator>=(const String& other) const
{
    return !(*this < other);
}

String String::Left(unsigned long n) const
{
    return Mid(0, n);
}

String String::Mid(unsigned long start, unsigned long count) const
{
    const unsigned long length = Length();
    if (start > length)
        start = length;
    if (count > length - start)
        count = length - start;
    if (count == 0)
        return String();
    return String(MakeExactBody(CStr() + start, count, nullptr, 0), Adopt{});
}

String String::Mid(unsigned long start) const
{
    return Mid(start, Length());
}

String String::Right(unsigned long n) const
{
    const unsigned long length = Length();
    return Mid(n > length ? 0 : length - n);
}

String String::ToLower() const
{
    String s(*this);
    s.MakeLower();
    return s;
}

String String::ToUpper() const
{
    String s(*this);
    s.MakeUpper();
    return s;
}

String String::operator+(const String& other) const
{
    return String(MakeExactBody(CStr(), Length(), other.CStr(), other.Length()), Adopt{});
}

String String::operator+(const wchar_t* other) const
{
    return String(MakeExactBody(CStr(), Length(), other, std::wcslen(other)), Adopt{});
}

wchar_t String::operator[](unsigned long index) const
{
    return index < Length() ? CStr()[index] : 0;
}

//==============================================================================
// Writing

wchar_t& String::operator[](unsigned long index)
{
    StringImp& b = WritableBody();
    if (index < b.count - 1)
        return b.Data()[index];
    b.spare = 0;
    return b.spare;
}

void String::Truncate(unsigned long n)
{
    if (Length() <= n)
        return;
    StringImp& b = WritableBody();
    b.count = n + 1;
    b.Data()[n] = 0;
}

void String::SetGrowStep(unsigned long growStep)
{
    WritableBody().growStep = AtLeastOne(growStep);
}

void String::MakeLower()
{
    StringImp& b = WritableBody();
    wchar_t* p = b.Data();
    for (std::uint64_t i = 0, n = b.count - 1; i < n; ++i)
    {
        if (p[i] >= L'A' && p[i] <= L'Z')
            p[i] = static_cast<wchar_t>(p[i] + (L'a' - L'A'));
    }
}

void String::MakeUpper()
{
    StringImp& b = WritableBody();
    wchar_t* p = b.Data();
    for (std::uint64_t i = 0, n = b.count - 1; i < n; ++i)
    {
        if (p[i] >= L'a' && p[i] <= L'z')
            p[i] = static_cast<wchar_t>(p[i] - (L'a' - L'A'));
    }
}

void String::TrimLeft()
{
    if (!IsWhiteSpace(CStr()[0]))
        return;
    StringImp& b = WritableBody();
    wchar_t* p = b.Data();
    const std::uint64_t count = b.count;
    std::uint64_t run = 0;
    while (IsWhiteSpace(p[run]))
        ++run;
    std::wmemmove(p, p + run, count - run); // the NUL comes along
    b.count = count - run;
}

void String::TrimRight()
{
    const unsigned long length = Length();
    if (length == 0 || !IsWhiteSpace(CStr()[length - 1]))
        return;
    StringImp& b = WritableBody();
    wchar_t* p = b.Data();
    std::uint64_t end = length;
    while (end > 0 && IsWhiteSpace(p[end - 1]))
        --end;
    p[end] = 0;
    b.count = end + 1;
}

String& String::Trim()
{
    TrimRight();
    TrimLeft();
    return *this;
}

namespace
{
// Puts n characters where the body's NUL stands and a new NUL after them; the body has room.
// The text may lie in the body's own characters before the NUL (s += s): it never overlaps the
// place it is copied to.
void PutText(StringImp& b, const wchar_t* text, size_t n)
{
    wchar_t* end = b.Data() + b.count - 1;
    std::wmemcpy(end, text, n);
    end[n] = 0;
    b.count += n;
}

// A formatted number (ASCII) appended as wide characters.
void AppendAscii(String& s, const std::string& ascii)
{
    const size_t n = ascii.size();
    wchar_t small[64];
    std::unique_ptr<wchar_t[]> large;
    wchar_t* wide = small;
    if (n + 1 > sizeof(small) / sizeof(small[0]))
    {
        large.reset(new wchar_t[n + 1]);
        wide = large.get();
    }
    for (size_t i = 0; i < n; ++i)
        wide[i] = static_cast<unsigned char>(ascii[i]);
    wide[n] = 0;
    s << wide;
}
} // namespace

void String::AppendTextOutOfLine(const wchar_t* text, size_t n)
{
    StringImp& b = WritableBody();
    if (b.count + n <= b.capacity)
    {
        PutText(b, text, n);
        return;
    }
    // The text may lie in the old body (s += s), which therefore goes only after the copy.
    StringImp* grown = CopyBody(b, GrownCapacity(b, n));
    PutText(*grown, text, n);
    delete body.Exchange(grown);
}

void String::ReplaceText(unsigned long start, unsigned long count, const wchar_t* text, size_t n)
{
    StringImp& b = WritableBody();
    const std::uint64_t tail = b.count - start - count; // the characters after the cut, the NUL included
    const wchar_t* own = b.Data();
    const bool inside = text >= own && text < own + b.capacity;
    if (!inside && b.count - count + n <= b.capacity)
    {
        wchar_t* p = b.Data();
        std::wmemmove(p + start + n, p + start + count, tail);
        if (n > 0)
            std::wmemcpy(p + start, text, n);
        b.count = b.count - count + n;
        return;
    }
    // A larger body, or one for a text taken from this string's own characters, which must stay where
    // they are until they are copied.
    StringImp* grown =
        CopyBody(b, b.count - count + n > b.capacity ? GrownCapacity(b, n - count) : b.capacity);
    wchar_t* p = grown->Data();
    std::wmemmove(p + start + n, p + start + count, tail);
    if (n > 0)
        std::wmemcpy(p + start, text, n);
    grown->count = b.count - count + n;
    delete body.Exchange(grown);
}

void String::Replace(unsigned long start, unsigned long count, const String& replacement)
{
    const unsigned long length = Length();
    if (start > length)
        start = length;
    if (count > length - start)
        count = length - start;
    if (count == 0 && replacement.Length() == 0)
        return;
    ReplaceText(start, count, replacement.CStr(), replacement.Length());
}

void String::Remove(unsigned long start, unsigned long count)
{
    const unsigned long length = Length();
    if (start > length)
        start = length;
    if (count > length - start)
        count = length - start;
    if (count > 0)
        ReplaceText(start, count, nullptr, 0);
}

String& String::operator+=(const String& other)
{
    AppendText(other.CStr(), other.Length());
    return *this;
}

String& String::operator<<(const String& other)
{
    return *this += other;
}

String& String::operator<<(const wchar_t* text)
{
    AppendText(text, std::wcslen(text));
    return *this;
}

//==============================================================================
// Numbers and formatting

namespace
{
template <typename T>
std::string Format(T value, std::streamsize precision)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    if (precision >= 0)
        stream.precision(precision);
    stream << value;
    return stream.str();
}
} // namespace

namespace
{
void PadInteger(StringImp& b, std::string& text)
{
    const long long width = b.fieldWidth;
    b.fieldWidth = 0;
    const long long fill = width - static_cast<long long>(text.size());
    if (width > 0 && fill > 0)
    {
        text.insert(0, static_cast<size_t>(fill), b.zeroFill ? '0' : ' ');
        b.zeroFill = false;
    }
}
} // namespace

String& String::operator<<(int value)
{
    StringImp& b = WritableBody();
    std::string text = Format(value, -1);
    PadInteger(b, text);
    AppendAscii(*this, text);
    return *this;
}

String& String::operator<<(unsigned int value)
{
    StringImp& b = WritableBody();
    std::string text = Format(value, -1);
    PadInteger(b, text);
    AppendAscii(*this, text);
    return *this;
}

String& String::operator<<(double value)
{
    StringImp& b = WritableBody();
    const long long digits = b.digits;
    const long long decimals = b.decimals;
    b.digits = 1;
    b.decimals = 6;

    // The general notation of %g with digits + decimals significant digits.
    std::string text = Format(value, static_cast<std::streamsize>(digits + decimals));

    // Blanks on the right so that the decimals of numbers in a column line up.
    const size_t point = text.find('.');
    const long long blanks = point == std::string::npos
                                 ? decimals + 1
                                 : decimals - static_cast<long long>(text.size() - point - 1);
    if (blanks > 0)
        text.append(static_cast<size_t>(blanks), ' ');
    AppendAscii(*this, text);
    return *this;
}

String& String::operator<<(String& (*manipulator)(String&))
{
    return manipulator(*this);
}

String& String::operator<<(StringManip manipulator)
{
    manipulator.setter(WritableBody(), manipulator.value);
    return *this;
}

String& CrLf(String& s)
{
    return s << L"\r\n";
}

String& Tab(String& s)
{
    return s << L'\t';
}

String& ZeroFill(String& s)
{
    s.WritableBody().zeroFill = true;
    return s;
}

StringManip Width(int n)
{
    return {[](StringImp& b, int v) { b.fieldWidth = v; }, n};
}

StringManip Digits(int n)
{
    return {[](StringImp& b, int v)
            {
                b.digits = v;
                b.fieldWidth = v;
            },
            n};
}

StringManip Decimals(int n)
{
    return {[](StringImp& b, int v) { b.decimals = v; }, n};
}

//==============================================================================
// Parsing: ASCII only, whatever the process's locale is

namespace
{
// The digits at p as a 64-bit value (wrapping); limit stops the growth once it is exceeded, so
// that a caller can clamp.
std::uint64_t ReadDigits(const wchar_t* p, std::uint64_t limit)
{
    std::uint64_t v = 0;
    for (; IsDigit(*p); ++p)
    {
        if (v <= limit)
            v = v * 10 + static_cast<std::uint64_t>(*p - L'0');
    }
    return v;
}
} // namespace

void String::ConvertTo(int& value) const
{
    bool negative;
    const wchar_t* p = SkipSpaceAndSign(CStr(), negative);
    const std::uint64_t magnitude = ReadDigits(p, std::uint64_t(1) << 32);
    const std::uint64_t most = negative ? std::uint64_t(1) << 31 : std::uint64_t(INT32_MAX);
    if (magnitude >= most)
        value = negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    else
        value = negative ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
}

void String::ConvertTo(unsigned int& value) const
{
    bool negative;
    const wchar_t* p = SkipSpaceAndSign(CStr(), negative);
    std::uint64_t v = 0;
    for (; IsDigit(*p); ++p)
        v = v * 10 + static_cast<std::uint64_t>(*p - L'0');
    if (negative)
        v = ~v + 1;
    value = static_cast<unsigned int>(v & 0xFFFFFFFFu);
}

void String::ConvertTo(double& value) const
{
    bool negative;
    const wchar_t* p = SkipSpaceAndSign(CStr(), negative);

    // Copy the longest prefix of the form digits [. digits] [e [sign] digits] as ASCII, and note
    // roughly where its first significant digit stands, to tell overflow from underflow.
    std::string number;
    long long firstDigitPower = 0; // power of ten of the first significant digit
    bool significant = false;
    size_t digitCount = 0;
    for (; IsDigit(*p); ++p, ++digitCount)
    {
        if (*p != L'0' || significant)
        {
            if (significant)
                ++firstDigitPower;
            significant = true;
        }
        number += static_cast<char>(*p);
    }
    if (*p == L'.')
    {
        number += '.';
        long long zeros = 0;
        for (++p; IsDigit(*p); ++p, ++digitCount)
        {
            if (!significant)
            {
                ++zeros;
                if (*p != L'0')
                {
                    significant = true;
                    firstDigitPower = -zeros;
                }
            }
            number += static_cast<char>(*p);
        }
    }
    if (digitCount == 0)
    {
        value = 0;
        return;
    }
    if (*p == L'e' || *p == L'E')
    {
        const wchar_t* q = p + 1;
        bool negativeExponent = false;
        if (*q == L'+' || *q == L'-')
            negativeExponent = *q++ == L'-';
        if (IsDigit(*q))
        {
            long long exponent = 0;
            number += 'e';
            if (negativeExponent)
                number += '-';
            for (; IsDigit(*q); ++q)
            {
                number += static_cast<char>(*q);
                if (exponent < 100000)
                    exponent = exponent * 10 + (*q - L'0');
            }
            firstDigitPower += negativeExponent ? -exponent : exponent;
        }
    }

    double result = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), result);
    (void)end;
    if (error == std::errc::result_out_of_range)
        result = firstDigitPower > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    value = negative ? -result : result;
}

//==============================================================================
// UTF-8

size_t String::ToUTF8(char* out, bool escaped) const
{
    static const char hex[] = "0123456789ABCDEF";
    size_t count = 0;
    for (const wchar_t* p = CStr(); *p != 0; ++p)
    {
        unsigned char bytes[4];
        const int n = EncodeUTF8(ScalarValue(*p), bytes);
        if (!escaped || (n == 1 && bytes[0] != '='))
        {
            if (out != nullptr)
                std::memcpy(out + count, bytes, static_cast<size_t>(n));
            count += static_cast<size_t>(n);
        }
        else if (n == 1)
        {
            if (out != nullptr)
            {
                out[count] = '=';
                out[count + 1] = '=';
            }
            count += 2;
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                if (out != nullptr)
                {
                    out[count] = '=';
                    out[count + 1] = hex[bytes[i] >> 4];
                    out[count + 2] = hex[bytes[i] & 0x0F];
                }
                count += 3;
            }
        }
    }
    if (out != nullptr)
        out[count] = 0;
    return count + 1;
}

std::string String::ToStdString() const
{
    std::string bytes(ToUTF8(nullptr, false), '\0');
    ToUTF8(bytes.data(), false);
    bytes.pop_back();
    return bytes;
}

void AppendDecodedUTF8(std::wstring& out, const char* bytes, size_t n)
{
    if (const void* nul = std::memchr(bytes, 0, n))
        n = static_cast<size_t>(static_cast<const char*>(nul) - bytes);
    auto* p = reinterpret_cast<const unsigned char*>(bytes);
    DecodeUTF8(p, p + n,
               [&out](wchar_t c)
               {
                   if (c != 0)
                       out.push_back(c);
               });
}

void AppendUTF8(std::string& out, const wchar_t* text, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const auto u = static_cast<std::uint32_t>(text[i]);
        if (u < 0x80)
        {
            out.push_back(static_cast<char>(u));
            continue;
        }
        unsigned char bytes[4];
        const int k = EncodeUTF8(ScalarValue(text[i]), bytes);
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(k));
    }
}

} // namespace Tesk
