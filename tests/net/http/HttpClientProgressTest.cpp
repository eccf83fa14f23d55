#include "net/http/HttpClient.h"

#include "core/threads/Thread.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/Patience.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace HttpClientProgressTestCases
{

using Tesk::Server::HookAnswer;
using Tesk::Testing::ErrorText;

namespace
{

// The name the client gives its upload progress thread.
const char* const progressThreadName = "LocalThread 2";

/** How many progress threads were started and how many of them have left their body. */
struct ProgressThreadCount
{
    std::atomic<int> started{0};
    std::atomic<int> ended{0};
};
ProgressThreadCount progressThreads;

/** A platform thread of the test's own, so that the test sees which threads a post starts and
    whether they have ended. */
class CountedThreadImp final : public Tesk::ThreadImp
{
public:
    explicit CountedThreadImp(const char* name)
        : ThreadImp(name), progress(std::string(name) == progressThreadName)
    {
    }
    ~CountedThreadImp() override { WaitForExit(); }

    bool IsRunning() const override { return running.load(); }

    const wchar_t* Start() override
    {
        WaitForExit(); // a thread started again after its end
        running.store(true);
        if (progress)
            ++progressThreads.started;
        worker = std::thread(
            [this]
            {
                RunOwner();
                if (progress)
                    ++progressThreads.ended;
                running.store(false);
            });
        return nullptr;
    }

    void WaitForExit() override
    {
        if (worker.joinable())
            worker.join();
    }

private:
    const bool progress;
    std::atomic<bool> running{false};
    std::thread worker;
};

Tesk::ThreadImp* MakeCounted(const char* name)
{
    return new CountedThreadImp(name);
}

/** A client whose threads are all counted, whose progress reports are recorded with the thread
    they came from, and whose transport, when told to, never reports more than half the bytes
    written: a total that the count never reaches. */
class ProgressClient : public Tesk::HttpClient
{
public:
    ProgressClient(const Tesk::String& serverHost, bool shortCount)
        : HttpClient(L"Velnora", serverHost, true, 30, 15), halveCount(shortCount)
    {
    }

    void SetProgress(std::uint64_t position, std::uint64_t total) override
    {
        HttpClient::SetProgress(halveCount ? position / 2 : position, total);
    }

    void OnProgress(int percent) override
    {
        std::lock_guard<std::mutex> lock(reportsLock);
        reports.emplace_back(percent, std::this_thread::get_id());
    }

    std::vector<std::pair<int, std::thread::id>> Reports()
    {
        std::lock_guard<std::mutex> lock(reportsLock);
        return reports;
    }

private:
    const bool halveCount;
    std::mutex reportsLock;
    std::vector<std::pair<int, std::thread::id>> reports;
};

/** Installs the counting thread maker and clears the counts; restores the previous maker. */
struct CountedThreads
{
    CountedThreads() : previous(Tesk::SetThreadImpFactory(&MakeCounted))
    {
        progressThreads.started.store(0);
        progressThreads.ended.store(0);
    }
    ~CountedThreads() { Tesk::SetThreadImpFactory(previous); }
    Tesk::ThreadImpFactory previous;
};

const std::string goodReply = "<?xml version=\"1.0\"?>\n<Reply>\n\t<Success>0</Success>\n</Reply>\n";

ServerTest::LocalServer* CannedServer()
{
    HookAnswer answer;
    answer.kind = HookAnswer::canned;
    answer.body = goodReply;
    return new ServerTest::LocalServer([answer](const Tesk::Server::RequestHead&) { return answer; });
}

/** Posts with an upload of about 2 MiB, so that the write outlasts several report intervals. */
Tesk::ErrorInfo* PostUpload(ProgressClient& client, const Tesk::Testing::ScratchFolder& scratch)
{
    const std::string file = scratch.Path("upload.txt");
    std::ofstream(file, std::ios::binary) << std::string(2 << 20, 'u');
    client.AddField(L"Email", L"a@b.example");
    client.SetUploadFile(Tesk::String(file.c_str()), L"userfile");
    Tesk::String reply;
    return client.Post(L"php/x.php", reply);
}

} // namespace

TEST(HttpClientProgress, ACountThatNeverReachesTheTotalEndsTheProgressThreadWithTheWrite)
{
    ServerTest::ClientLibrary library;
    std::unique_ptr<ServerTest::LocalServer> local(CannedServer());
    ASSERT_EQ(local->failure, "");
    Tesk::Testing::ScratchFolder scratch;
    CountedThreads counted;
    ProgressClient client(local->Host(), true);
    // An even pace that allows the whole size after one interval: only the count holds it back.
    client.SetExpectedUpload(2 << 20, 5, 5);

    std::packaged_task<Tesk::ErrorInfo*()> post([&] { return PostUpload(client, scratch); });
    std::future<Tesk::ErrorInfo*> posted = post.get_future();
    std::thread poster(std::move(post));
    if (posted.wait_for(Tesk::Testing::Patience()) != std::future_status::ready)
    {
        // A post that waits for its progress thread never returns; there is nothing left to join.
        std::fprintf(stderr, "The post is still waiting for a progress count that cannot reach its total\n");
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    const std::thread::id posterId = poster.get_id();
    poster.join();
    ASSERT_EQ(ErrorText(posted.get()), "(no error)");

    EXPECT_EQ(progressThreads.started.load(), 1);
    EXPECT_EQ(progressThreads.ended.load(), 1) << "the progress thread outlived the post";
    EXPECT_EQ(client.GetExpectedUploadSize(), 0u);

    // The thread reports from 0 and stays below the full percentage; the post itself reports 100
    // once the write is done, and nothing comes after it.
    const auto reports = client.Reports();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().first, 0);
    EXPECT_NE(reports.front().second, posterId);
    EXPECT_EQ(reports.back(), std::make_pair(100, posterId));
    for (std::size_t i = 1; i + 1 < reports.size(); ++i)
    {
        EXPECT_NE(reports[i].second, posterId) << i;
        EXPECT_GT(reports[i].first, reports[i - 1].first) << i;
        EXPECT_LT(reports[i].first, 100) << i;
    }
}

TEST(HttpClientProgress, NoIntervalOrNoExpectedSizeStartsNoProgressThreadAndReportsNothing)
{
    ServerTest::ClientLibrary library;
    std::unique_ptr<ServerTest::LocalServer> local(CannedServer());
    ASSERT_EQ(local->failure, "");
    Tesk::Testing::ScratchFolder scratch;

    const struct
    {
        std::uint64_t size;
        std::uint32_t duration;
        std::uint32_t interval;
    } cases[] = {{2 << 20, 1000, 0}, {2 << 20, 0, 0}, {0, 1000, 10}};
    for (const auto& c : cases)
    {
        CountedThreads counted;
        ProgressClient client(local->Host(), false);
        client.SetExpectedUpload(c.size, c.duration, c.interval);
        EXPECT_EQ(ErrorText(PostUpload(client, scratch)), "(no error)") << c.size << " " << c.interval;
        EXPECT_EQ(progressThreads.started.load(), 0) << c.size << " " << c.interval;
        EXPECT_TRUE(client.Reports().empty()) << c.size << " " << c.interval;
        std::uint64_t position = 7;
        std::uint64_t total = 7;
        client.GetProgress(position, total);
        EXPECT_EQ(position, 0u) << c.size << " " << c.interval;
        EXPECT_EQ(total, 0u) << c.size << " " << c.interval;
        EXPECT_EQ(client.GetExpectedUploadSize(), 0u);
    }
}

} // namespace HttpClientProgressTestCases
