/*
 * Checks WebFormHandler::QueueTask, which puts a plain function into the same queue as the form
 * submissions. A gate holds the worker inside a handler while tasks are queued behind it, and a
 * shared trail or counter then shows what ran. A task is accepted only while a worker exists,
 * which takes a registered handler; clearing the registry drops the tasks still waiting.
 */
#include "tests/shell/forms/FormTestSupport.h"

#include "core/threads/Event.h"

#include <atomic>

namespace FormTaskQueueTestCases
{

using namespace FormTest;
using Tesk::WebFormHandler;

namespace
{

class FormTaskQueue : public QueueFixture
{
protected:
    /** What ran, in order, and on which thread. */
    struct Trail
    {
        // The worker adds while the test thread reads. Both lists grow under one lock, so the
        // entries at the same index belong to the same step.
        std::mutex mutex;
        std::vector<std::string> steps;
        std::vector<std::thread::id> threads;

        void Add(const std::string& step)
        {
            std::lock_guard<std::mutex> lock(mutex);
            steps.push_back(step);
            threads.push_back(std::this_thread::get_id());
        }
        std::vector<std::string> Steps()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return steps;
        }
        size_t Count()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return steps.size();
        }
    };
};

TEST_F(FormTaskQueue, ATaskRunsOnTheWorkerInOrderWithTheSubmissions)
{
    Gate gate;
    Trail trail;
    RecordingHandler handler(L"task_placeholder.htm", L"page.htm");
    handler.during = [&]
    {
        // Only the first submission finds the trail empty and waits at the gate; the second
        // passes, since two steps are recorded by then.
        if (trail.Count() == 0)
            gate.Wait();
        trail.Add("submission");
    };

    EXPECT_FALSE(WebFormHandler::CheckUrl(L"http://task_placeholder.htm/?src=page.htm&Decision=One"));
    ASSERT_TRUE(gate.WaitUntilReached());
    // Queued while the first submission runs, before the second: it waits its turn.
    ASSERT_TRUE(WebFormHandler::QueueTask([&] { trail.Add("task"); }));
    EXPECT_FALSE(WebFormHandler::CheckUrl(L"http://task_placeholder.htm/?src=page.htm&Decision=Two"));
    EXPECT_EQ(trail.Count(), 0u);

    gate.open.Set();
    // The handler adds its step before the submission is recorded, so after two recorded
    // submissions the trail is complete.
    ASSERT_TRUE(handler.WaitForHandled(2));
    EXPECT_EQ(trail.Steps(), (std::vector<std::string>{"submission", "task", "submission"}));
    // The lock is taken only after Steps() has returned, because that method locks the same mutex,
    // which must not be locked twice by one thread.
    std::lock_guard<std::mutex> lock(trail.mutex);
    EXPECT_EQ(trail.threads[1], handler.Handled()[0].thread);
    EXPECT_NE(trail.threads[1], std::this_thread::get_id());
}

TEST_F(FormTaskQueue, AThrownErrorIsLoggedWithItsTextAndTheQueueGoesOn)
{
    RecordingHandler handler(L"task_placeholder.htm", L"page.htm");
    std::atomic<bool> ranAfter{false};
    ASSERT_TRUE(WebFormHandler::QueueTask(
        [] { throw Tesk::MakeErrorInfo(Tesk::String(L"The catalogue has no such pair")); }));
    // Serves as the signal: the queue runs in order, so once this task ran, the error of the one
    // before has been dealt with and the log can be read without waiting.
    ASSERT_TRUE(WebFormHandler::QueueTask([&] { ranAfter = true; }));
    ASSERT_TRUE(Eventually([&] { return ranAfter.load(); }, "the task queued after the throwing one"));
    EXPECT_NE(ReadLog().find("The catalogue has no such pair"), std::string::npos);

    // The worker still serves submissions.
    EXPECT_FALSE(WebFormHandler::CheckUrl(L"http://task_placeholder.htm/?src=page.htm&Decision=After"));
    EXPECT_TRUE(handler.WaitForHandled(1));
}

TEST_F(FormTaskQueue, TasksAreDroppedWithoutAWorkerAndWhenTheRegistryIsCleared)
{
    std::atomic<int> ran{0};
    // No handler, no worker: nothing would ever run the task.
    EXPECT_FALSE(WebFormHandler::QueueTask([&] { ++ran; }));
    // An empty function is turned down as well.
    EXPECT_FALSE(WebFormHandler::QueueTask(std::function<void()>()));

    Gate gate;
    RecordingHandler busy(L"busy_placeholder.htm", L"page.htm");
    busy.during = [&] { gate.Wait(); };
    {
        // Removing another handler leaves the tasks queued behind it alone.
        RecordingHandler other(L"other_placeholder.htm", L"page.htm");
        WebFormHandler::CheckUrl(L"http://busy_placeholder.htm/?src=page.htm&Decision=Busy");
        ASSERT_TRUE(gate.WaitUntilReached());
        ASSERT_TRUE(WebFormHandler::QueueTask([&] { ++ran; }));
    }
    gate.open.Set();
    ASSERT_TRUE(Eventually([&] { return ran.load() == 1; }, "the queued task"));

    // The events stay set after use. Without resetting both, the next handler would pass the gate
    // at once and the wait for it would succeed too early.
    gate.open.Reset();
    gate.reached.Reset();
    WebFormHandler::CheckUrl(L"http://busy_placeholder.htm/?src=page.htm&Decision=Again");
    ASSERT_TRUE(gate.WaitUntilReached());
    // Adds ten, so a dropped task that ran after all would give 11 and could not be mistaken for
    // the single steps of the others.
    ASSERT_TRUE(WebFormHandler::QueueTask([&] { ran += 10; }));
    std::thread stopper([] { WebFormHandler::ClearRegistry(); });
    // The gate may open only once clearing has begun; otherwise the worker could still reach the
    // waiting task.
    ASSERT_TRUE(
        Eventually([] { return WebFormHandler::FindHandler(L"busy_placeholder.htm*page.htm") == nullptr; },
                   "the handler's removal"));
    gate.open.Set();
    stopper.join();
    EXPECT_FALSE(WebFormHandler::QueueTask([&] { ++ran; }));

    // A new worker never runs the dropped task.
    RecordingHandler later(L"later_placeholder.htm", L"page.htm");
    WebFormHandler::CheckUrl(L"http://later_placeholder.htm/?src=page.htm&Decision=Later");
    ASSERT_TRUE(later.WaitForHandled(1));
    // Only the task queued before the registry was cleared has counted; the refused and the
    // dropped ones added nothing.
    EXPECT_EQ(ran.load(), 1);
}

} // namespace

} // namespace FormTaskQueueTestCases
