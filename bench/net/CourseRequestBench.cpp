// A course asked for and installed, beside one curl process that fetches the same reply. Ours:
// the content manager's course-file download in a headless application against the content
// server on loopback (TLS), from the request to the installed course: the please-wait page shown
// and ended, the request sent through the request queue, the reply's files stored in Downloads
// and the installation pass run over them. The peer: one curl process started for the same form
// to the same server, writing the reply to a file, timed from its start to its exit.
//
// The two run in turns within one benchmark (each round swaps which goes first), so that a change
// in the machine's load falls on both alike; the report gives each one's median and the ratio of
// the medians. Run from the repository's root:
//   build/bench/bin/course_request_bench

#include "app/DovrelApp.h"
#include "app/content/ContentManager.h"
#include "bench/support/BenchSupport.h"
#include "server/ContentServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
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

// Run from the repository's root (the compiler cache may leave this file's own path relative).
const fs::path repository = fs::exists("server/make-test-certs")
                                ? fs::current_path()
                                : fs::path(__FILE__).parent_path().parent_path().parent_path();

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
        app->SetLearningLanguage(L"Spanish");
        app->SetNativeLanguage(L"English");
        deviceID = app->GetDeviceID().ToStdString();
        return true;
    }

    void TearDown()
    {
        app.reset();
        server.Stop();
    }

    std::unique_ptr<Tesk::Testing::ScratchFolder> home;
    Tesk::Testing::ScratchFolder certs{"velnora-bench-certs"};
    Tesk::Testing::ScratchFolder state{"velnora-bench-state"};
    Tesk::Server::ContentServer server;
    std::unique_ptr<DovrelApp> app;
    std::string address;
    std::string deviceID;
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
    std::vector<double> ours;
    std::vector<double> curl;
    for (auto _ : state)
    {
        for (int round = 0; round < rounds; ++round)
        {
            for (int turn = 0; turn < 2; ++turn)
            {
                const bool oursNow = (round + turn) % 2 == 0;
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
    state.counters["ours_median_ms"] = Median(ours);
    state.counters["curl_median_ms"] = Median(curl);
    state.counters["ratio"] = Median(curl) > 0 ? Median(ours) / Median(curl) : 0;
}

} // namespace

BENCHMARK(BM_CourseRequestBesideCurl)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return BenchSupport::RunWithEnvironment(argc, argv, environment);
}
