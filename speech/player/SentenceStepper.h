#pragma once

#include "core/containers/VarArray.h"
#include "core/text/String.h"

#include <cstdint>

namespace Tesk
{
class Topic;
class TTS;
} // namespace Tesk
class PhrasePlayer;
class PlayerHost;

/** The phrase player's play chain: for every sentence of a generated exercise, one text spoken, a
    thinking pause, the other text, a repeat pause, then the next sentence, a repeat, a new phrase
    or the end. One sentence is two pool tasks: "Speech Task" speaks the first text and waits the
    thinking pause, "PhrasePlayerSpeechCompleted" speaks the other text and waits the repeat
    pause; each hands on to OnSpeechCompleted, which starts the next step or ends the chain.
    Handlers only start a chain (through the player) and set the player's flags, which the chain
    reads at its checks and its pauses poll.

    The stepper keeps the exercise and everything of the sentence being played; the mode, the
    flags, the settings and the chain mark stay the player's, changed through its locked
    operations, and the player builds each page.

    Ownership: a member of its PhrasePlayer, made and destroyed with it; a chain still running
    when the player goes is a fault of the caller (the application stops play first). The
    speakers are the voice manager's, fetched for every sentence; the stepper never deletes them.
    The speech steps it hands to the pool are owned by their tasks.

    Threads and lock: a handler's thread starts a chain, the pool's threads run its steps. Only
    one step runs at a time, and a chain starts only while the player marks none running, so the
    stepper's own members need no lock and it has none. It takes the player's lock only through
    the player's operations, never while it asks the host, speaks or shows a page.
*/
class SentenceStepper
{
public:
    using SentenceList = Tesk::NonSortableVArray<Tesk::String, Tesk::String>;

    explicit SentenceStepper(PhrasePlayer& owner) : player(owner) {}

    SentenceStepper(const SentenceStepper&) = delete;
    SentenceStepper& operator=(const SentenceStepper&) = delete;

    /** Starts a new phrase: generates an exercise from one of the selected topics (the course's
        topic in mode 2), avoiding a recent first sentence, and plays its first sentence.
        fromChain marks the call by a step that ends the previous sentence; a handler's call is
        refused (logged) while a chain runs. With no topic, an empty generation or a missing
        speaker nothing plays and the chain state is cleared (logged). */
    void PlayNextPhrase(bool fromChain);
    /** Plays sentence index of the exercise (list A and list B) as a new chain started by a
        handler; refused (logged) while a chain runs. */
    void PlayPhrase(const SentenceList& listA, const SentenceList& listB, int index);
    /** "Repeat" while idle: the whole last exercise again, starting with the same language as
        before. Nothing without an exercise. */
    void RepeatPhrase();
    /** The chain's hand-over after stage 1 (first utterance and thinking pause) or 2 (second
        utterance and repeat pause). Pool thread. */
    void OnSpeechCompleted(int stage);

    /** The thinking pause in ms: estimate (of the text still to come) plus the thinking time,
        shortened by a sliding table after a learning-language utterance; with short waits a pause
        of 2251 ms or more loses 2000 ms. */
    static int GetThinkingPause(int estimate, int thinking, bool afterLearningText, bool shortWaits);
    /** The repeat pause in ms: the estimate clamped to 2250..3500 when estimated is set, else
        2250; with short waits 2000 ms less. */
    static int GetRepeatPause(int estimate, bool estimated, bool shortWaits);
    /** The action page's Stop address: while a sentence plays it ends the form dispatcher's
        deferral and is dispatched at once; every other address is dispatched as usual. */
    static Tesk::String GetStopAddress();

    //==============================================================================
    // Chain state

    /** 0 clears the end time; another value is kept only when none is set, so a running course
        keeps its end when play restarts. The value is a millisecond-counter reading. */
    void SetCourseEndTime(std::uint32_t endTime);
    std::uint32_t GetCourseEndTime() const { return courseEndTime; }

    /** Empties the exercise (the module, the topics, the level or the languages changed). */
    void ClearPhrase();
    std::uint64_t GetSentenceCount() const { return sentencesA.GetCount(); }

