/*
 * Queues utterances for one worker thread shared by every speaker and holds each caller until its
 * sound has probably ended. Speak appends an item and waits; Run takes the oldest item, passes it
 * to the speaker's implementation and signals the caller, which then sleeps for a duration
 * estimated from the text and rate. Start must come first, since without a worker Speak returns at
 * once. Stop releases the waiting callers unspoken before it ends the worker. The queue, its
 * semaphore and the thread pointer are guarded by one section.
 */
#include "speech/tts/TTS.h"

#include "core/config/Settings.h"
#include "core/log/ErrorLog.h"
#include "core/text/TextTokenizer.h"
#include "core/threads/CountingSemaphore.h"
#include "core/threads/CritSection.h"
#include "speech/tts/TTSImp.h"

#include <atomic>

namespace Tesk
{

namespace
{

// The rate scale of the synthesiser's layer: the range of the speech rate setting, in steps.
constexpr int minimumRate = Settings::percentageSpeed.minimum;
constexpr int rateStep = 12;
constexpr int numberOfSteps = (Settings::percentageSpeed.maximum - minimumRate) / rateStep;
// Integer division drops a remainder, and GetMaximumRate would then fall short of the setting: a
// range of 100 gives 8 steps, reaching only 96.
static_assert(minimumRate + rateStep * numberOfSteps == Settings::percentageSpeed.maximum,
              "the speech rate's range is a whole number of steps");
constexpr int slowMillisecondsPerUnit = 200;
constexpr int fastMillisecondsPerUnit = 110;
constexpr int floorMilliseconds = 900;

/** The queue and its worker, shared by every speaker of the process; made on first use and kept
    until the process ends (Stop has ended the worker before then). */
struct SpeechQueue
{
    CritSection section{"TTS::queueSection"};
    NonSortableVArray<TTS::SpeechItem, TTS::SpeechItem> items;
    CountingSemaphore itemsQueued{"TTS::itemsQueued"};
    TTS::SpeechThread* thread = nullptr; // owned; null while none runs
    std::atomic<TTS::TraceCallback> trace{nullptr};
};

SpeechQueue& Queue()
{
    static SpeechQueue queue;
    return queue;
}

} // namespace

//==============================================================================
TTS::SpeechThread::SpeechThread() : Thread("SpeechThread", new Event(true)) {}

TTS::SpeechThread::~SpeechThread() = default;

// Handles at most one item per call. The stop event is appended first, so index 0 means stop, and
// it is the only result that sets the stop flag.
ErrorInfo* TTS::SpeechThread::Run(bool& stop)
{
    SpeechQueue& queue = Queue();
    SVArray<Event*, Event*> events;
    events.Append(GetStopEvent());
    events.Append(&queue.itemsQueued);
    if (WaitForEvents(events, -1) == 0)
    {
        stop = true;
        return nullptr;
    }

    SpeechItem item;
    {
        CritSectionLock lock(queue.section);
        // Stop can empty the queue between the wake-up and this lock.
        if (queue.items.GetCount() == 0)
            return nullptr;
        item = queue.items[0];
        queue.items.RemoveAt(0);
        // Takes back the one count that Speak's Set added; both happen under the section, so the
        // count follows the queue's length.
        queue.itemsQueued.Reset();
    }

    // Runs outside the lock, so other callers can queue, and Stop can drain, while the synthesiser
    // works.
    item.imp->Speak(item.text, item.rate, item.volume, item.postDelayMs);
    // Must precede done: the waiting caller reads the flag on waking, and handOver lives on that
    // caller's stack, so it must not be touched after Set.
    item.handOver->spoken = true;
    item.handOver->done.Set();

    // Loaded once, so the pointer tested is the pointer called even if another thread changes it.
    // The callback runs on the speech thread.
    if (TraceCallback trace = queue.trace.load())
    {
        String line(L"Handed over: ");
        line << item.text;
        trace(line);
    }
    return nullptr;
}

//==============================================================================
TTS::TTS(const String& languageName) : language(languageName), imp(TTSImp::Create(languageName)) {}

TTS::~TTS()
{
    delete imp;
}

void TTS::Speak(const String& text, int rate, int volume)
{
    SpeechQueue& queue = Queue();
    SpeechItem::HandOver handOver;
    {
        CritSectionLock lock(queue.section);
        // Checked under the same lock as the append, so no item can enter a queue that has no
        // worker to release its caller.
        if (queue.thread == nullptr)
            return;
        auto* item = new SpeechItem;
        item->text = text;
        item->rate = rate;
        item->volume = volume;
        item->postDelayMs = 0;
        item->imp = imp;
        item->handOver = &handOver;
        queue.items.AppendPointer(item);
        queue.itemsQueued.Set();
    }

    SVArray<Event*, Event*> events;
    events.Append(&handOver.done);
    WaitForEvents(events, -1);
    if (!handOver.spoken)
        return;
    // The hand-over comes back before the sound ends, so the caller sleeps through the estimated
    // playing time.
    Thread::Sleep(static_cast<unsigned int>(EstimateDuration(text, rateLow, rateHigh, rate)));
}

ErrorInfo* TTS::SelectVoice(const String& voiceName)
{
    return imp->SelectVoice(voiceName);
}

// In this code the range only scales the duration estimate; the rate given to the synthesiser is
// not clamped to it.
void TTS::SetRateRange(int low, int high)
{
    rateLow = low;
    rateHigh = high;
}

//==============================================================================
void TTS::Start()
{
    SpeechQueue& queue = Queue();
    CritSectionLock lock(queue.section);
    if (queue.thread != nullptr)
        return;
    auto* thread = new SpeechThread;
    ErrorInfo* error = thread->Start();
    // The thread pointer stays null after a failure, so Speak keeps returning at once and a later
    // Start can try again.
    if (error != nullptr)
    {
        LogError(error);
        delete thread;
        return;
    }
    queue.thread = thread;
}

void TTS::Stop()
{
    SpeechQueue& queue = Queue();
    SpeechThread* thread = nullptr;
    {
        CritSectionLock lock(queue.section);
        while (queue.items.GetCount() > 0)
        {
            SpeechItem* item = queue.items.Detach(0);
            queue.itemsQueued.Reset();
            item->handOver->done.Set(); // released unspoken
            delete item;
        }
        thread = queue.thread;
        // Cleared in the same locked block as the drain, so a later Speak returns instead of
        // waiting on a stopped worker.
        queue.thread = nullptr;
    }
    // Outside the lock: the thread may need it to finish the item it has just been woken for.
    if (thread != nullptr)
    {
        thread->Stop();
        delete thread;
    }
}

bool TTS::IsRunning()
{
    SpeechQueue& queue = Queue();
    CritSectionLock lock(queue.section);
    return queue.thread != nullptr;
}

std::uint64_t TTS::QueuedCount()
{
    SpeechQueue& queue = Queue();
    CritSectionLock lock(queue.section);
    return queue.items.GetCount();
}

void TTS::SetTraceCallback(TraceCallback callback)
{
    Queue().trace.store(callback);
}

//==============================================================================
bool TTS::IsVowel(wchar_t c)
{
    static const wchar_t vowels[] =
        L"AEIOUaeiou"
        L"\u00C0\u00C1\u00C2\u00C3\u00C4\u00C8\u00C9\u00CA\u00CB\u00CC\u00CD\u00CE\u00CF"
        L"\u00D2\u00D3\u00D4\u00D5\u00D6\u00D9\u00DA\u00DB\u00DC"
        L"\u00E0\u00E1\u00E2\u00E3\u00E4\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED\u00EE\u00EF"
        L"\u00F2\u00F3\u00F4\u00F5\u00F6\u00F9\u00FA\u00FB\u00FC";
    if (c == 0)
        return false;
    for (const wchar_t* v = vowels; *v != 0; ++v)
        if (*v == c)
            return true;
    return false;
}

double TTS::MillisecondsPerUnit(int low, int high, int rate)
{
    // Avoids a division by zero and takes the midpoint, 155 ms.
    if (low == high)
        return (slowMillisecondsPerUnit + fastMillisecondsPerUnit) / 2.0;
    // Weight 0 at low gives 200 ms and 1 at high gives 110 ms. A rate outside the range
    // extrapolates.
    const double weight = static_cast<double>(rate - low) / static_cast<double>(high - low);
    return slowMillisecondsPerUnit + (fastMillisecondsPerUnit - slowMillisecondsPerUnit) * weight;
}

int TTS::EstimateDuration(const String& text, int low, int high, int rate)
{
    int words = 0;
    int syllables = 0;
    bool started = false;
    bool firstVowel = false;

    TextTokenizer tokens(text);
    String token;
    while (tokens.GetNextToken(token))
    {
        const String& word = token; // read-only: indexing never unshares it
        const unsigned long length = word.Length();
        if (length == 0)
            continue;
        ++words;
        unsigned long i = 0;
        while (i < length)
        {
            const bool vowel = IsVowel(word[i]);
            if (!started)
            {
                started = true;
                firstVowel = vowel;
                ++i;
            }
            else if (firstVowel)
            {
                // After a leading vowel, the next consonant closes the syllable: "eat" counts one.
                if (!vowel)
                {
                    ++syllables;
                    started = false;
                }
                ++i;
            }
            else
            {
                ++syllables;
                // Past the consonants, a run of vowels closed by a consonant ends the syllable.
                unsigned long j = i + 1;
                while (j < length && !IsVowel(word[j]))
                    ++j;
                if (j >= length)
                    break;
                while (j < length && IsVowel(word[j]))
                    ++j;
                if (j >= length)
                    break;
                if (j == length - 1)
                {
                    started = false;
                    break;
                }
                // Resumes at the consonant after the vowels. "banana" continues at its second n
                // and ends with 2 syllables, so 3 units with the word itself.
                i = j;
            }
        }
    }

    const int units = words + syllables;
    const int perUnit = static_cast<int>(MillisecondsPerUnit(low, high, rate));
    const int milliseconds = units * perUnit;
    // Short or empty text still gets 900 ms: 4 units at 200 ms make 800 and are raised, while 6
    // make 1200 and stay.
    return milliseconds < floorMilliseconds + 1 ? floorMilliseconds : milliseconds;
}

int TTS::GetMinimumRate()
{
    return minimumRate;
}

int TTS::GetMaximumRate()
{
    return minimumRate + rateStep * numberOfSteps;
}

int TTS::GetRateStep()
{
    return rateStep;
}

TTSImpInterface::VoiceList TTS::GetVoiceList(const String& languageName)
{
    return TTSImp::GetVoiceList(languageName);
}

} // namespace Tesk
