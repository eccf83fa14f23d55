#pragma once

// Reading an owned error in a test, returned or thrown: its text, with the error deleted.

#include <string>
#include <utility>

#include "core/errors/ErrorInfo.h"

namespace Tesk::Testing
{

/** What ErrorText and ThrownErrorText give when there is no error. */
inline constexpr const char* noErrorText = "(no error)";

/** The message of error, which is deleted; "(no error)" for none. */
inline std::string ErrorText(Tesk::ErrorInfo* error)
{
    if (error == nullptr)
        return noErrorText;
    const std::string text = error->GetMessage().ToStdString();
    delete error;
    return text;
}

/** The message of the error that call throws as an ErrorInfo*, which is deleted; "(no error)" when
    call returns without throwing one. Any other exception passes through. */
template <typename Call>
std::string ThrownErrorText(Call&& call)
{
    try
    {
        std::forward<Call>(call)();
    }
    catch (Tesk::ErrorInfo* error)
    {
        return ErrorText(error);
    }
    return noErrorText;
}

} // namespace Tesk::Testing
