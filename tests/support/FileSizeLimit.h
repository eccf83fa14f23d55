#pragma once

// A disc that takes no more, without root and without mounting anything: for the life of the
// object the soft limit on the size of the files this process writes (RLIMIT_FSIZE) is lowered
// and SIGXFSZ ignored, so that any write past the limit fails with "File too large" (EFBIG) where
// a full disc fails with "No space left on device": at the same call, whichever way the bytes take
// to the system. What is already on disc stays readable and can be renamed. The limit holds for
// every thread of the process, so a test sets it only around the writes it is about; a browser
// child started under it fails (its shared memory is a file too), so it is for tests without one.

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace Tesk::Testing
{

class FileSizeLimit
{
public:
    explicit FileSizeLimit(std::uint64_t bytes)
    {
        if (::getrlimit(RLIMIT_FSIZE, &previous) != 0)
        {
            refusal = std::string("cannot read the file size limit (") + std::strerror(errno) + ")";
            return;
        }
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &previousAction);
        struct rlimit lowered = previous;
        lowered.rlim_cur = static_cast<rlim_t>(bytes);
        if (::setrlimit(RLIMIT_FSIZE, &lowered) == 0)
            set = true;
        else
        {
            refusal = std::string("cannot lower the file size limit (") + std::strerror(errno) + ")";
            ::sigaction(SIGXFSZ, &previousAction, nullptr);
        }
    }

    ~FileSizeLimit() { Lift(); }

    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    /** Gives the process its earlier limit back, before the object goes (for a test that reads
        or writes freely after the failed writes). */
    void Lift()
    {
        if (!set)
            return;
        ::setrlimit(RLIMIT_FSIZE, &previous);
        ::sigaction(SIGXFSZ, &previousAction, nullptr);
        set = false;
    }

    bool IsSet() const { return set; }
    const std::string& Refusal() const { return refusal; }

private:
    struct rlimit previous
    {
    };
    struct sigaction previousAction
    {
    };
    bool set = false;
    std::string refusal;
};

} // namespace Tesk::Testing
