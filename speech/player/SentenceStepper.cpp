/*
 * Plays an exercise sentence by sentence as a chain of pool tasks. StartSentence queues the first
 * text; its task leaves a pause for thinking and queues the second text, whose end leads to the
 * next sentence, a repeat, a new phrase or the end of the chain. The lists, the index and
 * learningTurn stay in the stepper between tasks, so only one chain may run at a time and starts
 * from outside check for that first. learningTurn says whose text is in hand and flips halfway
 * through each sentence. Every ending passes through EndDeferralAndMark, which releases the
 * requests held back during speech.
 */
#include "speech/player/SentenceStepper.h"

#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "core/threads/ThreadPool.h"
#include "core/util/MillisecondCounter.h"
#include "core/util/Random.h"
#include "core/util/Url.h"
#include "course/languages/CourseLanguages.h"
#include "course/model/Element.h"
#include "course/model/Module.h"
#include "course/model/Topic.h"
#include "shell/forms/WebFormHandler.h"
#include "speech/player/PhrasePlayer.h"
#include "speech/player/PlayerHost.h"
#include "speech/tts/TTS.h"

#include <cstdint>

namespace
{

void LogChain(const wchar_t* text)
{
    Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(Tesk::String(text));
    Tesk::LogError(error);
}

// Rates and volumes of the two languages, and the bad-accent exercise's own.
constexpr int nativeRate = 100;
constexpr int learningVolume = 100;
constexpr int nativeVolume = 75;
// Rate at which the learning speaker says the phrase properly after the native speaker's
// bad-accent version.
constexpr int correctedRate = 60;
constexpr int badAccentThinkingTime = 8000;

// A new phrase whose first sentence repeats a recent one is generated again, this many times.
constexpr int duplicateRetries = 12;

// The rate range the speaking-time estimates are read against.
constexpr int estimateLow = 7;
constexpr int estimateHigh = 103;

// Short waits take 2000 ms only from pauses of at least 2251 ms: 2251 becomes 251, while 2250
// stays whole. The saving can therefore never make a thinking pause negative.
constexpr int shortWaitThreshold = 2251;
constexpr int shortWaitSaving = 2000;
constexpr int shortestRepeatPause = 2250;
constexpr int longestRepeatPause = 3500;

// Put after a revealed second text while further sentences of the exercise follow.
const wchar_t* const moreToCome = L" _ _ _ _ ";

/** Whether the host's window side asks for short pauses; never without a host. */
bool ShortWaits(PlayerHost* playerHost)
{
    return playerHost != nullptr && playerHost->WantsShortWaits();
}

// Callback for PollUntil. The void pointer loses its type, so it must be the PhrasePlayer that
// Pause hands over.
bool StopWaiting(void* player)
{
    return static_cast<const PhrasePlayer*>(player)->ShouldStopWaiting();
}

/** While a sentence plays the form dispatcher defers with the Stop address as its one flush
    address: Stop ends the deferral and goes at once, every other address is dispatched as usual. */
void LetOnlyStopThrough()
{
    Tesk::VArray<Tesk::String, Tesk::String> none;
    Tesk::VArray<Tesk::String, Tesk::String> flush;
    flush.Add(SentenceStepper::GetStopAddress());
    Tesk::WebFormHandler::SetDeferralLists(none, none, none, flush);
}

/** Hands a speech step to the pool; when it cannot, the step is deleted, the failure logged and
    false returned. */
template <typename Step>
bool RunOnPool(PlayerHost& playerHost, const wchar_t* name, void (*task)(void*), Step* step)
{
    // From a successful hand-over on, the step belongs to its task, which deletes it, possibly
    // before this function returns. Callers must not touch the step afterwards, whatever the
    // result.
    Tesk::ErrorInfo* error = playerHost.GetThreadPool().RunTask(Tesk::String(name), task, step, nullptr);
    if (error == nullptr)
        return true;
    // The task will not run, so nobody else would free the step. The deletion is done here, where
    // its real type is still known, because the pool sees only a void pointer.
    delete step;
    Tesk::LogError(error);
    return false;
}

} // namespace

