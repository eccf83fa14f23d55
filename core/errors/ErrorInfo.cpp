/*
 * Builds failure reports on the heap, merges them and drops them; the factory functions hand the
 * caller a new object to own, and the setters return the object itself so that calls can be
 * chained.
 */
#include "core/errors/ErrorInfo.h"

#include <cerrno>

namespace Tesk
{

ErrorInfo* ErrorInfo::Append(const String& text)
{
    message << L' ' << text;
    return this;
}

ErrorInfo* ErrorInfo::SetSystemError(int number)
{
    systemError = number;
    return this;
}

ErrorInfo* MakeErrorInfo(const String& text)
{
    return new ErrorInfo(text);
}

ErrorInfo* MakeErrorInfo(String text, const String& more)
{
    text << L' ' << more;
    return new ErrorInfo(text);
}

ErrorInfo* MakeErrorInfo(String text, const wchar_t* more)
{
    text << L' ' << more;
    return new ErrorInfo(text);
}

ErrorInfo* MakeErrorInfo(String text, int number)
{
    text << L' ' << number;
    return new ErrorInfo(text);
}

ErrorInfo* CombineErrors(ErrorInfo* first, ErrorInfo* second)
{
    if (second == nullptr)
        return first;
    if (first == nullptr)
        return second;
    // Message and number are taken from second before it is deleted. The two must be different
    // objects, or the deletion would free the result too.
    first->Append(second->GetMessage());
    if (first->GetSystemError() == 0)
        first->SetSystemError(second->GetSystemError());
    delete second;
    return first;
}

bool IsLackOfRoom(const ErrorInfo* error)
{
    if (error == nullptr)
        return false;
    // An error made without a number holds 0, which matches none of the three.
    const int number = error->GetSystemError();
    return number == ENOSPC || number == EDQUOT || number == EFBIG;
}

void IgnoreError(ErrorInfo* error)
{
    delete error;
}

} // namespace Tesk
