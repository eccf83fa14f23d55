#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace Tesk
{

/** Follows the system going to sleep and waking: the login manager (org.freedesktop.login1 on the
    system bus) announces both with its PrepareForSleep(b) signal, true before sleeping and false
    after waking. Only the signal of the name's current owner counts; any other connection on the
    bus could send one with the same path and interface, and is ignored.

    The watcher runs a GLib main loop of its own on a thread of its own (the toolkit's message loop
    is not GLib's) and hands each change to the callback on that thread; the callback is expected
    to post it on, to the message thread. If the login manager leaves the bus, or the bus closes,
    while the system is reported asleep, waking is reported, so that nothing stays suspended for
    good. Without a system bus the failure is logged once and nothing else happens.

    Start and Stop are called on one thread (the message thread). Stop quits the loop and joins
    the thread; no callback runs after it returns. The destructor stops. */
class SleepWatcher
{
public:
    using Callback = std::function<void(bool asleep)>;

    explicit SleepWatcher(Callback onChange);
    ~SleepWatcher();

    SleepWatcher(const SleepWatcher&) = delete;
    SleepWatcher& operator=(const SleepWatcher&) = delete;

    /** Connects to the system bus on the watcher's thread and listens; does nothing if started. */
    void Start();
    void Stop();

    /** Any thread: the subscription stands and the login manager's owner has been looked up, so a
        signal sent from now on is seen. For tests, which must not emit before. */
    bool IsListening() const { return listening; }

    struct Loop; // the watcher thread's GLib objects

private:
    void Run();

    Callback onChange;
    std::unique_ptr<Loop> loop;
    std::thread thread;
    std::atomic<bool> listening{false};
    std::atomic<bool> stopping{false};
};

} // namespace Tesk
