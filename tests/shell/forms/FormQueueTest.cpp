/*
 * Checks how WebFormHandler::CheckUrl turns form addresses into queued submissions and how these
 * reach their handlers on one worker thread. Most tests hold a handler at a gate inside Handle,
 * queue more work behind it, change something, then open the gate and look at what ran. Others
 * cover the checks that come before Handle, and the deferral lists that hold addresses back until
 * deferral ends. Since the worker runs in parallel, the tests wait for a recorded event before
 * they read a result.
 */
#include "tests/shell/forms/FormTestSupport.h"

#include "core/threads/Event.h"

namespace FormQueueTestCases
{

using namespace FormTest;
using Tesk::WebFormHandler;

namespace
{

class FormQueue : public QueueFixture
{
protected:
    static Tesk::String Submit(const char* target, const char* source, const char* decision)
    {
        return Widen(std::string("http://") + target + "/?src=" + source + "&Decision=" + decision);
    }
};

TEST_F(FormQueue, RunsSubmissionsOneAtATimeInClickOrderOnTheWorker)
{
    // Declared before the handlers, so it is destroyed after them; the callback below refers to it
    // from the worker thread.
    Gate gate;
    RecordingHandler first(L"first_placeholder.htm", L"page.htm");
    RecordingHandler second(L"second_placeholder.htm", L"page.htm");
    first.during = [&] { gate.Wait(); };

    // The call returns while the handler is still to run, so its result says nothing about the
    // outcome of the submission.
    EXPECT_FALSE(WebFormHandler::CheckUrl(Submit("first_placeholder.htm", "page.htm", "One")));
    EXPECT_FALSE(WebFormHandler::CheckUrl(Submit("second_placeholder.htm", "page.htm", "Two")));
    ASSERT_TRUE(gate.WaitUntilReached());
    // The first handler is still busy: the second waits in the queue.
    EXPECT_EQ(second.HandledCount(), 0u);

    gate.open.Set();
    // Waiting for the second is enough: with one worker working in order, the first must have been
    // recorded before it.
    ASSERT_TRUE(second.WaitForHandled(1));
    ASSERT_EQ(first.HandledCount(), 1u);
    // Equal thread ids show that a single worker served both, and the next check that it is not
    // the thread that called CheckUrl.
    EXPECT_EQ(first.Handled()[0].thread, second.Handled()[0].thread);
    EXPECT_NE(first.Handled()[0].thread, std::this_thread::get_id());
}

TEST_F(FormQueue, AThrowingHandlerIsLoggedAndTheNextSubmissionStillRuns)
{
    RecordingHandler handler(L"throw_placeholder.htm", L"page.htm");
    handler.throwInHandle = true;
    EXPECT_FALSE(WebFormHandler::CheckUrl(Submit("throw_placeholder.htm", "page.htm", "Bang")));
    ASSERT_TRUE(handler.WaitForHandled(1));
    // The handler records the submission before it throws, so the log line may come a moment later
    // and has to be waited for.
    ASSERT_TRUE(Eventually(
        [] {
            return ReadLog().find("Unknown exception in QueueQueryThread :: OnSignalled") !=
                   std::string::npos;
        },
        "the logged exception"));

    // Handle copies this flag before it records, so changing it after the wait cannot affect the
    // first call.
    handler.throwInHandle = false;
    EXPECT_FALSE(WebFormHandler::CheckUrl(Submit("throw_placeholder.htm", "page.htm", "Again")));
    ASSERT_TRUE(handler.WaitForHandled(2));
    EXPECT_EQ(handler.Handled()[1].fields.at("Decision"), "Again");
}

// Clearing the registry while one submission runs and two wait must let the first finish and
// discard the others.
TEST_F(FormQueue, StoppingDropsWhatIsStillQueued)
{
    Gate gate;
    RecordingHandler busy(L"busy_placeholder.htm", L"page.htm");
    RecordingHandler waiting(L"waiting_placeholder.htm", L"page.htm");
    busy.during = [&] { gate.Wait(); };

    WebFormHandler::CheckUrl(Submit("busy_placeholder.htm", "page.htm", "Busy"));
    ASSERT_TRUE(gate.WaitUntilReached());
    WebFormHandler::CheckUrl(Submit("waiting_placeholder.htm", "page.htm", "One"));
    WebFormHandler::CheckUrl(Submit("waiting_placeholder.htm", "page.htm", "Two"));
    // Clearing waits for the running submission, which waits for the gate.
    std::thread stopper([] { WebFormHandler::ClearRegistry(); });
    // The vanished handler, looked up as target*source, is the sign that clearing has begun on the
    // other thread. If the gate opened earlier, the worker could take the next submission before
    // it was dropped.
    ASSERT_TRUE(
        Eventually([] { return WebFormHandler::FindHandler(L"busy_placeholder.htm*page.htm") == nullptr; },
                   "the handler's removal"));
    gate.open.Set();
    stopper.join();
    EXPECT_EQ(busy.HandledCount(), 1u); // the running one ended as usual

    // A new worker serves a new registration, and never the dropped submissions.
    RecordingHandler later(L"later_placeholder.htm", L"page.htm");
    WebFormHandler::CheckUrl(Submit("later_placeholder.htm", "page.htm", "Later"));
    // Submissions run in order, so once this later one is handled, a leftover from before would
    // have had its turn, and the zero below is final.
    ASSERT_TRUE(later.WaitForHandled(1));
    EXPECT_EQ(waiting.HandledCount(), 0u);
}

TEST_F(FormQueue, RemovingAHandlerDropsItsQueuedSubmissions)
{
    Gate gate;
    RecordingHandler busy(L"busy_placeholder.htm", L"page.htm");
    // Held by pointer so that the test can destroy it in the middle, while its submission is
    // queued behind the busy one.
    auto gone = std::make_unique<RecordingHandler>(L"gone_placeholder.htm", L"page.htm");
    busy.during = [&] { gate.Wait(); };
    WebFormHandler::CheckUrl(Submit("busy_placeholder.htm", "page.htm", "Busy"));
    ASSERT_TRUE(gate.WaitUntilReached());
    WebFormHandler::CheckUrl(Submit("gone_placeholder.htm", "page.htm", "Lost"));
    // Queued behind the lost submission, it shows that removing a handler takes out only that
    // handler's entries and the queue moves on past the gap.
    WebFormHandler::CheckUrl(Submit("busy_placeholder.htm", "page.htm", "After"));

    gone.reset(); // its submission must not reach the freed handler
    gate.open.Set();
    ASSERT_TRUE(busy.WaitForHandled(2));
    ASSERT_EQ(busy.HandledCount(), 2u);
    EXPECT_EQ(busy.Handled()[1].fields.at("Decision"), "After");
}

TEST_F(FormQueue, FailedChecksAndValidationMessagesKeepTheSubmissionFromItsHandler)
{
    MakeCurrentPage("form.htm",
                    "<input name=\"Name\" type=\"text\" />\r\n<input name=\"Age\" type=\"text\" />\r\n");
    RequiredNameHandler handler(L"details_placeholder.htm", L"details.htm");

    // A blank required field: no Validate, no Handle, the form comes back.
    size_t shown = imp->DisplayedCount();
    // A plus sign in an address stands for a space, so the name is three spaces: present, but
    // blank once trimmed.
    WebFormHandler::CheckUrl(L"http://details_placeholder.htm/?src=details.htm&Name=+++&Age=3");
    imp->WaitForDisplayAfter(shown);
    EXPECT_EQ(handler.ValidatedCount(), 0);

    // A validation message: Validate ran with every field, Handle did not.
    handler.validation = {{"Age", "Too young"}};
    shown = imp->DisplayedCount();
    WebFormHandler::CheckUrl(L"http://details_placeholder.htm/?src=details.htm&Name=Ann&Age=3");
    // Reading the page only after it was displayed also ensures that Validate has finished before
    // its count is checked.
    const std::string refused = ReadBytes(imp->WaitForDisplayAfter(shown));
    EXPECT_NE(refused.find("Too young"), std::string::npos);
    EXPECT_EQ(handler.ValidatedCount(), 1);
    EXPECT_EQ(handler.HandledCount(), 0u);

    // Accepted: Handle gets the trimmed value; a required field left out is not examined.
    handler.validation.clear();
    // The value arrives as "  Ann  " and reaches Handle as "Ann". The next address has no Name at
    // all, which passes, unlike a blank one.
    WebFormHandler::CheckUrl(L"http://details_placeholder.htm/?src=details.htm&Name=++Ann++&Age=3");
    WebFormHandler::CheckUrl(L"http://details_placeholder.htm/?src=details.htm&Age=4");
    ASSERT_TRUE(handler.WaitForHandled(2));
    EXPECT_EQ(handler.Handled()[0].fields.at("Name"), "Ann");
    EXPECT_EQ(handler.Handled()[1].fields.count("Name"), 0u);
    // GetParams gives the fields of the latest submission, here the one without a name.
    EXPECT_EQ(ToStd(handler.GetParams()), handler.Handled()[1].fields);
}

//==============================================================================
// Deferral, as the phrase player uses it while it speaks

TEST_F(FormQueue, DeferralHoldsBackQueuesOnceAndIgnoresByList)
{
    // Each address is in one list at most and differs only in its Decision, so the recorded order
    // shows what each list did. The flush list stays empty here, and deferral ends by an explicit
    // call.
    RecordingHandler handler(L"action_placeholder.htm", L"anysource_placeholder.htm");
    const Tesk::String always(
        L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Always");
    const Tesk::String also(L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Also");
    const Tesk::String once(L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Once");
    const Tesk::String ignored(
        L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Ignored");
    const Tesk::String free(L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Free");
    Tesk::VArray<Tesk::String, Tesk::String> queueAlways, queueOnce, ignore, flush;
    queueAlways.Add(always);
    queueAlways.Add(also);
    queueOnce.Add(once);
    ignore.Add(ignored);
    WebFormHandler::SetDeferralLists(queueAlways, queueOnce, ignore, flush);

    // Of these seven, four are kept: Always, Once, Also, Always. The second and third Once are
    // dropped because one is already pending, Ignored is dropped outright, and an always-queued
    // address may repeat.
    for (const Tesk::String* address : {&always, &once, &also, &once, &ignored, &always, &once})
        EXPECT_FALSE(WebFormHandler::CheckUrl(*address));
    // An address in no list is dispatched at once, deferral or not.
    EXPECT_FALSE(WebFormHandler::CheckUrl(free));
    ASSERT_TRUE(handler.WaitForHandled(1));
    EXPECT_EQ(handler.Handled()[0].fields.at("Decision"), "Free");
    EXPECT_TRUE(WebFormHandler::IsDeferring());

    WebFormHandler::EndDeferral();
    EXPECT_FALSE(WebFormHandler::IsDeferring());
    // One submission that went straight through plus the four released ones.
    ASSERT_TRUE(handler.WaitForHandled(5));
    std::vector<std::string> order;
    for (const Submission& submission : handler.Handled())
        order.push_back(submission.fields.at("Decision"));
    EXPECT_EQ(order, (std::vector<std::string>{"Free", "Always", "Once", "Also", "Always"}));
}

// The two held addresses are thrown away, not released, when the flush address arrives. The flush
// address itself is still dispatched, so it is the first that the handler sees.
TEST_F(FormQueue, FlushAddressDiscardsThePendingOnesAndEndsDeferral)
{
    RecordingHandler handler(L"action_placeholder.htm", L"anysource_placeholder.htm");
    const Tesk::String held(L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Held");
    const Tesk::String stop(L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Stop");
    Tesk::VArray<Tesk::String, Tesk::String> queueAlways, none, flush;
    queueAlways.Add(held);
    flush.Add(stop);
    WebFormHandler::SetDeferralLists(queueAlways, none, none, flush);

    WebFormHandler::CheckUrl(held);
    WebFormHandler::CheckUrl(held);
    EXPECT_FALSE(WebFormHandler::CheckUrl(stop));
    EXPECT_FALSE(WebFormHandler::IsDeferring());
    ASSERT_TRUE(handler.WaitForHandled(1));

    // Deferral is off: the next address goes straight through, behind the flushed one.
    WebFormHandler::CheckUrl(held);
    ASSERT_TRUE(handler.WaitForHandled(2));
    // Exactly two: had the discarded ones been released, Held would also appear ahead of Stop.
    ASSERT_EQ(handler.HandledCount(), 2u);
    EXPECT_EQ(handler.Handled()[0].fields.at("Decision"), "Stop");
    EXPECT_EQ(handler.Handled()[1].fields.at("Decision"), "Held");
}

} // namespace

} // namespace FormQueueTestCases
