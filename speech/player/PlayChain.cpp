// The play chain: for every sentence of a generated exercise, one text spoken, a thinking pause,
// the other text, a repeat pause, then the next sentence, a repeat, a new phrase or the end.
// Speaking and waiting run as two successive pool tasks; the handlers only start the chain and
// set the flags it reads at its checks.

#include "speech/player/PhrasePlayer.h"

#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "core/threads/ThreadPool.h"
#include "core/util/MillisecondCounter.h"
#include "core/util/Random.h"
#include "core/util/Url.h"
#include "course/model/Element.h"
#include "course/model/Module.h"
#include "course/model/Topic.h"
#include "shell/forms/WebFormHandler.h"
#include "speech/player/PlayerHost.h"
#include "speech/tts/TTS.h"

namespace
{

// Rates and volumes of the two languages, and the bad-accent exercise's own.
constexpr int nativeRate = 100;
constexpr int learningVolume = 100;
constexpr int nativeVolume = 75;
// The bad-accent exercise speaks its learning text twice: first by the native speaker at the
// native rate and volume, then by the learning speaker at this slower rate. The user's rate and
// thinking time play no part in it.
constexpr int correctedRate = 60;
constexpr int badAccentThinkingTime = 8000;

// A new phrase whose first sentence repeats a recent one is generated again, this many times.
constexpr int duplicateRetries = 12;

// The rate range the speaking-time estimates are read against.
constexpr int estimateLow = 7;
constexpr int estimateHigh = 103;

// The threshold must stay above the saving: a pause of 2251 ms becomes 251 ms, while 2250 ms is
// left alone, so shortening never yields zero or a negative pause.
constexpr int shortWaitThreshold = 2251;
constexpr int shortWaitSaving = 2000;
constexpr int shortestRepeatPause = 2250;
constexpr int longestRepeatPause = 3500;

// Appended to a shown text while further sentences of the exercise follow, so the user sees that
// the phrase goes on.
const wchar_t* const moreToCome = L" _ _ _ _ ";

void Log(const wchar_t* text)
{
    Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(Tesk::String(text));
    Tesk::LogError(error);
}

/** Whether the host's window side asks for short pauses; never without a host. */
bool ShortWaits(PlayerHost* playerHost)
{
    return playerHost != nullptr && playerHost->WantsShortWaits();
}

// Polled by Pause through a plain function pointer, so the player travels as an untyped pointer.
// It must be the PhrasePlayer itself, which is what Pause passes.
bool StopWaiting(void* player)
{
    return static_cast<const PhrasePlayer*>(player)->ShouldStopWaiting();
}

// The generator writes a course that teaches English from the other language's side, so there
// the first list holds the native texts.
bool LearningIsListA(const Tesk::String& learningLanguage)
{
    return learningLanguage != L"English";
}

} // namespace

//==============================================================================
int PhrasePlayer::GetThinkingPause(int estimate, int thinking, bool afterLearningText, bool shortWaits)
{
    // The tests below run from the largest limit down and only the first match applies. With an
    // estimate of 1200 and a thinking time of 3000 the sum is 4200, which loses 1000 after a
    // learning text and gives 3200; short waits then bring it to 1200.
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
    // Tests the pause as already reduced above, not the original sum.
    if (shortWaits && pause >= shortWaitThreshold)
        pause -= shortWaitSaving;
    return pause;
}

// The pause for repeating aloud. An estimate is clamped to 2250 to 3500 ms: 1800 gives 2250, 2900
// stays, 5000 gives 3500. Without an estimate the shortest pause is used.
int PhrasePlayer::GetRepeatPause(int estimate, bool estimated, bool shortWaits)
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
    // Comes after the clamp, so the shortened result lies between 250 and 1500 ms and is still
    // positive.
    if (shortWaits)
        pause -= shortWaitSaving;
    return pause;
}

