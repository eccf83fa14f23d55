// The content server that the installed program runs for itself: where it is found, its
// certificates, the client that trusts them (and only that client), and its end. The server is the
// build's own program over the repository's content.

#include "app/localserver/LocalContentServer.h"
#include "app/localserver/LocalCertificates.h"

#include "tests/server/ServerTestSupport.h"
#include "tests/support/Bytes.h"
#include "tests/support/ErrorText.h"
#include "tests/support/Patience.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace LocalContentServerTestCases
{

namespace
{

namespace fs = std::filesystem;
using Tesk::String;
using Tesk::Testing::ErrorText;
using Tesk::Testing::ReadBytes;
using Tesk::Testing::ScratchFolder;
using Tesk::Testing::WriteBytes;

// Pairs the program whose path the build passes in as a macro with the repository's content
// folder. Tests that need a server that really answers use this layout; the failure tests put
// other programs in its place.
LocalContentServer::Layout BuildLayout()
{
    return {String(VELNORA_CONTENT_SERVER), String(ServerTest::ContentFolder().c_str())};
}

/** Whether the process has gone (it was collected: no such process any more). */
bool Gone(int pid)
{
    // Signal 0 delivers nothing and only asks whether the process can be signalled. A pid of 0 or
    // -1 would address a group or every process, hence the check first. ESRCH is required because
    // kill also fails with EPERM for a process that exists. An ended child that nobody has waited
    // for still counts as existing, so a true result also means it was collected.
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

// Gives the permission bits alone, as the mask drops the file type and the set-id bits. A failed
// stat gives -1, which equals no real mode, so a path that is not there fails the comparison
// instead of passing as 0.
int Mode(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 0777) : -1;
}

/** A read of the user's name through a client of the host, trusting authority beside the
    platform's when it is given and showing the client certificate in folder when it is given; the
    error's text. */
std::string ReadName(const String& host, const String& authority, const String& certificates = String())
{
    // A new client is built for every call, so the authority and certificate of one read cannot
    // carry over into the next.
    ServerTest::QueueClient client(host);
    client.client.SetExtraAuthority(authority);
    // With no folder given the client shows no certificate at all, which is how the test reaches
    // the server's own refusal.
    if (!certificates.IsEmpty())
        client.client.SetClientCertificate(LocalCertificates::ClientCertificateFile(certificates),
                                           LocalCertificates::ClientKeyFile(certificates));
    Tesk::SafeItem<Tesk::SimpleSoap> request;
    // Success comes back as the text "(no error)", so callers compare with that text and the
    // reason for a failure is printed by the test.
    return ErrorText(client.Send(L"php/read_username.php",
                                 {{L"Email", L"a@b.example"}, {L"DeviceID", L"d"}, {L"Db", L"live"}},
                                 request));
}

//==============================================================================
TEST(LocalContentServer, IsFoundOnlyWithItsProgramBesideTheProgramAndItsContentBesideThatFolder)
{
    // The installation is built up one piece at a time, so each lookup differs from the one before
    // by a single piece and shows which one decided the result. An empty program path is the sign
    // that nothing was found.
    ScratchFolder install;
    ASSERT_TRUE(install.IsValid());
    const std::string bin = install.Path("bin");
    const String binText(bin.c_str());
    EXPECT_TRUE(LocalContentServer::FindShipped(binText).program.IsEmpty()) << "nothing installed";

    ASSERT_TRUE(WriteBytes(bin + "/velnora-content-server", "#!/bin/sh\n"));
    EXPECT_TRUE(LocalContentServer::FindShipped(binText).program.IsEmpty()) << "no content";

    // The content folder lies beside bin, not in it.
    fs::create_directories(install.Path("ServerContent"));
    const LocalContentServer::Layout found = LocalContentServer::FindShipped(binText);
    EXPECT_EQ(found.program.ToStdString(), bin + "/velnora-content-server");
    // Paths are compared as text, so the unresolved "/../" is part of what is expected; a lookup
    // that normalised its path would fail here although it named the same folder.
    EXPECT_EQ(found.content.ToStdString(), bin + "/../ServerContent");

    // The content is still in place, so only the kind of the entry has changed: a folder now has
    // the program's name, and a lookup that asked merely whether the name exists would accept it.
    fs::remove(bin + "/velnora-content-server");
    fs::create_directories(bin + "/velnora-content-server");
    EXPECT_TRUE(LocalContentServer::FindShipped(binText).program.IsEmpty()) << "a folder is no program";
    EXPECT_TRUE(LocalContentServer::FindShipped(String()).program.IsEmpty());
}

TEST(LocalContentServer, OnlyTheServersListeningLineGivesAPort)
{
    // 0 stands for "no port". The pairs sit on the edges of the range: 65535 is accepted and 65536
    // is not. "84a3" must give 0, not the 84 that a number parser stopping at the first letter
    // would return, and a line with another address is turned down even though its port is valid.
    const std::pair<const char*, int> cases[] = {
        {"listening 127.0.0.1:8443", 8443},
        {"listening 127.0.0.1:1", 1},
        {"listening 127.0.0.1:65535", 65535},
        {"listening 127.0.0.1:65536", 0},
        {"listening 127.0.0.1:", 0},
        {"listening 127.0.0.1:84a3", 0},
        {"listening 0.0.0.0:8443", 0},
        {"velnora-content-server: no such folder", 0},
        {"", 0},
        {"listening 127.0.0.1:999999", 0},
    };
    for (const auto& [line, port] : cases)
        EXPECT_EQ(LocalContentServer::ParseListeningLine(line), port) << line;
}

//==============================================================================
TEST(LocalCertificates, ASetIsMadeOnceAndMadeAgainOnlyWhenItNoLongerHoldsTogether)
{
    ScratchFolder data;
    ASSERT_TRUE(data.IsValid());
    const String folder = data.Text("LocalServer");
    // Nothing has created the folder yet, so this also covers a path that does not exist.
    EXPECT_FALSE(LocalCertificates::AreUsable(folder));
    ASSERT_EQ(ErrorText(LocalCertificates::Ensure(folder)), "(no error)");
    EXPECT_TRUE(LocalCertificates::AreUsable(folder));
    // The user's alone: the folder and every file; the authority's key is nowhere.
    EXPECT_EQ(Mode(folder.ToStdString()), 0700);
    // Directory order is unspecified, so the names go into a sorted set before they are compared.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.ToStdString()))
    {
        names.insert(entry.path().filename().string());
        EXPECT_EQ(Mode(entry.path().string()), 0600) << entry.path();
    }
    // The whole set is compared, so an additional file fails the test just as an absent one does.
    // That is what proves that no key of the authority was left behind.
    EXPECT_EQ(names,
              (std::set<std::string>{"ca.pem", "client.key", "client.pem", "server.key", "server.pem"}));

    // Kept while it holds together.
    const std::string authority = ReadBytes(LocalCertificates::AuthorityFile(folder).ToStdString());
    // A second Ensure on a whole set must leave it alone. Equal bytes of the authority's
    // certificate show this, since a set made anew brings another authority.
    ASSERT_EQ(ErrorText(LocalCertificates::Ensure(folder)), "(no error)");
    EXPECT_EQ(ReadBytes(LocalCertificates::AuthorityFile(folder).ToStdString()), authority);

    // A server certificate of another set, a cut-off key, a missing authority: made anew.
    ScratchFolder other;
    // Make writes straight into the folder it is given. This second set is valid in itself, so its
    // files are well formed and are wrong only in the company of the first set's files.
    ASSERT_EQ(ErrorText(LocalCertificates::Make(other.Text())), "(no error)");
    // The cases share one folder and run in order. Each spoils the set that Ensure repaired at the
    // end of the case before, so each starts from a whole set with a single fault.
    const struct
    {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"another set's certificate",
         [&]
         {
             // Without overwrite_existing the copy would fail, because the target is already
             // there.
             fs::copy_file(LocalCertificates::CertificateFile(other.Text()).ToStdString(),
                           LocalCertificates::CertificateFile(folder).ToStdString(),
                           fs::copy_options::overwrite_existing);
         }},
        {"a cut-off key",
         [&]
         {
             const std::string key = LocalCertificates::KeyFile(folder).ToStdString();
             // The key is read completely before WriteBytes is entered, so writing to the same
             // path cannot empty it first. The first 40 bytes remain: the file exists and has
             // content, but it is no whole key.
             WriteBytes(key, ReadBytes(key).substr(0, 40));
         }},
        {"no authority", [&] { fs::remove(LocalCertificates::AuthorityFile(folder).ToStdString()); }},
        {"another set's client certificate",
         [&]
         {
             // Checks that the client's pair is examined as well as the server's.
             fs::copy_file(LocalCertificates::ClientCertificateFile(other.Text()).ToStdString(),
                           LocalCertificates::ClientCertificateFile(folder).ToStdString(),
                           fs::copy_options::overwrite_existing);
         }},
        {"no client key (a set of a version without client certificates)",
         [&] { fs::remove(LocalCertificates::ClientKeyFile(folder).ToStdString()); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.spoil();
        EXPECT_FALSE(LocalCertificates::AreUsable(folder));
        // An assertion rather than an expectation, because the next case needs the set repaired
        // here.
        ASSERT_EQ(ErrorText(LocalCertificates::Ensure(folder)), "(no error)");
        EXPECT_TRUE(LocalCertificates::AreUsable(folder));
    }
}

//==============================================================================
TEST(LocalContentServer, ServesItsClientOverItsOwnAuthorityAndEndsWhenStopped)
{
    ScratchFolder data;
    ASSERT_TRUE(data.IsValid());
    // Both values are declared outside the block because they are needed after the server: the pid
    // to ask whether the process went, the authority's path to compare the file with the next run.
    int pid = -1;
    String authority;
    {
        LocalContentServer server(BuildLayout());
        ASSERT_EQ(ErrorText(server.Start(data.Text())), "(no error)");
        pid = server.GetProcessId();
        EXPECT_GT(pid, 0);
        const String host = server.GetHost();
        authority = server.GetAuthority();
        // rfind with position 0 can match only at the start, so this is a prefix test; the port
        // after the colon differs between runs.
        EXPECT_EQ(host.ToStdString().rfind("localhost:", 0), 0u) << host.ToStdString();
        EXPECT_EQ(authority.ToStdString(), data.Path("LocalServer/ca.pem"));

        // Its client trusts the authority and shows the client certificate; one that is not told
        // of the authority refuses the server, as the check is still on for every other client,
        // and one without the certificate is refused by the server.
        const String certificates = data.Text("LocalServer");
        EXPECT_EQ(server.GetClientCertificate().ToStdString(), data.Path("LocalServer/client.pem"));
        EXPECT_EQ(server.GetClientKey().ToStdString(), data.Path("LocalServer/client.key"));
        EXPECT_EQ(ReadName(host, authority, certificates), "(no error)");
        EXPECT_NE(ReadName(host, String(), certificates), "(no error)");
        EXPECT_NE(ReadName(host, authority), "(no error)");
        EXPECT_TRUE(fs::is_directory(data.Path("LocalServer/state")));
        server.Stop();
        // Asked directly after Stop, with no waiting, so Stop has to end the process and collect
        // it before it returns. The pid was saved earlier because the server reports -1 from then
        // on.
        EXPECT_TRUE(Gone(pid));
        EXPECT_EQ(server.GetProcessId(), -1);
        // A stop is final for the object: a later Start must fail and leave no process. Running
        // again takes a new object, as below.
        EXPECT_NE(ErrorText(server.Start(data.Text())), "(no error)") << "no start after the stop";
        EXPECT_EQ(server.GetProcessId(), -1);
    }

    // The next program's server uses the same certificates.
    const std::string made = ReadBytes(authority.ToStdString());
    LocalContentServer again(BuildLayout());
    ASSERT_EQ(ErrorText(again.Start(data.Text())), "(no error)");
    // The file is read again after the second start, so unchanged bytes mean the set was reused
    // and not rewritten.
    EXPECT_EQ(ReadBytes(authority.ToStdString()), made);
    EXPECT_EQ(ReadName(again.GetHost(), again.GetAuthority(), data.Text("LocalServer")), "(no error)");
}

TEST(LocalContentServer, AnOlderFolderWithoutAClientCertificateGetsANewSetAndKeepsItsState)
{
    ScratchFolder data;
    ASSERT_TRUE(data.IsValid());
    const String folder = data.Text("LocalServer");
    {
        // The first run fills the folder with a real set and a state folder; its server object is
        // gone before the files are changed.
        LocalContentServer first(BuildLayout());
        ASSERT_EQ(ErrorText(first.Start(data.Text())), "(no error)");
    }
    // What a version before client certificates left: the three files and the state.
    fs::remove(LocalCertificates::ClientCertificateFile(folder).ToStdString());
    fs::remove(LocalCertificates::ClientKeyFile(folder).ToStdString());
    ASSERT_TRUE(WriteBytes(data.Path("LocalServer/state/kept.txt"), "kept"));
    // Read before the second start, which replaces the file.
    const std::string oldAuthority = ReadBytes(LocalCertificates::AuthorityFile(folder).ToStdString());

    LocalContentServer server(BuildLayout());
    ASSERT_EQ(ErrorText(server.Start(data.Text())), "(no error)");
    EXPECT_TRUE(LocalCertificates::AreUsable(folder));
    // The whole set changes, not just the two client files: the authority's key is not kept in the
    // folder, so nothing there could sign a new client certificate under the old authority.
    EXPECT_NE(ReadBytes(LocalCertificates::AuthorityFile(folder).ToStdString()), oldAuthority);
    // Replacing the certificates must not clear the folder, since the server's state lies in it
    // too.
    EXPECT_EQ(ReadBytes(data.Path("LocalServer/state/kept.txt")), "kept");
    EXPECT_EQ(ReadName(server.GetHost(), server.GetAuthority(), folder), "(no error)");
}

TEST(LocalContentServer, AServerThatSaysNothingElseOrGoesIsNoServer)
{
    ScratchFolder data;
    ASSERT_TRUE(data.IsValid());
    const String content(ServerTest::ContentFolder().c_str());
    // echo says its arguments, not where it listens; false says nothing and ends.
    for (const char* program : {"/bin/echo", "/bin/false"})
    {
        SCOPED_TRACE(program);
        LocalContentServer server({String(program), content});
        const std::string error = ErrorText(server.Start(data.Text()));
        // The message must say what failed and name the log, and the object must be left as if
        // never started, with no host and no process.
        EXPECT_NE(error.find("The content server did not start"), std::string::npos) << error;
        EXPECT_NE(error.find("server.log"), std::string::npos) << error;
        EXPECT_EQ(server.GetHost().ToStdString(), "");
        EXPECT_EQ(server.GetProcessId(), -1);
    }
    // Here there is no program to run at all, so only the presence of an error is checked and not
    // its wording.
    LocalContentServer none({String(data.Path("no-such-program").c_str()), content});
    EXPECT_NE(ErrorText(none.Start(data.Text())), "(no error)");
}

TEST(LocalContentServer, AStopWhileTheStartWaitsEndsTheWaitAndTheServer)
{
    ScratchFolder data;
    ASSERT_TRUE(data.IsValid());
    // A server that never says where it listens.
    const std::string silent = data.Path("silent-server");
    // exec turns the shell into sleep under the same pid, so stopping that one process leaves no
    // child running for the rest of the ten minutes.
    ASSERT_TRUE(WriteBytes(silent, "#!/bin/sh\nexec sleep 600\n"));
    // The script must be executable, or the start would fail at once and there would be no wait to
    // interrupt.
    fs::permissions(silent, fs::perms::owner_all);
    LocalContentServer server({String(silent.c_str()), String(ServerTest::ContentFolder().c_str())});
    // Start blocks while it waits for the listening line, so it runs on a second thread while this
    // one stops it. The lambda refers to server and data; the future is declared after both and
    // its destructor waits for the task, so neither goes away while Start still uses it.
    std::future<std::string> started =
        std::async(std::launch::async, [&] { return ErrorText(server.Start(data.Text())); });

    const auto deadline = std::chrono::steady_clock::now() + Tesk::Testing::Patience();
    int pid = -1;
    // Polls until the process exists, because a stop before that would not test the wait. The
    // deadline keeps a start that never gets so far from looping forever.
    while ((pid = server.GetProcessId()) <= 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(pid, 0) << "the silent server was not started";
    server.Stop();
    // wait_for puts a limit on the wait, so a Start that ignores the stop is reported as such; get
    // alone would block without a word.
    ASSERT_EQ(started.wait_for(Tesk::Testing::Patience()), std::future_status::ready)
        << "the start still waits after the stop";
    // An interrupted start reports the same failure as a server that never came up.
    EXPECT_NE(started.get().find("did not start"), std::string::npos);
    EXPECT_TRUE(Gone(pid));
}

} // namespace

} // namespace LocalContentServerTestCases
