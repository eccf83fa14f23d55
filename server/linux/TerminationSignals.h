#pragma once

namespace Tesk::Server
{

/** Blocks SIGINT and SIGTERM for the calling thread and every thread it starts afterwards, so that
    only WaitForTermination receives them. Call first thing in main. */
void BlockTerminationSignals();

/** Waits until SIGINT or SIGTERM arrives; returns the signal number. */
int WaitForTermination();

} // namespace Tesk::Server
