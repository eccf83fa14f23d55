// server-load: loopback load for the content server, built and run by scripts/bench-server.
// Every request is what the application sends: its own connection, a full TLS handshake with the
// server's certificate verified, a chunked multipart POST with "Connection: close".
//
//   server-load throughput PORT CA CLIENTS SECONDS
//       CLIENTS threads, each one request after the other, for SECONDS; prints the requests that
//       succeeded per second.
//   server-load posts PORT CA COUNT BYTES
//       COUNT problem reports, one after the other, each with a text of BYTES; prints how many
//       were answered.
//   server-load slow PORT CA CONNECTIONS INTERVAL SECONDS
//       CONNECTIONS connections that each send one byte of a request head every INTERVAL seconds
//       (a connection the server ends is opened again), and beside them one ordinary request a
//       second for SECONDS, each given 15 s; prints how many of those succeeded.
//   server-load idle PORT CA CONNECTIONS SECONDS
//       CONNECTIONS plain TCP connections that never send a byte (each one the server ends is
//       opened again at once), and beside them one ordinary request a second for SECONDS, each
//       given 15 s; prints how many of those succeeded.
//   server-load store PORT CA CLIENTS INVENTED
//       From 127.0.0.1, CLIENTS clients at once each write one personal record 20 times, then 10
//       records of other users of their device, then 10 problem reports as the program sends them;
//       then INVENTED reports of 4 KB, each under a device made up for it; then a device the
//       server knows reports and writes its record again from 127.0.0.1, and a new device from
//       127.0.0.2 writes its record; prints how many of each were stored.
//   server-load trickle PORT CA CONNECTIONS INTERVAL SECONDS
//       CONNECTIONS TLS connections from 127.0.0.1 that each send a whole request head announcing
//       a body of 2,000,000 bytes and then one byte of it every INTERVAL seconds (each one the
//       server ends is opened again at once), and beside them, for SECONDS, one ordinary request
//       a second from 127.0.0.2 and one from 127.0.0.1, each given 15 s; prints how many of each
//       succeeded.
// Only 127.0.0.1 is ever connected to (from 127.0.0.1 or 127.0.0.2); every loop ends by its count
// or its time.

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

int port = 0;
SSL_CTX* context = nullptr;

const char* const boundary = "velnora-load-boundary";

std::string Part(const std::string& name, const std::string& value)
{
    return "--" + std::string(boundary) + "\r\nContent-Disposition: form-data; name=\"" + name +
           "\"\r\n\r\n" + value + "\r\n";
}

/** A request as the application frames it: chunked, 64 KiB at most a chunk. */
std::string Request(const std::string& path, const std::string& body)
{
    std::string wire =
        "POST " + path +
        " HTTP/1.1\r\nHost: localhost\r\nUser-Agent: Velnora\r\nContent-Type: multipart/form-data; "
        "boundary=\"" +
        boundary + "\"\r\nTransfer-Encoding: chunked\r\nConnection: Close\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += 65536)
    {
        const std::size_t size = std::min<std::size_t>(65536, body.size() - at);
        char line[32];
        std::snprintf(line, sizeof line, "%zx\r\n", size);
        wire += line;
        wire.append(body, at, size);
        wire += "\r\n";
    }
    return wire + "0\r\n\r\n";
}

std::string ReadNameRequest()
{
    return Request("/php/read_username.php", Part("Email", "load@example.org") +
                                                 Part("DeviceID", "load-device") + Part("Db", "live") + "--" +
                                                 boundary + "--\r\n");
}

std::string ReportRequest(std::size_t bytes)
{
    return Request("/php/problemreport.php", Part("Email", "load@example.org") +
                                                 Part("DeviceID", "load-device") + Part("Db", "live") +
                                                 Part("Original", std::string(bytes, 'o')) +
                                                 Part("Correct", "c") + "--" + boundary + "--\r\n");
}

/** A connection to 127.0.0.1:port with its handshake done, or none. */
struct Connection
{
    int fd = -1;
    SSL* ssl = nullptr;

    ~Connection() { Close(); }
    void Close()
    {
        if (ssl != nullptr)
            SSL_free(ssl);
        if (fd >= 0)
            ::close(fd);
        ssl = nullptr;
        fd = -1;
    }

