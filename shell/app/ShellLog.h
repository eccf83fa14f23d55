#pragma once

namespace Tesk
{

class ErrorInfo;

/** Disposes of an error that nobody shows: records it and deletes it, leaving the pointer null.
    Nothing happens for a null pointer. Any thread.

    The shell's failures (a desktop notification that could not be shown, a socket that could not be
    made) go through here; they are written to the standard error stream. */
void ShellLogError(ErrorInfo*& error);

} // namespace Tesk