//==============================================================================
int SentenceStepper::GetThinkingPause(int estimate, int thinking, bool afterLearningText, bool shortWaits)
{
    // The estimate is the speaking time of the text still to come, so the learner has time to say
    // it as well as to think. One reduction at most applies, the highest that fits: 3000 + 4000 =
    // 7000 falls in the 5001 step and gives 5500, or 3500 with short waits.
    int pause = estimate + thinking;
    if (afterLearningText)
    {
        // The native text is easier to anticipate the longer it is.
        if (pause >= 10001)
            pause -= 3000;
        else if (pause >= 7001)
            pause -= 2000;
        else if (pause >= 5001)
            pause -= 1500;
        else if (pause >= 3501)
            pause -= 1000;
        else if (pause >= 1501)
            pause -= 500;
    }
    if (shortWaits && pause >= shortWaitThreshold)
        pause -= shortWaitSaving;
    return pause;
}

// The pause after the second text. An estimate is held between 2250 and 3500: 1200 gives 2250,
// 3000 stays 3000, 5000 gives 3500. Short waits then take 2000 without a threshold check, because
// the result cannot fall below 250.
int SentenceStepper::GetRepeatPause(int estimate, bool estimated, bool shortWaits)
{
    int pause = shortestRepeatPause;
    if (estimated)
    {
        pause = estimate;
        if (pause < shortestRepeatPause + 1)
            pause = shortestRepeatPause;
        if (pause > longestRepeatPause)
            pause = longestRepeatPause;
    }
    if (shortWaits)
        pause -= shortWaitSaving;
    return pause;
}

