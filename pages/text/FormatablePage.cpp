#include "pages/text/FormatablePage.h"

#include "core/text/TextTokenizer.h"

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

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
    text = TranslateLines(std::move(text), dictionary, nullptr);
}

std::vector<String> FormatablePage::TextsToTranslate() const
{
    // The walk's course never depends on what the dictionary holds, so an empty one meets every key.
    std::vector<String> looked;
    TranslateLines(text, Dictionary(), &looked);
    return looked;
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

String FormatablePage::TranslateLines(String page, const Dictionary& dictionary, std::vector<String>* looked)
{
    Translation walk{dictionary, String(), String(), false, looked};
    walk.output.SetGrowStep(page.Length() + page.Length() / 2 + 256);

    Tesk::TextTokenizer lines(std::move(page));
    lines.lineMode = true;
    String line;
    while (lines.GetNextToken(line))
        TranslateLine(line, walk);
    FlushParagraph(walk);
    return std::move(walk.output);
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
    const long label = FindText(line, L"<label");
    if (label != notFound)
    {
        TranslateLabel(line, static_cast<unsigned long>(label), walk);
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

    if (Contains(line, L"value=\"") || Contains(line, L"placeholder=\""))
    {
        TranslateField(line, walk);
        return;
    }
    TakeParagraphLine(line, walk);
}

void FormatablePage::TranslateLabel(const String& line, unsigned long label, Translation& walk)
{
    const long close = FindText(line, L">", label + 6);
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
}

void FormatablePage::TranslateField(const String& line, Translation& walk)
{
    if (walk.inParagraph)
        FlushParagraph(walk);
    // Choices and hidden fields carry values the handlers compare.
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
        TranslateText(Trimmed(std::move(value)), line, walk, result);
    }
    String placeholder;
    if (AttributeText(line, L"placeholder=\"", placeholder))
    {
        String withPlaceholder;
        TranslateText(Trimmed(std::move(placeholder)), result, walk, withPlaceholder);
        result = std::move(withPlaceholder);
    }
    Write(walk.output, result);
}

void FormatablePage::TakeParagraphLine(const String& line, Translation& walk)
{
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
    TranslateText(key, line, walk, walk.output);
    walk.output << CrLf;
}

void FormatablePage::FlushParagraph(Translation& walk)
{
    String key = std::move(walk.held); // leaves held empty
    key.Trim();
    if (!key.IsEmpty())
        WriteTranslated(key, key, walk);
}

void FormatablePage::TranslateText(const String& key, const String& line, const Translation& walk,
                                   String& out)
{
    if (walk.looked != nullptr && !key.IsEmpty())
        walk.looked->push_back(key);
    const String* translation = key.IsEmpty() ? nullptr : walk.dictionary.FindValue(key);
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

//==============================================================================
// Reflow

namespace
{

/** Lays out the text of one paragraph. The words are copied once into one buffer; a line is a run
    of the group's words, so moving a word between neighbouring lines only moves the boundary
    between them. The buffers are kept from one paragraph to the next. */
class ParagraphReflow
{
public:
    explicit ParagraphReflow(unsigned long maxLineChars) : measure(maxLineChars) {}

    void Begin()
    {
        characters.clear();
        words.clear();
    }

    /** Adds the words of one collected line: runs between blanks, tabs, CR and LF. */
    void AddLine(const wchar_t* c, unsigned long length)
    {
        unsigned long i = 0;
        while (i < length)
        {
            while (i < length && IsSeparator(c[i]))
                ++i;
            if (i == length)
                break;
            const unsigned long start = i;
            while (i < length && !IsSeparator(c[i]))
                ++i;
            words.push_back(Word{static_cast<unsigned long>(characters.size()), i - start});
            characters.append(c + start, i - start);
        }
    }

    /** Writes the paragraph: its groups of words between explicit breaks, each laid out in
        lines, and at most one break line standing for a run of breaks. */
    void Write(std::wstring& out)
    {
        unsigned long breaks = 0;
        group.clear();
        for (std::size_t i = 0; i < words.size(); ++i)
        {
            if (IsBreak(words[i]))
            {
                // The "/>" of " <br />" goes with it, whatever it is.
                ++i;
                WriteGroup(out, breaks);
                group.clear();
            }
            else
            {
                group.push_back(words[i]);
            }
        }
        if (!group.empty())
            WriteGroup(out, breaks);
    }

private:
    struct Word
    {
        unsigned long start; // in characters
        unsigned long length;
    };

    static bool IsSeparator(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

    bool IsBreak(const Word& word) const { return characters.compare(word.start, word.length, L"<br") == 0; }

    bool EndsSentence(std::size_t g) const
    {
        const Word& word = group[g];
        return characters[word.start + word.length - 1] == L'.';
    }

    unsigned long Length(std::size_t g) const { return group[g].length; }

    /** Words and the blanks between them of the group's words [first, end). */
    long LineLength(std::size_t first, std::size_t end) const
    {
        if (first == end)
            return 0;
        long length = -1;
        for (std::size_t g = first; g < end; ++g)
            length += static_cast<long>(Length(g)) + 1;
        return length;
    }

    void WriteGroup(std::wstring& out, unsigned long& breaks)
    {
        if (group.empty())
        {
            if (breaks < 2)
                out += L" <br />\r\n";
            ++breaks;
            return;
        }
        Fill(TargetWidth());
        if (starts.size() > 2)
        {
            MoveSentenceEnds();
            Balance();
            Balance();
        }
        WriteLines(out, breaks);
    }

    /** The measure when the group fits on one line, else the width that shares the group out
        over the fewest lines that fit. */
    unsigned long TargetWidth() const
    {
        unsigned long total = 0;
        for (const Word& word : group)
            total += word.length + 1;
        if (total <= measure)
            return measure;
        // The smallest k with total / k <= measure; total > measure, so k >= 2.
        return total / (total / (measure + 1) + 1);
    }

    /** Fills lines up to target; a word is never cut, and a first word longer than target leaves
        the first line empty. starts gets the first word of every line and then the group's end. */
    void Fill(unsigned long target)
    {
        starts.clear();
        starts.push_back(0);
        unsigned long width = 0;
        for (std::size_t g = 0; g < group.size(); ++g)
        {
            if (width + Length(g) > target)
            {
                starts.push_back(g);
                width = Length(g) + 1;
            }
            else
            {
                width += Length(g) + 1;
            }
        }
        starts.push_back(group.size());
    }

    /** Keeps the one-word end of a sentence off the start of a line, and the first word of a new
        sentence off the end of one. */
    void MoveSentenceEnds()
    {
        for (std::size_t b = 1; b + 1 < starts.size(); ++b)
        {
            std::size_t& boundary = starts[b];
            if (boundary - starts[b - 1] >= 2 && EndsSentence(boundary - 2))
                --boundary;
            if (starts[b + 1] > boundary && EndsSentence(boundary))
                ++boundary;
        }
    }

    /** One pass over the neighbouring lines, moving words from the longer to the shorter while
        that narrows the difference; a line ending a sentence keeps its words. */
    void Balance()
    {
        for (std::size_t b = 1; b + 1 < starts.size(); ++b)
        {
            std::size_t& boundary = starts[b];
            const std::size_t firstA = starts[b - 1];
            const std::size_t endB = starts[b + 1];
            long lenA = LineLength(firstA, boundary);
            long lenB = LineLength(boundary, endB);
            if (lenA == 0 || lenB == 0 || EndsSentence(boundary - 1))
                continue;
            if (lenA > lenB)
            {
                while (boundary > firstA)
                {
                    const std::size_t w = boundary - 1;
                    const long step = static_cast<long>(Length(w)) + 1;
                    if (lenA - lenB < step)
                        break;
                    --boundary;
                    lenA -= step;
                    lenB += step;
                    if (EndsSentence(w) || lenA <= lenB)
                        break;
                }
            }
            else if (lenA < lenB)
            {
                while (boundary < endB)
                {
                    if (endB - boundary >= 2 && EndsSentence(boundary + 1))
                        break;
                    const long step = static_cast<long>(Length(boundary)) + 1;
                    if (lenB - lenA < step)
                        break;
                    ++boundary;
                    lenA += step;
                    lenB -= step;
                    if (lenB <= lenA)
                        break;
                }
            }
        }
    }

    void WriteLines(std::wstring& out, unsigned long& breaks) const
    {
        for (std::size_t line = 0; line + 1 < starts.size(); ++line)
        {
            const std::size_t first = starts[line];
            const std::size_t end = starts[line + 1];
            if (first == end)
            {
                if (breaks <= 1)
                    out += L" <br />";
                out += L"\r\n";
                ++breaks;
                continue;
            }
            AppendWord(out, group[first]);
            for (std::size_t g = first + 1; g < end; ++g)
            {
                out += L' ';
                AppendWord(out, group[g]);
            }
            out += L" <br />\r\n";
            breaks = 1;
        }
    }

    void AppendWord(std::wstring& out, const Word& word) const
    {
        out.append(characters, word.start, word.length);
    }

    const unsigned long measure;
    std::wstring characters; // the words, one after the other
    std::vector<Word> words;
    std::vector<Word> group;
    std::vector<std::size_t> starts;
};

bool Holds(const wchar_t* line, const wchar_t* tag)
{
    return std::wcsstr(line, tag) != nullptr;
}

/** Gathers the output in a small standard string that is handed to the page's String a few
    thousand characters at a time: every append to a String takes the lock of its shared body, and
    the one String, pre-sized for the whole page, is then written a handful of times. */
class Output
{
public:
    explicit Output(unsigned long expectedLength)
    {
        text.SetGrowStep(expectedLength);
        pending.reserve(flushLength + 1024);
    }

    std::wstring& Pending() { return pending; }

    void AppendLine(const wchar_t* line, unsigned long length)
    {
        pending.append(line, length);
        pending += L"\r\n";
        FlushWhenFull();
    }

    void FlushWhenFull()
    {
        if (pending.size() >= flushLength)
            Flush();
    }

    String Finish()
    {
        Flush();
        return std::move(text);
    }

private:
    /** The line reader stops at a NUL, so pending holds none and is appended whole. */
    void Flush()
    {
        text << pending.c_str();
        pending.clear();
    }

    static constexpr std::size_t flushLength = 4096;
    String text;
    std::wstring pending;
};

} // namespace

void FormatablePage::Reflow(int maxLineChars)
{
    // A negative measure becomes a count beyond any paragraph: no limit.
    ParagraphReflow paragraph(static_cast<unsigned long>(maxLineChars));

    // Room for the breaks and line ends that the reflow adds.
    Output output(text.Length() + text.Length() / 2 + 256);

    Tesk::TextTokenizer lines(std::move(text));
    lines.lineMode = true;
    String line;
    bool inRegion = false;
    int depth = 0;
    while (lines.GetNextToken(line))
    {
        const wchar_t* characters = line.CStr();
        output.AppendLine(characters, line.Length());
        if (!inRegion)
        {
            if (Holds(characters, L"<div id=\"formatable\""))
            {
                inRegion = true;
                depth = 1;
            }
            continue;
        }

        // Only a bare "<p>" opens a paragraph to reflow; its text runs to the paragraph's end or
        // to a span, which is copied with the rest of the paragraph as it stands.
        if (Holds(characters, L"<p>"))
        {
            paragraph.Begin();
            bool ended = false;
            while (lines.GetNextToken(line))
            {
                characters = line.CStr();
                ended = Holds(characters, L"</p>") || Holds(characters, L"<span");
                if (ended)
                    break;
                paragraph.AddLine(characters, line.Length());
            }
            paragraph.Write(output.Pending());
            output.FlushWhenFull();
            if (!ended)
                break;
            output.AppendLine(characters, line.Length());
        }

        // Divisions nested in the region are counted so that it ends at its own closing tag.
        if (Holds(characters, L"<div"))
        {
            ++depth;
        }
        else if (Holds(characters, L"</div>"))
        {
            if (--depth == 0)
                inRegion = false;
        }
    }
    text = output.Finish();
}
