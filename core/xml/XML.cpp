#include "core/xml/XML.h"

#include "core/files/BaseFile.h"

#include <algorithm>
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
View ViewOf(const String& text)
{
    return View(text.CStr());
}

bool IsWhiteSpace(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

bool Contains(View text, View sub)
{
    return text.find(sub) != View::npos;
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
bool OpensTag(View text, View name)
{
    if (text.size() < name.size() + 2 || text[0] != L'<' || text.compare(1, name.size(), name) != 0)
        return false;
    const wchar_t after = text[name.size() + 1];
    return after == L' ' || after == L'\t' || after == L'>';
}

// The position of the first "</" + name + ">" in text, or npos; no temporary text is made.
size_t FindEndTag(View text, View name)
{
    for (size_t at = text.find(L"</"); at != View::npos; at = text.find(L"</", at + 1))
    {
        const size_t close = at + 2 + name.size();
        if (close < text.size() && text[close] == L'>' && text.compare(at + 2, name.size(), name) == 0)
            return at;
    }
    return View::npos;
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
} // namespace

struct XMLTag::LineRef
{
    const String* source; // null for a null line of a caller's list, which reads as empty
    unsigned long offset; // where the line starts in source
    View view;            // the line, up to its first NUL
    bool whole;           // the line is all of source (a caller's list of line strings)

    String Slice(size_t start, size_t count) const
    {
        return source->Mid(static_cast<unsigned long>(offset + start), static_cast<unsigned long>(count));
    }
    // The line as a string of its own: a caller's line string is shared, not copied.
    String Whole() const
    {
        if (source == nullptr)
            return String();
        return whole ? *source : Slice(0, view.size());
    }
};

// Element and attribute names repeat all through a document, and so do short values and texts
// (numbers, flags, counters): each distinct one becomes a string once, and every later one that is
// equal shares it (a copy: no allocation, no copy of the characters). Longer values and texts are
// mostly distinct, so they are made directly. The keys point into the lines, which outlive the read.
struct XMLTag::Names
{
    static constexpr size_t shortText = 8;

    String GetShort(const LineRef& line, size_t start, size_t count)
    {
        return count <= shortText ? Get(line, start, count) : line.Slice(start, count);
    }

    String Get(const LineRef& line, size_t start, size_t count)
    {
        const View key = line.view.substr(start, count);
        auto found = known.find(key);
        if (found != known.end())
            return found->second;
        String made = line.Slice(start, count);
        known.emplace(key, made);
        return made;
    }

    std::unordered_map<View, String> known;
};

namespace
{
using LineRef = XMLTag::LineRef;

// One reference for each line of a caller's list, in order.
std::vector<LineRef> RefsOf(const Lines& lines)
{
    std::vector<LineRef> refs;
    refs.reserve(static_cast<size_t>(lines.GetCount()));
    for (std::uint64_t i = 0; i < lines.GetCount(); ++i)
    {
        const String* line = lines.GetPointer(i);
        refs.push_back(LineRef{line, 0, line != nullptr ? ViewOf(*line) : View(), true});
    }
    return refs;
}

// The lines the reader parses, from a whole text (up to its first NUL): CR LF, a lone LF and a lone
// CR each end a line; empty lines and every line holding "!--" are dropped, whatever else it holds.
std::vector<LineRef> SplitLines(const String& text)
{
    const View all = ViewOf(text);
    std::vector<LineRef> refs;
    refs.reserve(static_cast<size_t>(std::count(all.begin(), all.end(), L'\n')) + 1);
    size_t start = 0;
    while (start < all.size())
    {
        // The first CR or LF: the LF is found first, then a CR before it (two fast scans).
        const wchar_t* chars = all.data();
        const wchar_t* lf = std::wmemchr(chars + start, L'\n', all.size() - start);
        size_t end = lf != nullptr ? static_cast<size_t>(lf - chars) : all.size();
        if (const wchar_t* cr = std::wmemchr(chars + start, L'\r', end - start))
            end = static_cast<size_t>(cr - chars);
        if (end > start)
        {
            const View line = all.substr(start, end - start);
            if (!Contains(line, L"!--"))
                refs.push_back(LineRef{&text, static_cast<unsigned long>(start), line, false});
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
    const std::vector<LineRef> refs = RefsOf(lines);
    Names names;
    return ParseLines(refs.data(), static_cast<unsigned long>(refs.size()), index, DepthOf(this), names);
}

ErrorInfo* XMLTag::ParseLines(const LineRef* lines, unsigned long count, unsigned long& index, int depth,
                              Names& names)
{
    if (depth > maxDepth)
        return Fail(badlyFormedData);
    if (index >= count)
        return Fail(errorInData);

    // The element's own line is read trimmed; the positions below are into the whole line.
    const LineRef& line = lines[index];
    const View whole = line.view;
    size_t begin = 0;
    size_t end = whole.size();
    while (begin < end && IsWhiteSpace(whole[end - 1]))
        --end;
    while (begin < end && IsWhiteSpace(whole[begin]))
        ++begin;
    const View trimmed = whole.substr(begin, end - begin);

    const size_t lt = trimmed.find(L'<');
    if (lt == View::npos)
        return Fail(missingTagStart);
    if (trimmed.substr(lt, 2) == L"</")
        return Fail(badlyPlacedTagEnd);
    const size_t gt = trimmed.find(L'>');
    if (gt == View::npos || gt < lt)
        return Fail(badlyFormedData);

    // Only a blank or a tab ends the name, so "<a/>" names an element "a/".
    const View inside = trimmed.substr(lt + 1, gt - lt - 1);
    size_t nameLength = 0;
    while (nameLength < inside.size() && inside[nameLength] != L' ' && inside[nameLength] != L'\t')
        ++nameLength;
    if (nameLength == 0)
        return Fail(badlyFormedTagName);
    const size_t insideStart = begin + lt + 1;
    name = names.Get(line, insideStart, nameLength);

    if (nameLength < inside.size())
    {
        ErrorInfo* error =
            ParseAttributes(line, insideStart + nameLength + 1, insideStart + inside.size(), names);
        if (error != nullptr)
            return error;
    }

    if (Contains(trimmed, L"/>"))
        return nullptr;

    const View tagName = ViewOf(name);
    const size_t firstEnd = trimmed.find(L"</");
    if (firstEnd != View::npos)
    {
        if (FindEndTag(trimmed, tagName) != firstEnd)
            return Fail(badlyFormedEndTag);
        // "<a </a>" has its end tag inside the start tag's brackets: no text then.
        text = firstEnd > gt + 1 ? names.GetShort(line, begin + gt + 1, firstEnd - gt - 1) : String();
        return nullptr;
    }

    for (;;)
    {
        if (index + 1 >= count)
            return Fail(badlyFormedData);
        ++index;
        const LineRef& next = lines[index];
        const View nextView = next.view;
        // A line holding this element's end tag closes it, even after a child; but a child of the
        // same name written on one line ("<a x="1">text</a>") holds that tag as its own end.
        size_t endTag = FindEndTag(nextView, tagName);
        const size_t firstTag = nextView.find(L'<');
        if (endTag != View::npos && endTag != firstTag && OpensTag(nextView.substr(firstTag), tagName))
        {
            const size_t later = FindEndTag(nextView.substr(endTag + 1), tagName);
            endTag = later == View::npos ? View::npos : endTag + 1 + later;
        }
        if (endTag != View::npos)
            return nullptr;
        if (Contains(nextView, L"<"))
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
        text = next.Whole();
        if (index + 1 >= count)
            return Fail(badlyFormedData);
        if (FindEndTag(lines[index + 1].view, tagName) == View::npos)
            return Fail(missingEndTag);
    }
}

ErrorInfo* XMLTag::ParseAttributes(const LineRef& line, unsigned long start, unsigned long end, Names& names)
{
    enum class State
    {
        expectingName,
        afterEquals,
        insideValue
    };

    const wchar_t* chars = line.view.data();
    State state = State::expectingName;
    unsigned long attributeStart = start;
    unsigned long valueStart = 0;
    wchar_t quote = 0;
    String attributeName;

    for (unsigned long i = start; i < end; ++i)
    {
        const wchar_t c = chars[i];
        if (c == L'/')
            break; // ends the scan in any state, so a value cannot hold "/"
        switch (state)
        {
        case State::expectingName:
            if (c == L'=')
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
            if (c == L'"' || c == L'\'')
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
    static constexpr View crLf = L"\r\n";
    if (parent == nullptr)
    {
        out.Put(L"<?xml version=\"1.0\"?>");
        out.Put(crLf);
    }

    const size_t indentation = static_cast<size_t>(depth > 0 ? depth : 0);
    const View tagName = ViewOf(name);
    out.Tabs(indentation);
    out.Put(L'<');
    out.Put(tagName);
    for (std::uint64_t i = 0; i < attributes.GetCount(); ++i)
    {
        out.Put(L' ');
        out.Put(ViewOf(attributes[i].name));
        out.Put(L"=\"");
        out.Put(ViewOf(attributes[i].value));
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

    auto appendComment = [&]
    {
        if (comment.IsEmpty())
            return;
        out.Tabs(indentation);
        out.Put(L"<!-- ");
        out.Put(ViewOf(comment));
        out.Put(L" -->");
        out.Put(crLf);
    };

    if (!hasChildren)
    {
        out.Put(ViewOf(text));
        out.Put(L"</");
        out.Put(tagName);
        out.Put(L'>');
        out.Put(crLf);
        appendComment();
        return;
    }

    out.Put(crLf);
    appendComment();
    if (!text.IsEmpty())
    {
        // A line break would end the text line early; CR LF and then a lone LF become "[crlf]".
        const View t = ViewOf(text);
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
    String text;
    if ((error = file.ReadText(text)) != nullptr)
        return error;
    return ParseText(text);
}

ErrorInfo* XML::Parse(const String& xmlText)
{
    ClearTop();
    return ParseText(xmlText);
}

ErrorInfo* XML::ParseText(const String& xmlText)
{
    try
    {
        const std::vector<LineRef> lines = SplitLines(xmlText);
        return ParseLineRefs(lines.data(), static_cast<unsigned long>(lines.size()));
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

        const std::vector<LineRef> refs = RefsOf(lines);
        return ParseLineRefs(refs.data(), static_cast<unsigned long>(refs.size()));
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
ErrorInfo* XML::ParseLineRefs(const LineRef* lines, unsigned long count)
{
    if (count < 2)
        return Fail(emptyData);
    if (!Contains(lines[0].view, L"xml version=\"1.0\""))
        return Fail(unrecognisedVersion);

    // The top element's text replaces the top tag's only when it has one.
    const String formerText = top->text;
    top->text.Clear();
    unsigned long index = 1;
    XMLTag::Names names;
    ErrorInfo* error = top->ParseLines(lines, count, index, 1, names);
    if (top->text.IsEmpty())
        top->text = formerText;
    return error;
}

ErrorInfo* XML::Write(const String& fileName)
{
    WriteableFile file(fileName);
    ErrorInfo* error = file.Open(false);
    if (error != nullptr)
        return error;

    // Composed as UTF-8 straight away: no wide text as large as the file, no conversion after it.
    std::string bytes;
    Utf8Out out{bytes};
    top->ComposeLines(out, 0);
    ErrorInfo* writeError = file.WriteExactly(bytes.data(), bytes.size());
    if (writeError == nullptr)
        writeError = file.Flush();
    return CombineErrors(writeError, file.BaseFile::Close());
}

} // namespace Tesk
