#include "core/errors/ErrorInfo.h"

namespace Tesk
{

ErrorInfo* ErrorInfo::Append(const String& text)
{
    message << L' ' << text;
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
    first->Append(second->GetMessage());
    delete second;
    return first;
}

void IgnoreError(ErrorInfo* error)
{
    delete error;
}

} // namespace Tesk
