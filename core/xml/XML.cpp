#include "core/xml/XML.h"

#include "core/files/FormatableTextFile.h"
#include "core/files/LineParsableFile.h"
#include "core/text/TextTokenizer.h"

#include <algorithm>
#include <string>
#include <string_view>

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

String Slice(const String& text, size_t start, size_t count)
{
    return text.Mid(static_cast<unsigned long>(start), static_cast<unsigned long>(count));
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

// Takes the lines the reader parses: a line holding "!--" is dropped here, whatever else it
// holds; an empty line is dropped as ParseLineList would drop it.
void Keep(Lines& lines, const String& line)
{
    if (line.IsEmpty() || Contains(ViewOf(line), L"!--"))
        return;
    MakeRoomForOne(lines);
    lines.AppendPointer(new String(line));
}
} // namespace

//==============================================================================
// XMLTag

XMLTag::XMLTag(XMLTag* parentTag) : parent(parentTag) {}

XMLTag::XMLTag(XMLTag* parentTag, const String& tagName) : parent(parentTag), name(tagName) {}

XMLTag::XMLTag(XMLTag* parentTag, const String& tagName, const String& tagText)
    : parent(parentTag), name(tagName), text(tagText)
{
    text.Trim();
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
    attributes.Add(AttrData{attributeName, value});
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
    return ParseLines(lines, index, DepthOf(this));
}

ErrorInfo* XMLTag::ParseLines(Lines& lines, unsigned long& index, int depth)
{
    if (depth > maxDepth)
        return Fail(badlyFormedData);
    if (index >= lines.GetCount())
        return Fail(errorInData);

    // The element's own line is read trimmed; the positions below are into the whole line.
    const String& line = lines[index];
    const View whole = ViewOf(line);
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
    const size_t nameLength = std::min(inside.find_first_of(L" \t"), inside.size());
    if (nameLength == 0)
        return Fail(badlyFormedTagName);
    const size_t insideStart = begin + lt + 1;
    name = Slice(line, insideStart, nameLength);

    if (nameLength < inside.size())
    {
        ErrorInfo* error = ParseAttributes(line, insideStart + nameLength + 1, insideStart + inside.size());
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
        text = firstEnd > gt + 1 ? Slice(line, begin + gt + 1, firstEnd - gt - 1) : String();
        return nullptr;
    }

    for (;;)
    {
        if (index + 1 >= lines.GetCount())
            return Fail(badlyFormedData);
        ++index;
        const String& next = lines[index];
        const View nextView = ViewOf(next);
        if (FindEndTag(nextView, tagName) != View::npos)
            return nullptr;
        if (Contains(nextView, L"<"))
        {
            auto* child = new XMLTag(this);
            ErrorInfo* error = child->ParseLines(lines, index, depth + 1);
            if (error != nullptr)
            {
                delete child;
                return error;
            }
            AppendChild(child);
            continue;
        }
        // A text line, taken whole with its indentation; only the end tag may follow it.
        text = next;
        if (index + 1 >= lines.GetCount())
            return Fail(badlyFormedData);
        if (FindEndTag(ViewOf(lines[index + 1]), tagName) == View::npos)
            return Fail(missingEndTag);
    }
}

ErrorInfo* XMLTag::ParseAttributes(const String& line, unsigned long start, unsigned long end)
{
    enum class State
    {
        expectingName,
        afterEquals,
        insideValue
    };

    const wchar_t* chars = line.CStr();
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
                attributeName = line.Mid(nameStart, i - nameStart);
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
                AddAttribute(attributeName, line.Mid(valueStart, i - valueStart));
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

void XMLTag::WriteLines(String& out, int depth) const
{
    // Composed without locks or reallocation of the output string, then appended in one go.
    std::wstring composed;
    ComposeLines(composed, depth);
    out << composed.c_str();
}

void XMLTag::ComposeLines(std::wstring& out, int depth) const
{
    static constexpr wchar_t crLf[] = L"\r\n";
    if (parent == nullptr)
        out.append(L"<?xml version=\"1.0\"?>").append(crLf);

    const size_t indentation = static_cast<size_t>(depth > 0 ? depth : 0);
    const View tagName = ViewOf(name);
    out.append(indentation, L'\t').append(1, L'<').append(tagName);
    for (std::uint64_t i = 0; i < attributes.GetCount(); ++i)
        out.append(1, L' ')
            .append(ViewOf(attributes[i].name))
            .append(L"=\"")
            .append(ViewOf(attributes[i].value))
            .append(1, L'"');

    const bool hasChildren = children.GetCount() > 0;
    if (text.IsEmpty() && !hasChildren)
    {
        out.append(L" />").append(crLf);
        return;
    }
    out.append(1, L'>');

    auto appendComment = [&] {
        if (!comment.IsEmpty())
            out.append(indentation, L'\t').append(L"<!-- ").append(ViewOf(comment)).append(L" -->").append(crLf);
    };

    if (!hasChildren)
    {
        out.append(ViewOf(text)).append(L"</").append(tagName).append(1, L'>').append(crLf);
        appendComment();
        return;
    }

    out.append(crLf);
    appendComment();
    if (!text.IsEmpty())
    {
        // A line break would end the text line early; CR LF and then a lone LF become "[crlf]".
        const View t = ViewOf(text);
        for (size_t i = 0; i < t.size(); ++i)
        {
            if (t[i] == L'\r' && i + 1 < t.size() && t[i + 1] == L'\n')
            {
                out.append(L"[crlf]");
                ++i;
            }
            else if (t[i] == L'\n')
                out.append(L"[crlf]");
            else
                out.push_back(t[i]);
        }
        out.append(crLf);
    }
    for (std::uint64_t i = 0; i < children.GetCount(); ++i)
        children[i]->ComposeLines(out, depth + 1);
    out.append(indentation, L'\t').append(L"</").append(tagName).append(1, L'>').append(crLf);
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

    LineParsableFile file(fileName);
    ErrorInfo* error = file.Open();
    if (error != nullptr)
        return error;

    Lines lines;
    String line;
    while (file.GetNextLine(line, error) != 0)
        Keep(lines, line);
    if (error != nullptr)
        return error;
    return ParseLineList(lines);
}

ErrorInfo* XML::Parse(const String& xmlText)
{
    ClearTop();
    try
    {
        Lines lines;
        TextTokenizer tokenizer(xmlText);
        tokenizer.lineMode = true;
        String line;
        while (tokenizer.GetNextToken(line))
            Keep(lines, line);
        return ParseLineList(lines);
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

        if (lines.GetCount() < 2)
            return Fail(emptyData);
        if (!Contains(ViewOf(lines[0]), L"xml version=\"1.0\""))
            return Fail(unrecognisedVersion);

        // The top element's text replaces the top tag's only when it has one.
        const String formerText = top->text;
        top->text.Clear();
        unsigned long index = 1;
        ErrorInfo* error = top->ParseLines(lines, index);
        if (top->text.IsEmpty())
            top->text = formerText;
        return error;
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

ErrorInfo* XML::Write(const String& fileName)
{
    FormatableTextFile file(fileName);
    ErrorInfo* error = file.Open(false);
    if (error != nullptr)
        return error;
    top->WriteLines(file, 0);
    ErrorInfo* writeError = file.Flush(false, BaseFile::utf8);
    // The base close: a formatable file's own close would write a NUL after unflushed text.
    return CombineErrors(writeError, file.BaseFile::Close());
}

} // namespace Tesk
