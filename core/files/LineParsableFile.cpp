/*
 * The first successful call reads the whole file into a tokenizer, from which that call and later
 * ones draw their lines.
 */
#include "core/files/LineParsableFile.h"

namespace Tesk
{

LineParsableFile::LineParsableFile(const String& fileName, FileMedium* givenMedium)
    : BaseFile(fileName, givenMedium), ReadableFile(fileName, givenMedium)
{
}

LineParsableFile::~LineParsableFile() = default;

int LineParsableFile::GetNextLine(String& line, ErrorInfo*& error, int skip)
{
    error = nullptr;

    if (tokenizer == nullptr)
    {
        String text;
        if ((error = ReadText(text)) != nullptr)
            return 0;
        tokenizer = std::make_unique<TextTokenizer>(text);
        tokenizer->lineMode = true;
    }

    if (ended)
        return 0;

    // With skip 2 on a fresh file three lines are taken, lineIndex goes from -1 to 2, and 3 is
    // returned.
    for (int taken = 0; taken <= skip; ++taken)
    {
        if (!tokenizer->GetNextToken(line, 0))
        {
            ended = true;
            return 0;
        }
        ++lineIndex;
    }
    return lineIndex + 1;
}

} // namespace Tesk
