#pragma once

#include "core/files/BaseFile.h"
#include "core/text/String.h"

namespace Tesk
{

/**
    A text under composition that is also a writeable file: open it, append to it with the
    String operators (CrLf ends a line), and Flush or Close to write what was composed as
    UTF-8. Each flush writes the text composed since the last one and empties it.

    Close flushes with the terminating NUL, so a file closed with unflushed text ends in one
    NUL byte; closing through the base file does the same. The destructor neither flushes nor
    closes: text not flushed by then is lost.

    Belongs to one thread at a time.
*/
class FormatableTextFile : public String, public WriteableFile
{
public:
    explicit FormatableTextFile(const String& fileName, FileMedium* medium = nullptr);
    ~FormatableTextFile() override = default;

    using BaseFile::Flush; // the medium's flush alone

    /** Writes the composed text (nothing when it is empty) and flushes the medium. On failure
        the text stays, so a later flush can try again. */
    [[nodiscard]] ErrorInfo* Flush(bool terminator, int encoding);

    /** Flush(true, utf8), then the file's close; both errors are joined when both fail. */
    [[nodiscard]] ErrorInfo* Close() override;

private:
    static constexpr unsigned long composeGrowStep = 60000;
};

} // namespace Tesk
