#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

namespace Tesk
{

/** The UTF-8 form of a file or folder name, in a new[] array the caller deletes; with escaped,
    the text is written in the string's escaped, pure-ASCII form. */
char* NewNativeName(const String& text, bool escaped);

/** A NUL-terminated wide copy of a UTF-8 name, in a new[] array the caller deletes. */
wchar_t* NewWideName(const char* native);

/** The error that a file operation's failure text stands for, or nullptr when the text is empty
    (the operation succeeded). */
[[nodiscard]] ErrorInfo* FailureError(const String& failure);

} // namespace Tesk
