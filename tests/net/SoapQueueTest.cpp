/*
 * Takes a request queue through start, stop and restart, lets its worker thread fail to start, and
 * reads back the settings of an HTTP client. No test here posts a request, so none depends on an
 * answer from a server.
 */
#include "net/soap/SoapQueue.h"

#include "core/threads/Thread.h"
#include "net/http/HttpClient.h"
#include "tests/core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using ThreadTestSupport::MakeUnstartable;  // for a request queue whose worker fails

} // namespace

TEST(SoapQueue, StartsWithItsClientAndStopsOnRequest)
{
    // Declared before the queue so that it is destroyed after it: the queue's destructor still
    // stops a worker that was given this pointer.
    Tesk::HttpClient client(L"Velnora", L"server.example", true, 30, 15);
    Tesk::SoapQueue queue;
    EXPECT_FALSE(queue.IsRunning());
    delete queue.Stop();  // a queue that never ran stops at once

    ASSERT_EQ(queue.Start(&client), nullptr);
    EXPECT_TRUE(queue.IsRunning());
    EXPECT_EQ(queue.GetClient(), &client);
    EXPECT_EQ(queue.Stop(), nullptr);
    EXPECT_FALSE(queue.IsRunning());

    // It can be started again, and its destructor stops a queue that still runs.
    ASSERT_EQ(queue.Start(&client), nullptr);
    EXPECT_TRUE(queue.IsRunning());
}

TEST(SoapQueue, AWorkerThatCannotStartIsTheStartError)
{
    // The replacement factory is in place just while the queue is constructed. Start still fails
    // after the old one is back, so the queue gets its thread implementation in its constructor.
    const Tesk::ThreadImpFactory previous = Tesk::SetThreadImpFactory(&MakeUnstartable);
    Tesk::SoapQueue queue;
    Tesk::SetThreadImpFactory(previous);

    Tesk::ErrorInfo* error = queue.Start(nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetMessage().ToStdString(), "No threads left SoapQueue :: QueueThread");
    delete error;
    EXPECT_FALSE(queue.IsRunning());
}

TEST(HttpClient, KeepsItsSettingsWithTheTimeOutsInMilliseconds)
{
    Tesk::HttpClient client(L"Velnora", L"server.example:8443", false, 30, 15);
    EXPECT_EQ(client.GetApplicationName().ToStdString(), "Velnora");
    EXPECT_EQ(client.GetHost().ToStdString(), "server.example:8443");
    EXPECT_FALSE(client.IsHttps());
    EXPECT_EQ(client.GetFirstTimeOut(), 30000u);
    EXPECT_EQ(client.GetSecondTimeOut(), 15000u);
    EXPECT_EQ(Tesk::HttpClient::GlobalInitialise(), nullptr);
    EXPECT_EQ(Tesk::HttpClient::GlobalTerminate(), nullptr);
}
