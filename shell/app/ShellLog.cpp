/*
 * Consumes the caller's error through a reference, so a second call with the same pointer returns
 * at once.
 */
#include "shell/app/ShellLog.h"

#include "core/errors/ErrorInfo.h"

#include <cstdio>
#include <string>

namespace Tesk
{

void ShellLogError(ErrorInfo*& error)
{
    if (error == nullptr)
        return;
    const std::string text = error->GetMessage().ToStdString();
    std::fprintf(stderr, "Velnora: %s\n", text.c_str());
    delete error;
    error = nullptr;
}

} // namespace Tesk
