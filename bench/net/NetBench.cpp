// The server client against the content server on loopback, each beside a bare Poco HTTPS POST of
// the same form in the same run: a small request (read_username) through the request queue, and a
// purchasesget reply with one 4 MiB "Data" child read and parsed. Each case runs 200 requests and
// reports the median and the 99th percentile in milliseconds.

#include "net/http/HttpClient.h"
#include "net/soap/SimpleSoap.h"
#include "net/soap/SoapQueue.h"
#include "server/ContentServer.h"
#include "tests/support/ScratchFolder.h"

#include <Poco/Net/Context.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/StreamCopier.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Run from the repository's root (the compiler cache may leave this file's own path relative).
const fs::path repository = fs::exists("server/make-test-certs")
                                ? fs::current_path()
                                : fs::path(__FILE__).parent_path().parent_path().parent_path();

/** Certificates, a content folder with the sample course and a nearly incompressible course
    file (4 MiB once zipped and in Base64), and a server over them; made once for the run. */
struct Fixture
{
    // Each step needs the one before: the certificates exist before SSL_CERT_FILE names one, the
    // content is complete before the server starts, and the port is read only once it runs. A
    // failed certificate script or server start aborts the program, since no case can be measured
    // without them.
    Fixture()
    {
        const std::string command =
            (repository / "server" / "make-test-certs").string() + " '" + certs.Path() + "'";
        if (std::system(command.c_str()) != 0)
            std::abort();
        ::setenv("SSL_CERT_FILE", certs.Path("ca.pem").c_str(), 1);
        // The large script is added to a scratch copy, so the repository's own content folder
        // stays as it is.
        fs::copy(repository / "server" / "content", content.Path(), fs::copy_options::recursive);
        // The fixed seed gives the same bulk text, and so the same reply size, on every run.
        std::mt19937 random(7);
        std::string bulk(3880000, ' '); // about 3 MiB zipped, 4 MiB in Base64
        // 90 equally likely characters, '!' to 'z', carry about 6.49 bits each, so 3,880,000 of
        // them zip to no less than about 3.15 million bytes; Base64 adds a third, which gives
        // about 4.2 million, or 4 MiB.
        for (char& c : bulk)
            c = static_cast<char>('!' + random() % 90); // printable, so the bundle stays text
        fs::create_directories(content.Path("courses/SpanishEnglish/Scripts/Spanish/Module1002"));
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the server starts.
        std::ofstream(content.Path("courses/SpanishEnglish/Scripts/Spanish/Module1002/script.txt"),
                      std::ios::binary)
            << bulk;
        Tesk::Server::ServerOptions options;
        options.contentFolder = content.Path();
        options.stateFolder = state.Path();
        options.certificateFile = certs.Path("server.pem");
        options.keyFile = certs.Path("server.key");
        // An empty result means the server started.
        if (!server.Start(options).empty())
            std::abort();
        host = "localhost:" + std::to_string(server.GetPort());
        delete Tesk::HttpClient::GlobalInitialise();
    }

    // Members are destroyed in reverse order, so the server goes before the folders it was given.
    Tesk::Testing::ScratchFolder certs{"velnora-bench-certs"};
    Tesk::Testing::ScratchFolder content{"velnora-bench-content"};
    Tesk::Testing::ScratchFolder state{"velnora-bench-state"};
    Tesk::Server::ContentServer server;
    std::string host;
};

