#pragma once

#include "core/config/Settings.h"
#include "core/containers/VarArray.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"

#include <atomic>
#include <cstdint>
#include <memory>

class PlayerHost;
class PlayPageBuilder;
class SentenceStepper;

/** The application's one phrase player: it speaks generated practice sentences, the learning
    text and its translation with a thinking pause between them and a pause for repeating after
    them, at the user's speaking rate and thinking time.

    This class holds the player's state and settings and prepares texts for the synthesiser and for
    the play page. The form handlers and the application only drive it through the flags below;
    the play chain polls them during its pauses. It owns the two parts that do the work: the
    play-page builder (PlayPageBuilder), which writes and shows the pages, and the sentence stepper
    (SentenceStepper), which runs the play chain and keeps the exercise; the calls below that build
    pages or play hand on to them.

    Ownership: a member of the application object, built and destroyed with it; the builder and
    the stepper are made and destroyed with the player. The speakers are the voice manager's; the
    player never deletes them.

    Threads and lock: the form-query thread, pool tasks and the message thread call the accessors.
    The player's re-entrant lock guards the mode, the five state flags, the rate, the thinking time,
    the four shown-page texts and the chain mark, and is held only for the few reads and writes of
    each accessor (for a step operation, across its configuration write too). Everything else (the
    exercise, its position, the previous phrases, the speakers, the course end time, the bad-accent
    flag and whose turn it is) is the stepper's and belongs to the play chain: only one speech step
    runs at a time, and a handler starts a chain only while none runs, so they need no lock. The
    lock is taken outside the configuration store's lock and the string reference-count lock,
    never inside another.
*/
class PhrasePlayer
{
public:
    /** The six state values, read together under the lock. */
    struct PlayerState
    {
        int mode = 0;
        bool active = false;
        bool advance = false;
        bool stopRequested = false;
        bool helpRequested = false;
        bool repeatRequested = false;
    };

    // The play modes.
    static constexpr int singlePhraseMode = 0;
    static constexpr int continuousMode = 1;
    static constexpr int timedCourseMode = 2;

    // Thinking time in milliseconds: its limits and starting value (the setting's), and its step.
    static constexpr int minThinkingTime = Tesk::Settings::thinkingTime.minimum;
    static constexpr int maxThinkingTime = Tesk::Settings::thinkingTime.maximum;
    static constexpr int thinkingTimeStep = 500;
    static constexpr int thinkingTimeSteps = (maxThinkingTime - minThinkingTime) / thinkingTimeStep;
    static constexpr int defaultThinkingTime = Tesk::DefaultNumber(Tesk::Settings::thinkingTime);
    static_assert(minThinkingTime + thinkingTimeStep * thinkingTimeSteps == maxThinkingTime,
                  "the thinking time's range is a whole number of steps");

    /** Mode 0, every flag clear, the learning turn first, the rate a third of the way up the
        speech queue's practice range (off its grid of steps until a limit clamps it), the default
        thinking time, no course end time. */
    PhrasePlayer();
    ~PhrasePlayer();

    PhrasePlayer(const PhrasePlayer&) = delete;
    PhrasePlayer& operator=(const PhrasePlayer&) = delete;

    //==============================================================================
    // Locked accessors

    int GetMode() const;
    PlayerState GetState() const;
    /** The rate; thinkingTimeOut receives the thinking time, both from one read. */
    int GetRateAndThinkingTime(int& thinkingTimeOut) const;
    /** The mode while a chain runs or the play page is in use, else 0: what a suspension must
        bring back. */
    int GetActiveMode() const;
    /** True when no chain runs: active is clear and no chain step is still under way. */
    bool IsIdle() const;

