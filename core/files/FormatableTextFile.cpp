/*
 * Text gathered in the String base goes out through WriteText and is cleared only after the
 * medium's own flush has succeeded as well.
 */
#include "core/files/FormatableTextFile.h"

namespace Tesk
{

FormatableTextFile::FormatableTextFile(const String& fileName, FileMedium* givenMedium)
    : BaseFile(fileName, givenMedium), String(L"", composeGrowStep), WriteableFile(fileName, givenMedium)
{
}

ErrorInfo* FormatableTextFile::Flush(bool terminator, int encoding)
{
    const String& composed = *this;
    if (composed.IsEmpty())
        return nullptr;

    if (ErrorInfo* error = WriteText(composed, terminator, encoding))
        return error;
    if (ErrorInfo* error = BaseFile::Flush())
        return error;

    Clear();
    SetGrowStep(composeGrowStep);
    return nullptr;
}

ErrorInfo* FormatableTextFile::Close()
{
    // The flush error is held back so that the base close still runs after a failed flush.
    ErrorInfo* flushError = Flush(true, utf8);
    return CombineErrors(flushError, BaseFile::Close());
}

} // namespace Tesk
