#pragma once

#include "core/text/String.h"

namespace Tesk
{

// A failure report. Operations that can fail return a new ErrorInfo (null on success); the receiver
// owns it and passes it on, merges it, shows its message or hands it to the error log, which deletes
// it. Always on the heap, always handled by pointer. The same type, thrown as a pointer, is the one
// exception of the library (a keyed map lookup of a missing key).
class ErrorInfo
{
public:
    explicit ErrorInfo(const String& text) : message(text) {}
    virtual ~ErrorInfo() = default;

    ErrorInfo(const ErrorInfo&) = delete;
    ErrorInfo& operator=(const ErrorInfo&) = delete;

    // Appends one blank and the text; returns the error itself.
    ErrorInfo* Append(const String& text);
    String& GetMessage() { return message; }
    const String& GetMessage() const { return message; }

private:
    String message;
};

[[nodiscard]] ErrorInfo* MakeErrorInfo(const String& text);
// The first text, one blank, the second.
[[nodiscard]] ErrorInfo* MakeErrorInfo(String text, const String& more);
[[nodiscard]] ErrorInfo* MakeErrorInfo(String text, const wchar_t* more);
// The text, one blank, the number in decimal.
[[nodiscard]] ErrorInfo* MakeErrorInfo(String text, int number);

// Merges two results, taking over both: either may be null; with two errors the second's message is
// appended to the first's after one blank and the second is deleted.
[[nodiscard]] ErrorInfo* CombineErrors(ErrorInfo* first, ErrorInfo* second);

} // namespace Tesk
