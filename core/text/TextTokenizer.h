#pragma once

#include <cstdint>

#include "core/containers/VarArray.h"
#include "core/text/String.h"

namespace Tesk
{

/**
    The one text splitter of the system. It keeps a copy of a text, splits it once, on the
    first read, into tokens (kept as start and end positions), and hands them out in order.

    Set the options after construction and before the first read; they are not meant to
    change afterwards:
    - none: words between runs of blanks, tabs and line ends;
    - quoteMode: words too, but a run in double quotes is one token, without its quotes and
      with its blanks; "" between separators is one empty token; a line end still separates;
    - splitBackslash, splitSlash, splitComma, splitPlus: only the chosen characters (and line
      ends) separate, blanks belong to the tokens, and runs of separators give no empty token;
    - lineMode: the tokens are lines; CR LF, a lone LF and a lone CR each end one line, an
      empty line is an empty token, and a final line end adds no empty line.

    A tokenizer belongs to one thread at a time.
*/
class TextTokenizer
{
public:
    explicit TextTokenizer(const String& text);
    /** Takes over the text without a lock of "RefCountControl"; text is left empty. */
    explicit TextTokenizer(String&& text);

    /** Moves on by skip tokens, then hands out the next one and returns true; returns false
        (leaving token as it was) once the tokens are used up. */
    bool GetNextToken(String& token, int skip = 0);

    std::uint64_t GetTokenCount();

    bool lineMode = false;
    bool splitBackslash = false;
    bool splitSlash = false;
    bool quoteMode = false;
    bool splitComma = false;
    bool splitPlus = false;

private:
    struct Span
    {
        std::uint64_t start;
        std::uint64_t end; // one past the last character
    };

    void Split();
    bool IsSeparator(std::uint64_t position); // a quote in quoteMode toggles inQuote
    void Record(std::uint64_t start, std::uint64_t end);

    String text;
    bool inQuote = false;
    bool split = false;
    std::uint64_t readIndex = 0;
    SVArray<Span> tokens;
};

} // namespace Tesk
