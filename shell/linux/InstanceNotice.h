#pragma once

#include "core/text/String.h"

#include <functional>
#include <string>
#include <thread>

namespace Tesk
{

class ErrorInfo;

/** The notice by which a second launch of the program tells the running instance that it was
    started again.

    The running instance listens on a local (Unix-domain) socket in a folder that only this user can
    enter: $XDG_RUNTIME_DIR when that is such a folder, otherwise a folder of its own in /tmp, made
    with user-only permissions (and refused when it exists but is not private to the user). A second
    launch connects, sends its command line and closes. Only connections from the same user are
    read.

    The handler runs on the listening thread, once for each notice, with the sender's command line;
    it must hand any window work to the message thread itself. Listen, Notify and the destructor may
    be called from any thread, but one object is used by one thread at a time.
*/
class InstanceNotice
{
public:
    using Handler = std::function<void(const String& commandLine)>;

    InstanceNotice(const String& applicationName, Handler handler);

    /** Stops listening and removes the socket. */
    ~InstanceNotice();

    InstanceNotice(const InstanceNotice&) = delete;
    InstanceNotice& operator=(const InstanceNotice&) = delete;

    /** Starts listening; null on success. A socket file left by an instance that ended without
        clean-up is replaced; one on which another process still listens is not. */
    [[nodiscard]] ErrorInfo* Listen();

    /** Sends commandLine to the instance listening for applicationName, retrying for up to
        timeoutMs while it is not (yet) listening; null once the notice is delivered. */
    [[nodiscard]] static ErrorInfo* Notify(const String& applicationName, const String& commandLine,
                                           int timeoutMs);

    /** The socket's path for applicationName (whose characters other than ASCII letters and digits
        become 'x'); makes the /tmp folder when it is needed. Null on success. */
    [[nodiscard]] static ErrorInfo* GetSocketPath(const String& applicationName, std::string& path);

private:
    void Run();

    String applicationName;
    Handler handler;
    std::string socketPath;
    int listenFd = -1;
    int stopPipe[2] = {-1, -1};
    std::thread listener;
};

} // namespace Tesk