Tesk::String PhrasePlayer::GetStopAddress()
{
    // The decision is the translated word, so the address depends on the current interface
    // language. StartSentence asks for it again for every sentence.
    Tesk::String stop = Tesk::Translate(Tesk::String(L"Stop"));
    Tesk::String address(L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=");
    address << Tesk::URLEncode(stop);
    return address;
}

void PhrasePlayer::Pause(int ms)
{
    // A negative value must not reach the cast: -1 would turn into 4294967295 ms, a wait of about
    // 49 days.
    if (ms <= 0)
        return;
    Tesk::PollUntil(static_cast<std::uint32_t>(ms), this, StopWaiting);
}

//==============================================================================
void PhrasePlayer::RestoreSpeakingOrderOnce()
{
    // The flag records that this player changed the host's speaking order. It is cleared before
    // the host is called, so the several endings that come through here give the order back once
    // and later calls do nothing.
    if (!speakingOrderSet)
        return;
    speakingOrderSet = false;
    if (PlayerHost* playerHost = host.load())
        playerHost->RestoreSpeakingOrder();
}

// The common ending of a chain. A null reason means an ordinary ending or an error that the caller
// has already logged. The mode and the help flag are left as they are.
void PhrasePlayer::EndChain(const wchar_t* why)
{
    if (why != nullptr)
        Log(why);
    RestoreSpeakingOrderOnce();
    {
        // All flags change in one hold, so no other thread can see the chain mark cleared with an
        // old request still set. The hold ends before the form handler is called.
        Tesk::CritSectionLock hold(lock);
        active = false;
        advance = false;
        stopRequested = false;
        repeatRequested = false;
        chainRunning = false;
    }
    Tesk::WebFormHandler::EndDeferral();
}

//==============================================================================
void PhrasePlayer::PlayNextPhrase()
{
    PlayNextPhrase(false);
}

void PhrasePlayer::PlayNextPhrase(bool fromChain)
{
    // A refused handler call returns without EndChain, which would wipe the flags of the chain
    // that is still running. A call from the chain skips the test because its own mark is set.
    if (!fromChain && !IsIdleForStart())
        return;
    PlayerHost* playerHost = host.load();
    if (playerHost == nullptr)
    {
        EndChain(L"Phrase player: no application to play for");
        return;
    }

    // Chosen once, before the loop, so that repeated attempts do not choose again.
    Tesk::FixedElement::ChooseDefaultGender();
    SentenceList listA;
    SentenceList listB;
    Tesk::String first;
    // Up to 13 exercises are generated, the first and 12 retries. The last one is accepted even if
    // it is a duplicate, so a topic with few sentences still plays and the loop always ends.
    for (int attempt = 0;; ++attempt)
    {
        // Each attempt starts from empty lists, so nothing of a rejected exercise can remain in
        // the next one.
        listA.RemoveAll();
        listB.RemoveAll();
        first.Clear();

        Tesk::Topic* learningTopic = nullptr;
        Tesk::Topic* nativeTopic = nullptr;
        if (GetMode() == timedCourseMode)
        {
            playerHost->GetCourseTopics(learningTopic, nativeTopic);
        }
        else
        {
            Tesk::Module* learningModule = nullptr;
            Tesk::Module* nativeModule = nullptr;
            playerHost->GetPracticeModules(learningModule, nativeModule);
            const unsigned long selected =
                learningModule != nullptr ? learningModule->GetSelectedTopics().GetCount() : 0;
            if (selected > 0)
            {
                // topicIndex is a position in the list of selected topics; the entry found there
                // is the position in the module's topics. With topics 4 and 9 selected, topicIndex
                // 1 leads to topic 9. A single selected topic needs no random draw.
                topicIndex = selected < 2
                                 ? 0
                                 : static_cast<int>(Tesk::Random(static_cast<unsigned int>(selected - 1)));
                const int position =
                    learningModule->GetSelectedTopics()[static_cast<unsigned long>(topicIndex)];
                if (position >= 0 &&
                    static_cast<unsigned long>(position) < learningModule->GetTopics().GetCount())
                    learningTopic = learningModule->GetTopics()[static_cast<unsigned long>(position)];
                // The native topic is found at the same position as the learning one, so the two
                // modules must list their topics in the same order. If there is none, generation
                // goes on without a native topic.
                if (nativeModule != nullptr && position >= 0 &&
                    static_cast<unsigned long>(position) < nativeModule->GetTopics().GetCount())
                    nativeTopic = nativeModule->GetTopics()[static_cast<unsigned long>(position)];
            }
        }
        if (learningTopic == nullptr)
        {
            EndChain(L"Phrase player: no topic to play");
            return;
        }

        // The topic's type alone decides whether this is bad-accent practice; speakers, rates,
        // pauses and speaking order follow from this flag for the whole exercise.
        badAccent = dynamic_cast<Tesk::BadAccentTopic*>(learningTopic) != nullptr;
        learningTopic->Generate(listA, listB, nativeTopic != learningTopic ? nativeTopic : nullptr);
        if (listA.GetCount() > 0)
            first = listA[0];

        // Compares with the exercise still loaded and with the first sentences of the last two new
        // phrases. The loaded one is replaced only in StartSentence, so it is still the old one
        // here.
        const bool duplicate = (sentencesA.GetCount() > 0 && sentencesA[0] == first) ||
                               first == previousPhrase1 || first == previousPhrase2;
        if (!duplicate || attempt >= duplicateRetries)
            break;
    }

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
    // The older slot must be filled first; in the other order both would hold the new sentence and
    // the memory would reach back only one phrase.
    previousPhrase2 = previousPhrase1;
    previousPhrase1 = first;
    StartSentence(listA, listB, 0, fromChain);
}

bool PhrasePlayer::IsIdleForStart()
{
    Tesk::CritSectionLock hold(lock);
    if (!chainRunning)
        return true;
    Log(L"Phrase player: a chain is running; no second one starts");
    return false;
}

void PhrasePlayer::PlayPhrase(const SentenceList& listA, const SentenceList& listB, int index)
{
    if (IsIdleForStart())
        StartSentence(listA, listB, index, false);
}

void PhrasePlayer::RepeatPhrase()
{
    if (sentencesA.GetCount() == 0 || sentencesB.GetCount() == 0)
        return;
    PlayerHost* playerHost = host.load();
    if (!IsIdleForStart())
        return;
    // With alternating order StartSentence leaves the turn alone at index 0, and each completed
    // first text has flipped it. An exercise that began with the learning text ends with the flag
    // false, so flipping it here makes the repeat begin with the learning text again.
    if (playerHost != nullptr && playerHost->GetSpeakingOrder() == 2)
        learningTurn = !learningTurn;
    const SentenceList listA = sentencesA;
    const SentenceList listB = sentencesB;
    StartSentence(listA, listB, 0, false);
}

// Every sentence starts here, whether from a handler, from the chain or as a repeat. The host,
// index and speakers are checked before any state changes, and a failed check ends the chain so
// that no mark or deferral stays behind.
void PhrasePlayer::StartSentence(const SentenceList& listA, const SentenceList& listB, int index,
                                 bool fromChain)
{
    PlayerHost* playerHost = host.load();
    if (playerHost == nullptr)
    {
        EndChain(L"Phrase player: no application to play for");
        return;
    }
    // The negative test must precede the casts, which would turn -1 into a huge index. Both lists
    // are checked because the sentence is read from each.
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

    // The stop test and the marking share one hold of the lock, so a stop cannot arrive between
    // them and be erased. EndChain is called after the hold, since it calls the host. A start by a
    // handler clears an old stop instead.
    bool stopped = false;
    {
        Tesk::CritSectionLock hold(lock);
        // A stop that came while the chain generated or handed over ends it here: clearing it
        // would play on over whatever page the stop led to.
        stopped = fromChain && stopRequested;
        if (!stopped)
        {
            active = true;
            advance = false;
            stopRequested = false;
            repeatRequested = false;
            chainRunning = true;
            // BuildPlayPage keeps the last text when given an empty one. Without this clearing,
            // the page would show the previous sentence's text while the new one should still be
            // hidden.
            shownTextA.Clear();
            shownTextB.Clear();
        }
    }
    if (stopped)
    {
        EndChain(nullptr);
        return;
    }

    playerHost->RecordUsage(Tesk::String(L"Play"), Tesk::String());
    learningSpeaker = learning;
    nativeSpeaker = native;
    // The chain passes these member lists themselves for the next sentence or a repeat; the
    // address test avoids copying a list onto itself.
    if (&listA != &sentencesA)
        sentencesA = listA;
    if (&listB != &sentencesB)
        sentencesB = listB;
    sentenceIndex = static_cast<unsigned long>(index);

    if (badAccent)
        learningTurn = true;
    else
    {
        // Order 0 always starts with the learning text and order 1 with the native one. Otherwise
        // the turn alternates by phrase: stage 1 flips it once per sentence, and the flip here
        // undoes that for later sentences. A phrase begun with the learning text thus keeps that
        // order throughout, and the next phrase, at index 0, begins with the native text.
        const int order = playerHost->GetSpeakingOrder();
        if (order == 0)
            learningTurn = true;
        else if (order == 1)
            learningTurn = false;
        else if (sentencesA.GetCount() >= 2 && index != 0)
            learningTurn = !learningTurn;
    }

    // Set before the speech task is started, so that Stop already gets through while the first
    // text is spoken.
    Tesk::VArray<Tesk::String, Tesk::String> none;
    Tesk::VArray<Tesk::String, Tesk::String> flush;
    flush.Add(GetStopAddress());
    Tesk::WebFormHandler::SetDeferralLists(none, none, none, flush);

    // Kept in members because OnSpeechCompleted builds the second step from them after the first
    // text.
    currentA = sentencesA[sentenceIndex];
    currentB = sentencesB[sentenceIndex];
    int thinking = 0;
    const int userRate = GetRateAndThinkingTime(thinking);
    const bool aIsLearning = LearningIsListA(learningLanguage);
    const Tesk::String& learningText = aIsLearning ? currentA : currentB;
    const Tesk::String& nativeText = aIsLearning ? currentB : currentA;

    // The task that receives the step deletes it at its end. Only when the task could not be
    // started does it still belong to this method.
    auto* step = new FirstSpeechStep;
    step->player = this;
    // In bad-accent practice the native speaker reads the learning text, which produces the accent
    // that the second step then corrects.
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

    // A learning text is hidden at first, so the user has to understand it by ear; FirstSpeechTask
    // reveals it afterwards. A native text is the prompt and is shown at once.
    if (learningTurn)
        BuildPlayPage(Tesk::String(), Tesk::String(), learningLanguage, nativeLanguage);
    else
        BuildPlayPage(nativeText, Tesk::String(), nativeLanguage, learningLanguage);

    Tesk::ErrorInfo* error =
        playerHost->GetThreadPool().RunTask(Tesk::String(L"Speech Task"), FirstSpeechTask, step, nullptr);
    if (error != nullptr)
    {
        delete step;
        Tesk::LogError(error);
        EndChain(nullptr);
    }
}

//==============================================================================
void PhrasePlayer::FirstSpeechTask(void* argument)
{
    auto* step = static_cast<FirstSpeechStep*>(argument);
    PhrasePlayer& player = *step->player;
    step->speaker->Speak(PrepareTextForSpeech(step->firstText, step->speaker->GetLanguage()), step->firstRate,
                         step->firstVolume);

    // A stop skips the page and the pause, but OnSpeechCompleted is still called, because that is
    // where the chain is ended.
    if (!player.GetState().stopRequested)
    {
        PlayerHost* playerHost = player.host.load();
        const Tesk::String learningLanguage = playerHost->GetLearningLanguage();
        const Tesk::String nativeLanguage = playerHost->GetNativeLanguage();
        if (player.learningTurn)
            player.BuildPlayPage(step->firstText, Tesk::String(), learningLanguage, nativeLanguage);

        // The estimate is for the text still to come, since the user should have time to say or
        // think it before hearing it.
        const int estimate = Tesk::TTS::EstimateDuration(step->secondText, estimateLow, estimateHigh,
                                                         player.learningTurn ? nativeRate : step->secondRate);
        player.Pause(GetThinkingPause(estimate, step->thinkingTime, player.learningTurn,
                                      ShortWaits(player.host.load())));
        // Clears an advance that ended this pause, or it would cut the repeat pause short as well.
        // The lock is released at the end of this block, before the completion call.
        Tesk::CritSectionLock hold(player.lock);
        player.advance = false;
    }
    player.OnSpeechCompleted(1);
    delete step;
}

void PhrasePlayer::SecondSpeechTask(void* argument)
{
    auto* step = static_cast<SecondSpeechStep*>(argument);
    PhrasePlayer& player = *step->player;
    step->speaker->Speak(PrepareTextForSpeech(step->secondText, step->speaker->GetLanguage()), step->rate,
                         step->volume);

    const PlayerState state = player.GetState();
    if (!state.stopRequested)
    {
        // The bad-accent repeat pause runs with active clear. The chain mark stays set, so no
        // second chain can start, and StartSentence sets active again for the next sentence.
        if (player.badAccent)
        {
            Tesk::CritSectionLock hold(player.lock);
            player.active = false;
            player.advance = false;
            player.stopRequested = false;
            player.repeatRequested = false;
        }
        const bool last = player.sentenceIndex + 1 >= player.sentencesA.GetCount();
        // OnSpeechCompleted has flipped the turn, so true now means that the learning text was the
        // second one. It is shown only after being spoken; a native second text was already shown
        // when its step was made.
        if (player.learningTurn)
        {
            PlayerHost* playerHost = player.host.load();
            Tesk::String shown = step->secondText;
            if (!last)
                shown << moreToCome;
            player.BuildPlayPage(step->firstText, shown, playerHost->GetNativeLanguage(),
                                 playerHost->GetLearningLanguage());
        }
        // After the last sentence in mode 0 the chain ends, so there is nothing to pause for.
        if (!(state.mode == singlePhraseMode && last))
        {
            // Outside bad-accent practice the estimate is for the learning text at the user's
            // rate, as that is what gets repeated. When the native text came last and no timed
            // course runs, the fixed shortest pause is used.
            const bool estimated = player.learningTurn || state.mode == timedCourseMode;
            int thinking = 0;
            const int userRate = player.GetRateAndThinkingTime(thinking);
            const int estimate =
                estimated
                    ? Tesk::TTS::EstimateDuration(player.learningTurn ? step->secondText : step->firstText,
                                                  estimateLow, estimateHigh, userRate)
                    : 0;
            player.Pause(GetRepeatPause(estimate, estimated, ShortWaits(player.host.load())));
        }
    }
    player.OnSpeechCompleted(2);
    delete step;
}

//==============================================================================
void PhrasePlayer::OnSpeechCompleted(int stage)
{
    // Called at the end of both speech tasks, on the task's thread. Stage 1 prepares the second
    // text of the same sentence; stage 2 decides whether to end, go on, repeat or start a new
    // phrase.
    PlayerHost* playerHost = host.load();
    if (stage == 1)
    {
        if (GetState().stopRequested)
        {
            EndChain(nullptr);
            return;
        }
        // From here until the next sentence starts, the flag describes the second text. The
        // choices of speaker, rate and page below rely on the flip having been made.
        learningTurn = !learningTurn;

        const Tesk::String learningLanguage = playerHost->GetLearningLanguage();
        const bool aIsLearning = LearningIsListA(learningLanguage);
        const Tesk::String& learningText = aIsLearning ? currentA : currentB;
        const Tesk::String& nativeText = aIsLearning ? currentB : currentA;
        int thinking = 0;
        const int userRate = GetRateAndThinkingTime(thinking);

        auto* step = new SecondSpeechStep;
        step->player = this;
        // Bad-accent practice ignores the turn: the learning text is spoken again, now by its own
        // speaker at the corrected rate.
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

        if (!learningTurn)
        {
            // The translation is revealed while it is spoken.
            Tesk::String shown = nativeText;
            if (sentenceIndex + 1 < sentencesA.GetCount())
                shown << moreToCome;
            BuildPlayPage(learningText, shown, learningLanguage, playerHost->GetNativeLanguage());
        }

        Tesk::ErrorInfo* error = playerHost->GetThreadPool().RunTask(
            Tesk::String(L"PhrasePlayerSpeechCompleted"), SecondSpeechTask, step, nullptr);
        if (error != nullptr)
        {
            delete step;
            Tesk::LogError(error);
            EndChain(nullptr);
        }
        return;
    }

    // Given back after each sentence. The remaining sentences do not need it, since StartSentence
    // sets the turn from badAccent without asking for the order.
    if (badAccent)
        RestoreSpeakingOrderOnce();
    const unsigned long next = sentenceIndex + 1;
    const bool last = next >= sentencesA.GetCount();

    PlayerState state = GetState();
    if (state.stopRequested || (last && state.mode == singlePhraseMode))
    {
        EndChain(nullptr);
        return;
    }

    // Read again to catch a stop or a change of mode since the last test. The course time is
    // checked only after the last sentence, so a phrase is never cut off by it.
    state = GetState();
    // The counter wraps after about 49.7 days: only a signed difference tells which is later.
    if (last && state.mode == timedCourseMode && courseEndTime != 0 &&
        static_cast<std::int32_t>(Tesk::GetMilliseconds() - courseEndTime) > 0)
    {
        // Zero means no end time. If the user wants more time, the course therefore goes on
        // without a limit and the question is not asked again until a new end time is set.
        courseEndTime = 0;
        SetActive(false);
        const int answer = playerHost->AskUser(
            Tesk::Translate(Tesk::String(L"Requested course time expired. Do you want more time?")), false);
        if (answer != 1)
        {
            // EndChain is not used here because it would clear stopRequested, which RequestStop
            // has just set along with mode 0. Its other duties, the speaking order, the chain mark
            // and the deferral, are done one by one.
            RequestStop();
            RestoreSpeakingOrderOnce();
            {
                Tesk::CritSectionLock hold(lock);
                chainRunning = false;
            }
            Tesk::WebFormHandler::EndDeferral();
            playerHost->ShowHomePage();
            return;
        }
    }
    // This tests the state read before the question. A stop that arrives while the question is
    // open is caught by StartSentence, which tests the flag again for a chain.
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
        {
            Tesk::CritSectionLock hold(lock);
            repeatRequested = false;
        }
        // Undoes the flip of stage 1. With a single sentence and alternating order, the repeat
        // thus starts with the same language as before; orders 0 and 1 set the turn themselves.
        learningTurn = !learningTurn;
        StartSentence(sentencesA, sentencesB, static_cast<int>(sentenceIndex), true);
        return;
    }
    // The chain mark is still set from the finished phrase, so the call must say that it comes
    // from the chain or it would be refused.
    PlayNextPhrase(true);
}