    /** Sets active and clears advance, stopRequested and repeatRequested; the help flag stays. */
    void SetActive(bool isActive);
    /** Ends play: mode 0, stopRequested set, the help flag cleared. */
    void RequestStop();
    /** The may-I-quit question: with no chain running and mode 0 it marks the player to stop and
        answers true; otherwise it changes nothing and answers false. */
    bool RequestStopIfIdle();
    /** Clears active and sets stopRequested to the argument (a suspension stops play); a pending
        stop of a running chain is never cleared. */
    void SetStopRequested(bool stop);
    /** Sets repeatRequested; a repeat also ends a waiting pause (advance). */
    void SetRepeat(bool repeat);
    void SetAdvance(bool value);
    void SetHelpRequested(bool value);
    /** Disables all tabs (through the host; none without one), then sets the mode. */
    void SetMode(int newMode);
    /** What ends a pause: advance or stopRequested. */
    bool ShouldStopWaiting() const;

    //==============================================================================
    // Settings. Each step holds the lock throughout and saves the new value
    // (Tesk::Settings::percentageSpeed or thinkingTime, as decimal text) before it returns. A value outside
    // its range is first clamped into it. templateChanged tells the caller that the play page's
    // template changes with the new value (a limit was reached or left, or the value was clamped),
    // so the page must be rebuilt.

    void SpeakSlower(bool& templateChanged);
    void SpeakFaster(bool& templateChanged);
    void LessThinkingTime(bool& templateChanged);
    void MoreThinkingTime(bool& templateChanged);
    /** Stores the rate as given, unclamped (the course settings choose it), and saves it. */
    void SetRate(int newRate);

    /** Reads both settings (missing ones read as the table's defaults, which are written back).
        Loaded values are not clamped: the next step clamps them. Called once at start-up, before
        any phrase plays; without a configuration store (the host's) it changes nothing. */
    void LoadSettings();

    //==============================================================================
    // Pages and play

    /** The application side the play pages ask, and the player's settings and tabs go to; set
        once before the first page, not owned. Without one the subtitles stay empty (logged) and
        the language names blank; no setting is stored or read and no tab changes. The play page
        is read and shown by the form dispatcher's page helpers, with or without a host. */
    void SetHost(PlayerHost* playerHost) { host.store(playerHost); }
    PlayerHost* GetHost() const { return host.load(); }

    /** The name of the play template for the state's mode and the current rate and thinking
        time; a bad-accent practice has its own. */
    Tesk::String ChoosePlayTemplate(const PlayerState& state);
    /** The template's text with its subtitle box filled for the state's mode and every visible
        text translated; empty (and logged) when the template cannot be read. */
    Tesk::String BuildSubtitles(const Tesk::String& templateName, const PlayerState& state);
    /** Remembers the texts (an empty one keeps the last), then writes and shows the play page
        with the first text in place of the first placeholder and the second in place of the
        second, each after its language's name. In mode 0 a shown second text turns "Ready" into
        "Play". */
    void BuildPlayPage(const Tesk::String& firstText, const Tesk::String& secondText,
                       const Tesk::String& firstLanguage, const Tesk::String& secondLanguage);
    /** Builds the play page again from the remembered texts (its template changed). */
    void RefreshPlayPage();
    /** Shows the play page before play starts, placeholders kept and "Ready" as "Play": clears
        active and stopRequested and sets helpRequested. */
    void ShowPlayPage();
    /** Starts a new phrase: generates an exercise from one of the selected topics (the course's
        topic in mode 2), avoiding a recent first sentence, and plays its first sentence. Called by
        a handler after SetActive(true); the chain starts later phrases itself. With no topic, an
        empty generation or a missing speaker nothing plays and the chain state is cleared
        (logged). */
    void PlayNextPhrase();

    //==============================================================================
    // The play chain, run by the sentence stepper (see SentenceStepper).

    using SentenceList = Tesk::NonSortableVArray<Tesk::String, Tesk::String>;

    /** Plays sentence index of the exercise (list A and list B) as a new chain started by a
        handler; refused (logged) while a chain runs. */
    void PlayPhrase(const SentenceList& listA, const SentenceList& listB, int index);
    /** "Repeat" while idle: the whole last exercise again, starting with the same language as
        before. Nothing without an exercise. */
    void RepeatPhrase();
    /** The action page's Stop address: while a sentence plays it ends the form dispatcher's
        deferral and is dispatched at once; every other address is dispatched as usual. */
    static Tesk::String GetStopAddress();

