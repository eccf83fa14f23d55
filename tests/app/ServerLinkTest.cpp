// The real application object against the project's content server on loopback: communications
// start from the environment's server host, a request through the application's queue carries
// the stored identity, and the application's end stops the link.

#include "app/DovrelApp.h"

#include "app/localserver/LocalContentServer.h"
#include "tests/app/StartedApp.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <string>

namespace ServerLinkTestCases
{

using namespace AppTest;
using Tesk::Testing::ErrorText;

namespace
{

/** An application started against a local content server that already knows a user, whose
    identity the data folder holds. */
class ServerLink : public StartedAppTest
{
protected:
    void BeforeStart() override
    {
        ASSERT_EQ(local.failure, "");
        {
            ServerTest::QueueClient setUp(local.Host());
            Tesk::SafeItem<Tesk::SimpleSoap> stored;
            ASSERT_EQ(ErrorText(setUp.Send(L"php/personal.php",
                                           {{L"Email", L"l\u00e9a@x.example"},
                                            {L"DeviceID", L"device-7"},
                                            {L"Db", L"live"},
                                            {L"Name", L"L\u00e9a"},
                                            {L"Gender", L"Female"},
                                            {L"Country", L"FR"},
                                            {L"AgeGroup", L"35"},
                                            {L"OptIn", L"n"}},
                                           stored)),
                      "(no error)");
        }
        // The configuration store's folder: folder name, then application name, below the data folder.
        const std::string details = "VelnoraLanguages/Velnora/Configuration/UserDetails/";
        WriteBytes(InData(details + "Email.cfg"), "l\xc3\xa9"
                                                  "a@x.example\r\n");
        WriteBytes(InData(details + "DeviceID.cfg"), "device-7\r\n");
    }
    std::string ServerHost() override { return local.Host().ToStdString(); }

    ServerTest::LocalServer local;
};

/** An application whose own content server is a program that ends at once, started up. */
std::unique_ptr<DovrelApp> StartWithOwnServerThatEnds(RecordingImp* imp)
{
    auto own = std::make_shared<LocalContentServer>(LocalContentServer::Layout{
        Tesk::String(L"/bin/false"), Tesk::String(ServerTest::ContentFolder().c_str())});
    auto app = std::make_unique<DovrelApp>(imp, new Tesk::Testing::QuietNotifier, own);
    delete app->Initialise();
    EXPECT_TRUE(PumpUntilStartedUp(*imp, *app));
    return app;
}

} // namespace

TEST_F(ServerLink, TheApplicationReadsTheStoredNameThroughItsQueue)
{
    ASSERT_NE(app->GetSoapQueue(), nullptr);
    EXPECT_TRUE(app->GetSoapQueue()->IsRunning());
    EXPECT_EQ(app->GetHttpClient()->GetHost().ToStdString(), local.Host().ToStdString());
    EXPECT_EQ(app->GetIdentity().GetEmail().ToStdString(), "l\xc3\xa9"
                                                           "a@x.example");
    EXPECT_EQ(app->GetIdentity().GetDeviceID().ToStdString(), "device-7");

    Tesk::SafeItem<Tesk::SimpleSoap> request(new Tesk::SimpleSoap(L"php/read_username.php", 0, L"0"));
    request->AddField(L"Email", app->GetIdentity().GetEmail());
    request->AddField(L"DeviceID", app->GetIdentity().GetDeviceID());
    request->AddField(L"Db", app->GetHttpClient()->GetDatabaseName());
    ASSERT_EQ(ErrorText(app->GetSoapQueue()->SendAndWait(request)), "(no error)");
    EXPECT_EQ(ServerTest::Child(request, L"Name"), "L\xc3\xa9"
                                                   "a");

    // Quitting: the application's end stops the queue and deletes the client.
    EXPECT_TRUE(app->CanQuit());
    app->StopComms();
    EXPECT_EQ(app->GetSoapQueue(), nullptr);
    EXPECT_EQ(app->GetHttpClient(), nullptr);
    EXPECT_EQ(ErrorText(request->Send(nullptr)), "No server client");
}

TEST(OwnServerLink, AnOwnServerThatCannotStartIsNamedAsTheReasonInTheUsersLanguage)
{
    // The installed program's own server, here a program that ends at once: no link, the reason
    // in the error log, and every request that finds no server says it was our own that failed.
    WipeDataFolder();
    auto* imp = new RecordingImp;
    std::unique_ptr<DovrelApp> app = StartWithOwnServerThatEnds(imp);

    EXPECT_EQ(app->GetHttpClient(), nullptr);
    EXPECT_NE(ReadLog().find("The content server did not start"), std::string::npos) << ReadLog();
    EXPECT_EQ(app->GetConnectionFailure().GetConnectionErrorText(L"German"), OwnServerFailureText(L"German"));
    EXPECT_NE(OwnServerFailureText(L"German"), ConnectionFailureText(L"German"));
    app->GetLanguagePair().SetNativeLanguage(L"French");
    EXPECT_EQ(app->GetConnectionFailure().GetOwnServerFailureText(), OwnServerFailureText(L"French"));
    const std::string failed = ErrorText(app->GetContentManager().DownloadTranslations(L"Italian"));
    EXPECT_EQ(failed, OwnServerFailureText(L"Italian").ToStdString());
    EXPECT_NE(failed.find("Velnora"), std::string::npos) << failed;
    app.reset();
    WipeDataFolder();
}

TEST(OwnServerLink, AnOwnServerFolderThatCannotBeMadeIsToldInABox)
{
    WipeDataFolder();
    WriteBytes(InData("LocalServer"), "not a folder");
    auto* imp = new RecordingImp;
    std::unique_ptr<DovrelApp> app = StartWithOwnServerThatEnds(imp);
    imp->Deliver(*app);

    const std::vector<std::string> boxes = imp->CallsStartingWith("InfoBox(");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Velnora cannot write its files in this folder: " + InData("LocalServer")),
              std::string::npos)
        << boxes[0];
    EXPECT_NE(ReadLog().find("Cannot create the content server's folder"), std::string::npos) << ReadLog();
    EXPECT_EQ(app->GetConnectionFailure().GetOwnServerFailureText(), OwnServerFailureText(L"English"));
    app.reset();
    WipeDataFolder();
}

} // namespace ServerLinkTestCases
