/*
 * Runs a content server as a child process and hands out what a client needs to reach it. The
 * shipped layout is fixed at construction, and an empty one makes starting fail at once. Starting
 * secures the certificates, launches the child, waits for its first output line and takes the port
 * from it; only then are the host and the client's file paths filled in, so they stay empty until
 * a start succeeds. A mutex guards those texts and the stopped flag, which is never cleared: once
 * stopped, an object cannot start a server again.
 */
#include "app/localserver/LocalContentServer.h"

#include "app/localserver/LocalCertificates.h"
#include "core/files/Directory.h"

#include <filesystem>
#include <utility>

namespace
{

namespace fs = std::filesystem;

const wchar_t* const serverProgram = L"velnora-content-server";
const wchar_t* const contentFolder = L"ServerContent";
const wchar_t* const ownFolder = L"LocalServer";

// Reading and packing the content takes the server a moment; a minute means it is not coming.
constexpr int listeningMilliseconds = 60000;
// A server asked to stop finishes the requests in hand first.
constexpr int stopMilliseconds = 10000;

bool IsFile(const Tesk::String& path)
{
    // The error_code overload makes a failed lookup, such as an unreadable parent folder, count as
    // "no file" instead of throwing.
    std::error_code ignored;
    return fs::is_regular_file(path.ToStdString(), ignored);
}

bool IsFolder(const Tesk::String& path)
{
    std::error_code ignored;
    return fs::is_directory(path.ToStdString(), ignored);
}

} // namespace

LocalContentServer::LocalContentServer(Layout shipped) : layout(std::move(shipped)) {}

LocalContentServer::~LocalContentServer()
{
    Stop();
}

LocalContentServer::Layout LocalContentServer::FindShipped(const Tesk::String& programFolder)
{
    const Tesk::String separator = Tesk::GetPathSeparator();
    Layout found{programFolder + separator + serverProgram,
                 programFolder + separator + L".." + separator + contentFolder};
    // Half an installation counts as none: the empty program path returned here is what Start
    // tests for.
    if (programFolder.IsEmpty() || !IsFile(found.program) || !IsFolder(found.content))
        return Layout();
    return found;
}

Tesk::String LocalContentServer::GetFolder(const Tesk::String& dataFolder)
{
    return dataFolder + Tesk::GetPathSeparator() + ownFolder;
}

Tesk::ErrorInfo* LocalContentServer::MakeFolder(const Tesk::String& dataFolder)
{
    const Tesk::String folder = GetFolder(dataFolder);
    if (IsFolder(folder))
        return nullptr;
    std::error_code error;
    fs::create_directories(folder.ToStdString(), error);
    // Permissions are set only on a folder made just now; one that already exists returned above
    // with its mode unchanged. Parents created on the way keep their default mode.
    if (!error)
        fs::permissions(folder.ToStdString(), fs::perms::owner_all, error);
    if (!error)
        return nullptr;
    return Tesk::MakeErrorInfo(Tesk::String(L"Cannot create the content server's folder"), folder)
        ->Append(Tesk::String(error.message().c_str()));
}

int LocalContentServer::ParseListeningLine(const std::string& line)
{
    const std::string prefix = "listening 127.0.0.1:";
    // At most five digits may follow the prefix, so the sum below stays within 99999 and cannot
    // overflow an int. A line ending in ":49152" gives 49152, while ":70000" passes here but fails
    // the range check at the end.
    if (line.compare(0, prefix.size(), prefix) != 0 || line.size() == prefix.size() ||
        line.size() > prefix.size() + 5)
        return 0;
    int port = 0;
    for (size_t i = prefix.size(); i < line.size(); ++i)
    {
        if (line[i] < '0' || line[i] > '9')
            return 0;
        port = port * 10 + (line[i] - '0');
    }
    return port <= 65535 ? port : 0;
}

Tesk::ErrorInfo* LocalContentServer::Start(const Tesk::String& dataFolder)
{
    if (layout.program.IsEmpty())
        return Tesk::MakeErrorInfo(Tesk::String(L"No content server is installed beside the program"));
    const Tesk::String separator = Tesk::GetPathSeparator();
    const Tesk::String folder = GetFolder(dataFolder);
    if (Tesk::ErrorInfo* error = LocalCertificates::Ensure(folder))
        return error;

    {
        // Checking the flag and launching under one lock leaves Stop no gap: it either sets the
        // flag first and nothing is launched, or finds a child already launched to end.
        std::lock_guard<std::mutex> lock(mutex);
        if (stopped)
            return Tesk::MakeErrorInfo(Tesk::String(L"The program ends: no content server is started"));
        const std::vector<std::string> command = {
            layout.program.ToStdString(), "--content", layout.content.ToStdString(), "--state",
            (folder + separator + L"state").ToStdString(), "--cert",
            LocalCertificates::CertificateFile(folder).ToStdString(), "--key",
            LocalCertificates::KeyFile(folder).ToStdString(),
            // It serves this user's program alone.
            "--client-authority", LocalCertificates::AuthorityFile(folder).ToStdString(), "--port", "0",
            "--end-with-input"};
        if (Tesk::ErrorInfo* error = child.Start(command, (folder + separator + L"server.log").ToStdString()))
            return error;
    }

    // Its first line says where it listens; any other line, or none, means it is not serving.
    std::string line;
    // The wait runs without the lock, so Stop can set the flag meanwhile; that is why the flag is
    // tested again below.
    const bool said = child.ReadLine(line, listeningMilliseconds);
    const int port = said ? ParseListeningLine(line) : 0;
    std::lock_guard<std::mutex> lock(mutex);
    if (stopped || port == 0)
    {
        child.Stop(0);
        Tesk::String why(L"The content server did not start (see ");
        why << folder << separator << L"server.log)";
        return Tesk::MakeErrorInfo(why);
    }
    host = Tesk::String(L"localhost:");
    host << port;
    authority = LocalCertificates::AuthorityFile(folder);
    clientCertificate = LocalCertificates::ClientCertificateFile(folder);
    clientKey = LocalCertificates::ClientKeyFile(folder);
    return nullptr;
}

void LocalContentServer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
    }
    // Called after the lock is released, so the getters need not wait while the child finishes.
    child.Stop(stopMilliseconds);
}

Tesk::String LocalContentServer::GetHost()
{
    std::lock_guard<std::mutex> lock(mutex);
    return host;
}

Tesk::String LocalContentServer::GetAuthority()
{
    std::lock_guard<std::mutex> lock(mutex);
    return authority;
}

Tesk::String LocalContentServer::GetClientCertificate()
{
    std::lock_guard<std::mutex> lock(mutex);
    return clientCertificate;
}

Tesk::String LocalContentServer::GetClientKey()
{
    std::lock_guard<std::mutex> lock(mutex);
    return clientKey;
}