    /** source, when given, is the loopback address the connection comes from. */
    bool Open(int timeoutSeconds, const char* source = nullptr)
    {
        Close();
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (source != nullptr)
        {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            ::inet_pton(AF_INET, source, &from.sin_addr);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
                return false;
        }
        timeval timeout{timeoutSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return false;
        ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        SSL_set_tlsext_host_name(ssl, "localhost");
        SSL_set1_host(ssl, "localhost");
        const bool made = SSL_connect(ssl) == 1;
        ERR_clear_error();
        return made;
    }

    bool Send(const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size())
        {
            const int result = SSL_write(ssl, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
            if (result <= 0)
                return false;
            sent += static_cast<std::size_t>(result);
        }
        return true;
    }

    /** The reply up to the server's close; whether it is a 200 whose body says success. */
    bool Succeeded() { return Status() == 0; }

    /** The reply up to the server's close: the number of its "Success", or -1 when there is no
        reply of 200 with one. */
    int Status()
    {
        std::string reply;
        char buffer[16384];
        for (;;)
        {
            const int result = SSL_read(ssl, buffer, sizeof buffer);
            if (result <= 0)
                break;
            reply.append(buffer, static_cast<std::size_t>(result));
        }
        ERR_clear_error();
        const std::size_t at = reply.find("<Success>");
        return reply.rfind("HTTP/1.1 200", 0) == 0 && at != std::string::npos
                   ? std::atoi(reply.c_str() + at + 9)
                   : -1;
    }
};

bool OneRequest(const std::string& request, int timeoutSeconds, const char* source = nullptr)
{
    Connection connection;
    return connection.Open(timeoutSeconds, source) && connection.Send(request) && connection.Succeeded();
}

/** The "Success" of one request on a connection of its own, -1 when it got none. */
int Answer(const std::string& request, const char* source = nullptr)
{
    Connection connection;
    return connection.Open(15, source) && connection.Send(request) ? connection.Status() : -1;
}

/** A request of the form fields to path. */
std::string FormRequest(const std::string& path,
                        std::initializer_list<std::pair<std::string, std::string>> fields)
{
    std::string body;
    for (const auto& [name, value] : fields)
        body += Part(name, value);
    return Request(path, body + "--" + boundary + "--\r\n");
}

std::string DetailsRequest(const std::string& email, const std::string& device)
{
    return FormRequest("/php/personal.php", {{"Email", email},
                                             {"DeviceID", device},
                                             {"Db", "live"},
                                             {"Name", "Ann Example"},
                                             {"Gender", "F"},
                                             {"Country", "NL"},
                                             {"AgeGroup", "3"},
                                             {"OptIn", "1"}});
}

/** Runs job(client, i) for i below each on clients threads at once; how many answered 0. */
int Together(int clients, int each, const std::function<std::string(int, int)>& job, const char* source)
{
    std::atomic<int> stored{0};
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client)
        threads.emplace_back(
            [&, client]
            {
                for (int i = 0; i < each; ++i)
                    stored += Answer(job(client, i), source) == 0;
            });
    for (std::thread& thread : threads)
        thread.join();
    return stored.load();
}

