#pragma once

#include "app/linux/ChildProgram.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

#include <mutex>

/** The project's content server, run by the installed program for itself when no server is named:
    the server program and its content are installed beside the program ("velnora-content-server"
    in the program's folder, "ServerContent" beside that folder), and the program starts it on a
    free loopback port for as long as it runs.

    What it keeps lives in the folder "LocalServer" of the data folder: the certificates (made once,
    LocalCertificates.h), the server's state (personal details and reports) and its error output.
    The client trusts the certificates' authority for this server alone (GetAuthority), and shows
    the server the client certificate made with the server's (GetClientCertificate, GetClientKey):
    the server serves no other client, so no other user of the machine reaches it.

    The server ends with the program: Stop ends it in order, and a program that is killed leaves no
    server behind, since the server watches the input pipe that only the program holds.

    Threads: Start runs on the start-up thread; Stop may come from any thread, also while Start
    waits for the server to listen (Start then fails). After Stop, Start does nothing. */
class LocalContentServer
{
public:
    /** Where the server program and its content are. */
    struct Layout
    {
        Tesk::String program;
        Tesk::String content;
    };

    explicit LocalContentServer(Layout shipped);
    ~LocalContentServer();
    LocalContentServer(const LocalContentServer&) = delete;
    LocalContentServer& operator=(const LocalContentServer&) = delete;

    /** The server installed beside programFolder (the folder of the running program), or an
        empty layout when the program or its content is not there, as in a build's own folder. */
    static Layout FindShipped(const Tesk::String& programFolder);

    /** The folder of dataFolder that the server keeps its certificates, state and error output in. */
    static Tesk::String GetFolder(const Tesk::String& dataFolder);
    /** Makes that folder, for the user alone, when it is not there; the error with the system's
        reason when it cannot be made. */
    [[nodiscard]] static Tesk::ErrorInfo* MakeFolder(const Tesk::String& dataFolder);

    /** Makes the certificates when needed, starts the server and waits until it listens (at most
        a minute). The error when something is missing, the server could not be started or did
        not say where it listens; nothing runs then. */
    [[nodiscard]] Tesk::ErrorInfo* Start(const Tesk::String& dataFolder);

    /** Ends the server and waits for it; for good. */
    void Stop();

    /** "localhost:<port>" once started; empty before. */
    Tesk::String GetHost();
    /** The authority file that the client trusts for this server; empty before the start. */
    Tesk::String GetAuthority();
    /** The certificate and key with which the client shows the server who it is; empty before
        the start. */
    Tesk::String GetClientCertificate();
    Tesk::String GetClientKey();
    /** The server's process id while it runs, else -1. */
    int GetProcessId() const { return child.GetProcessId(); }

    /** The port in the server's "listening 127.0.0.1:<port>" line; 0 when the line is not that. */
    static int ParseListeningLine(const std::string& line);

private:
    const Layout layout;
    ChildProgram child;
    std::mutex mutex; // the texts and the stopped flag; never held while the server is awaited
    bool stopped = false;
    Tesk::String host;
    Tesk::String authority;
    Tesk::String clientCertificate;
    Tesk::String clientKey;
};
