#pragma once

namespace Tesk
{

/** Makes SIGINT and SIGTERM only note that they arrived, and a write to a pipe or socket whose
    reader has gone (the browser's child process, say) fail instead of ending the program. The
    note is a byte in a pipe: the descriptor returned becomes readable when a signal arrives, so
    the message thread can wait on it instead of looking now and then; -1 when no pipe could be
    made (InterruptArrived still tells). On the main thread, as early as the program can: the
    pipe is made by the first call, and every call puts the handlers back in place (the toolkit
    puts its own interrupt handler in place as it starts). */
int WatchInterrupts();

/** Whether SIGINT or SIGTERM has arrived since WatchInterrupts; empties the pipe, so its
    descriptor is not reported readable again for the same signals. Any thread. */
bool InterruptArrived();

} // namespace Tesk