int Store(int clients, int invented)
{
    auto user = [](int client) { return "user" + std::to_string(client) + "@school.example"; };
    auto device = [](int client) { return "device-" + std::to_string(client); };
    std::printf("store: from 127.0.0.1, %d clients at once\n", clients);
    int answered = Together(
        clients, 20, [&](int client, int) { return DetailsRequest(user(client), device(client)); },
        "127.0.0.1");
    std::printf("  one record each written 20 times: %d of %d answered\n", answered, clients * 20);
    answered = Together(
        clients, 10,
        [&](int client, int i)
        { return DetailsRequest(std::to_string(i) + "." + user(client), device(client)); },
        "127.0.0.1");
    std::printf("  10 distinct records each (other users of the device): %d of %d stored\n", answered,
                clients * 10);
    // As the program sends its reports: without a device.
    answered = Together(
        clients, 10,
        [&](int client, int i)
        {
            return FormRequest("/php/problemreport.php",
                               {{"Email", user(client)},
                                {"Db", "live"},
                                {"Original", "Yo tengo hambre " + std::to_string(i)},
                                {"Correct", "Tengo hambre"}});
        },
        "127.0.0.1");
    std::printf("  10 reports each, as the program sends them: %d of %d stored\n", answered, clients * 10);
    const std::string text(4096, 'o');
    answered = Together(
        clients, invented / clients,
        [&](int client, int i)
        {
            const std::string made = "invented-" + std::to_string(client) + "-" + std::to_string(i);
            return FormRequest("/php/problemreport.php", {{"Email", made + "@x.example"},
                                                          {"DeviceID", made},
                                                          {"Db", "live"},
                                                          {"Original", text},
                                                          {"Correct", "c"}});
        },
        "127.0.0.1");
    std::printf("  then %d reports of 4 KB, each under a device made up for it: %d stored\n",
                clients * (invented / clients), answered);
    const std::string known = FormRequest("/php/problemreport.php", {{"Email", user(0)},
                                                                     {"DeviceID", device(0)},
                                                                     {"Db", "live"},
                                                                     {"Original", "Yo tengo hambre"},
                                                                     {"Correct", "Tengo hambre"}});
    std::printf("  then a report of a device the server knows, from 127.0.0.1: Success %d\n",
                Answer(known, "127.0.0.1"));
    std::printf("  and its details again, from 127.0.0.1: Success %d\n",
                Answer(DetailsRequest(user(0), device(0)), "127.0.0.1"));
    std::printf("  and a new device's details from 127.0.0.2: Success %d\n",
                Answer(DetailsRequest("new@elsewhere.example", "new-device"), "127.0.0.2"));
    return 0;
}

int Throughput(int clients, double seconds)
{
    const std::string request = ReadNameRequest();
    std::atomic<long> done{0};
    std::atomic<long> failed{0};
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < clients; ++i)
        threads.emplace_back(
            [&]
            {
                while (Clock::now() < end)
                    (OneRequest(request, 15) ? done : failed)++;
            });
    for (std::thread& thread : threads)
        thread.join();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("clients %d requests %ld failed %ld seconds %.2f rate %.1f\n", clients, done.load(),
                failed.load(), took, static_cast<double>(done.load()) / took);
    return 0;
}

int Posts(int count, std::size_t bytes)
{
    const std::string request = ReportRequest(bytes);
    int answered = 0;
    for (int i = 0; i < count; ++i)
    {
        Connection connection;
        if (connection.Open(15) && connection.Send(request))
        {
            char buffer[4096];
            if (SSL_read(connection.ssl, buffer, sizeof buffer) > 0 &&
                std::strncmp(buffer, "HTTP/1.1 ", 9) == 0)
                ++answered;
        }
    }
    std::printf("posts %d answered %d bytes %zu\n", count, answered, request.size());
    return 0;
}

/** Beside a load of count connections that runs on loader until over: once it has had 2 s to
    open them, one ordinary request a second from each of sources (the default address for a
    null) for seconds, each on a thread of its own and given 15 s; then ends the load and prints
    how many of each source's succeeded. */
