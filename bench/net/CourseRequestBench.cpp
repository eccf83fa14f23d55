// A course asked for and installed, beside one curl process that fetches the same reply. Ours:
// the content manager's course-file download in a headless application against the content
// server on loopback (TLS), from the request to the installed course: the please-wait page shown
// and ended, the request sent through the request queue, the reply's files stored in Downloads
// and the installation pass run over them. The peer: one curl process started for the same form
// to the same server, writing the reply to a file, timed from its start to its exit.
//
// Two courses: the shipped Spanish course for English speakers, and the same course with one module
// more whose script is 3.88 MB of words of random letters, which compress little ("large_module"), which the
// server hook hands out as the reply the server makes for that content, to curl and to us alike.
//
// Each case is run twice: as a refresh of what the round before installed (the server sends every
// package at every refresh, and most of them come unchanged), and with the Downloads folder emptied
// before each of our rounds, outside the time, so that each one installs the course anew
// ("fresh").
//
// The two run in turns within one benchmark (each round swaps which goes first), so that a change
// in the machine's load falls on both alike; the report gives each one's median and the ratio of
// the medians. Run from the repository's root:
//   build/bench/bin/course_request_bench

#include "app/DovrelApp.h"
#include "app/content/ContentManager.h"
#include "bench/support/BenchSupport.h"
#include "server/ContentLibrary.h"
#include "server/ContentServer.h"
#include "server/RequestHandling.h"
#include "server/StateStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int rounds = 20;
constexpr size_t largeModuleTextBytes = 3880000;

// Run from the repository's root (the compiler cache may leave this file's own path relative).
const fs::path repository = fs::exists("server/make-test-certs")
                                ? fs::current_path()
                                : fs::path(__FILE__).parent_path().parent_path().parent_path();

/** Lines of four to twelve words of two to ten random letters, at least bytes long: text that
    deflates to about two thirds of its size, so that the module's package is large as well. */
std::string RandomWordsText(std::mt19937& random, size_t bytes)
{
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> wordLength(2, 10);
    std::uniform_int_distribution<int> lineLength(4, 12);
    std::string text;
    text.reserve(bytes + 128);
    while (text.size() < bytes)
    {
        const int words = lineLength(random);
        for (int i = 0; i < words; ++i)
        {
            for (int n = wordLength(random); n > 0; --n)
                text += static_cast<char>(letter(random));
            text += i + 1 < words ? ' ' : '\n';
        }
    }
    return text;
}

struct Environment
{
    bool SetUp()
    {
        home = BenchSupport::MakeScratchHome("velnora-course-request");
        if (home == nullptr || !certs.IsValid() || !state.IsValid())
            return false;
        const std::string make =
            (repository / "server" / "make-test-certs").string() + " '" + certs.Path() + "' >/dev/null";
        if (std::system(make.c_str()) != 0)
            return false;
        // The client trusts the test authority, as curl is told to below.
        ::setenv("SSL_CERT_FILE", certs.Path("ca.pem").c_str(), 1);

        if (!MakeLargeReply())
            return false;
        // Only the reply of the large case is canned: the shipped course is served as usual.
        server.SetHook(
            [this](const Tesk::Server::RequestHead& head)
            {
                Tesk::Server::HookAnswer answer;
                if (large.load() && head.uri == "/php/purchasesget.php")
                {
                    answer.kind = Tesk::Server::HookAnswer::canned;
                    answer.body = largeReply;
                }
                return answer;
            });

        Tesk::Server::ServerOptions options;
        options.contentFolder = (repository / "server" / "content").string();
        options.stateFolder = state.Path();
        options.certificateFile = certs.Path("server.pem");
        options.keyFile = certs.Path("server.key");
        const std::string failure = server.Start(options);
        if (!failure.empty())
        {
            std::fprintf(stderr, "the content server did not start: %s\n", failure.c_str());
            return false;
        }
        address = "https://localhost:" + std::to_string(server.GetPort()) + "/php/purchasesget.php";
        ::setenv("VELNORA_SERVER_HOST", ("localhost:" + std::to_string(server.GetPort())).c_str(), 1);
        app = BenchSupport::StartHeadlessApplication();
        if (app == nullptr)
            return false;
        app->GetLanguagePair().SetLearningLanguage(L"Spanish");
        app->GetLanguagePair().SetNativeLanguage(L"English");
        deviceID = app->GetIdentity().GetDeviceID().ToStdString();
        return true;
    }

    void TearDown()
    {
        app.reset();
        server.Stop();
    }

