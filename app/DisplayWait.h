#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "core/threads/Event.h"

#include <cstdint>

class LanguagePair;
class StyleSheet;

namespace Tesk
{
class ProxyApp;
class ThreadPool;
} // namespace Tesk

/** The stand-alone please-wait page that the browser shows while the application does lengthy
    work (start-up, downloads, a language change, some handlers).

    Show puts the page up and starts the pool task "SplashScreenTask", which rewrites it four times
    a second: a count of seconds at the top of its lower block, and below it the progress texts
    handed over with SetText, newest first. Between two rewrites the task waits on an event that
    ending the wait sets, so the work that ends a wait never waits for the page's next rewrite,
    and no page is written once the wait has ended. Waits nest: only the outermost Show builds the page and
    only the last End stops it. SetOpeningPage ends the wait with a page of the caller's, which then
    replaces the please-wait page and becomes the current page.

    The application owns one and hands it to the parts that show it. It holds references to the
    frame (which writes and shows the page), the pool (which runs the page task), the language pair
    and the style sheet (the learning language's colours), all of which outlive it. The progress
    text is shared by every instance.

    Threads and locks: Show, End, Close, SetOpeningPage, WaitForEnd and SetText are called from
    working threads (never the message thread); the task runs on a pool thread. The process-wide
    lock "displaywaitSection" guards the depth, the opening page and the progress text; it is not
    held while the task waits, rebuilds or writes the page, nor while anyone waits. The page, the
    tick and the seconds are written by Show only when no task runs (Show waits for a task that is
    still finishing its last tick), otherwise only by the task.
*/
class DisplayWait
{
public:
    /** tickMilliseconds is the time between two rewrites of the page (a test may lengthen it). */
    DisplayWait(Tesk::ProxyApp& frame, Tesk::ThreadPool& pool, LanguagePair& pair, StyleSheet& styleSheet,
                unsigned int tickMilliseconds = 250);
    /** Ends a wait that is still shown and waits for its task. */
    ~DisplayWait();

    DisplayWait(const DisplayWait&) = delete;
    DisplayWait& operator=(const DisplayWait&) = delete;

    /** Enters one level; the outermost builds and shows the page with text as its first progress
        text and starts the page task. Always null. */
    [[nodiscard]] Tesk::ErrorInfo* Show(const Tesk::String& text);
    /** Leaves one level; leaving the last waits until the task has ended. Nothing without a wait. */
    void End();
    /** Leaves every level and waits until the task has ended. Nothing without a wait. */
    void Close();
    /** The page to show when the wait ends; ends the wait at the next tick. Follow with WaitForEnd. */
    void SetOpeningPage(const Tesk::String& page);
    /** Waits until the task has ended; at once when no task was ever started. */
    void WaitForEnd();

    /** The progress text the running task shows, once, at its next tick (HTML-escaped there). */
    static void SetText(const Tesk::String& text);
    /** The progress text, which this clears. */
    static Tesk::String GetText();

    /** The body of the pool task "SplashScreenTask". */
    static void SplashScreenTask(void* waiter);

    /** The nesting depth: how many Show calls wait for their End. */
    int GetDepth();

private:
    void BuildPage();
    void Tick();
    void WaitForTask();

    Tesk::ProxyApp& frame;
    Tesk::ThreadPool& threadPool;
    LanguagePair& pair;
    StyleSheet& styleSheet;
    const unsigned int tickMilliseconds;
    Tesk::Event finished{true}; // set by the pool once the page task has returned
    Tesk::Event ended{true};    // set whenever the depth reaches 0; reset by the outermost Show
    Tesk::String page;
    Tesk::String openingPage;
    std::int32_t tick = 0;
    std::int32_t seconds = 0;
    std::int32_t depth = 0;

    bool taskStarted = false; // a task was ever started (finished is then meaningful)
    bool retiring = false;    // a new outermost Show waits for the old task to end
};