// The label is translated and URL-encoded, since the Stop button sends its visible text as the
// decision; with the label "Stop" the address ends in Decision=Stop. LetOnlyStopThrough relies on
// this matching what the page sends.
Tesk::String SentenceStepper::GetStopAddress()
{
    Tesk::String stop = Tesk::Translate(Tesk::String(L"Stop"));
    Tesk::String address(L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=");
    address << Tesk::URLEncode(stop);
    return address;
}

void SentenceStepper::Pause(int ms)
{
    // A negative value must not reach the cast below: -1 would become a wait of 4294967295 ms.
    if (ms <= 0)
        return;
    Tesk::PollUntil(static_cast<std::uint32_t>(ms), &player, StopWaiting);
}

//==============================================================================
void SentenceStepper::SetCourseEndTime(std::uint32_t endTime)
{
    // Zero removes the limit. Another value counts only while no limit is set, so a limit already
    // running is not moved by a later call; to replace it, clear it with zero first.
    if (endTime == 0)
        courseEndTime = 0;
    else if (courseEndTime == 0)
        courseEndTime = endTime;
}

// With empty lists RepeatPhrase has nothing to play. The two remembered first sentences stay, so
// the next phrase is still kept from repeating them.
void SentenceStepper::ClearPhrase()
{
    sentencesA.RemoveAll();
    sentencesB.RemoveAll();
}

//==============================================================================
void SentenceStepper::RestoreSpeakingOrderOnce()
{
    // The flag pairs each SetSpeakingOrder(0) of a bad-accent exercise with a single restore.
    // Several endings may call this one after another; without the flag, a second call could
    // restore an order that this class never replaced.
    if (!speakingOrderSet)
        return;
    speakingOrderSet = false;
    if (PlayerHost* playerHost = player.GetHost())
        playerHost->RestoreSpeakingOrder();
}

// Ends the chain from whichever step it has reached. A null reason logs nothing: it stands for an
// ordinary stop or for a failure that was logged where it happened, as in RunOnPool.
void SentenceStepper::EndChain(const wchar_t* why)
{
    if (why != nullptr)
        LogChain(why);
    // Restored before the deferred requests go out: one of them may start practice with a speaking
    // order of its own, which a later restore would undo.
    RestoreSpeakingOrderOnce();
    EndDeferralAndMark(true);
}

// The order matters. Deferral stops first, then the chain is marked as ended, and only then are
// the held requests dispatched, so that a held request to play finds the player idle instead of
// being refused by IsIdleForStart.
void SentenceStepper::EndDeferralAndMark(bool clearRequests)
{
    Tesk::WebFormHandler::StopDeferring();
    player.EndChainState(clearRequests);
    Tesk::WebFormHandler::DispatchDeferred();
}

//==============================================================================
void SentenceStepper::PlayNextPhrase(bool fromChain)
{
    // A call from the chain skips the check, because its own chain still counts as running and
    // would refuse itself.
    if (!fromChain && !IsIdleForStart())
        return;
    PlayerHost* playerHost = player.GetHost();
    if (playerHost == nullptr)
    {
        EndChain(L"Phrase player: no application to play for");
        return;
    }

    Tesk::FixedElement::ChooseDefaultGender();
    SentenceList listA;
    SentenceList listB;
    // On false GenerateExercise has already logged the reason and ended the chain; ending it again
    // here would dispatch deferred requests twice.
    if (!GenerateExercise(*playerHost, listA, listB))
        return;
    if (listA.GetCount() == 0 || listB.GetCount() == 0)
    {
        EndChain(L"Phrase player: the topic generated no sentence");
        return;
    }
    // Set once for the whole exercise; every ending and the end of each sentence give it back.
    if (badAccent && !speakingOrderSet)
    {
        playerHost->SetSpeakingOrder(0);
        speakingOrderSet = true;
    }
    // The first sentences of the last two generated phrases are kept for the duplicate check.
    // listA is known to have an element by now.
    previousPhrase2 = previousPhrase1;
    previousPhrase1 = listA[0];
    StartSentence(listA, listB, 0, fromChain);
}

// Fills both lists from a freshly chosen topic. Attempts run from 0 to 12, thirteen generations at
// most, and the last is accepted even if it repeats, so a topic with few sentences still plays.
// Lists left empty also come back as true; PlayNextPhrase deals with them.
bool SentenceStepper::GenerateExercise(PlayerHost& playerHost, SentenceList& listA, SentenceList& listB)
{
    for (int attempt = 0;; ++attempt)
    {
        listA.RemoveAll();
        listB.RemoveAll();

        Tesk::Topic* learningTopic = nullptr;
        Tesk::Topic* nativeTopic = nullptr;
        if (player.GetMode() == PhrasePlayer::timedCourseMode)
            playerHost.GetCourseTopics(learningTopic, nativeTopic);
        else
            ChoosePracticeTopics(playerHost, learningTopic, nativeTopic);
        if (learningTopic == nullptr)
        {
            EndChain(L"Phrase player: no topic to play");
            return false;
        }

        // Set anew on each attempt, because a retry may choose another topic. The speakers, rates,
        // pauses and turn of the whole exercise depend on it.
        badAccent = dynamic_cast<Tesk::BadAccentTopic*>(learningTopic) != nullptr;
        // One topic object can serve both languages, when one of them is English; the generator
        // then gets null instead of the same topic twice.
        learningTopic->Generate(listA, listB, nativeTopic != learningTopic ? nativeTopic : nullptr);
        const Tesk::String first = listA.GetCount() > 0 ? listA[0] : Tesk::String();

        // The current list is checked beside the two remembered sentences because PlayPhrase
        // replaces the list without recording its first sentence in previousPhrase1.
        const bool duplicate = (sentencesA.GetCount() > 0 && sentencesA[0] == first) ||
                               first == previousPhrase1 || first == previousPhrase2;
        if (!duplicate || attempt >= duplicateRetries)
            return true;
    }
}

// Leaves both topics null when nothing is selected, which GenerateExercise reports as having no
// topic to play. The native topic alone may stay null, when its module is absent or too short.
void SentenceStepper::ChoosePracticeTopics(PlayerHost& playerHost, Tesk::Topic*& learningTopic,
                                           Tesk::Topic*& nativeTopic)
{
    Tesk::Module* learningModule = nullptr;
    Tesk::Module* nativeModule = nullptr;
    playerHost.GetPracticeModules(learningModule, nativeModule);
    const unsigned long selected =
        learningModule != nullptr ? learningModule->GetSelectedTopics().GetCount() : 0;
    if (selected == 0)
        return;
    topicIndex = selected < 2 ? 0 : static_cast<int>(Tesk::Random(static_cast<unsigned int>(selected - 1)));
    // topicIndex counts within the selection, position within the module: with topics 2 and 5
    // selected, index 1 gives position 5. The same position is used in both modules, so their
    // topic lists must run in parallel.
    const int position = learningModule->GetSelectedTopics()[static_cast<unsigned long>(topicIndex)];
    if (position >= 0 && static_cast<unsigned long>(position) < learningModule->GetTopics().GetCount())
        learningTopic = learningModule->GetTopics()[static_cast<unsigned long>(position)];
    if (nativeModule != nullptr && position >= 0 &&
        static_cast<unsigned long>(position) < nativeModule->GetTopics().GetCount())
        nativeTopic = nativeModule->GetTopics()[static_cast<unsigned long>(position)];
}

bool SentenceStepper::IsIdleForStart()
{
    if (!player.IsChainRunning())
        return true;
    LogChain(L"Phrase player: a chain is running; no second one starts");
    return false;
}

// Plays given lists from a chosen sentence, without generating anything. badAccent keeps its value
// from the last generated exercise.
void SentenceStepper::PlayPhrase(const SentenceList& listA, const SentenceList& listB, int index)
{
    if (IsIdleForStart())
        StartSentence(listA, listB, index, false);
}

void SentenceStepper::RepeatPhrase()
{
    // A running chain may be replacing the exercise: the lists are read only once none runs.
    if (!IsIdleForStart())
        return;
    if (sentencesA.GetCount() == 0 || sentencesB.GetCount() == 0)
        return;
    PlayerHost* playerHost = player.GetHost();
    // In alternating order a finished sentence leaves learningTurn flipped, and ChooseTurn keeps
    // it as it is at index 0. Flipping it back here makes the repeat start with the same language
    // as before.
    if (playerHost != nullptr && playerHost->GetSpeakingOrder() == 2)
        learningTurn = !learningTurn;
    const SentenceList listA = sentencesA;
    const SentenceList listB = sentencesB;
    StartSentence(listA, listB, 0, false);
}

// Entry point of each sentence, for outside starts and for the running chain. The host, the index
// in both lists and both speakers are checked before BeginSentence, and the stepper's lists and
// speakers change only after it agrees.
void SentenceStepper::StartSentence(const SentenceList& listA, const SentenceList& listB, int index,
                                    bool fromChain)
{
    PlayerHost* playerHost = player.GetHost();
    if (playerHost == nullptr)
    {
        EndChain(L"Phrase player: no application to play for");
        return;
    }
    if (index < 0 || static_cast<unsigned long>(index) >= listA.GetCount() ||
        static_cast<unsigned long>(index) >= listB.GetCount())
    {
        EndChain(L"Phrase player: no such sentence in the exercise");
        return;
    }
    const Tesk::String learningLanguage = playerHost->GetLearningLanguage();
    const Tesk::String nativeLanguage = playerHost->GetNativeLanguage();
    Tesk::TTS* learning = playerHost->GetSpeaker(learningLanguage);
    Tesk::TTS* native = playerHost->GetSpeaker(nativeLanguage);
    if (learning == nullptr || native == nullptr)
    {
        EndChain(L"Phrase player: no speaker for a language of the course");
        return;
    }
    if (!player.BeginSentence(fromChain))
    {
        EndChain(nullptr);
        return;
    }

    playerHost->RecordUsage(Tesk::String(L"Play"), Tesk::String());
    learningSpeaker = learning;
    nativeSpeaker = native;
    // The chain passes the member lists themselves for a next or repeated sentence; comparing
    // addresses avoids assigning a list to itself.
    if (&listA != &sentencesA)
        sentencesA = listA;
    if (&listB != &sentencesB)
        sentencesB = listB;
    sentenceIndex = static_cast<unsigned long>(index);
    ChooseTurn(*playerHost, index);
    LetOnlyStopThrough();

    FirstSpeechStep* step = MakeFirstStep(Tesk::LearningIsListA(learningLanguage));
    // Before the learning text is heard the page shows nothing of it; the native text shows at once.
    if (learningTurn)
        player.BuildPlayPage(Tesk::String(), Tesk::String(), learningLanguage, nativeLanguage);
    else
        player.BuildPlayPage(step->firstText, Tesk::String(), nativeLanguage, learningLanguage);

    // The page above reads step->firstText and so has to be built before this hand-over, after
    // which the step may already be deleted.
    if (!RunOnPool(*playerHost, L"Speech Task", FirstSpeechTask, step))
        EndChain(nullptr);
}

// In alternating order the turn changes per exercise, not per sentence. Say two sentences start
// with learningTurn true: SpeakSecondText flips it to false, index 1 flips it back to true, the
// second half leaves false, and the next exercise keeps that at index 0 and starts with the native
// language.
void SentenceStepper::ChooseTurn(PlayerHost& playerHost, int index)
{
    if (badAccent)
    {
        learningTurn = true;
        return;
    }
    const int order = playerHost.GetSpeakingOrder();
    if (order == 0)
        learningTurn = true;
    else if (order == 1)
        learningTurn = false;
    else if (sentencesA.GetCount() >= 2 && index != 0)
        learningTurn = !learningTurn;
}

// Copies the sentence pair into currentA and currentB, which SpeakSecondText reads later, and
// prepares the first text. secondRate serves only the estimate of the thinking pause; the rate
// really spoken is set in MakeSecondStep.
SentenceStepper::FirstSpeechStep* SentenceStepper::MakeFirstStep(bool aIsLearning)
{
    currentA = sentencesA[sentenceIndex];
    currentB = sentencesB[sentenceIndex];
    int thinking = 0;
    const int userRate = player.GetRateAndThinkingTime(thinking);
    const Tesk::String& learningText = aIsLearning ? currentA : currentB;
    const Tesk::String& nativeText = aIsLearning ? currentB : currentA;

    auto* step = new FirstSpeechStep;
    step->stepper = this;
    // In a bad-accent exercise the native speaker reads the learning text, which produces the
    // accent. ChooseTurn has set learningTurn to true there, so firstText is the learning text.
    step->speaker = learningTurn && !badAccent ? learningSpeaker : nativeSpeaker;
    step->firstText = learningTurn ? learningText : nativeText;
    step->secondText = learningTurn ? nativeText : learningText;
    if (badAccent)
    {
        step->firstRate = nativeRate;
        step->secondRate = nativeRate;
        step->firstVolume = nativeVolume;
        step->thinkingTime = badAccentThinkingTime;
    }
    else if (learningTurn)
    {
        step->firstRate = userRate;
        step->secondRate = nativeRate;
        step->firstVolume = learningVolume;
        step->thinkingTime = thinking;
    }
    else
    {
        step->firstRate = nativeRate;
        step->secondRate = userRate;
        step->firstVolume = nativeVolume;
        step->thinkingTime = thinking;
    }
    return step;
}

//==============================================================================
void SentenceStepper::FirstSpeechTask(void* argument)
{
    auto* step = static_cast<FirstSpeechStep*>(argument);
    SentenceStepper& stepper = *step->stepper;
    PhrasePlayer& player = stepper.player;
    step->speaker->Speak(PhrasePlayer::PrepareTextForSpeech(step->firstText, step->speaker->GetLanguage()),
                         step->firstRate, step->firstVolume);

    // After a stop the page and the pause are skipped, but OnSpeechCompleted still runs below:
    // SpeakSecondText sees the stop and ends the chain. Returning early would leave the chain
    // marked as running.
    if (!player.GetState().stopRequested)
    {
        PlayerHost* playerHost = player.GetHost();
        const Tesk::String learningLanguage = playerHost->GetLearningLanguage();
        const Tesk::String nativeLanguage = playerHost->GetNativeLanguage();
        if (stepper.learningTurn)
            player.BuildPlayPage(step->firstText, Tesk::String(), learningLanguage, nativeLanguage);

        const int estimate =
            Tesk::TTS::EstimateDuration(step->secondText, estimateLow, estimateHigh,
                                        stepper.learningTurn ? nativeRate : step->secondRate);
        // The wait ends early when the player says so. In a bad-accent exercise with a 2000 ms
        // estimate, 2000 + 8000 = 10000 is reduced to 8000, or 6000 with short waits.
        stepper.Pause(GetThinkingPause(estimate, step->thinkingTime, stepper.learningTurn,
                                       ShortWaits(player.GetHost())));
        // Cleared so that a request to advance made during this pause does not carry over into the
        // second half of the sentence.
        player.SetAdvance(false);
    }
    // This queues the second text, which may start on another pool thread before the line below
    // runs. The second task has a step of its own, so deleting this one does not disturb it.
    stepper.OnSpeechCompleted(1);
    delete step;
}

void SentenceStepper::SecondSpeechTask(void* argument)
{
    auto* step = static_cast<SecondSpeechStep*>(argument);
    SentenceStepper& stepper = *step->stepper;
    step->speaker->Speak(PhrasePlayer::PrepareTextForSpeech(step->secondText, step->speaker->GetLanguage()),
                         step->rate, step->volume);
    stepper.FinishSecondText(*step);
    stepper.OnSpeechCompleted(2);
    delete step;
}

// Reveals a learning text that was spoken second and leaves the pause before whatever follows.
// After a stop it does nothing, since EndSentence then ends the chain.
void SentenceStepper::FinishSecondText(const SecondSpeechStep& step)
{
    const PhrasePlayer::PlayerState state = player.GetState();
    if (state.stopRequested)
        return;
    // A bad-accent exercise waits out its repeat pause inactive, every request cleared; the chain
    // mark keeps a second chain out meanwhile.
    if (badAccent)
        player.ClearRequests();
    const bool last = sentenceIndex + 1 >= sentencesA.GetCount();
    if (learningTurn)
    {
        // With the native text first, the learning text appears only now, after it was heard. In
        // the other order SpeakSecondText has already shown the translation.
        PlayerHost* playerHost = player.GetHost();
        Tesk::String shown = step.secondText;
        if (!last)
            shown << moreToCome;
        player.BuildPlayPage(step.firstText, shown, playerHost->GetNativeLanguage(),
                             playerHost->GetLearningLanguage());
    }
    // Nothing follows the last sentence in single phrase mode, so a pause would only delay the end
    // of the chain.
    if (state.mode == PhrasePlayer::singlePhraseMode && last)
        return;
    const bool estimated = learningTurn || state.mode == PhrasePlayer::timedCourseMode;
    int thinking = 0;
    const int userRate = player.GetRateAndThinkingTime(thinking);
    // Outside bad-accent exercises both choices are the learning text, which is why the user's
    // rate is used: it is second when learningTurn is true and first otherwise.
    const int estimate = estimated
                             ? Tesk::TTS::EstimateDuration(learningTurn ? step.secondText : step.firstText,
                                                           estimateLow, estimateHigh, userRate)
                             : 0;
    Pause(GetRepeatPause(estimate, estimated, ShortWaits(player.GetHost())));
}

//==============================================================================
void SentenceStepper::OnSpeechCompleted(int stage)
{
    if (stage == 1)
        SpeakSecondText(player.GetHost());
    else
        EndSentence(player.GetHost());
}

void SentenceStepper::SpeakSecondText(PlayerHost* playerHost)
{
    if (player.GetState().stopRequested)
    {
        EndChain(nullptr);
        return;
    }
    // From here until the end of the sentence learningTurn describes the second text. A bad-accent
    // exercise has false here although the learning speaker talks next, so MakeSecondStep tests
    // badAccent first.
    learningTurn = !learningTurn;

    const Tesk::String learningLanguage = playerHost->GetLearningLanguage();
    // The lists are ordered A and B, not learning and native; which is which depends on the
    // learning language. When A is not the learning side, currentB holds the learning text.
    const bool aIsLearning = Tesk::LearningIsListA(learningLanguage);
    const Tesk::String& learningText = aIsLearning ? currentA : currentB;
    const Tesk::String& nativeText = aIsLearning ? currentB : currentA;
    SecondSpeechStep* step = MakeSecondStep(learningText, nativeText);

    if (!learningTurn)
    {
        // The translation is revealed while it is spoken.
        Tesk::String shown = nativeText;
        if (sentenceIndex + 1 < sentencesA.GetCount())
            shown << moreToCome;
        player.BuildPlayPage(learningText, shown, learningLanguage, playerHost->GetNativeLanguage());
    }

    if (!RunOnPool(*playerHost, L"PhrasePlayerSpeechCompleted", SecondSpeechTask, step))
        EndChain(nullptr);
}

// Prepares the second text, with learningTurn already flipped. A bad-accent exercise says the
// learning text again, this time with the learning speaker at the corrected rate, instead of
// speaking the translation.
SentenceStepper::SecondSpeechStep* SentenceStepper::MakeSecondStep(const Tesk::String& learningText,
                                                                   const Tesk::String& nativeText)
{
    int thinking = 0;
    const int userRate = player.GetRateAndThinkingTime(thinking);

    auto* step = new SecondSpeechStep;
    step->stepper = this;
    if (badAccent)
    {
        step->speaker = learningSpeaker;
        step->firstText = nativeText;
        step->secondText = learningText;
        step->rate = correctedRate;
        step->volume = learningVolume;
    }
    else
    {
        step->speaker = learningTurn ? learningSpeaker : nativeSpeaker;
        step->firstText = learningTurn ? nativeText : learningText;
        step->secondText = learningTurn ? learningText : nativeText;
        step->rate = learningTurn ? userRate : nativeRate;
        step->volume = learningTurn ? learningVolume : nativeVolume;
    }
    return step;
}

// Decides what follows a sentence, in this order: a stop or a finished single phrase, expired
// course time, the next sentence, a requested repeat, a new phrase. Continuations queue a new pool
// task rather than speak here, so a long practice does not nest ever deeper calls.
void SentenceStepper::EndSentence(PlayerHost* playerHost)
{
    if (badAccent)
        RestoreSpeakingOrderOnce();
    const unsigned long next = sentenceIndex + 1;
    const bool last = next >= sentencesA.GetCount();

    PhrasePlayer::PlayerState state = player.GetState();
    if (state.stopRequested || (last && state.mode == PhrasePlayer::singlePhraseMode))
    {
        EndChain(nullptr);
        return;
    }

    state = player.GetState();
    // Time is checked only after the last sentence, so an exercise is not cut off midway. When
    // OfferMoreCourseTime returns false it has ended the chain itself, and nothing more may be
    // done here.
    if (last && state.mode == PhrasePlayer::timedCourseMode && IsCourseTimeUp() &&
        !OfferMoreCourseTime(playerHost))
        return;
    if (state.stopRequested)
    {
        EndChain(nullptr);
        return;
    }

    if (!last)
    {
        StartSentence(sentencesA, sentencesB, static_cast<int>(next), true);
        return;
    }
    if (state.repeatRequested)
    {
        // Cleared before the restart, so that one request gives one more playing. Only the last
        // sentence is repeated, not the whole exercise.
        player.SetRepeat(false);
        learningTurn = !learningTurn;
        StartSentence(sentencesA, sentencesB, static_cast<int>(sentenceIndex), true);
        return;
    }
    PlayNextPhrase(true);
}

// Zero means no limit, and the exact end time does not count as expired yet. Across the wrap, an
// end time of 4294967040 and a counter at 256 differ by 512, which is positive, so the time is up.
bool SentenceStepper::IsCourseTimeUp() const
{
    // The counter wraps after about 49.7 days: only a signed difference tells which is later.
    return courseEndTime != 0 && static_cast<std::int32_t>(Tesk::GetMilliseconds() - courseEndTime) > 0;
}

bool SentenceStepper::OfferMoreCourseTime(PlayerHost* playerHost)
{
    // Cleared before asking: after a yes the course goes on without a limit, and SetCourseEndTime
    // can set a new one, which it ignores while an old one stands.
    courseEndTime = 0;
    player.SetActive(false);
    const int answer = playerHost->AskUser(
        Tesk::Translate(Tesk::String(L"Requested course time expired. Do you want more time?")), false);
    // Only 1 continues. A no (0) and an application that is quitting (-1) both end the chain
    // below.
    if (answer == 1)
        return true;
    player.RequestStop();
    RestoreSpeakingOrderOnce();
    // The home page before the chain counts as ended: whoever sees the player idle finds it
    // shown, and a request deferred during play is handled after it, not hidden by it.
    playerHost->ShowHomePage();
    // False leaves the stop requested above in place, where EndChain would clear the requests.
    EndDeferralAndMark(false);
    return false;
}
