// The real application object against the project's content server on loopback: communications
// start from the environment's server host, a request through the application's queue carries
// the stored identity, and the application's end stops the link.

#include "app/DovrelApp.h"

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

} // namespace

TEST_F(ServerLink, TheApplicationReadsTheStoredNameThroughItsQueue)
{
    ASSERT_NE(app->GetSoapQueue(), nullptr);
    EXPECT_TRUE(app->GetSoapQueue()->IsRunning());
    EXPECT_EQ(app->GetHttpClient()->GetHost().ToStdString(), local.Host().ToStdString());
    EXPECT_EQ(app->GetEmail().ToStdString(), "l\xc3\xa9"
                                             "a@x.example");
    EXPECT_EQ(app->GetDeviceID().ToStdString(), "device-7");

    Tesk::SafeItem<Tesk::SimpleSoap> request(new Tesk::SimpleSoap(L"php/read_username.php", 0, L"0"));
    request->AddField(L"Email", app->GetEmail());
    request->AddField(L"DeviceID", app->GetDeviceID());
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

} // namespace ServerLinkTestCases