    //==============================================================================
    // Play chain state (the stepper's; no lock)

    /** 0 clears the end time; another value is kept only when none is set, so a running course
        keeps its end when play restarts. The value is a millisecond-counter reading. */
    void SetCourseEndTime(std::uint32_t endTime);
    std::uint32_t GetCourseEndTime() const;

    /** Empties the exercise (the module, the topics, the level or the languages changed). */
    void ClearPhrase();
    std::uint64_t GetSentenceCount() const;

    /** Whether the utterance being prepared or spoken is the learning-language one; a lesson sets
        it before timed course play starts. */
    bool IsLearningTurn() const;
    void SetLearningTurn(bool learning);
    /** Whether the exercise being played comes from a bad-accent topic. */
    bool IsBadAccent() const;
    void SetBadAccent(bool value);
    /** The position, among the selected topics, of the current phrase's topic. */
    int GetTopicIndex() const;

    //==============================================================================
    // Text preparation. Case-sensitive, on wide text; no player state is used. Languages are
    // English language names.

    /** Removes the word-class marks: " (S)", " (P)" and " (PL!)" for English, then " (M)" and
        " (F)" for every language. Returns the changed text. */
    static Tesk::String& RemoveWordMarks(Tesk::String& text, const Tesk::String& language);

    /** The text as the voice of language must say it: bracketed and braced parts cut out, dashes
        as blanks, "(n)" and "(v)" removed, then the word marks. An opening bracket or brace
        without its closing mark is cut to the end of the text. */
    static Tesk::String PrepareTextForSpeech(const Tesk::String& text, const Tesk::String& language);

    /** The text as the play page shows it: " (PL!)" and braced parts removed, dashes as blanks,
        the word marks when removeMarks is set, and for Spanish the first "sále" as "sale".
        Bracketed parts, "(n)" and "(v)" stay. */
    static Tesk::String& PrepareTextForDisplay(Tesk::String& text, const Tesk::String& language,
                                               bool removeMarks);

private:
    // The stepper changes the chain mark and the flags through the locked operations below.
    friend class SentenceStepper;

    void SaveSetting(const Tesk::Setting& setting, int value);

    /** Whether the chain mark is set: a chain runs. */
    bool IsChainRunning() const;
    /** Marks the chain running and active, clears advance, stopRequested and repeatRequested and
        forgets the shown texts; false, changing nothing, when a stop is pending for a chain that
        hands on. */
    bool BeginSentence(bool fromChain);
    /** Clears active, advance, stopRequested and repeatRequested. */
    void ClearRequests();
    /** Clears the chain mark, and with clearRequests the four flags of ClearRequests too, in one
        hold of the lock. */
    void EndChainState(bool clearRequests);

    mutable Tesk::CritSection lock; // re-entrant, unnamed

    int mode GUARDED_BY(lock) = singlePhraseMode;
    bool active GUARDED_BY(lock) = false;
    bool advance GUARDED_BY(lock) = false;
    bool stopRequested GUARDED_BY(lock) = false;
    bool helpRequested GUARDED_BY(lock) = false; // the play page is in use although no chain runs
    bool repeatRequested GUARDED_BY(lock) = false;

    int rate GUARDED_BY(lock);
    int thinkingTime GUARDED_BY(lock) = defaultThinkingTime;

    // What the play page last showed, to rebuild it.
    Tesk::String shownTextA GUARDED_BY(lock);
    Tesk::String shownTextB GUARDED_BY(lock);
    Tesk::String shownLanguageA GUARDED_BY(lock);
    Tesk::String shownLanguageB GUARDED_BY(lock);

    // Set when a sentence starts, cleared only by the chain's endings. It keeps IsIdle false for
    // the whole chain (the bad-accent repeat pause too, where active is clear), so that no second
    // chain starts, and keeps a pending stop from being cleared.
    bool chainRunning GUARDED_BY(lock) = false;

    std::atomic<PlayerHost*> host{nullptr};

    // Made with the player; they keep a reference to it.
    const std::unique_ptr<PlayPageBuilder> pages;
    const std::unique_ptr<SentenceStepper> stepper;
};
