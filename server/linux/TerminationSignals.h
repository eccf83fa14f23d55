#pragma once

namespace Tesk::Server
{

/** Blocks SIGINT and SIGTERM for the calling thread and every thread it starts afterwards, so that
    only WaitForTermination receives them. Call first thing in main. */
void BlockTerminationSignals();

/** From now on the end of standard input counts as a termination: a thread of its own reads it
    (discarding what arrives) and raises SIGTERM once it is closed. A program that starts the
    server with the write end of a pipe as its input keeps it alive, and the kernel closes that end
    when the program ends, however it ends (killed with SIGKILL too). Call after
    BlockTerminationSignals, so that the reading thread does not take the signal itself. */
void EndWhenInputCloses();

/** Waits until SIGINT or SIGTERM arrives; returns the signal number. */
int WaitForTermination();

} // namespace Tesk::Server
