#include "lessons/animation/AnimationSequence.h"

#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"
#include "core/threads/ThreadPool.h"
#include "speech/player/PhrasePlayer.h"

using Tesk::String;

AnimationSequence::AnimationSequence(AnimationHost& owner, const String& page)
    : host(owner), initialPage(page)
{
}

AnimationSequence::~AnimationSequence()
{
    for (std::uint64_t i = 0; i < frames.GetCount(); ++i)
        delete frames[i];
}

//==============================================================================
const String& AnimationSequence::GetLastPage() const
{
    return frames.GetCount() == 0 ? initialPage : frames[frames.GetCount() - 1]->pageText;
}

AnimationFrame* AnimationSequence::NewFrame()
{
    auto* frame = new AnimationFrame(this, GetLastPage());
    frames.Append(frame);
    return frame;
}

void AnimationSequence::AddSkipFrame()
{
    if (frames.GetCount() > 0)
        frames.Append(new SkipFrame(this, GetLastPage()));
}

void AnimationSequence::AddPauseFrame()
{
    if (frames.GetCount() > 0)
        frames.Append(new PauseFrame(this, GetLastPage()));
}

void AnimationSequence::AddConversationFrame()
{
    frames.Append(new ConversationFrame(this, String()));
}

//==============================================================================
void AnimationSequence::Start(Tesk::Event* finished)
{
    {
        Tesk::CritSectionLock hold(lock);
        nextEvent.Reset();
        stopRequested = false;
    }
    Tesk::ThreadPool* pool = host.GetAnimationPool();
    Tesk::ErrorInfo* error =
        pool != nullptr ? pool->RunTask(L"Animation", &AnimationSequence::RunAnimation, this, finished)
                        : Tesk::MakeErrorInfo(String(L"Animation not started: no thread pool"));
    if (error == nullptr)
        return;
    Tesk::LogError(error);
    // Nothing will run to set it, and the owner waits on it before deleting the sequence.
    if (finished != nullptr)
        finished->Set();
}

void AnimationSequence::RequestSkip()
{
    Tesk::CritSectionLock hold(lock);
    skipRequested = true;
    jumpEvent.Set();
}

void AnimationSequence::RequestBack()
{
    Tesk::CritSectionLock hold(lock);
    backRequested = true;
    jumpEvent.Set();
}

void AnimationSequence::RequestNext()
{
    Tesk::CritSectionLock hold(lock);
    nextEvent.Set();
}

void AnimationSequence::RequestStop()
{
    // Marked before the wait for the lock: a lock is not handed to the thread that waited for it,
    // and a task ending its utterance could take it back for the next frame first.
    stopRequested = true;
    Tesk::CritSectionLock hold(lock);
    nextEvent.Set();
    stopRequested = true;
}

//==============================================================================
void AnimationSequence::RunAnimation(void* sequence)
{
    try
    {
        static_cast<AnimationSequence*>(sequence)->Run();
    }
    catch (Tesk::ErrorInfo* error)
    {
        // A keyed lookup behind the course help page; the task ends and the pool sets the
        // finished Event as for any end.
        Tesk::LogError(error);
    }
}

std::uint64_t AnimationSequence::ApplyJumpRequests(std::uint64_t next)
{
    if (skipRequested)
    {
        // From the frame handled last, itself included: a skip right after a SkipFrame was shown
        // shows that section's start again.
        const std::uint64_t last = frames.GetCount() - 1;
        std::uint64_t target = last;
        for (std::uint64_t k = next > 0 ? next - 1 : 0; k <= last; ++k)
        {
            if (frames[k]->StartsSection())
            {
                target = k;
                break;
            }
        }
        jumpEvent.Reset();
        skipRequested = false;
        return target;
    }
    if (backRequested)
    {
        // The first SkipFrame below is the start of the current section, the second that of the
        // section before it.
        std::uint64_t target = 0;
        int met = 0;
        for (std::uint64_t k = next; k > 0; --k)
        {
            if (frames[k - 1]->StartsSection() && ++met == 2)
            {
                target = k - 1;
                break;
            }
        }
        jumpEvent.Reset();
        backRequested = false;
        return target;
    }
    return next;
}

void AnimationSequence::Run()
{
    {
        Tesk::CritSectionLock hold(lock);
        skipRequested = false;
        backRequested = false;
        jumpEvent.Reset();
    }
    const std::uint64_t count = frames.GetCount();
    std::uint64_t i = 0;
    while (i < count)
    {
        {
            Tesk::CritSectionLock hold(lock);
            if (stopRequested)
                return;
            i = ApplyJumpRequests(i);
        }

        if (!frames[i]->Reached(i))
            return;
        ++i;
    }
}

void AnimationSequence::AwaitAnswer(std::uint64_t index)
{
    host.PauseReached(index);
    Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
    events.Append(&nextEvent);
    events.Append(&jumpEvent);
    Tesk::WaitForEvents(events, -1);
    nextEvent.Reset();
    jumpEvent.Reset();
}

void AnimationSequence::Speak(const String& text, const String& language, int rate, int volume)
{
    if (text.IsEmpty())
        return;
    Tesk::CritSectionLock hold(lock);
    if (stopRequested)
        return;
    Tesk::TTS* speaker = host.GetSpeaker(language);
    if (speaker == nullptr)
        return;
    host.Say(*speaker, PhrasePlayer::PrepareTextForSpeech(text, language), rate, volume);
}
