#include "shell/linux/InterruptSignals.h"

#include "tests/support/Patience.h"
#include "tests/support/Sanitizers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace InterruptSignalsTestCases
{

namespace
{

using Tesk::Testing::Patience;

/** Whether the thread tid of this process is inside the system call number. */
bool InCall(long tid, long number)
{
    std::ifstream call("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long current = -1;
    return call >> current && current == number;
}

// A termination request is only noted: a thread that was in the middle of a read when it came (the
// toolkit's, the browser's, a file's) reads on as if nothing had happened, and the note is there.
TEST(InterruptSignals, ASignalIsNotedAndAReadItInterruptsGoesOn)
{
    const int notice = Tesk::WatchInterrupts();
    ASSERT_GE(notice, 0);
    Tesk::InterruptArrived(); // nothing left over from before

    int data[2];
    ASSERT_EQ(pipe(data), 0);
    std::atomic<long> readerId{0};
    ssize_t result = 0;
    int error = 0;
    char byte = 0;
    std::thread reader(
        [&]
        {
            readerId = static_cast<long>(syscall(SYS_gettid));
            result = read(data[0], &byte, 1);
            error = errno;
        });

    const auto deadline = std::chrono::steady_clock::now() + Patience();
    while (readerId == 0 || !InCall(readerId, SYS_read))
    {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the reader thread to wait in its read";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(pthread_kill(reader.native_handle(), SIGTERM), 0);
    const char sent = 'x';
    pollfd noted = {notice, POLLIN, 0};
#if VELNORA_THREAD_SANITIZER
    // The thread sanitizer holds a signal back until the thread leaves its system call, and the
    // restarted read leaves it only with data: here the note can only follow the byte.
    ASSERT_EQ(write(data[1], &sent, 1), 1);
    ASSERT_EQ(poll(&noted, 1, static_cast<int>(Patience().count())), 1) << "the note of the signal";
#else
    // Once the note is in its pipe the handler has run, in the middle of the read.
    ASSERT_EQ(poll(&noted, 1, static_cast<int>(Patience().count())), 1) << "the note of the signal";
    ASSERT_EQ(write(data[1], &sent, 1), 1);
#endif
    reader.join();

    EXPECT_EQ(result, 1) << "errno " << error;
    EXPECT_EQ(byte, 'x');
    EXPECT_TRUE(Tesk::InterruptArrived());
    close(data[0]);
    close(data[1]);
}

} // namespace

} // namespace InterruptSignalsTestCases
