#pragma once

#include <memory>

#include "core/files/BaseFile.h"
#include "core/text/TextTokenizer.h"

namespace Tesk
{

/**
    A text file handed out line by line with its line number, for the parsers' messages.
    The first GetNextLine reads the whole opened file as text (by its byte-order mark) and
    splits it into lines; line numbers count every physical line, empty ones included.

    Open it (ReadableFile::Open) before the first line. Belongs to one thread at a time.
*/
class LineParsableFile : public ReadableFile
{
public:
    explicit LineParsableFile(const String& fileName, FileMedium* medium = nullptr);
    ~LineParsableFile() override;

    /** Passes over skip lines, then sets line to the next one and returns its 1-based number.
        Returns 0 at the end (line keeps what it had) or when the file cannot be read, with the
        read's error in error (a later call then tries the read again). error is set to null
        otherwise. */
    int GetNextLine(String& line, ErrorInfo*& error, int skip = 0);

private:
    std::unique_ptr<TextTokenizer> tokenizer; // made by the first successful read
    int lineIndex = -1;                       // 0-based index of the last line delivered
    bool ended = false;
};

} // namespace Tesk
