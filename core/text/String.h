#pragma once

#include "core/containers/Refcounted.h"
#include "core/containers/VarArray.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Tesk
{

class String;

/** The shared body of a String: the characters and the one-shot number-format state, in one block.

    The characters follow the header in the same allocation, so that a body costs one allocation,
    not two. They are the code points followed by exactly one NUL, so the count is the length + 1
    and an empty text has count 1. The block holds room for `capacity` characters; a write that
    needs more makes a larger body (capacity plus the grow step or half the capacity, whichever is
    more, or what the write needs when that is more still) and moves the string to it. The format fields are
   read and reset by the next number appended (see String::operator<<). A body is only ever written by the one
   String that owns it alone: String unshares before every write.

    Made only by Make and MakeCopy, and freed by plain delete.
*/
class StringImp
{
public:
    static constexpr unsigned long defaultGrowStep = 80;

    /** An empty text (only the NUL) with room for capacity characters, growing by growStep after
        that (0 is taken as 1 for both). */
    static StringImp* Make(std::uint64_t capacity, unsigned long growStep);

    /** The copy made when a shared body is written: same characters, grow step, capacity and format
        state. */
    static StringImp* MakeCopy(const StringImp& other);

    StringImp(const StringImp&) = delete;
    StringImp& operator=(const StringImp&) = delete;
    static void operator delete(void* block);

    wchar_t* Data() { return reinterpret_cast<wchar_t*>(this + 1); }
    const wchar_t* Data() const { return reinterpret_cast<const wchar_t*>(this + 1); }

    std::uint64_t count = 1;    // characters in use, the NUL included
    std::uint64_t capacity = 1; // characters the block has room for
    unsigned long growStep = defaultGrowStep;
    int digits = 1;     // integer digits of the next floating-point number
    int decimals = 6;   // decimals of the next floating-point number
    int fieldWidth = 0; // minimum width of the next integer
    bool zeroFill = false;

    /** What String::operator[] hands out for an index past the text: writes to it go nowhere,
        so the terminating NUL can never be overwritten through an out-of-range index. */
    wchar_t spare = 0;

    /** The count of the strings sharing this body, kept here rather than in a cell of its own;
        only the handle touches it, under "RefCountControl". A copy starts at 1. */
    std::uint32_t handleCount = 1;

private:
    StringImp() = default;
};

static_assert(sizeof(StringImp) % alignof(wchar_t) == 0, "the characters follow the header directly");

/** A manipulator with a value (Width, Digits, Decimals): sets a format field of the body. */
struct StringManip
{
    void (*setter)(StringImp&, int);
    int value;
};

/** The text type of the whole system: 32-bit wide characters (one code point each) in a shared,
    reference-counted, NUL-terminated body that is copied only when a shared string is written.

    Strings are values: pass and return them by copy. A copy costs one lock of the process-wide
    section "RefCountControl" and one increment; the characters are copied when a shared body is
    first written (copy-on-write). A move costs no lock: the body passes to the new owner, and
    a temporary returned or assigned is moved. Move assignment still takes the lock once to let go
    of the body the target held before.

    An empty string made by String(), Clear or an empty Mid, and a moved-from string, have no body
    of their own: they read the one shared empty text (Length 0, CStr pointing to a NUL), take a new
    body on their first write, and are copied, assigned and destroyed without the lock. So a moved-
    from string is valid and empty. Other strings each have a body, also when empty.

    Threads: one String object is used by one thread at a time (or under its owner's lock). Strings
    that share a body may be used on different threads freely: sharing and unsharing are serialised
    by "RefCountControl", and a write always goes to a body that no other string shares.

    A NUL written into the middle through operator[] ends the text for everything that reads up
    to the first NUL (comparisons, Find, the UTF-8 conversions); Length still counts the array.

    Text becomes UTF-8 only at the edges: the UTF-8 constructor, FromUTF8, ToUTF8 and ToStdString.
    Number parsing and case conversion are ASCII-only and do not depend on the C locale.
*/
class String
{
public:
    //==============================================================================
    // Construction

    String();
    String(const wchar_t* text);                         // text must not be null
    String(const wchar_t* text, unsigned long growStep); // body's grow step set first; 0 is taken as 1
    String(const char* utf8);                            // NUL-terminated UTF-8, decoded leniently

    /** Decodes n bytes of UTF-8 that need not be NUL-terminated, as the UTF-8 constructor does;
        a NUL byte among them ends the text. */
    static String FromUTF8(const char* bytes, size_t n);
    /** How many of the n bytes FromUTF8 takes as whole sequences: all but a last sequence that the
        end cuts short, which it drops. Text cut into pieces there decodes piece by piece to the
        characters it decodes to whole. */
    static size_t WholeUTF8Length(const char* bytes, size_t n);

    String(const String& other);
    String(String&& other) noexcept; // other is left empty
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept; // other is left empty; self-move changes nothing
    ~String();

    //==============================================================================
    // Reading (never unshares)

    // Inline, and without any lock: reading a body changes no count and no pointer. Another string
    // sharing this body never writes it (it unshares first), and this string is its owner's alone.
    unsigned long Length() const // the array's count - 1
    {
        const StringImp* b = body.Peek();
        return b != nullptr ? static_cast<unsigned long>(b->count - 1) : 0;
    }
    bool IsEmpty() const { return CStr()[0] == 0; } // true when the first character is the NUL
    const wchar_t* CStr() const                     // valid until this string is written or destroyed
    {
        const StringImp* b = body.Peek();
        return b != nullptr ? b->Data() : L"";
    }

    /** Index of the first occurrence of sub at or after start, or -1 (also when start is past the
        text). An empty sub gives start. */
    int Find(const String& sub, unsigned long start = 0) const;

    /** Index of the last occurrence of sub (overlapping occurrences count), or -1. */
    int ReverseFind(const String& sub) const;

    bool operator==(const String& other) const; // by code unit, as unsigned 32-bit values
    bool operator==(const wchar_t* text) const; // the same comparison with a NUL-terminated literal
    bool operator!=(const String& other) const;
    bool operator<(const String& other) const; // lexicographic; a prefix orders first
    /** The same order in one call: below 0, 0 or above 0. The sorted arrays and maps search by it. */
    int CompareWith(const String& other) const;
    using ThreeWayType = String;
    bool operator>=(const String& other) const;

    String Left(unsigned long n) const;                         // n clipped to the length
    String Mid(unsigned long start, unsigned long count) const; // start and count clipped
    String Mid(unsigned long start) const;                      // start clipped
    String Right(unsigned long n) const;                        // n clipped to the length

    String ToLower() const; // ASCII letters only
    String ToUpper() const;

    String operator+(const String& other) const;
    String operator+(const wchar_t* other) const;

    /** The character at index, for reading only; 0 for any index at or past the length. */
    wchar_t operator[](unsigned long index) const;

    //==============================================================================
    // Writing (each unshares first)

    /** A writable reference to the character at index. An index at or past the length gives a
        spare cell holding NUL (the text's own NUL is never handed out), so nothing outside the
        text is read or written. */
    wchar_t& operator[](unsigned long index);

    void Clear() // lets go of the body: empty, format state reset; without a body, nothing to do
    {
        if (body.Peek() != nullptr)
            body.Reset();
    }
    void Truncate(unsigned long n);           // cuts the text to its first n characters when longer
    void SetGrowStep(unsigned long growStep); // pre-sizes before many appends; 0 is taken as 1
    void MakeLower();                         // ASCII letters only, as in the classic C locale
    void MakeUpper();
    void TrimLeft(); // white space: U+0009..U+000D and U+0020
    void TrimRight();
    String& Trim();

    /** Replaces the count characters at start (both clipped to the text) by the characters of
        replacement, which may be this string itself. In place while the body has room, so a text
        edited again and again (a sentence's clean-up) keeps its one body; the result is the same as
        Left(start) + replacement + Mid(start + count). */
    void Replace(unsigned long start, unsigned long count, const String& replacement);
    void Remove(unsigned long start, unsigned long count); // the same, with nothing in their place

    String& operator+=(const String& other); // appending a string to itself doubles it
    String& operator<<(const String& other);
    String& operator<<(const wchar_t* text);
    String& operator<<(wchar_t c) // the NUL character appends nothing
    {
        if (c != 0)
            AppendText(&c, 1);
        return *this;
    }
    /** Appends the n characters at text (a NUL among them included, as operator+= does). text may
        point into this string's own characters. */
    String& Append(const wchar_t* text, unsigned long n)
    {
        AppendText(text, n);
        return *this;
    }

    //==============================================================================
    // Numbers and formatting. The format state lives in the body and is one-shot:
    //   integers use the field width (reset to 0) and zero fill (reset once used);
    //   doubles use digits + decimals significant digits of %g (both reset to 1 and 6) and are
    //   padded on the right with blanks so that decimals line up.
    // Numbers are written in the classic locale, whatever the process's locale is.

    String& operator<<(int value);
    String& operator<<(unsigned int value);
    String& operator<<(double value);
    String& operator<<(String& (*manipulator)(String&));
    String& operator<<(StringManip manipulator);

    /** Decimal integer: leading white space, an optional "+" or "-", then ASCII digits up to the
        first other character; 0 without digits. Out-of-range texts are clamped to the int range. */
    void ConvertTo(int& value) const;

    /** As for int, computed in 64 bits (wrapping), of which the low 32 bits are stored; so "-1"
        gives 4294967295. */
    void ConvertTo(unsigned int& value) const;

    /** Leading white space, optional sign, digits with an optional decimal point and exponent;
        0 when the text does not begin with a number. */
    void ConvertTo(double& value) const;

    //==============================================================================
    // UTF-8

    /** Returns the bytes that the UTF-8 form needs, the terminating NUL included. With a null out
        it only counts; otherwise it writes the bytes and the NUL to out, which the caller has sized
        with a first, counting call. The escaped form is pure ASCII: "=" becomes "==", every
        character above U+007F becomes its UTF-8 bytes as "=XX" each. A character above U+10FFFF,
        a surrogate or a negative value is written as U+FFFD. */
    size_t ToUTF8(char* out, bool escaped) const;

    /** The plain UTF-8 form, without the terminating NUL. */
    std::string ToStdString() const;

private:
    struct Adopt
    {
    };
    String(StringImp* owned, Adopt); // takes over a body made elsewhere

    // Unshares; gives a string without a body one of its own. Inline for a body that this string
    // holds alone, which it writes as it is, with no lock and no call.
    StringImp& WritableBody()
    {
        StringImp* b = body.PeekWritable();
        return b != nullptr ? *b : UnsharedBody();
    }
    StringImp& UnsharedBody(); // the rest of WritableBody: a new body, or a copy made under the lock

    // Appends n characters; a body without room for them is replaced by a larger one, the string's
    // handle moving to it under "RefCountControl" (the only write of a body held alone that takes it).
    // Inline while the body is this string's alone and has room, as it has for most appends.
    void AppendText(const wchar_t* text, size_t n)
    {
        if (n == 0)
            return;
        StringImp* b = body.PeekWritable();
        if (b == nullptr || b->count + n > b->capacity)
        {
            AppendTextOutOfLine(text, n);
            return;
        }
        wchar_t* end = b->Data() + b->count - 1;
        std::memcpy(end, text, n * sizeof(wchar_t)); // one call: the library's wmemcpy calls memcpy
        end[n] = 0;
        b->count += n;
    }
    void AppendTextOutOfLine(const wchar_t* text, size_t n); // the rest of AppendText
    // Puts the n characters at text in place of the count characters at start, which lie in the text.
    void ReplaceText(unsigned long start, unsigned long count, const wchar_t* text, size_t n);

    friend String& ZeroFill(String&);

    ClonableRefcounted<StringImp> body;
};

/** A new empty string. */
String EmptyString();

/** Appends the plain UTF-8 form of the n characters at text to out, each one as ToUTF8 writes it
    (unescaped), without a terminating NUL; for writers that compose bytes without a String. */
void AppendUTF8(std::string& out, const wchar_t* text, size_t n);

/** Appends to out the characters that String::FromUTF8 decodes the n bytes at bytes to, by the
    same lenient rules and also up to a NUL among them; for readers that decode a large text piece
    by piece into a buffer they keep. */
void AppendDecodedUTF8(std::wstring& out, const char* bytes, size_t n);

// Function manipulators
String& CrLf(String& s);     // appends CR LF, the line end of all generated text
String& Tab(String& s);      // appends one TAB
String& ZeroFill(String& s); // the next padded integer is padded with "0" instead of blanks

// Value manipulators
StringManip Width(int n);    // field width of the next integer
StringManip Digits(int n);   // digits of the next double, and field width of the next integer
StringManip Decimals(int n); // decimals of the next double

} // namespace Tesk
