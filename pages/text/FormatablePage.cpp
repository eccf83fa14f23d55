#include "pages/text/FormatablePage.h"

#include "core/text/TextTokenizer.h"

#include <cwchar>
#include <utility>

using Tesk::CrLf;
using Tesk::String;

namespace
{

constexpr long notFound = -1;

/** Position of the first tag at or after from, or notFound. Tags are literals, so no String is
    made for them on every line. */
long FindText(const String& line, const wchar_t* tag, unsigned long from = 0)
{
    if (from > line.Length())
        return notFound;
    const wchar_t* start = line.CStr();
    const wchar_t* hit = std::wcsstr(start + from, tag);
    return hit == nullptr ? notFound : static_cast<long>(hit - start);
}

bool Contains(const String& line, const wchar_t* tag)
{
    return FindText(line, tag) != notFound;
}

String Slice(const String& line, unsigned long from, unsigned long to)
{
    return line.Mid(from, to - from);
}

String Trimmed(String text)
{
    text.Trim();
    return text;
}

// White space as String::Trim knows it.
bool IsWhiteSpace(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

//==============================================================================
// Normalisation of one source line. Each split keeps the line as the pieces joined by CR LF; w is
// the indentation that the pieces after a tag take over, reversed as the tag's own run stood
// before it, and it is taken from the first tag of steps that split at an indented tag.

/** Start of the run of blanks and tabs just before t; when w is still empty it becomes that run,
    its last character first. */
unsigned long TakeIndentation(const String& line, unsigned long t, String& w)
{
    const wchar_t* characters = line.CStr();
    unsigned long s = t;
    while (s > 0 && (characters[s - 1] == L' ' || characters[s - 1] == L'\t'))
        --s;
    for (unsigned long i = t; i > s; --i)
        w << characters[i - 1];
    return s;
}

/** Puts the tag [t, e) on a line of its own and the rest of the line, indented by w, on the next.
    Once w is set the tag is indented by w too, unless indentTag is false. */
void SplitAround(String& line, unsigned long t, unsigned long e, String& w, bool indentTag)
{
    String result;
    if (w.IsEmpty())
    {
        const unsigned long s = TakeIndentation(line, t, w);
        result << line.Left(s) << CrLf << Slice(line, s, e) << CrLf << w << line.Mid(e);
    }
    else
    {
        result << line.Left(t) << CrLf;
        if (indentTag)
            result << w;
        result << Slice(line, t, e) << CrLf << w << line.Mid(e);
    }
    line = std::move(result);
}

/** An opening tag, split off up to its first ">"; one whose ">" is on a later line stays. */
void SplitOpeningTag(String& line, const wchar_t* tag, String& w)
{
    const long t = FindText(line, tag);
    if (t == notFound)
        return;
    const long close = FindText(line, L">", static_cast<unsigned long>(t));
    if (close != notFound)
        SplitAround(line, static_cast<unsigned long>(t), static_cast<unsigned long>(close) + 1, w, true);
}

void SplitClosingTag(String& line, const wchar_t* tag, String& w, bool indentTag)
{
    const long t = FindText(line, tag);
    if (t != notFound)
        SplitAround(line, static_cast<unsigned long>(t), static_cast<unsigned long>(t) + std::wcslen(tag), w,
                    indentTag);
}

/** The formatable region's opening tag begins a line and keeps the rest of its line with it. */
void SplitFormatableTag(String& line, unsigned long t, String& w)
{
    String result;
    if (w.IsEmpty())
    {
        const unsigned long s = TakeIndentation(line, t, w);
        result << line.Left(s) << CrLf << w << line.Mid(s);
    }
    else
    {
        result << line.Left(t) << CrLf << w << line.Mid(t);
    }
    line = std::move(result);
}

/** Every occurrence of tag becomes a line " <br />" of its own. */
void WrapBreaks(String& line, const wchar_t* tag)
{
    long t = FindText(line, tag);
    if (t == notFound)
        return;
    const unsigned long tagLength = std::wcslen(tag);
    String result;
    unsigned long from = 0;
    while (t != notFound)
    {
        result << Slice(line, from, static_cast<unsigned long>(t)) << CrLf << L" <br />" << CrLf;
        from = static_cast<unsigned long>(t) + tagLength;
        t = FindText(line, tag, from);
    }
    result << line.Mid(from);
    line = std::move(result);
}

/** A heading, head or rule tag begins a line, unless it is where the line's first "<html" starts. */
void SplitHeading(String& line)
{
    const long t = FindText(line, L"<h");
    if (t == notFound || FindText(line, L"<html") == t)
        return;
    String result;
    result << line.Left(static_cast<unsigned long>(t)) << CrLf << line.Mid(static_cast<unsigned long>(t));
    line = std::move(result);
}

/** Appends each CR LF separated piece of joined that is not blank, followed by CR LF. */
void AppendNonBlankLines(String& out, const String& joined)
{
    const wchar_t* characters = joined.CStr();
    const unsigned long length = joined.Length();
    unsigned long start = 0;
    for (;;)
    {
        const long lineEnd = FindText(joined, L"\r\n", start);
        const unsigned long end = lineEnd == notFound ? length : static_cast<unsigned long>(lineEnd);
        bool blank = true;
        for (unsigned long i = start; i < end && blank; ++i)
            blank = IsWhiteSpace(characters[i]);
        if (!blank)
            out << Slice(joined, start, end) << CrLf;
        if (lineEnd == notFound)
            return;
        start = end + 2;
    }
}

void Write(String& out, const String& line)
{
    out << line << CrLf;
}

} // namespace

FormatablePage::FormatablePage(const String& html)
{
    SplitParagraphs(html);
}

void FormatablePage::Translate(const Dictionary& dictionary)
{
    TranslateLines(dictionary);
}

//==============================================================================
// Normalisation

String FormatablePage::SplitLine(String line)
{
    String w;
    SplitOpeningTag(line, L"<p", w);
    SplitOpeningTag(line, L"<td", w);
    const long formatable = FindText(line, L"<div id=\"formatable\"");
    if (formatable != notFound)
        SplitFormatableTag(line, static_cast<unsigned long>(formatable), w);
    else
        SplitOpeningTag(line, L"<div", w);
    SplitClosingTag(line, L"</p>", w, true);
    SplitClosingTag(line, L"</div>", w, true);
    SplitClosingTag(line, L"</form>", w, true);
    SplitClosingTag(line, L"</td>", w, false);
    WrapBreaks(line, L"<br/>");
    WrapBreaks(line, L"<br />");
    SplitHeading(line);
    return line;
}

void FormatablePage::SplitParagraphs(const String& html)
{
    Tesk::TextTokenizer lines(html);
    lines.lineMode = true;

    // One growth step of about the page's size keeps the appends linear; the fixed default step
    // would copy the text built so far again every 80 characters.
    String result;
    result.SetGrowStep(html.Length() + 256);
    String line;
    while (lines.GetNextToken(line))
        AppendNonBlankLines(result, SplitLine(std::move(line)));
    text = std::move(result);
}

//==============================================================================
// Translation

void FormatablePage::TranslateLines(const Dictionary& dictionary)
{
    Translation walk{dictionary, String(), String(), false};
    walk.output.SetGrowStep(text.Length() + text.Length() / 2 + 256);

    Tesk::TextTokenizer lines(std::move(text));
    lines.lineMode = true;
    String line;
    while (lines.GetNextToken(line))
        TranslateLine(line, walk);
    FlushParagraph(walk);
    text = std::move(walk.output);
}

namespace
{

/** For a line with an opening mark: the text from the first ">" after it up to endMark (or the
    line's end), trimmed; empty when no ">" follows the mark. */
String EnclosedText(const String& line, long mark, unsigned long markLength, const wchar_t* endMark)
{
    const long close = FindText(line, L">", static_cast<unsigned long>(mark) + markLength);
    if (close == notFound)
        return String();
    const unsigned long from = static_cast<unsigned long>(close) + 1;
    const long end = FindText(line, endMark, from);
    return Trimmed(Slice(line, from, end == notFound ? line.Length() : static_cast<unsigned long>(end)));
}

/** The text of attribute (its opening quote included) up to the next double quote; false when
    the attribute is missing or never closed. */
bool AttributeText(const String& line, const wchar_t* attribute, String& value)
{
    const long at = FindText(line, attribute);
    if (at == notFound)
        return false;
    const unsigned long from = static_cast<unsigned long>(at) + std::wcslen(attribute);
    const long quote = FindText(line, L"\"", from);
    if (quote == notFound)
        return false;
    value = Slice(line, from, static_cast<unsigned long>(quote));
    return true;
}

bool HoldsFormControl(const String& line)
{
    static const wchar_t* const marks[] = {L"<select", L"</select>", L"<input", L"<form",
                                           L"</form>", L"&nbsp;",    L"<br",    L"type=\"hidden\""};
    for (const wchar_t* mark : marks)
    {
        if (Contains(line, mark))
            return true;
    }
    return false;
}

} // namespace

void FormatablePage::TranslateLine(const String& line, Translation& walk)
{
    // A label: its text when it closes on the line, else the line is part of the paragraph text.
    const long label = FindText(line, L"<label");
    if (label != notFound)
    {
        const long close = FindText(line, L">", static_cast<unsigned long>(label) + 6);
        const long open =
            close == notFound ? notFound : FindText(line, L"<", static_cast<unsigned long>(close) + 1);
        if (close == notFound || (open == notFound && !walk.inParagraph))
        {
            Write(walk.output, line);
        }
        else if (open == notFound)
        {
            walk.held << line << CrLf;
        }
        else
        {
            if (walk.inParagraph)
                FlushParagraph(walk);
            const unsigned long from = static_cast<unsigned long>(close) + 1;
            WriteTranslated(Trimmed(Slice(line, from, static_cast<unsigned long>(open))), line, walk);
        }
        return;
    }

    // Headings and links go out at once, ahead of any paragraph text still held.
    const long heading = FindText(line, L"<h");
    if (heading != notFound)
    {
        WriteTranslated(EnclosedText(line, heading, 2, L"</h"), line, walk);
        return;
    }
    const long link = FindText(line, L"<a href=\"");
    if (link != notFound)
    {
        WriteTranslated(EnclosedText(line, link, 9, L"</a"), line, walk);
        return;
    }

    // Button labels and placeholders; choices and hidden fields carry values the handlers compare.
    if (Contains(line, L"value=\"") || Contains(line, L"placeholder=\""))
    {
        if (walk.inParagraph)
            FlushParagraph(walk);
        if (Contains(line, L"type=\"radio\"") || Contains(line, L"type=\"checkbox\"") ||
            Contains(line, L"type=\"hidden\""))
        {
            Write(walk.output, line);
            return;
        }
        String result = line;
        String value;
        if (AttributeText(line, L"value=\"", value) && !Contains(value, L".htm"))
        {
            result.Clear();
            TranslateText(Trimmed(std::move(value)), line, walk.dictionary, result);
        }
        String placeholder;
        if (AttributeText(line, L"placeholder=\"", placeholder))
        {
            String withPlaceholder;
            TranslateText(Trimmed(std::move(placeholder)), result, walk.dictionary, withPlaceholder);
            result = std::move(withPlaceholder);
        }
        Write(walk.output, result);
        return;
    }

    if (Contains(line, L"<p"))
    {
        Write(walk.output, line);
        walk.inParagraph = true;
        return;
    }
    if (Contains(line, L"</p>"))
    {
        FlushParagraph(walk);
        Write(walk.output, line);
        walk.inParagraph = false;
        return;
    }
    if (walk.inParagraph)
    {
        if (HoldsFormControl(line))
        {
            FlushParagraph(walk);
            Write(walk.output, line);
        }
        else
        {
            walk.held << line << CrLf;
        }
        return;
    }
    Write(walk.output, line);
}

void FormatablePage::WriteTranslated(const String& key, const String& line, Translation& walk)
{
    TranslateText(key, line, walk.dictionary, walk.output);
    walk.output << CrLf;
}

void FormatablePage::FlushParagraph(Translation& walk)
{
    String key = std::move(walk.held); // leaves held empty
    key.Trim();
    if (!key.IsEmpty())
        WriteTranslated(key, key, walk);
}

void FormatablePage::TranslateText(const String& key, const String& line, const Dictionary& dictionary,
                                   String& out)
{
    const String* translation = key.IsEmpty() ? nullptr : dictionary.FindValue(key);
    if (translation == nullptr)
    {
        out << line;
        return;
    }
    if (key == line)
    {
        out << *translation;
        return;
    }
    const int at = line.Find(key);
    if (at < 0)
    {
        out << line;
        return;
    }
    out << line.Left(static_cast<unsigned long>(at)) << *translation
        << line.Mid(static_cast<unsigned long>(at) + key.Length());
}
