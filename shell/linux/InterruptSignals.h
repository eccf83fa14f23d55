#pragma once

namespace Tesk
{

/** Makes SIGINT and SIGTERM only note that they arrived, for the message thread to look at with
    InterruptArrived; a write to a pipe or socket whose reader has gone (the browser's child
    process, say) then fails instead of ending the program. Once, on the message thread, before
    any other thread starts. */
void WatchInterrupts();

/** Whether SIGINT or SIGTERM has arrived since WatchInterrupts. Any thread. */
bool InterruptArrived();

} // namespace Tesk
