/*
 * Tests the queue that sends SOAP requests one after another on a worker thread while their
 * callers wait. Scripted requests stand in for network traffic: each notes its name in a shared
 * log, may wait at a gate and then parses a fixed reply. By holding the first request at its gate,
 * a test can line up others, call Stop or run the caller's own work at a known moment. The log has
 * a mutex because the worker writes to it. The status rules for replies are tested without a
 * queue.
 */
#include "net/soap/SoapQueue.h"

#include "core/threads/Thread.h"
#include "net/http/HttpClient.h"
#include "tests/core/threads/ThreadTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace SoapQueueTestCases
{

using Tesk::Testing::ErrorText;

namespace
{

using ThreadTestSupport::MakeUnstartable; // for a request queue whose worker fails

} // namespace

TEST(SoapQueue, StartsWithItsClientAndStopsOnRequest)
{
    Tesk::HttpClient client(L"Velnora", L"server.example", true, 30, 15);
    // Declared after the client, so it is destroyed first: the test ends with the queue running,
    // and the destructor stops it while the client still exists.
    Tesk::SoapQueue queue;
    EXPECT_FALSE(queue.IsRunning());
    // Stop returns an error that the caller owns, or null, and deleting null does nothing.
    delete queue.Stop(); // a queue that never ran stops at once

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
    // The failing factory is in place only while the queue is constructed and is put back before
    // Start. The failure therefore shows that the queue got its worker when it was built, and
    // later tests get the usual threads.
    const Tesk::ThreadImpFactory previous = Tesk::SetThreadImpFactory(&MakeUnstartable);
    Tesk::SoapQueue queue;
    Tesk::SetThreadImpFactory(previous);

    Tesk::ErrorInfo* error = queue.Start(nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetMessage().ToStdString(), "No threads left SoapQueue :: QueueThread");
    delete error;
    EXPECT_FALSE(queue.IsRunning());
}

namespace
{

/** A request that does not go to the wire: it notes its turn, may wait at a gate, and takes a
    canned reply as if it had come from the server. */
class ScriptedSoap : public Tesk::SimpleSoap
{
public:
    // Keeps references to the log and its mutex, so both must outlive the request. Without a gate
    // the request does not wait.
    ScriptedSoap(std::vector<std::string>& log, std::mutex& logMutex, std::string id,
                 Tesk::Event* gateEvent = nullptr)
        : SimpleSoap(L"php/x.php", 0, L"0"), order(log), orderMutex(logMutex), name(std::move(id)),
          gate(gateEvent)
    {
    }

    // Called by the queue in place of a real send. It ignores the client, which is why these tests
    // can start the queue with a null one.
    Tesk::ErrorInfo* Send(Tesk::HttpClient*) override
    {
        {
            // The inner scope releases the mutex before the wait, so the log is not locked while
            // the gate is shut.
            std::lock_guard<std::mutex> lock(orderMutex);
            order.push_back(name);
        }
        if (gate != nullptr)
        {
            // Set before the wait, because the tests open the gate only after they have seen this
            // event. The wait has a time limit, after which the request goes on.
            started.Set();
            Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
            events.Append(gate);
            Tesk::WaitForEvents(events, ThreadTestSupport::generousMilliseconds);
        }
        return Parse(L"<?xml version=\"1.0\"?>\r\n<Reply>\r\n<Success>0</Success>\r\n</Reply>\r\n");
    }

    // Set only by a request that has a gate, so waiting for it on another request would run into
    // the time limit.
    Tesk::Event started{true};

private:
    std::vector<std::string>& order;
    std::mutex& orderMutex;
    std::string name;
    // Not owned; it must stay alive until Send has returned.
    Tesk::Event* gate;
};

// Marks a parse failure with "parse: " so that it cannot pass for an error taken from the reply's
// status.
std::string Status(const char* replyText)
{
    Tesk::XML reply;
    const std::string parse = ErrorText(reply.Parse(Tesk::String(replyText)));
    if (parse != "(no error)")
        return "parse: " + parse;
    return ErrorText(Tesk::CheckReplyStatus(reply.top));
}

} // namespace

// In these rows a positive Success is an error number, while 0, -1 and text that is no number
// count as success. An ErrorPrefix makes the reply an error even beside a Success of 0, and it
// goes in front of the number or of the complaint about a missing status.
TEST(SoapQueue, StatusOfAReplyFollowsSuccessAndErrorPrefix)
{
    const struct
    {
        const char* children;
        const char* expected;
    } cases[] = {
        {"<Success>0</Success>", "(no error)"},
        {"<Success>2</Success>", "Soap error:  2"},
        {"<Success>-1</Success>", "(no error)"},
        {"<Success>abc</Success>", "(no error)"},
        {"<Success>7</Success><ErrorPrefix>Server busy</ErrorPrefix>", "Server busy Soap error:  7"},
        {"<ErrorPrefix>Server busy</ErrorPrefix>", "Server busy Missing error status tag in xml"},
        {"<Success>0</Success><ErrorPrefix>Server busy</ErrorPrefix>", "Server busy"},
        {"<Other>1</Other>", "Missing error status tag in xml"},
    };
    for (const auto& c : cases)
    {
        std::string text = "<?xml version=\"1.0\"?>\n<Reply>\n";
        std::string children = c.children;
        // Puts each element on a line of its own. A replaced "><" no longer matches, so the loop
        // ends.
        for (std::string::size_type at; (at = children.find("><")) != std::string::npos;)
            children.replace(at, 2, ">\n<");
        text += children + "\n</Reply>\n";
        EXPECT_EQ(Status(text.c_str()), c.expected) << c.children;
    }
}

TEST(SoapQueue, RequestsQueuedDuringASendGoInTheirOrderAndStopServesThemFirst)
{
    std::vector<std::string> order;
    std::mutex orderMutex;
    Tesk::Event gate(true);
    Tesk::SoapQueue queue;
    ASSERT_EQ(queue.Start(nullptr), nullptr);

    Tesk::SafeItem<Tesk::SimpleSoap> first(new ScriptedSoap(order, orderMutex, "first", &gate));
    auto* firstSoap = static_cast<ScriptedSoap*>(first.Get());
    // Each thread writes its own slot, and the slots are read after the joins, so they need no
    // lock.
    Tesk::ErrorInfo* results[3] = {};
    std::thread a([&] { results[0] = queue.SendAndWait(first); });
    Tesk::SVArray<Tesk::Event*, Tesk::Event*> started;
    started.Append(&firstSoap->started);
    // Once this event is set the worker is inside Send with the first request. That request no
    // longer counts as queued, so the counts below start from zero.
    ASSERT_EQ(Tesk::WaitForEvents(started, ThreadTestSupport::generousMilliseconds), 0);

    // Two more queue up behind the one being sent; Stop comes while they wait.
    Tesk::SafeItem<Tesk::SimpleSoap> second(new ScriptedSoap(order, orderMutex, "second"));
    Tesk::SafeItem<Tesk::SimpleSoap> third(new ScriptedSoap(order, orderMutex, "third"));
    // Each waits until the one before it is queued: on a busy machine a thread may start late.
    const auto queued = [&queue](std::uint64_t count)
    {
        EXPECT_TRUE(Tesk::Testing::Eventually([&] { return queue.GetQueuedCount() >= count; },
                                              std::to_string(count) + " queued requests"));
        return queue.GetQueuedCount();
    };
    std::thread b([&] { results[1] = queue.SendAndWait(second); });
    EXPECT_EQ(queued(1), 1u);
    std::thread c([&] { results[2] = queue.SendAndWait(third); });
    EXPECT_EQ(queued(2), 2u);
    std::thread stopper([&] { delete queue.Stop(); });
    // Gives the stopper time to reach Stop while the gate is still shut. The expected order is the
    // same if it comes late.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.Set();
    stopper.join();
    a.join();
    b.join();
    c.join();

    // Stop has returned and the threads are joined, so the log can be read without its mutex.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"}));
    for (Tesk::ErrorInfo* result : results)
        EXPECT_EQ(ErrorText(result), "(no error)");
    ASSERT_NE(second->top->FindChild(L"Success", nullptr), nullptr);
}

// A queue that was never started and one that was stopped refuse in the same way, and neither
// request reaches Send, as the empty log shows.
TEST(SoapQueue, AQueueThatIsNotRunningRefusesAtOnce)
{
    std::vector<std::string> order;
    std::mutex orderMutex;
    Tesk::SoapQueue queue;
    Tesk::SafeItem<Tesk::SimpleSoap> early(new ScriptedSoap(order, orderMutex, "early"));
    EXPECT_EQ(ErrorText(queue.SendAndWait(early)), "Request queue stopped");

    ASSERT_EQ(queue.Start(nullptr), nullptr);
    delete queue.Stop();
    Tesk::SafeItem<Tesk::SimpleSoap> late(new ScriptedSoap(order, orderMutex, "late"));
    EXPECT_EQ(ErrorText(queue.SendAndWait(late)), "Request queue stopped");
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(late.GetRefCount(), 1u); // the queue kept no handle
}

// The caller's own work while it waits runs once the request is queued: the worker is already
// sending it meanwhile. A stopped queue runs none of it, and work that throws leaves the request
// to be finished before the throw goes on.
TEST(SoapQueue, TheCallersWorkMeanwhileRunsWhileTheRequestIsSent)
{
    std::vector<std::string> order;
    std::mutex orderMutex;
    Tesk::SoapQueue queue;
    Tesk::SafeItem<Tesk::SimpleSoap> refused(new ScriptedSoap(order, orderMutex, "refused"));
    int meanwhileRuns = 0;
    EXPECT_EQ(ErrorText(queue.SendAndWait(refused, [&] { ++meanwhileRuns; })), "Request queue stopped");
    EXPECT_EQ(meanwhileRuns, 0);

    ASSERT_EQ(queue.Start(nullptr), nullptr);
    for (const bool throws : {false, true})
    {
        SCOPED_TRACE(throws ? "work that throws" : "work that returns");
        // A new gate for each round, since the one before has been opened. It is declared before
        // the request that points to it and so outlives it.
        Tesk::Event gate(true);
        Tesk::SafeItem<Tesk::SimpleSoap> request(new ScriptedSoap(order, orderMutex, "sent", &gate));
        auto* soap = static_cast<ScriptedSoap*>(request.Get());
        bool sentMeanwhile = false;
        // Runs on the caller's thread and waits for the worker to enter Send. If the request were
        // queued only after this work, the wait would run out and sentMeanwhile would stay false.
        const auto meanwhile = [&]
        {
            Tesk::SVArray<Tesk::Event*, Tesk::Event*> started;
            started.Append(&soap->started);
            sentMeanwhile = Tesk::WaitForEvents(started, ThreadTestSupport::generousMilliseconds) == 0;
            // Opened before the throw; otherwise the request would sit at its gate until the time
            // limit while SendAndWait waits for it to finish.
            gate.Set();
            if (throws)
                throw 7;
        };
        if (throws)
        {
            EXPECT_THROW(delete queue.SendAndWait(request, meanwhile), int);
        }
        else
        {
            EXPECT_EQ(ErrorText(queue.SendAndWait(request, meanwhile)), "(no error)");
        }
        EXPECT_TRUE(sentMeanwhile) << "the request waited for the caller's work";
        // The parsed reply must be there after a throw too, which shows that SendAndWait let the
        // request finish before passing the exception on.
        EXPECT_NE(request->top->FindChild(L"Success", nullptr), nullptr) << "the request was not finished";
        EXPECT_EQ(request.GetRefCount(), 1u); // the queue kept no handle
    }
    delete queue.Stop();
}

} // namespace SoapQueueTestCases