Fixture& Shared()
{
    // Built on the first call, which both runners make ahead of their timed loop, so the setup is
    // in no sample.
    static Fixture fixture;
    return fixture;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

const Fields readNameFields{{"Email", "a@b.example"}, {"DeviceID", "bench"}, {"Db", "live"}};
const Fields purchasesFields{{"Rg", ""},
                             {"ID", ""},
                             {"Db", "live"},
                             {"CompulsoryComboLearning", "Spanish"},
                             {"CompulsoryComboNative", "English"}};

// Sorts the caller's vector in place. With no samples, as when the first request fails, it sets no
// counters.
void Report(benchmark::State& state, std::vector<double>& milliseconds)
{
    std::sort(milliseconds.begin(), milliseconds.end());
    if (milliseconds.empty())
        return;
    // For 200 samples this is index 100, the upper of the two middle values.
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    // For 200 samples the index is 200 * 99 / 100 = 198, the second slowest request.
    state.counters["p99_ms"] =
        milliseconds[std::min(milliseconds.size() - 1, milliseconds.size() * 99 / 100)];
}

// One client and one started queue serve all iterations, so their setup is not timed. A sample
// runs from building the request to the return of SendAndWait.
void ThroughQueue(benchmark::State& state, const wchar_t* endpoint, const Fields& fields)
{
    Fixture& fixture = Shared();
    Tesk::HttpClient client(L"Velnora", Tesk::String(fixture.host.c_str()), true, 30, 15);
    Tesk::SoapQueue queue;
    delete queue.Start(&client);
    std::vector<double> times;
    for (auto _ : state)
    {
        // Each request is timed by hand because percentiles need the single values, which the
        // benchmark library does not keep.
        const auto start = std::chrono::steady_clock::now();
        Tesk::SafeItem<Tesk::SimpleSoap> request(new Tesk::SimpleSoap(endpoint, 0, L"0"));
        for (const auto& [name, value] : fields)
            request->AddField(Tesk::String(name.c_str()), Tesk::String(value.c_str()));
        // A non-null error is owned here: its message is passed on before the delete. The break is
        // needed because SkipWithError does not leave the loop by itself.
        if (Tesk::ErrorInfo* error = queue.SendAndWait(request))
        {
            state.SkipWithError(error->GetMessage().ToStdString().c_str());
            delete error;
            break;
        }
        benchmark::DoNotOptimize(request->top);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // The queue holds a pointer to the client, so it is stopped while the client still exists.
    delete queue.Stop();
    Report(state, times);
}

// The session is made anew in each iteration, so every sample includes connecting and the TLS
// handshake; the context, with its loaded CA certificates, is shared by all of them.
void BarePoco(benchmark::State& state, const char* path, const Fields& fields)
{
    Fixture& fixture = Shared();
    // The final true loads OpenSSL's default CA certificates, which is how the fixture's
    // SSL_CERT_FILE reaches this client; strict verification depends on it.
    Poco::Net::Context::Ptr context(new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "", "", "",
                                                           Poco::Net::Context::VERIFY_STRICT, 9, true));
    std::vector<double> times;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        Poco::Net::HTTPSClientSession session("localhost", fixture.server.GetPort(), context);
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, path,
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        Poco::Net::HTMLForm form(Poco::Net::HTMLForm::ENCODING_MULTIPART);
        for (const auto& [name, value] : fields)
            form.add(name, value);
        // This must precede sendRequest, because it puts the form's content type and multipart
        // boundary into the headers that sendRequest writes out.
        form.prepareSubmit(request);
        form.write(session.sendRequest(request));
        Poco::Net::HTTPResponse response;
        std::string body;
        // The body is only gathered into a string, so the parsing done in the queue's case has no
        // counterpart here.
        Poco::StreamCopier::copyToString(session.receiveResponse(response), body);
        benchmark::DoNotOptimize(body.data());
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    Report(state, times);
}

void BM_ReadUserNameThroughSendAndWait(benchmark::State& state)
{
    ThroughQueue(state, L"php/read_username.php", readNameFields);
}

void BM_ReadUserNameBarePocoPost(benchmark::State& state)
{
    BarePoco(state, "/php/read_username.php", readNameFields);
}

void BM_PurchasesGet4MiBReadAndParsed(benchmark::State& state)
{
    ThroughQueue(state, L"php/purchasesget.php", purchasesFields);
}

void BM_PurchasesGet4MiBBarePocoIntoString(benchmark::State& state)
{
    BarePoco(state, "/php/purchasesget.php", purchasesFields);
}

} // namespace

// The fixed count keeps the library from choosing its own, so the percentiles of all four cases
// rank the same number of samples. The unit affects only the library's own time columns; the
// counters are already in milliseconds.
BENCHMARK(BM_ReadUserNameThroughSendAndWait)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUserNameBarePocoPost)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PurchasesGet4MiBReadAndParsed)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PurchasesGet4MiBBarePocoIntoString)->Iterations(200)->Unit(benchmark::kMillisecond);
