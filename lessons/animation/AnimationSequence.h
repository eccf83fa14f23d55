#pragma once

#include "core/containers/VarArray.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"
#include "core/threads/Event.h"
#include "lessons/animation/AnimationFrame.h"
#include "lessons/animation/AnimationHost.h"

#include <atomic>

/**
    A lesson page's recorded explanation: frames shown one after another by the pool task
    "Animation", each written as a temporary page, displayed, spoken and followed by its pause,
    with a stop at every pause frame until the user answers.

    Use: construct with the lesson page; NewFrame, AddSkipFrame, AddPauseFrame and the frame
    operations in page order; AddConversationFrame last; then Start once. Afterwards only the
    four requests are called. The lesson controls only set a flag or an Event; the task does the
    rest at its next step (a skip or back request after the current frame's speech and pause, a
    next request at the following pause, which it ends at once since the Events reset manually).

    Ownership: the sequence owns its frames. Its owner (the course controller) deletes it only
    after its task has ended: RequestStop, then a bounded wait for the finished Event given to
    Start, and no delete when that wait fails.

    Threads and locks: built on the form-query thread; Run, the frames' Reached, Show and Speak on
    one pool thread; the requests on the form-query thread. lock (re-entrant) guards the three flags
    and every test of them. The task takes it while it tests and clears the flags, while it writes
    and posts a page (so a stop wins over a frame about to be shown) and for a whole utterance (so a
    request made meanwhile waits until the utterance ends); never across a pause. A stop is also
    marked before its request waits for lock: the lock is not handed to the waiting thread, and the
    task, ending its utterance, could take it back for the next frame first. The Events are set
    under lock and waited on without it.
*/
class AnimationSequence
{
public:
    /** host is the application and must outlive the sequence. */
    AnimationSequence(AnimationHost& host, const Tesk::String& initialPage);
    ~AnimationSequence();

    AnimationSequence(const AnimationSequence&) = delete;
    AnimationSequence& operator=(const AnimationSequence&) = delete;

    //==============================================================================
    // Recording

    /** Appends a plain frame with a copy of the last frame's page (the initial page for the
        first) and returns it. */
    AnimationFrame* NewFrame();
    /** Append a SkipFrame or PauseFrame with a copy of the last frame's page; nothing when there
        is no frame yet. */
    void AddSkipFrame();
    void AddPauseFrame();
    /** Appends a ConversationFrame with an empty page, also to an empty list. */
    void AddConversationFrame();

    //==============================================================================
    // Running

    /** Clears the next Event and the stop request and queues the task "Animation" on the host's
        pool with finished as its completion Event: the pool resets it before the task runs and
        sets it when the task has ended. When the task cannot be queued (no pool, or the pool
        cannot start a worker) the failure is logged and finished is set, so a wait on it ends. */
    void Start(Tesk::Event* finished);

    /** The next step jumps to the next section's SkipFrame (the last frame when there is none). */
    void RequestSkip();
    /** The next step jumps back to the start of the section before the current one (frame 0 in
        the first two sections). */
    void RequestBack();
    /** Ends the current pause, or the next one. */
    void RequestNext();
    /** Ends a pause at once and the task at its next step; no page is shown and nothing more is
        spoken once this has returned (an utterance under way ends first, since it holds the
        lock, and so does its frame's pause). */
    void RequestStop();

    //==============================================================================
    // Read by the frames and by tests

    /** Whether a stop was asked for since the last Start, also while the request still waits for
        an utterance to end. */
    bool IsStopRequested() const { return stopRequested; }
    const Tesk::String& GetInitialPage() const { return initialPage; }
    std::uint64_t GetFrameCount() const { return frames.GetCount(); }
    AnimationFrame* GetFrame(std::uint64_t index) const { return frames[index]; }

    /** The rate for speech that is not in the native language; the lesson's rate, 50 until set. */
    int speakingRate = 50;

private:
    friend class AnimationFrame;

    /** The task's body; a thrown Tesk::ErrorInfo* is logged and ends the task. */
    static void RunAnimation(void* sequence);
    void Run();
    /** Speaks text in language under lock unless a stop was requested; nothing without a text or
        without a speaker for the language. */
    void Speak(const Tesk::String& text, const Tesk::String& language, int rate, int volume);
    /** A pause frame's wait: the host hears that frame index waits, then the task waits without
        the lock for a next or jump request (a stop sets the next Event). */
    void AwaitAnswer(std::uint64_t index);
    const Tesk::String& GetLastPage() const;
    /** Index of the frame to handle after the jump requests have been applied. */
    std::uint64_t ApplyJumpRequests(std::uint64_t next) REQUIRES(lock);

    AnimationHost& host;
    Tesk::String initialPage;
    Tesk::SVArray<AnimationFrame*, AnimationFrame*> frames; // owned
    Tesk::CritSection lock;
    bool skipRequested GUARDED_BY(lock) = false;
    bool backRequested GUARDED_BY(lock) = false;
    std::atomic<bool> stopRequested{false};
    Tesk::Event nextEvent{true};
    Tesk::Event jumpEvent{true};
};
