#include "core/text/TextTokenizer.h"

#include <utility>

namespace Tesk
{

TextTokenizer::TextTokenizer(const String& source) : text(source)
{
    tokens.growStep = 20;
}

TextTokenizer::TextTokenizer(String&& source) : text(std::move(source))
{
    tokens.growStep = 20;
}

bool TextTokenizer::IsSeparator(std::uint64_t position)
{
    const wchar_t c = text.CStr()[position];
    switch (c)
    {
    case L'\r':
    case L'\n':
        return true;
    case L' ':
    case L'\t':
        return !lineMode && !splitBackslash && !splitSlash && !splitComma && !splitPlus && !inQuote;
    case L'"':
        if (!quoteMode)
            return false;
        inQuote = !inQuote;
        return true;
    case L'\\':
        return splitBackslash && !inQuote;
    case L'/':
        return splitSlash && !inQuote;
    case L',':
        return splitComma && !inQuote;
    case L'+':
        return splitPlus && !inQuote;
    default:
        return false;
    }
}

void TextTokenizer::Record(std::uint64_t start, std::uint64_t end)
{
    // A long text has many tokens: the spans double their room when full instead of growing by
    // the fixed step, so splitting stays linear in the text's length.
    if (tokens.GetCount() == tokens.GetCapacity())
        tokens.Reserve(tokens.GetCount() * 2 + tokens.growStep);
    tokens.Append(Span{start, end});
}

void TextTokenizer::Split()
{
    split = true;

    // Up to the first NUL, as every reader of a String does.
    const wchar_t* characters = text.CStr();
    std::uint64_t length = 0;
    while (characters[length] != L'\0')
        ++length;

    bool inToken = false;
    std::uint64_t start = 0;
    for (std::uint64_t position = 0; position < length; ++position)
    {
        const bool separates = IsSeparator(position);
        const wchar_t c = characters[position];
        const bool crLf = c == L'\r' && position + 1 < length && characters[position + 1] == L'\n';

        if (!inToken)
        {
            if (!separates)
            {
                inToken = true;
                start = position;
            }
            else if (quoteMode && c == L'"' && position + 1 < length && characters[position + 1] == L'"')
            {
                // "" is an empty token; the second quote is examined next and closes the run.
                Record(position + 1, position + 1);
            }
            else if (lineMode)
            {
                Record(position, position); // an empty line
                if (crLf)
                    ++position;
            }
        }
        else if (separates)
        {
            Record(start, position);
            inToken = false;
            if (lineMode && crLf)
                ++position;
        }
    }

    if (inToken)
        Record(start, length);
}

bool TextTokenizer::GetNextToken(String& token, int skip)
{
    if (!split)
        Split();

    if (skip > 0)
        readIndex += static_cast<std::uint64_t>(skip);

    if (readIndex >= tokens.GetCount())
        return false;

    const Span& span = tokens[readIndex];
    token =
        text.Mid(static_cast<unsigned long>(span.start), static_cast<unsigned long>(span.end - span.start));
    ++readIndex;
    return true;
}

std::uint64_t TextTokenizer::GetTokenCount()
{
    if (!split)
        Split();
    return tokens.GetCount();
}

} // namespace Tesk
