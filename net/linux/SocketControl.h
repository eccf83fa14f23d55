#pragma once

namespace Tesk
{

/** Shuts both directions of the socket fd without closing it: a receive or send blocked on it on
    another thread returns at once, and the descriptor stays the owner's, so it cannot be reused
    under the blocked call. Errors (a socket already closed by the peer) are ignored. */
void ShutDownSocket(int fd);

/** Makes a write to a connection that the peer has reset an error (EPIPE) instead of a signal that
    ends the process: TLS writes go out with plain send(). Process-wide; any thread, any number of
    times. */
void IgnoreBrokenPipe();

} // namespace Tesk