    /** The server's reply to the Spanish course's request over a copy of the shipped content whose
        course has the large module as well. */
    bool MakeLargeReply()
    {
        std::error_code error;
        fs::copy(repository / "server" / "content", largeContent.Path(), fs::copy_options::recursive, error);
        if (error || !largeContent.IsValid())
            return false;
        std::mt19937 random(23);
        BenchSupport::WriteWhole(
            largeContent.Path("courses/SpanishEnglish/Scripts/Spanish/Module1002/script.txt"),
            RandomWordsText(random, largeModuleTextBytes));
        Tesk::Server::ContentLibrary library;
        if (!library.Load(largeContent.Path()).empty())
            return false;
        Tesk::Server::ServerRequest request;
        request.method = "POST";
        request.uri = "/php/purchasesget.php";
        request.fields = {{"Rg", ""},
                          {"ID", ""},
                          {"Db", "live"},
                          {"CompulsoryComboLearning", "Spanish"},
                          {"CompulsoryComboNative", "English"}};
        Tesk::Server::StateStore store;
        const Tesk::Server::ServerReply reply = Tesk::Server::HandleRequest(request, library, store, nullptr);
        largeReply = reply.body;
        return reply.status == 200 && largeReply.find("Module1002") != std::string::npos;
    }

    std::unique_ptr<Tesk::Testing::ScratchFolder> home;
    Tesk::Testing::ScratchFolder certs{"velnora-bench-certs"};
    Tesk::Testing::ScratchFolder state{"velnora-bench-state"};
    Tesk::Server::ContentServer server;
    std::unique_ptr<DovrelApp> app;
    std::string address;
    std::string deviceID;
    Tesk::Testing::ScratchFolder largeContent{"velnora-bench-large-content"};
    std::string largeReply;
    std::atomic<bool> large{false};
};

Environment* environment = nullptr;

/** One course-file download of the application; an error text, or empty. */
std::string RequestAndInstall(DovrelApp& app)
{
    Tesk::ErrorInfo* error = app.GetContentManager().DownloadCourseFiles();
    if (error == nullptr)
        return std::string();
    const std::string text = error->GetMessage().ToStdString();
    delete error;
    return text.empty() ? "the download failed" : text;
}

/** One curl process posting the same form; an error text, or empty. */
std::string FetchWithCurl(const Environment& set, const std::string& replyFile)
{
    const std::vector<std::string> arguments = {"/usr/bin/curl", "--silent",
                                                "--show-error",  "--fail",
                                                "--cacert",      set.certs.Path("ca.pem"),
                                                "--output",      replyFile,
                                                "--form",        "ID=" + set.deviceID,
                                                "--form",        "Db=live",
                                                "--form",        "CompulsoryComboLearning=Spanish",
                                                "--form",        "CompulsoryComboNative=English",
                                                set.address};
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return "curl could not be started";
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "curl failed";
    return std::string();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_CourseRequestBesideCurl(benchmark::State& state)
{
    const std::string replyFile = environment->home->Path("curl-reply.xml");
    if (!fs::exists("/usr/bin/curl"))
    {
        state.SkipWithError("curl is not installed");
        return;
    }
    environment->large = state.range(0) != 0;
    const bool fresh = state.range(1) != 0;
    // Each case starts from an empty Downloads folder: what the other case left is not installed.
    const fs::path downloads = Tesk::String(environment->app->GetDataFolder() + L"/Downloads").ToStdString();
    const auto emptyDownloads = [&downloads]
    {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(downloads, ignored))
            fs::remove_all(entry.path(), ignored);
    };
    emptyDownloads();
    std::vector<double> ours;
    std::vector<double> curl;
    for (auto _ : state)
    {
        for (int round = 0; round < rounds; ++round)
        {
            for (int turn = 0; turn < 2; ++turn)
            {
                const bool oursNow = (round + turn) % 2 == 0;
                if (oursNow && fresh)
                    emptyDownloads();
                const auto start = Clock::now();
                const std::string failure =
                    oursNow ? RequestAndInstall(*environment->app) : FetchWithCurl(*environment, replyFile);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                if (!failure.empty())
                {
                    state.SkipWithError(failure.c_str());
                    return;
                }
                (oursNow ? ours : curl).push_back(ms);
            }
        }
    }
    if (fs::file_size(replyFile) == 0)
        state.SkipWithError("curl fetched an empty reply");
    state.counters["reply_kB"] = static_cast<double>(fs::file_size(replyFile)) / 1000;
    state.counters["ours_median_ms"] = Median(ours);
    state.counters["curl_median_ms"] = Median(curl);
    state.counters["ratio"] = Median(curl) > 0 ? Median(ours) / Median(curl) : 0;
}

} // namespace

BENCHMARK(BM_CourseRequestBesideCurl)
    ->ArgNames({"large_module", "fresh"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    return BenchSupport::RunWithEnvironment(argc, argv, environment);
}
