// One form submission from the navigation check to the next page, without the browser:
// CheckUrl classifies the placeholder address and queues it, the worker parses the fields and runs
// the handler, which writes its next page as a temporary page, makes it current and posts its
// display message. The time runs from the navigation check until the message has been posted.
//
// Beside it, a peer made of the standard library alone does the same work: the address is split
// with std::string, handed to a std::thread through a mutex and condition variable, and the page
// is written with std::ofstream before the completion is signalled; its second form also flushes
// the page to the disc, as our file layer (the toolkit's file stream) does on every flush.
//
// Each run makes 1,000 submissions one after the other and reports their median and 99th
// percentile in microseconds.

#include "core/text/String.h"
#include "core/util/WellKnownFolders.h"
#include "shell/app/AppMessage.h"
#include "shell/app/ProxyApp.h"
#include "shell/app/ProxyAppImpInterface.h"
#include "shell/forms/WebFormHandler.h"
#include "tests/shell/support/QuietUserInterface.h"
#include "tests/support/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <unistd.h>

namespace
{

constexpr int submissions = 1000;

using Clock = std::chrono::steady_clock;

const char* const address =
    "http://details_placeholder.htm/?src=details.htm&Name=Ann+Smith&Email=ann%40example.org"
    "&Country=GB&News=y&Level=2&Note=Hello+there%2C+this+is+a+note&Decision=Continue";

/** A next page of a usual size: some twenty lines of a form. */
std::string NextPage()
{
    std::string page =
        "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<title>Velnora</title>\r\n</head>\r\n<body>\r\n";
    for (int i = 0; i < 20; ++i)
        page += "\t\t\t\t<input class=\"field\" name=\"Field" + std::to_string(i) +
                "\" type=\"text\" value=\"\" />\r\n";
    page += "</body>\r\n</html>\r\n";
    return page;
}

void ReportLatencies(benchmark::State& state, std::vector<double>& micros)
{
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[(micros.size() * 99) / 100];
}

/** A scratch data folder for the whole run. */
void UseScratchFolder()
{
    struct RunScratch
    {
        Tesk::Testing::ScratchFolder folder{"velnora-bench"};
        RunScratch()
        {
            if (folder.IsValid())
                ::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
        }
    };
    static const RunScratch scratch;
}

//==============================================================================
// Ours

/** The user-interface side: a posted display message is the end of one submission. */
class SignallingImp : public Tesk::Testing::QuietUserInterface
{
public:
    void PostMessage(Tesk::AppMessage* message) override
    {
        const bool display = typeid(*message) == typeid(Tesk::DisplayTempPageMessage);
        delete message;
        if (!display)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        ++displayed;
        changed.notify_all();
    }

    void WaitForDisplays(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return displayed >= count; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int displayed = 0;
};

class BenchApplication : public Tesk::ProxyApp
{
public:
    explicit BenchApplication(SignallingImp* userInterface)
        : Tesk::ProxyApp(L"Velnora", L"VelnoraLanguages", L"", true, userInterface)
    {
    }
    void Initialised(bool) override {}
    void ClearTempPages() override { PurgeTempPages(L"tmp", L".htm", 0); }
    bool CheckNavigation(const Tesk::String& url) override { return Tesk::WebFormHandler::CheckUrl(url); }
    Tesk::String GetPageHead(const Tesk::String&) override { return Tesk::String(); }
    Tesk::String GetPageFoot() override { return Tesk::String(); }
};

class NextPageHandler : public Tesk::WebFormHandler
{
public:
    NextPageHandler()
        : Tesk::WebFormHandler(L"details_placeholder.htm", L"details.htm"), page(NextPage().c_str())
    {
    }

    Tesk::ErrorInfo* Handle(const FieldMap& fields) override
    {
        benchmark::DoNotOptimize(fields.GetCount());
        ShowPage(L"tmp", page, true);
        return nullptr;
    }

private:
    Tesk::String page;
};

void FormDispatch(benchmark::State& state)
{
    UseScratchFolder();
    auto* imp = new SignallingImp();
    BenchApplication app(imp);
    if (!app.DoInitialise())
    {
        state.SkipWithError("start-up failed");
        return;
    }
    NextPageHandler handler;
    const Tesk::String url(address);
    std::vector<double> micros;
    micros.reserve(submissions);
    int expected = 0;

    for (auto _ : state)
    {
        micros.clear();
        for (int i = 0; i < submissions; ++i)
        {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(app.CheckNavigation(url));
            imp->WaitForDisplays(++expected);
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    ReportLatencies(state, micros);
    app.ClearTempPages();
}

//==============================================================================
// The standard library alone

class StandardPeer
{
public:
    StandardPeer(std::string folderIn, bool syncedIn)
        : folder(std::move(folderIn)), page(NextPage()), synced(syncedIn), worker([this] { Work(); })
    {
    }

    ~StandardPeer()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        worker.join();
    }

    void Submit(const std::string& url)
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(url.substr(url.find('?') + 1));
        changed.notify_all();
    }

    void WaitForPages(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return written >= count; });
    }

private:
    void Work()
    {
        int number = 0;
        for (;;)
        {
            std::string query;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return stopping || !queue.empty(); });
                if (stopping)
                    return;
                query = std::move(queue.front());
                queue.pop_front();
            }
            std::map<std::string, std::string> fields;
            for (size_t start = 0; start <= query.size();)
            {
                size_t end = query.find('&', start);
                if (end == std::string::npos)
                    end = query.size();
                const size_t equals = query.find('=', start);
                if (equals < end)
                    fields[query.substr(start, equals - start)] = query.substr(equals + 1, end - equals - 1);
                start = end + 1;
            }
            benchmark::DoNotOptimize(fields.size());
            const std::string path = folder + "/peer" + std::to_string(++number) + ".htm";
            if (synced)
            {
                // As the toolkit's file stream does when it flushes: the page reaches the disc.
                if (std::FILE* file = std::fopen(path.c_str(), "wb"))
                {
                    std::fwrite(page.data(), 1, page.size(), file);
                    std::fflush(file);
                    ::fsync(::fileno(file));
                    std::fclose(file);
                }
            }
            else
                std::ofstream(path, std::ios::binary | std::ios::trunc) << page;
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++written;
            }
            changed.notify_all();
        }
    }

    std::string folder;
    std::string page;
    bool synced;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> queue;
    bool stopping = false;
    int written = 0;
    std::thread worker;
};

void StandardDispatch(benchmark::State& state, bool synced)
{
    UseScratchFolder();
    const std::string folder = Tesk::GetPreferencesFolder(L"Velnora").ToStdString() + "/Peer";
    std::filesystem::create_directories(folder);
    std::vector<double> micros;
    micros.reserve(submissions);
    {
        StandardPeer peer(folder, synced);
        int expected = 0;
        for (auto _ : state)
        {
            micros.clear();
            for (int i = 0; i < submissions; ++i)
            {
                const auto start = Clock::now();
                peer.Submit(address);
                peer.WaitForPages(++expected);
                micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            }
        }
    }
    ReportLatencies(state, micros);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

BENCHMARK(FormDispatch)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StandardDispatch, Buffered, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StandardDispatch, Synced, true)->Iterations(1)->Unit(benchmark::kMillisecond);
