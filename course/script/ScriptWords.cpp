/*
 * Both splitters empty the caller's list first and then drain one tokenizer into it, so a vector
 * reused for many lines never carries words over from an earlier one.
 */
#include "course/script/ScriptWords.h"

#include "core/text/TextTokenizer.h"

namespace Tesk
{

void SplitScriptWords(const String& line, std::vector<String>& words)
{
    words.clear();
    TextTokenizer tokenizer(line);
    tokenizer.quoteMode = true;
    String word;
    while (tokenizer.GetNextToken(word, 0))
        words.push_back(word);
}

void SplitAtCommas(const String& text, std::vector<String>& entries)
{
    entries.clear();
    TextTokenizer tokenizer(text);
    tokenizer.splitComma = true;
    String entry;
    while (tokenizer.GetNextToken(entry, 0))
        entries.push_back(entry);
}

} // namespace Tesk
