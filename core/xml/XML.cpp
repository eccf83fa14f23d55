#include "core/xml/XML.h"

#include "core/files/BaseFile.h"
#include "core/files/PlatformServices.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tesk
{

namespace
{
using View = std::wstring_view;
using Lines = VArray<String, String>;
template <typename Char>
using ViewOf = std::basic_string_view<Char>;

// The reader's texts; every failure carries exactly one of them, without line or position.
const wchar_t* const emptyData = L"Empty XML data";
const wchar_t* const unrecognisedVersion = L"Unrecognised XML version";
const wchar_t* const errorInData = L"Error in XML data";
const wchar_t* const missingTagStart = L"Missing tag start in XML data";
const wchar_t* const badlyPlacedTagEnd = L"Badly placed tag end in XML data";
const wchar_t* const badlyFormedData = L"Badly formed XML data";
const wchar_t* const badlyFormedTagName = L"Badly formed XML tag name";
const wchar_t* const badlyFormedAttributeValue = L"Badly formed XML attribute value";
const wchar_t* const badlyFormedEndTag = L"Badly formed end tag in XML data";
const wchar_t* const missingEndTag = L"Missing end tag for XML data";
const wchar_t* const unknownException = L"Unknown exception reading xml";

ErrorInfo* Fail(const wchar_t* text)
{
    return MakeErrorInfo(String(text));
}

// The text up to its first NUL, as every String operation reads it.
View TextOf(const String& text)
{
    return View(text.CStr());
}

// A name as the lines of either kind write it.
template <typename Char>
std::basic_string<Char> InLineForm(const String& name);
template <>
std::wstring InLineForm<wchar_t>(const String& name)
{
    return std::wstring(name.CStr());
}
template <>
std::string InLineForm<char>(const String& name)
{
    return name.ToStdString();
}

// The marks the reader looks for, in wide characters and in UTF-8 bytes. Every character the reader
// tests is ASCII, so it is the same one byte in UTF-8.
template <typename Char>
struct Marks;
template <>
struct Marks<wchar_t>
{
    static constexpr ViewOf<wchar_t> endTagStart = L"</";
    static constexpr ViewOf<wchar_t> comment = L"!--";
    static constexpr ViewOf<wchar_t> version = L"xml version=\"1.0\"";
};
template <>
struct Marks<char>
{
    static constexpr ViewOf<char> endTagStart = "</";
    static constexpr ViewOf<char> comment = "!--";
    static constexpr ViewOf<char> version = "xml version=\"1.0\"";
};

template <typename Char>
bool IsWhiteSpace(Char c)
{
    return c == Char(' ') || (c >= Char('\t') && c <= Char('\r'));
}

template <typename Char>
bool Contains(ViewOf<Char> text, ViewOf<Char> sub)
{
    return text.find(sub) != ViewOf<Char>::npos;
}

// Whether "/>" stands anywhere in text, found by its '>': a Base64 text of megabytes holds a '/'
// every few dozen characters and no '>' at all.
template <typename Char>
bool ContainsEmptyTagEnd(ViewOf<Char> text)
{
    for (size_t at = text.find(Char('>'), 1); at != ViewOf<Char>::npos; at = text.find(Char('>'), at + 1))
        if (text[at - 1] == Char('/'))
            return true;
    return false;
}

const wchar_t* FindChar(const wchar_t* text, wchar_t c, size_t n)
{
    return std::wmemchr(text, c, n);
}

const char* FindChar(const char* text, char c, size_t n)
{
    return static_cast<const char*>(std::memchr(text, c, n));
}

int DepthOf(const XMLTag* tag)
{
    int depth = 1;
    for (const XMLTag* p = tag->parent; p != nullptr; p = p->parent)
        ++depth;
    return depth;
}

// Tags are many and most have few children or attributes: their arrays start with room for four
// and then grow by their own size, so a long list is not copied over and over either.
void MakeRoomForOne(VarArrayBase& array)
{
    if (array.GetCount() == array.GetCapacity())
        array.growStep = array.GetCount() < 4 ? 4 : array.GetCount();
}

// Whether text begins with the start tag of name: "<" + name, then a blank, a tab or ">".
template <typename Char>
bool OpensTag(ViewOf<Char> text, ViewOf<Char> name)
{
    if (text.size() < name.size() + 2 || text[0] != Char('<') || text.compare(1, name.size(), name) != 0)
        return false;
    const Char after = text[name.size() + 1];
    return after == Char(' ') || after == Char('\t') || after == Char('>');
}

// The position of the first "</" + name + ">" in text, or npos; no temporary text is made.
template <typename Char>
size_t FindEndTag(ViewOf<Char> text, ViewOf<Char> name)
{
    constexpr ViewOf<Char> start = Marks<Char>::endTagStart;
    for (size_t at = text.find(start); at != ViewOf<Char>::npos; at = text.find(start, at + 1))
    {
        const size_t close = at + 2 + name.size();
        if (close < text.size() && text[close] == Char('>') && text.compare(at + 2, name.size(), name) == 0)
            return at;
    }
    return ViewOf<Char>::npos;
}

// Drops every element from index n on without deleting the objects, whose pointers have been
// moved further up.
void DropMovedTail(Lines& lines, std::uint64_t n)
{
    for (std::uint64_t i = n; i < lines.GetCount(); ++i)
        lines.Data()[i] = nullptr;
    lines.SetCount(n);
}

// The text trimmed of white space at both ends, as String::Trim leaves it, but without writing to
// a shared body: the text itself when nothing is trimmed, otherwise the piece between.
String Trimmed(const String& text)
{
    const wchar_t* chars = text.CStr();
    unsigned long end = text.Length();
    while (end > 0 && IsWhiteSpace(chars[end - 1]))
        --end;
    unsigned long begin = 0;
    while (begin < end && IsWhiteSpace(chars[begin]))
        ++begin;
    if (begin == 0 && end == text.Length())
        return text;
    return text.Mid(begin, end - begin);
}

// Whether the n bytes are UTF-8 in which every character has its one shortest form, as the
// decoder of String reads it: ASCII, or a lead byte with exactly its continuation bytes, no
// overlong form and no stray byte, and every character a Unicode scalar value (no surrogate,
// nothing above U+10FFFF). In such bytes every character the reader tests (all ASCII) is a byte of
// its own, never part of another character, and equal characters are equal bytes: the reader then
// finds the same lines, tags and names in the bytes as in their decoded text, decoding each piece
// it keeps gives what decoding the whole text would, and a piece kept as bytes is what encoding its
// decoded text gives.
bool HasOneFormForEachCharacter(const unsigned char* bytes, size_t n)
{
    size_t i = 0;
    while (i < n)
    {
        // Runs of ASCII, which most of a catalogue and all of a Base64 text is, 32 bytes at a
        // time, then eight.
        while (n - i >= 32)
        {
            std::uint64_t four[4];
            std::memcpy(four, bytes + i, 32);
            if (((four[0] | four[1] | four[2] | four[3]) & 0x8080808080808080u) != 0)
                break;
            i += 32;
        }
        while (n - i >= 8)
        {
            std::uint64_t eight;
            std::memcpy(&eight, bytes + i, 8);
            if ((eight & 0x8080808080808080u) != 0)
                break;
            i += 8;
        }
        if (i == n)
            break;
        const unsigned lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        size_t more = 0;
        unsigned lowestSecond = 0x80;  // higher for the leads that an overlong form would begin with
        unsigned highestSecond = 0xBF; // lower for those of a surrogate or of more than U+10FFFF
        if (lead >= 0xC2 && lead <= 0xDF)
            more = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            more = 2;
            lowestSecond = lead == 0xE0 ? 0xA0 : 0x80;
            highestSecond = lead == 0xED ? 0x9F : 0xBF;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            more = 3;
            lowestSecond = lead == 0xF0 ? 0x90 : 0x80;
            highestSecond = lead == 0xF4 ? 0x8F : 0xBF;
        }
        else
            return false;
        if (n - i - 1 < more || bytes[i + 1] < lowestSecond || bytes[i + 1] > highestSecond)
            return false;
        for (size_t k = 1; k <= more; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        i += 1 + more;
    }
    return true;
}
} // namespace

template <typename Char>
struct XMLTag::LineRef
{
    const String* source; // wide lines only: null for a null line of a caller's list, which reads as empty
    unsigned long offset; // wide lines only: where the line starts in source
    ViewOf<Char> view;    // the line, up to its first NUL
    bool whole;           // the line is all of source (a caller's list of line strings)

    String Slice(size_t start, size_t count) const;
    // The line as a string of its own: a caller's line string is shared, not copied.
    String Whole() const;
    // A piece of the line in UTF-8, with room for one byte more (a reader that ends it with a NUL
    // does not move it).
    std::string Bytes(size_t start, size_t count) const;
};

template <>
String XMLTag::LineRef<wchar_t>::Slice(size_t start, size_t count) const
{
    return source->Mid(static_cast<unsigned long>(offset + start), static_cast<unsigned long>(count));
}

template <>
String XMLTag::LineRef<wchar_t>::Whole() const
{
    if (source == nullptr)
        return String();
    return whole ? *source : Slice(0, view.size());
}

template <>
std::string XMLTag::LineRef<wchar_t>::Bytes(size_t start, size_t count) const
{
    std::string bytes;
    bytes.reserve(count + 1); // the most usual size: every character ASCII
    AppendUTF8(bytes, view.data() + start, count);
    return bytes;
}

template <>
std::string XMLTag::LineRef<char>::Bytes(size_t start, size_t count) const
{
    std::string bytes;
    bytes.reserve(count + 1);
    bytes.append(view.data() + start, count);
    return bytes;
}

template <>
String XMLTag::LineRef<char>::Slice(size_t start, size_t count) const
{
    return String::FromUTF8(view.data() + start, count);
}

template <>
String XMLTag::LineRef<char>::Whole() const
{
    return String::FromUTF8(view.data(), view.size());
}

// Element and attribute names repeat all through a document, and so do short values and texts
// (numbers, flags, counters): each distinct one becomes a string once, and every later one that is
// equal shares it (a copy: no allocation, no copy of the characters). Longer values and texts are
// mostly distinct, so they are made directly. The keys point into the lines, which outlive the read.
template <typename Char>
struct XMLTag::Names
{
    static constexpr size_t shortText = 8;

    // The name of the elements whose texts this read keeps as bytes (empty for none), as the
    // lines write it.
    std::basic_string<Char> byteTextName;
    // The bytes the lines are views of, when they are read as they stand; null otherwise.
    const Char* bytes = nullptr;

    /** Where a kept text starting at start stands in those bytes, or npos. */
    size_t BytesAt(const Char* start) const
    {
        return bytes != nullptr ? static_cast<size_t>(start - bytes) : std::string::npos;
    }

    String GetShort(const LineRef<Char>& line, size_t start, size_t count)
    {
        return count <= shortText ? Get(line, start, count) : line.Slice(start, count);
    }

    String Get(const LineRef<Char>& line, size_t start, size_t count)
    {
        const ViewOf<Char> key = line.view.substr(start, count);
        auto found = known.find(key);
        if (found != known.end())
            return found->second;
        String made = line.Slice(start, count);
        known.emplace(key, made);
        return made;
    }

    std::unordered_map<ViewOf<Char>, String> known;
};

namespace
{
template <typename Char>
using LineRef = XMLTag::LineRef<Char>;

// One reference for each line of a caller's list, in order.
std::vector<LineRef<wchar_t>> RefsOf(const Lines& lines)
{
    std::vector<LineRef<wchar_t>> refs;
    refs.reserve(static_cast<size_t>(lines.GetCount()));
    for (std::uint64_t i = 0; i < lines.GetCount(); ++i)
    {
        const String* line = lines.GetPointer(i);
        refs.push_back(LineRef<wchar_t>{line, 0, line != nullptr ? TextOf(*line) : View(), true});
    }
    return refs;
}

// The lines the reader parses, from a whole text (up to its first NUL): CR LF, a lone LF and a lone
// CR each end a line; empty lines and every line holding "!--" are dropped, whatever else it holds.
// source is the string that a wide text lies in.
template <typename Char>
std::vector<LineRef<Char>> SplitLines(ViewOf<Char> all, const String* source)
{
    // Room for every line, the feeds counted by the same fast scan that then finds them: a reply
    // may be mostly one line of megabytes.
    const Char* const textEnd = all.data() + all.size();
    size_t feeds = 0;
    for (const Char* at = all.data();
         (at = FindChar(at, Char('\n'), static_cast<size_t>(textEnd - at))) != nullptr; ++at)
        ++feeds;
    std::vector<LineRef<Char>> refs;
    refs.reserve(feeds + 1);
    const Char* chars = all.data();
    size_t start = 0;
    while (start < all.size())
    {
        // The first CR or LF: the LF is found first, then a CR before it (two fast scans).
        const Char* lf = FindChar(chars + start, Char('\n'), all.size() - start);
        size_t end = lf != nullptr ? static_cast<size_t>(lf - chars) : all.size();
        if (const Char* cr = FindChar(chars + start, Char('\r'), end - start))
            end = static_cast<size_t>(cr - chars);
        if (end > start)
        {
            const ViewOf<Char> line = all.substr(start, end - start);
            if (!Contains(line, Marks<Char>::comment))
                refs.push_back(LineRef<Char>{source, static_cast<unsigned long>(start), line, false});
        }
        start = end + 1;
    }
    return refs;
}
} // namespace

//==============================================================================
// XMLTag

XMLTag::XMLTag(XMLTag* parentTag) : parent(parentTag) {}

XMLTag::XMLTag(XMLTag* parentTag, const String& tagName) : parent(parentTag), name(tagName) {}

XMLTag::XMLTag(XMLTag* parentTag, const String& tagName, const String& tagText)
    : parent(parentTag), name(tagName), text(Trimmed(tagText))
{
}

XMLTag::~XMLTag()
{
    for (std::uint64_t i = 0; i < children.GetCount(); ++i)
        delete children[i];
}

XMLTag* XMLTag::AddChild(const String& childName)
{
    auto* child = new XMLTag(this, childName);
    AppendChild(child);
    return child;
}

XMLTag* XMLTag::AddChild(const String& childName, const String& childText)
{
    auto* child = new XMLTag(this, childName, childText);
    AppendChild(child);
    return child;
}

void XMLTag::AddAttribute(const String& attributeName, const String& value)
{
    MakeRoomForOne(attributes);
    attributes.AppendPointer(new AttrData{attributeName, value});
}

void XMLTag::AppendChild(XMLTag* child)
{
    MakeRoomForOne(children);
    children.Append(child);
}

XMLTag* XMLTag::FindChild(const String& childName, unsigned long* index) const
{
    for (std::uint64_t i = 0; i < children.GetCount(); ++i)
    {
        if (children[i]->name == childName)
        {
            if (index != nullptr)
                *index = static_cast<unsigned long>(i);
            return children[i];
        }
    }
    return nullptr;
}

XMLTag* XMLTag::GetChild(unsigned long index) const
{
    return index < children.GetCount() ? children[index] : nullptr;
}

ErrorInfo* XMLTag::ParseLines(Lines& lines, unsigned long& index)
{
    const std::vector<LineRef<wchar_t>> refs = RefsOf(lines);
    Names<wchar_t> names;
    return ParseLines(refs.data(), static_cast<unsigned long>(refs.size()), index, DepthOf(this), names);
}

namespace
{
// Where the parts of an element's own line lie. trimmed is the line without its outer white space;
// begin is where trimmed starts in the whole line, gt the start tag's '>' in trimmed, and the name
// and what follows it inside the brackets start at insideStart in the whole line.
template <typename Char>
struct StartTag
{
    ViewOf<Char> trimmed;
    size_t begin = 0;
    size_t gt = 0;
    size_t insideStart = 0;
    size_t insideLength = 0;
    size_t nameLength = 0;
};

template <typename Char>
ErrorInfo* ReadStartTag(ViewOf<Char> whole, StartTag<Char>& tag)
{
    using Text = ViewOf<Char>;
    size_t begin = 0;
    size_t end = whole.size();
    while (begin < end && IsWhiteSpace(whole[end - 1]))
        --end;
    while (begin < end && IsWhiteSpace(whole[begin]))
        ++begin;
    const Text trimmed = whole.substr(begin, end - begin);

    const size_t lt = trimmed.find(Char('<'));
    if (lt == Text::npos)
        return Fail(missingTagStart);
    if (trimmed.substr(lt, 2) == Marks<Char>::endTagStart)
        return Fail(badlyPlacedTagEnd);
    const size_t gt = trimmed.find(Char('>'));
    if (gt == Text::npos || gt < lt)
        return Fail(badlyFormedData);

    // Only a blank or a tab ends the name, so "<a/>" names an element "a/".
    const Text inside = trimmed.substr(lt + 1, gt - lt - 1);
    size_t nameLength = 0;
    while (nameLength < inside.size() && inside[nameLength] != Char(' ') && inside[nameLength] != Char('\t'))
        ++nameLength;
    if (nameLength == 0)
        return Fail(badlyFormedTagName);
    tag.trimmed = trimmed;
    tag.begin = begin;
    tag.gt = gt;
    tag.insideStart = begin + lt + 1;
    tag.insideLength = inside.size();
    tag.nameLength = nameLength;
    return nullptr;
}
} // namespace

template <typename Char>
ErrorInfo* XMLTag::ParseLines(const LineRef<Char>* lines, unsigned long count, unsigned long& index,
                              int depth, Names<Char>& names)
{
    using Text = ViewOf<Char>;
    if (depth > maxDepth)
        return Fail(badlyFormedData);
    if (index >= count)
        return Fail(errorInData);

    // The element's own line is read trimmed; the positions below are into the whole line.
    const LineRef<Char>& line = lines[index];
    const Text whole = line.view;
    StartTag<Char> tag;
    if (ErrorInfo* error = ReadStartTag(whole, tag))
        return error;
    name = names.Get(line, tag.insideStart, tag.nameLength);

    if (tag.nameLength < tag.insideLength)
    {
        ErrorInfo* error = ParseAttributes(line, tag.insideStart + tag.nameLength + 1,
                                           tag.insideStart + tag.insideLength, names);
        if (error != nullptr)
            return error;
    }

    const Text trimmed = tag.trimmed;
    if (ContainsEmptyTagEnd(trimmed))
        return nullptr;

    // The name as it stands in the line, equal to the name made from it.
    const Text tagName = whole.substr(tag.insideStart, tag.nameLength);
    // Such an element's text goes to its bytes, and its text stays empty.
    const bool keepsBytes = !names.byteTextName.empty() && tagName == Text(names.byteTextName);
    const size_t firstEnd = trimmed.find(Marks<Char>::endTagStart);
    if (firstEnd == Text::npos)
        return ParseFollowingLines(lines, count, index, depth, names, tagName, keepsBytes);

    if (FindEndTag(trimmed, tagName) != firstEnd)
        return Fail(badlyFormedEndTag);
    const size_t gt = tag.gt;
    const size_t begin = tag.begin;
    // "<a </a>" has its end tag inside the start tag's brackets: no text then.
    if (firstEnd <= gt + 1)
        text = String();
    else if (keepsBytes)
    {
        textBytes = line.Bytes(begin + gt + 1, firstEnd - gt - 1);
        textBytesAt = names.BytesAt(line.view.data() + begin + gt + 1);
    }
    else
        text = names.GetShort(line, begin + gt + 1, firstEnd - gt - 1);
    return nullptr;
}

template <typename Char>
ErrorInfo* XMLTag::ParseFollowingLines(const LineRef<Char>* lines, unsigned long count, unsigned long& index,
                                       int depth, Names<Char>& names, ViewOf<Char> tagName, bool keepsBytes)
{
    using Text = ViewOf<Char>;
    for (;;)
    {
        if (index + 1 >= count)
            return Fail(badlyFormedData);
        ++index;
        const LineRef<Char>& next = lines[index];
        const Text nextView = next.view;
        // A line holding this element's end tag closes it, even after a child; but a child of the
        // same name written on one line ("<a x="1">text</a>") holds that tag as its own end.
        size_t endTag = FindEndTag(nextView, tagName);
        const size_t firstTag = nextView.find(Char('<'));
        if (endTag != Text::npos && endTag != firstTag && OpensTag(nextView.substr(firstTag), tagName))
        {
            const size_t later = FindEndTag(nextView.substr(endTag + 1), tagName);
            endTag = later == Text::npos ? Text::npos : endTag + 1 + later;
        }
        if (endTag != Text::npos)
            return nullptr;
        if (firstTag != Text::npos)
        {
            auto* child = new XMLTag(this);
            ErrorInfo* error = child->ParseLines(lines, count, index, depth + 1, names);
            if (error != nullptr)
            {
                delete child;
                return error;
            }
            AppendChild(child);
            continue;
        }
        // A text line, taken whole with its indentation; only the end tag may follow it.
        if (keepsBytes)
        {
            textBytes = next.Bytes(0, nextView.size());
            textBytesAt = names.BytesAt(nextView.data());
        }
        else
            text = next.Whole();
        if (index + 1 >= count)
            return Fail(badlyFormedData);
        if (FindEndTag(lines[index + 1].view, tagName) == Text::npos)
            return Fail(missingEndTag);
    }
}

template <typename Char>
ErrorInfo* XMLTag::ParseAttributes(const LineRef<Char>& line, unsigned long start, unsigned long end,
                                   Names<Char>& names)
{
    enum class State
    {
        expectingName,
        afterEquals,
        insideValue
    };

    const Char* chars = line.view.data();
    State state = State::expectingName;
    unsigned long attributeStart = start;
    unsigned long valueStart = 0;
    Char quote = 0;
    String attributeName;

    for (unsigned long i = start; i < end; ++i)
    {
        const Char c = chars[i];
        if (c == Char('/'))
            break; // ends the scan in any state, so a value cannot hold "/"
        switch (state)
        {
        case State::expectingName:
            if (c == Char('='))
            {
                // Leading white space goes; blanks before the "=" stay part of the name.
                unsigned long nameStart = attributeStart;
                while (nameStart < i && IsWhiteSpace(chars[nameStart]))
                    ++nameStart;
                attributeName = names.Get(line, nameStart, i - nameStart);
                state = State::afterEquals;
            }
            break;
        case State::afterEquals:
            if (c == Char('"') || c == Char('\''))
            {
                quote = c;
                valueStart = i + 1;
                state = State::insideValue;
            }
            break;
        case State::insideValue:
            if (c == quote)
            {
                // Each name is set by its own "=", so it is handed over, not copied.
                MakeRoomForOne(attributes);
                attributes.AppendPointer(
                    new AttrData{std::move(attributeName), names.GetShort(line, valueStart, i - valueStart)});
                attributeStart = i + 1;
                state = State::expectingName;
            }
            break;
        }
    }

    if (state != State::expectingName)
        return Fail(badlyFormedAttributeValue);
    return nullptr;
}

namespace
{
// Where ComposeLines writes: a wide text for WriteLines, UTF-8 bytes for a file.
struct WideOut
{
    std::wstring& text;
    void Put(View piece) { text.append(piece); }
    void Put(wchar_t c) { text.push_back(c); }
    void Tabs(size_t n) { text.append(n, L'\t'); }
};

struct Utf8Out
{
    std::string& bytes;
    void Put(View piece) { AppendUTF8(bytes, piece.data(), piece.size()); }
    void Put(wchar_t c) { AppendUTF8(bytes, &c, 1); }
    void Tabs(size_t n) { bytes.append(n, '\t'); }
};

constexpr View crLf = L"\r\n";

// A comment on a line of its own after an element's start, if it has one.
template <typename Out>
void PutComment(Out& out, size_t indentation, const String& comment)
{
    if (comment.IsEmpty())
        return;
    out.Tabs(indentation);
    out.Put(L"<!-- ");
    out.Put(TextOf(comment));
    out.Put(L" -->");
    out.Put(crLf);
}

// The text of an element with children, on a line of its own. A line break would end the text
// line early; CR LF and then a lone LF become "[crlf]".
template <typename Out>
void PutTextLine(Out& out, View t)
{
    size_t run = 0; // start of the characters not yet written
    for (size_t i = 0; i < t.size(); ++i)
    {
        if (t[i] != L'\n' && !(t[i] == L'\r' && i + 1 < t.size() && t[i + 1] == L'\n'))
            continue;
        out.Put(t.substr(run, i - run));
        out.Put(L"[crlf]");
        if (t[i] == L'\r')
            ++i;
        run = i + 1;
    }
    out.Put(t.substr(run));
    out.Put(crLf);
}
} // namespace

void XMLTag::WriteLines(String& out, int depth) const
{
    // Composed without locks or reallocation of the output string, then appended in one go.
    std::wstring composed;
    WideOut wide{composed};
    ComposeLines(wide, depth);
    out << composed.c_str();
}

template <typename Out>
void XMLTag::ComposeLines(Out& out, int depth) const
{
    if (parent == nullptr)
    {
        out.Put(L"<?xml version=\"1.0\"?>");
        out.Put(crLf);
    }

    const size_t indentation = static_cast<size_t>(depth > 0 ? depth : 0);
    const View tagName = TextOf(name);
    out.Tabs(indentation);
    out.Put(L'<');
    out.Put(tagName);
    for (std::uint64_t i = 0; i < attributes.GetCount(); ++i)
    {
        out.Put(L' ');
        out.Put(TextOf(attributes[i].name));
        out.Put(L"=\"");
        out.Put(TextOf(attributes[i].value));
        out.Put(L'"');
    }

    const bool hasChildren = children.GetCount() > 0;
    if (text.IsEmpty() && !hasChildren)
    {
        out.Put(L" />");
        out.Put(crLf);
        return;
    }
    out.Put(L'>');

    if (!hasChildren)
    {
        out.Put(TextOf(text));
        out.Put(L"</");
        out.Put(tagName);
        out.Put(L'>');
        out.Put(crLf);
        PutComment(out, indentation, comment);
        return;
    }

    out.Put(crLf);
    PutComment(out, indentation, comment);
    if (!text.IsEmpty())
        PutTextLine(out, TextOf(text));
    for (std::uint64_t i = 0; i < children.GetCount(); ++i)
        children[i]->ComposeLines(out, depth + 1);
    out.Tabs(indentation);
    out.Put(L"</");
    out.Put(tagName);
    out.Put(L'>');
    out.Put(crLf);
}

//==============================================================================
// XML

XML::XML() : top(new XMLTag(nullptr)) {}

XML::XML(const String& topName) : top(new XMLTag(nullptr, topName)) {}

XML::~XML()
{
    delete top;
}

void XML::ClearTop()
{
    for (std::uint64_t i = 0; i < top->children.GetCount(); ++i)
        delete top->children[i];
    top->children.RemoveAll();
    top->attributes.RemoveAll();
}

ErrorInfo* XML::Read(const String& fileName)
{
    ClearTop();

    ReadableFile file(fileName);
    ErrorInfo* error = file.Open();
    if (error != nullptr)
        return error;
    std::vector<unsigned char> bytes;
    if ((error = file.ReadAll(bytes)) != nullptr)
        return error;

    // A UTF-8 file is read from its bytes after its mark, as ParseBytes reads them (without a wide
    // copy of the whole text where it can); any other file is decoded first, as ReadText decodes it.
    if (BaseFile::DetectByteOrderMark(bytes.data(), bytes.size()) == BaseFile::utf8)
    {
        const bool marked = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
        const size_t mark = marked ? 3 : 0;
        return ParseBytes(reinterpret_cast<const char*>(bytes.data()) + mark, bytes.size() - mark, String());
    }
    return ParseText(ReadableFile::DecodeText(bytes), String());
}

ErrorInfo* XML::Parse(const String& xmlText)
{
    ClearTop();
    return ParseText(xmlText, String());
}

ErrorInfo* XML::ParseBytes(const char* bytes, size_t n, const String& byteTextName)
{
    ClearTop();
    // Up to the first NUL, as the decoded text ends there.
    if (const void* nul = std::memchr(bytes, 0, n))
        n = static_cast<size_t>(static_cast<const char*>(nul) - bytes);
    // Read as they stand when they say exactly what their decoded text says (see
    // HasOneFormForEachCharacter), else decoded first: the same tree either way.
    if (HasOneFormForEachCharacter(reinterpret_cast<const unsigned char*>(bytes), n))
        return ParseUTF8(bytes, n, byteTextName);
    return ParseText(String::FromUTF8(bytes, n), byteTextName);
}

ErrorInfo* XML::ParseText(const String& xmlText, const String& byteTextName)
{
    try
    {
        const std::vector<LineRef<wchar_t>> lines = SplitLines(TextOf(xmlText), &xmlText);
        return ParseLineRefs(lines.data(), static_cast<unsigned long>(lines.size()), byteTextName);
    }
    catch (ErrorInfo* thrown)
    {
        delete thrown;
    }
    catch (...)
    {
    }
    return Fail(unknownException);
}

ErrorInfo* XML::ParseUTF8(const char* bytes, size_t n, const String& byteTextName)
{
    try
    {
        const std::vector<LineRef<char>> lines = SplitLines(ViewOf<char>(bytes, n), nullptr);
        return ParseLineRefs(lines.data(), static_cast<unsigned long>(lines.size()), byteTextName, bytes);
    }
    catch (ErrorInfo* thrown)
    {
        delete thrown;
    }
    catch (...)
    {
    }
    return Fail(unknownException);
}

ErrorInfo* XML::ParseLineList(Lines& lines)
{
    try
    {
        std::uint64_t kept = 0;
        for (std::uint64_t i = 0; i < lines.GetCount(); ++i)
        {
            String* line = lines.GetPointer(i);
            if (line != nullptr && !line->IsEmpty())
                lines.Data()[kept++] = line;
            else
                delete line;
        }
        DropMovedTail(lines, kept);

        const std::vector<LineRef<wchar_t>> refs = RefsOf(lines);
        return ParseLineRefs(refs.data(), static_cast<unsigned long>(refs.size()), String());
    }
    catch (ErrorInfo* thrown)
    {
        delete thrown;
    }
    catch (...)
    {
    }
    return Fail(unknownException);
}

// The lines are not empty and hold no comment.
template <typename Char>
ErrorInfo* XML::ParseLineRefs(const XMLTag::LineRef<Char>* lines, unsigned long count,
                              const String& byteTextName, const Char* bytes)
{
    if (count < 2)
        return Fail(emptyData);
    if (!Contains(lines[0].view, Marks<Char>::version))
        return Fail(unrecognisedVersion);

    // The top element's text replaces the top tag's only when it has one.
    const String formerText = top->text;
    top->text.Clear();
    unsigned long index = 1;
    XMLTag::Names<Char> names;
    names.byteTextName = InLineForm<Char>(byteTextName);
    names.bytes = bytes;
    ErrorInfo* error = top->ParseLines(lines, count, index, 1, names);
    if (top->text.IsEmpty())
        top->text = formerText;
    return error;
}

ErrorInfo* XML::Write(const String& fileName)
{
    return WriteBytes(fileName, false);
}

ErrorInfo* XML::WriteUnlessHeld(const String& fileName)
{
    return WriteBytes(fileName, true);
}

ErrorInfo* XML::WriteBytes(const String& fileName, bool unlessHeld)
{
    // Composed as UTF-8 straight away: no wide text as large as the file, no conversion after it.
    std::string bytes;
    Utf8Out out{bytes};
    top->ComposeLines(out, 0);
    // A document written (a catalogue) is kept as the user's record is: replaced in one step and
    // synced, so that a full disc or a power cut leaves the earlier document whole.
    return unlessHeld ? ReplaceFileUnlessSame(fileName, bytes.data(), bytes.size())
                      : ReplaceFile(fileName, bytes.data(), bytes.size());
}

} // namespace Tesk