int BesideLoad(const char* kind, int count, int seconds, std::thread& loader, std::atomic<bool>& over,
               const std::atomic<long>& reopened, std::vector<const char*> sources = {nullptr})
{
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::string request = ReadNameRequest();
    std::vector<std::atomic<int>> succeeded(sources.size());
    std::vector<std::thread> legitimate;
    for (int second = 0; second < seconds; ++second)
    {
        for (std::size_t i = 0; i < sources.size(); ++i)
            legitimate.emplace_back(
                [&, i]
                {
                    if (OneRequest(request, 15, sources[i]))
                        ++succeeded[i];
                });
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    for (std::thread& thread : legitimate)
        thread.join();
    over = true;
    loader.join();
    for (std::size_t i = 0; i < sources.size(); ++i)
        std::printf("%s %d legitimate %d%s%s succeeded %d share %.1f%% reopened %ld\n", kind, count, seconds,
                    sources[i] != nullptr ? " from " : "", sources[i] != nullptr ? sources[i] : "",
                    succeeded[i].load(), 100.0 * succeeded[i].load() / seconds, reopened.load());
    return 0;
}

int Slow(int count, int interval, int seconds)
{
    const std::string head =
        "POST /php/read_username.php HTTP/1.1\r\nHost: localhost\r\nUser-Agent: Velnora\r\n"
        "X-Slow: " +
        std::string(4096, 's');
    std::vector<std::unique_ptr<Connection>> slow(static_cast<std::size_t>(count));
    std::vector<std::size_t> position(slow.size(), 0);
    std::atomic<bool> over{false};
    std::atomic<long> reopened{0};
    std::thread trickler(
        [&]
        {
            for (auto& connection : slow)
            {
                connection = std::make_unique<Connection>();
                connection->Open(5);
            }
            while (!over)
            {
                for (std::size_t i = 0; i < slow.size() && !over; ++i)
                {
                    Connection& connection = *slow[i];
                    if (connection.ssl == nullptr ||
                        !connection.Send(std::string(1, head[position[i] % head.size()])))
                    {
                        ++reopened;
                        position[i] = 0;
                        connection.Open(5);
                        if (connection.ssl != nullptr)
                            connection.Send(std::string(1, head[0]));
                    }
                    ++position[i];
                }
                for (int tenth = 0; tenth < interval * 10 && !over; ++tenth)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    return BesideLoad("slow", count, seconds, trickler, over, reopened);
}

/** A non-blocking TCP connection to 127.0.0.1:port in the event set, or -1 (out of descriptors,
    say). */
int OpenSilent(int poller)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    if ((::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) ||
        ::epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

/** The held connections and the requests beside them need more descriptors than a desktop
    session's 1024. */
void RaiseFileLimit()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max)
    {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

int Idle(int count, int seconds)
{
    RaiseFileLimit();
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    std::atomic<bool> over{false};
    std::atomic<long> reopened{0};
    std::thread holder(
        [&]
        {
            int open = 0;
            epoll_event events[256];
            while (!over)
            {
                // Whatever the server ended (or could not be opened) is opened again at once.
                while (open < count)
                {
                    if (OpenSilent(poller) < 0)
                        break;
                    ++open;
                }
                const int ready = ::epoll_wait(poller, events, 256, open < count ? 10 : 100);
                for (int i = 0; i < ready; ++i)
                {
                    ::close(events[i].data.fd); // also leaves the event set
                    --open;
                    ++reopened;
                }
            }
            ::close(poller); // the connections still open end with the program
        });
    return BesideLoad("idle", count, seconds, holder, over, reopened);
}

/** One thread's share of the trickling connections, none of which ever waits for another: the
    handshakes run on non-blocking sockets beside the bytes of the connections already held. */
class TrickleShare
{
public:
    TrickleShare(std::size_t count, int intervalSeconds, const std::string& requestHead,
                 std::atomic<long>& reopenings)
        : held(count), interval(intervalSeconds), head(requestHead), reopened(reopenings)
    {
    }

    void Run(const std::atomic<bool>& over)
    {
        poller = ::epoll_create1(EPOLL_CLOEXEC);
        for (std::size_t i = 0; i < held.size(); ++i)
            Open(i);
        Clock::time_point nextByte = Clock::now() + std::chrono::seconds(interval);
        epoll_event events[64];
        while (!over)
        {
            const int ready = ::epoll_wait(poller, events, 64, 100);
            for (int e = 0; e < ready; ++e)
                Advance(static_cast<std::size_t>(events[e].data.u64));
            const Clock::time_point now = Clock::now();
            const bool byteDue = now >= nextByte;
            if (byteDue)
                nextByte = now + std::chrono::seconds(interval);
            for (std::size_t i = 0; i < held.size(); ++i)
            {
                Held& connection = held[i];
                if (connection.state == Held::closed ||
                    (connection.state == Held::handshake && now - connection.since > std::chrono::seconds(5)))
                    Reopen(i); // not taken yet (the server is full): tried again after a while
                else if (byteDue && connection.state == Held::trickling)
                {
                    const bool written = SSL_write(connection.link.ssl, "o", 1) == 1;
                    ERR_clear_error();
                    if (!written)
                        Reopen(i);
                }
            }
        }
        held.clear(); // the connections end before their event set
        ::close(poller);
    }

private:
    struct Held
    {
        enum State
        {
            closed,
            handshake,
            trickling
        };
        Connection link;
        State state = closed;
        Clock::time_point since;
    };

    void Reopen(std::size_t i)
    {
        ++reopened;
        Open(i);
    }

    /** A new connection from 127.0.0.1 in its handshake, watched; closed when it cannot be made. */
    void Open(std::size_t i)
    {
        Held& connection = held[i];
        connection.link.Close();
        connection.state = Held::closed;
        connection.since = Clock::now();
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        connection.link.fd = fd;
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in to = from;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        epoll_event event{};
        event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        event.data.u64 = i;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) ||
            ::epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event) != 0)
        {
            connection.link.Close();
            return;
        }
        connection.link.ssl = SSL_new(context);
        SSL_set_fd(connection.link.ssl, fd);
        SSL_set_tlsext_host_name(connection.link.ssl, "localhost");
        SSL_set_connect_state(connection.link.ssl);
        connection.state = Held::handshake;
    }

    /** Runs a connection as far as its socket lets it. */
    void Advance(std::size_t i)
    {
        Held& connection = held[i];
        SSL* ssl = connection.link.ssl;
        if (connection.state == Held::handshake)
        {
            const int result = SSL_do_handshake(ssl);
            const int error = result == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl, result);
            ERR_clear_error();
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
                return;
            // The head is small: a new connection's socket takes it at once.
            if (error != SSL_ERROR_NONE || SSL_write(ssl, head.data(), static_cast<int>(head.size())) <= 0)
            {
                ERR_clear_error();
                Reopen(i);
                return;
            }
            connection.state = Held::trickling;
        }
        // A session ticket is read and nothing more; a reply or an end means the server is done
        // with the connection.
        char buffer[4096];
        const int got = SSL_read(ssl, buffer, sizeof buffer);
        const bool waiting = got <= 0 && SSL_get_error(ssl, got) == SSL_ERROR_WANT_READ;
        ERR_clear_error();
        if (waiting)
            return;
        Reopen(i);
    }

    std::vector<Held> held;
    const int interval;
    const std::string& head;
    std::atomic<long>& reopened;
    int poller = -1;
};

int Trickle(int count, int interval, int seconds)
{
    RaiseFileLimit();
    const std::string head =
        "POST /php/problemreport.php HTTP/1.1\r\nHost: localhost\r\nUser-Agent: Velnora\r\nContent-Type: "
        "multipart/form-data; boundary=\"" +
        std::string(boundary) + "\"\r\nContent-Length: 2000000\r\n\r\n";
    std::atomic<bool> over{false};
    std::atomic<long> reopened{0};
    const int threads = std::max(1, std::min(4, count));
    std::thread holder(
        [&]
        {
            std::vector<std::unique_ptr<TrickleShare>> shares;
            std::vector<std::thread> running;
            for (int t = 0; t < threads; ++t)
            {
                shares.push_back(std::make_unique<TrickleShare>(
                    static_cast<std::size_t>(count / threads + (t < count % threads ? 1 : 0)), interval, head,
                    reopened));
                running.emplace_back([&share = *shares.back(), &over] { share.Run(over); });
            }
            for (std::thread& thread : running)
                thread.join();
        });
    return BesideLoad("trickle", count, seconds, holder, over, reopened, {"127.0.0.2", "127.0.0.1"});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6)
    {
        std::fprintf(stderr, "usage: server-load throughput|posts|slow|idle|trickle|store PORT CA ...\n");
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    port = std::atoi(argv[2]);
    context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_options(context, SSL_OP_NO_TICKET);
    if (SSL_CTX_load_verify_locations(context, argv[3], nullptr) != 1)
    {
        std::fprintf(stderr, "server-load: cannot read %s\n", argv[3]);
        return 2;
    }
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    const std::string mode = argv[1];
    if (mode == "throughput" && argc == 6)
        return Throughput(std::atoi(argv[4]), std::atof(argv[5]));
    if (mode == "posts" && argc == 6)
        return Posts(std::atoi(argv[4]), static_cast<std::size_t>(std::atol(argv[5])));
    if (mode == "slow" && argc == 7)
        return Slow(std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    if (mode == "idle" && argc == 6)
        return Idle(std::atoi(argv[4]), std::atoi(argv[5]));
    if (mode == "store" && argc == 6)
        return Store(std::atoi(argv[4]), std::atoi(argv[5]));
    if (mode == "trickle" && argc == 7)
        return Trickle(std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    std::fprintf(stderr, "server-load: no mode %s with %d arguments\n", argv[1], argc - 2);
    return 2;
}
