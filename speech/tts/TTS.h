#pragma once

#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "core/threads/Event.h"
#include "core/threads/Thread.h"
#include "speech/tts/TTSImpInterface.h"

namespace Tesk
{

/** The speaker of one course language, and the one queue through which everything the
    application says is spoken.

    Speak queues an utterance on the process-wide queue, waits until the speech thread has handed
    that very item to the platform (each item carries its own hand-over), then sleeps the estimated
    speaking time, so the caller gets control back about when the voice has finished. The speech
    thread serves the queue in order, one item at a time, across all languages.

    Speak blocks its caller and is never called on the message thread; without a speech thread
    (before Start, after Stop or a failed Start) it returns at once. Stop deletes the items still
    queued unspoken and releases their callers. The queue lock "TTS::queueSection" guards the
    queue and the speech thread pointer only; it is never held while anybody waits or while the
    platform is called.

    A TTS object belongs to the voice manager; its rate range and voice are set on the thread that
    asks for it. Delete TTS objects only after Stop.
*/
class TTS
{
public:
    /** One queued utterance; owned by the queue until the speech thread takes it. */
    struct SpeechItem
    {
        /** What the caller waits on: set once the item is handed over, or once Stop has deleted it
            unspoken (spoken then stays false). Lives in the caller's frame. */
        struct HandOver
        {
            Event done{true};
            bool spoken = false;
        };

        String text;
        int rate = 100;
        int volume = 100;
        int postDelayMs = 0;
        TTSImpInterface* imp = nullptr; // not owned
        HandOver* handOver = nullptr;   // not owned
    };

    /** The worker that hands the queued items to the platform; "SpeechThread". */
    class SpeechThread : public Thread
    {
    public:
        SpeechThread();
        ~SpeechThread() override;

    protected:
        ErrorInfo* Run(bool& stop) override;
    };

    using TraceCallback = void (*)(const String& line);

    explicit TTS(const String& language);
    ~TTS();
    TTS(const TTS&) = delete;
    TTS& operator=(const TTS&) = delete;

    /** Speaks text at rate (0..200) and volume (0..100); returns after the hand-over and the
        estimated speaking time, or at once when there is no speech thread or Stop dropped it. */
    void Speak(const String& text, int rate, int volume);
    /** Makes the named voice current; null, or "Voice not available: " + name (caller owns it). */
    [[nodiscard]] ErrorInfo* SelectVoice(const String& voiceName);
    /** The range the estimate reads rates against: (100, 100) for the native language. */
    void SetRateRange(int low, int high);
    int GetRateLow() const { return rateLow; }
    int GetRateHigh() const { return rateHigh; }
    const String& GetLanguage() const { return language; }

    /** Creates and starts the speech thread (nothing when it runs); a failure is logged. */
    static void Start();
    /** Deletes the queued items unspoken (their callers return), stops the speech thread and
        waits for its end. */
    static void Stop();
    static bool IsRunning();

    /** Estimated speaking time in milliseconds, never below 900: words plus syllables, times
        a time per unit that falls from 200 ms at low to 110 ms at high (155 when they are equal). */
    static int EstimateDuration(const String& text, int low, int high, int rate);
    /** The time per unit of the estimate at rate over low..high, before it is cut to whole ms. */
    static double MillisecondsPerUnit(int low, int high, int rate);
    static bool IsVowel(wchar_t c);

    static int GetMinimumRate();
    static int GetMaximumRate();
    static int GetRateStep();

    /** The voices installed now for the language. */
    static TTSImpInterface::VoiceList GetVoiceList(const String& language);

    /** Receives one line for every utterance handed over; null for none. */
    static void SetTraceCallback(TraceCallback callback);
    /** False: the synthesiser reads no commands embedded in the text. */
    static bool SupportsEmbeddedCommands() { return false; }

    /** Items waiting on the queue (for tests). */
    static std::uint64_t QueuedCount();

private:
    String language;
    int rateLow = 100;
    int rateHigh = 100;
    TTSImpInterface* imp; // owned
};

} // namespace Tesk
