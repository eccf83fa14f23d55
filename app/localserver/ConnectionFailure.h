#pragma once

#include "core/text/String.h"

#include <atomic>

class LanguagePair;

/** What a request that finds no server tells the user: that the program's own content server
    could not be started, when that is why, or else the advice to check the connection; each in
    the user's language from the built-in texts, since the translations come from that server.

    Owned by the application, which marks the own server's failure when it cannot start it and
    hands this to every host (the own server's failure) and to the translations' download (the
    message of a failed download). It holds the language pair, for the native language.

    Threads: any thread; the failure is an atomic flag, set once and never cleared. No lock.
*/
class ConnectionFailure
{
public:
    explicit ConnectionFailure(LanguagePair& pair);

    ConnectionFailure(const ConnectionFailure&) = delete;
    ConnectionFailure& operator=(const ConnectionFailure&) = delete;

    /** The start of the own server has failed: requests then find no server for a reason of
        ours, not the connection's. */
    void MarkOwnServerFailed() { ownServerFailed.store(true); }

    /** The message a failed translations download reports, written in language: that the
        program's own content server could not be started when that is why, else the advice to
        check the connection. */
    Tesk::String GetConnectionErrorText(const Tesk::String& language) const;
    /** In the native language, that the program's own content server could not be started, when
        it could not: what any request that finds no server then tells the user in place of advice
        about the connection. Empty while the server runs, and with a server named from outside. */
    Tesk::String GetOwnServerFailureText() const;

private:
    LanguagePair& pair;
    std::atomic<bool> ownServerFailed{false};
};
