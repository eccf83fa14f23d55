#pragma once

// Reading an owned error in a test: its text, with the error deleted.

#include <string>

#include "core/errors/ErrorInfo.h"

namespace Tesk::Testing
{

/** The message of error, which is deleted; "(no error)" for none. */
inline std::string ErrorText(Tesk::ErrorInfo* error)
{
    if (error == nullptr)
        return "(no error)";
    const std::string text = error->GetMessage().ToStdString();
    delete error;
    return text;
}

} // namespace Tesk::Testing
