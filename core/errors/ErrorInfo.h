#pragma once

#include "core/text/String.h"

#include <memory>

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

    // The system's error number (errno) behind the failure, where the one who made the error knew
    // it; 0 otherwise. A caller that must tell a full disc from other failures asks for it.
    int GetSystemError() const { return systemError; }
    ErrorInfo* SetSystemError(int number);

private:
    String message;
    int systemError = 0;
};

[[nodiscard]] ErrorInfo* MakeErrorInfo(const String& text);
// The first text, one blank, the second.
[[nodiscard]] ErrorInfo* MakeErrorInfo(String text, const String& more);
[[nodiscard]] ErrorInfo* MakeErrorInfo(String text, const wchar_t* more);
// The text, one blank, the number in decimal.
[[nodiscard]] ErrorInfo* MakeErrorInfo(String text, int number);

// Merges two results, taking over both: either may be null; with two errors the second's message is
// appended to the first's after one blank and the second is deleted. The merged error keeps the
// first's system error number, or takes the second's when the first has none.
[[nodiscard]] ErrorInfo* CombineErrors(ErrorInfo* first, ErrorInfo* second);

// Whether the failure was that the disc took no more: no space left, the user's quota used up, or
// a file larger than the system lets this program write (which a full disc's caller can do no more
// about than about the disc itself).
bool IsLackOfRoom(const ErrorInfo* error);

// Deletes an error whose failure means nothing to the one who received it: a close after a read
// that already succeeded or failed, a best-effort tidy-up, a write that is tried again later.
// Calling it says the drop is deliberate; an error that matters is logged or passed on instead.
void IgnoreError(ErrorInfo* error);

struct ErrorDeleter
{
    void operator()(ErrorInfo* error) const { delete error; }
};

// Owns an error held across several steps, so that every path out of a function frees it;
// release() hands it on to a caller or to LogError.
using ErrorHandle = std::unique_ptr<ErrorInfo, ErrorDeleter>;

} // namespace Tesk