    /** Whether the utterance being prepared or spoken is the learning-language one. */
    bool IsLearningTurn() const { return learningTurn; }
    void SetLearningTurn(bool learning) { learningTurn = learning; }
    /** Whether the exercise being played comes from a bad-accent topic. */
    bool IsBadAccent() const { return badAccent; }
    void SetBadAccent(bool value) { badAccent = value; }
    /** The position, among the selected topics, of the current phrase's topic. */
    int GetTopicIndex() const { return topicIndex; }

private:
    /** The first task's argument; the task owns and deletes it. */
    struct FirstSpeechStep
    {
        SentenceStepper* stepper = nullptr;
        Tesk::TTS* speaker = nullptr;
        Tesk::String firstText;
        Tesk::String secondText;
        int firstRate = 100;
        int secondRate = 100;
        int firstVolume = 100;
        int thinkingTime = 0;
    };

    /** The second task's argument; the task owns and deletes it. */
    struct SecondSpeechStep
    {
        SentenceStepper* stepper = nullptr;
        Tesk::TTS* speaker = nullptr;
        Tesk::String firstText;  // already spoken
        Tesk::String secondText; // to speak now
        int rate = 100;
        int volume = 100;
    };

    /** The pool task bodies; the argument is a FirstSpeechStep or SecondSpeechStep they delete. */
    static void FirstSpeechTask(void* argument);
    static void SecondSpeechTask(void* argument);

    /** The exercise generated from the mode's topic, its first sentence not a recent one unless
        the retries run out; false (the chain ended, logged) when there is no topic. */
    bool GenerateExercise(PlayerHost& playerHost, SentenceList& listA, SentenceList& listB);
    /** The learning and native topics of the practice: one of the selected topics, drawn at
        random, and the native module's topic at its position; null when none is selected. */
    void ChoosePracticeTopics(PlayerHost& playerHost, Tesk::Topic*& learningTopic, Tesk::Topic*& nativeTopic);
    /** True when no chain runs; otherwise logs that a second one is refused. */
    bool IsIdleForStart();
    void StartSentence(const SentenceList& listA, const SentenceList& listB, int index, bool fromChain);
    /** Whose text the sentence at index starts with: the speaking order, alternating between the
        sentences of an exercise; the learning text first in a bad-accent exercise. */
    void ChooseTurn(PlayerHost& playerHost, int index);
    /** The current pair taken from the lists, and the first step that speaks it. */
    FirstSpeechStep* MakeFirstStep(bool aIsLearning);
    /** Stage 1's end: the other text goes to the pool, or the chain ends on a stop. */
    void SpeakSecondText(PlayerHost* playerHost);
    SecondSpeechStep* MakeSecondStep(const Tesk::String& learningText, const Tesk::String& nativeText);
    /** After the second utterance: the page with both texts and the repeat pause, unless a stop
        came or a single phrase has ended. */
    void FinishSecondText(const SecondSpeechStep& step);
    /** Stage 2's end: the next sentence, the same exercise again, a new phrase or the end. */
    void EndSentence(PlayerHost* playerHost);
    /** Whether a course end time is set and has passed. */
    bool IsCourseTimeUp() const;
    /** Asks whether the expired course goes on; true when it does. Otherwise play stops, the
        chain ends and the home page shows. */
    bool OfferMoreCourseTime(PlayerHost* playerHost);
    /** One of the chain's endings: active, advance, stopRequested, repeatRequested and the chain
        mark cleared, the speaking order given back, the deferral ended; why is logged unless null. */
    void EndChain(const wchar_t* why);
    /** The chain mark cleared (with every request flag too, when clearRequests is set) and the
        deferral ended: off before the chain counts as idle, so that a chain started the moment it
        is cannot have its own turned off by this one's end; whatever the dispatcher still holds
        (nothing with the chain's own lists, where Stop goes at once) is dispatched once it is
        idle. */
    void EndDeferralAndMark(bool clearRequests);
    void RestoreSpeakingOrderOnce();
    /** Waits up to ms, ending early on the player's advance or stop. */
    void Pause(int ms);

    PhrasePlayer& player;

    bool badAccent = false;
    bool learningTurn = true;

    // Fetched for every sentence from the voice manager, which owns them.
    Tesk::TTS* learningSpeaker = nullptr;
    Tesk::TTS* nativeSpeaker = nullptr;
    std::uint32_t courseEndTime = 0; // 0: no end time

    // The exercise, its two parallel sentence lists and the pair being played.
    Tesk::String previousPhrase1;
    Tesk::String previousPhrase2;
    SentenceList sentencesA;
    SentenceList sentencesB;
    unsigned long sentenceIndex = 0; // in both lists
    Tesk::String currentA;
    Tesk::String currentB;

    int topicIndex = 0; // among the selected topics, of the current phrase

    // The speaking order was set for a bad-accent exercise and awaits its restore.
    bool speakingOrderSet = false;
};
