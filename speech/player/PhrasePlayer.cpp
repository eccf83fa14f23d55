#include "speech/player/PhrasePlayer.h"

#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"
#include "core/threads/CritSection.h"
#include "speech/player/PlayPageBuilder.h"
#include "speech/player/PlayerHost.h"
#include "speech/player/SentenceStepper.h"
#include "speech/tts/TTS.h"

namespace
{

/** The host's configuration store; none without a host. */
Tesk::AppConfig* GetStore(PlayerHost* host)
{
    return host != nullptr ? host->GetConfigStore() : nullptr;
}

// One step down within [low, high]. The flag reports what changes the play page's template: a value
// clamped into range, the top left, or the bottom reached.
void StepDown(int& value, int low, int high, int step, bool& templateChanged)
{
    templateChanged = false;
    if (value > high)
    {
        value = high;
        templateChanged = true;
    }
    else if (value < low)
    {
        value = low;
        templateChanged = true;
    }
    if (value > low)
    {
        if (value == high)
            templateChanged = true;
        value -= step;
        if (value < low)
            value = low;
        if (value == low)
            templateChanged = true;
    }
}

void StepUp(int& value, int low, int high, int step, bool& templateChanged)
{
    templateChanged = false;
    if (value > high)
    {
        value = high;
        templateChanged = true;
    }
    else if (value < low)
    {
        value = low;
        templateChanged = true;
    }
    if (value < high)
    {
        if (value == low)
            templateChanged = true;
        value += step;
        if (value > high)
            value = high;
        if (value == high)
            templateChanged = true;
    }
}

// Cuts every occurrence of mark, each time the first one left, so that an occurrence which a cut
// makes by joining its neighbours goes too. Such an occurrence can only begin fewer than
// mark-length characters before the cut, so the search resumes there instead of at the start.
void RemoveEvery(Tesk::String& text, const wchar_t* markText)
{
    const Tesk::String mark(markText);
    const unsigned long length = mark.Length();
    unsigned long from = 0;
    int found = -1;
    while ((found = text.Find(mark, from)) >= 0)
    {
        const unsigned long at = static_cast<unsigned long>(found);
        text = text.Left(at) + text.Mid(at + length);
        from = at >= length - 1 ? at - (length - 1) : 0;
    }
}

// Cuts each part from open through the first close after it. An opening mark that is never closed
// takes the rest of the text with it: the note it began has no end, and none of it may be spoken.
void CutEnclosed(Tesk::String& text, const wchar_t* open, const wchar_t* close)
{
    int found = -1;
    while ((found = text.Find(open)) >= 0)
    {
        const unsigned long at = static_cast<unsigned long>(found);
        const int end = text.Find(close, at);
        if (end < 0)
        {
            text.Truncate(at);
            return;
        }
        text = text.Left(at) + text.Mid(static_cast<unsigned long>(end) + 1);
    }
}

void DashesToBlanks(Tesk::String& text)
{
    if (text.Find(L"-") < 0)
        return;
    for (unsigned long i = 0; i < text.Length(); ++i)
        if (text[i] == L'-')
            text[i] = L' ';
}

} // namespace

//==============================================================================
PhrasePlayer::PhrasePlayer()
    : rate(Tesk::DefaultNumber(Tesk::Settings::percentageSpeed)),
      pages(std::make_unique<PlayPageBuilder>(*this)), stepper(std::make_unique<SentenceStepper>(*this))
{
}

PhrasePlayer::~PhrasePlayer() = default;

//==============================================================================
int PhrasePlayer::GetMode() const
{
    Tesk::CritSectionLock hold(lock);
    return mode;
}

PhrasePlayer::PlayerState PhrasePlayer::GetState() const
{
    Tesk::CritSectionLock hold(lock);
    PlayerState state;
    state.mode = mode;
    state.active = active;
    state.advance = advance;
    state.stopRequested = stopRequested;
    state.helpRequested = helpRequested;
    state.repeatRequested = repeatRequested;
    return state;
}

int PhrasePlayer::GetRateAndThinkingTime(int& thinkingTimeOut) const
{
    Tesk::CritSectionLock hold(lock);
    thinkingTimeOut = thinkingTime;
    return rate;
}

int PhrasePlayer::GetActiveMode() const
{
    Tesk::CritSectionLock hold(lock);
    return active || chainRunning || helpRequested ? mode : singlePhraseMode;
}

bool PhrasePlayer::IsIdle() const
{
    Tesk::CritSectionLock hold(lock);
    return !active && !chainRunning;
}

void PhrasePlayer::SetActive(bool isActive)
{
    Tesk::CritSectionLock hold(lock);
    active = isActive;
    advance = false;
    stopRequested = false;
    repeatRequested = false;
}

void PhrasePlayer::RequestStop()
{
    Tesk::CritSectionLock hold(lock);
    mode = singlePhraseMode;
    stopRequested = true;
    helpRequested = false;
}

bool PhrasePlayer::RequestStopIfIdle()
{
    Tesk::CritSectionLock hold(lock);
    if (active || chainRunning || mode != singlePhraseMode)
        return false;
    stopRequested = true;
    return true;
}

void PhrasePlayer::SetStopRequested(bool stop)
{
    Tesk::CritSectionLock hold(lock);
    active = false;
    // A running chain must still see a stop that is pending.
    if (stop || !chainRunning)
        stopRequested = stop;
}

void PhrasePlayer::SetRepeat(bool repeat)
{
    Tesk::CritSectionLock hold(lock);
    repeatRequested = repeat;
    if (repeat)
        advance = true;
}

void PhrasePlayer::SetAdvance(bool value)
{
    Tesk::CritSectionLock hold(lock);
    advance = value;
}

void PhrasePlayer::SetHelpRequested(bool value)
{
    Tesk::CritSectionLock hold(lock);
    helpRequested = value;
}

void PhrasePlayer::SetMode(int newMode)
{
    // Outside the player's lock: the tabs belong to the application.
    if (PlayerHost* playerHost = host.load())
        playerHost->SetDisabledTab(0);
    Tesk::CritSectionLock hold(lock);
    mode = newMode;
}

bool PhrasePlayer::ShouldStopWaiting() const
{
    Tesk::CritSectionLock hold(lock);
    return advance || stopRequested;
}

//==============================================================================
void PhrasePlayer::SpeakSlower(bool& templateChanged)
{
    Tesk::CritSectionLock hold(lock);
    StepDown(rate, Tesk::TTS::GetMinimumRate(), Tesk::TTS::GetMaximumRate(), Tesk::TTS::GetRateStep(),
             templateChanged);
    SaveSetting(Tesk::Settings::percentageSpeed, rate);
}

void PhrasePlayer::SpeakFaster(bool& templateChanged)
{
    Tesk::CritSectionLock hold(lock);
    StepUp(rate, Tesk::TTS::GetMinimumRate(), Tesk::TTS::GetMaximumRate(), Tesk::TTS::GetRateStep(),
           templateChanged);
    SaveSetting(Tesk::Settings::percentageSpeed, rate);
}

void PhrasePlayer::LessThinkingTime(bool& templateChanged)
{
    Tesk::CritSectionLock hold(lock);
    StepDown(thinkingTime, minThinkingTime, maxThinkingTime, thinkingTimeStep, templateChanged);
    SaveSetting(Tesk::Settings::thinkingTime, thinkingTime);
}

void PhrasePlayer::MoreThinkingTime(bool& templateChanged)
{
    Tesk::CritSectionLock hold(lock);
    StepUp(thinkingTime, minThinkingTime, maxThinkingTime, thinkingTimeStep, templateChanged);
    SaveSetting(Tesk::Settings::thinkingTime, thinkingTime);
}

void PhrasePlayer::SetRate(int newRate)
{
    Tesk::CritSectionLock hold(lock);
    rate = newRate;
    SaveSetting(Tesk::Settings::percentageSpeed, rate);
}

void PhrasePlayer::SaveSetting(const Tesk::Setting& setting, int value)
{
    Tesk::AppConfig* store = GetStore(host.load());
    if (store == nullptr)
        return;
    Tesk::String text;
    text << value;
    Tesk::ErrorInfo* error = Tesk::WriteSetting(*store, setting, text);
    Tesk::LogError(error);
}

void PhrasePlayer::LoadSettings()
{
    Tesk::AppConfig* store = GetStore(host.load());
    if (store == nullptr)
        return;
    Tesk::CritSectionLock hold(lock);
    Tesk::ReadSetting(*store, Tesk::Settings::percentageSpeed).ConvertTo(rate);
    Tesk::ReadSetting(*store, Tesk::Settings::thinkingTime).ConvertTo(thinkingTime);
}

//==============================================================================
Tesk::String& PhrasePlayer::RemoveWordMarks(Tesk::String& text, const Tesk::String& language)
{
    if (language == L"English")
    {
        RemoveEvery(text, L" (S)");
        RemoveEvery(text, L" (P)");
        RemoveEvery(text, L" (PL!)");
    }
    RemoveEvery(text, L" (M)");
    RemoveEvery(text, L" (F)");
    return text;
}

Tesk::String PhrasePlayer::PrepareTextForSpeech(const Tesk::String& text, const Tesk::String& language)
{
    Tesk::String spoken = text;
    CutEnclosed(spoken, L"[", L"]");
    CutEnclosed(spoken, L"{", L"}");
    DashesToBlanks(spoken);
    RemoveEvery(spoken, L"(n)");
    RemoveEvery(spoken, L"(v)");
    return RemoveWordMarks(spoken, language);
}

Tesk::String& PhrasePlayer::PrepareTextForDisplay(Tesk::String& text, const Tesk::String& language,
                                                  bool removeMarks)
{
    if (text.IsEmpty())
        return text;
    RemoveEvery(text, L" (PL!)");
    CutEnclosed(text, L"{", L"}");
    DashesToBlanks(text);
    if (removeMarks)
        RemoveWordMarks(text, language);
    if (language == L"Spanish")
    {
        const int found = text.Find(L"s\u00e1le");
        if (found >= 0)
            text[static_cast<unsigned long>(found) + 1] = L'a';
    }
    return text;
}

//==============================================================================
// The play pages: the texts shown are remembered here, the pages built by the builder.

Tesk::String PhrasePlayer::ChoosePlayTemplate(const PlayerState& state)
{
    return pages->ChooseTemplate(state);
}

Tesk::String PhrasePlayer::BuildSubtitles(const Tesk::String& templateName, const PlayerState& state)
{
    return pages->BuildSubtitles(templateName, state);
}

void PhrasePlayer::BuildPlayPage(const Tesk::String& firstText, const Tesk::String& secondText,
                                 const Tesk::String& firstLanguage, const Tesk::String& secondLanguage)
{
    // The texts are remembered as given, so that a rebuild prepares them once again from the
    // start rather than a second time over (which would turn a second Spanish "sále" too).
    PlayerState state;
    {
        Tesk::CritSectionLock locked(lock);
        if (!firstText.IsEmpty())
            shownTextA = firstText;
        if (!secondText.IsEmpty())
            shownTextB = secondText;
        shownLanguageA = firstLanguage;
        shownLanguageB = secondLanguage;
        state = GetState();
    }
    pages->ShowTexts(state, stepper->IsBadAccent(), firstText, secondText, firstLanguage, secondLanguage);
}

void PhrasePlayer::RefreshPlayPage()
{
    Tesk::String first;
    Tesk::String second;
    Tesk::String firstLanguage;
    Tesk::String secondLanguage;
    {
        Tesk::CritSectionLock locked(lock);
        first = shownTextA;
        second = shownTextB;
        firstLanguage = shownLanguageA;
        secondLanguage = shownLanguageB;
    }
    BuildPlayPage(first, second, firstLanguage, secondLanguage);
}

void PhrasePlayer::ShowPlayPage()
{
    PlayerState state;
    {
        Tesk::CritSectionLock locked(lock);
        active = false;
        if (!chainRunning) // a running chain must still see its stop
            stopRequested = false;
        state = GetState();
        helpRequested = true;
    }
    pages->ShowReady(state);
}

//==============================================================================
// The play chain: started here, run by the stepper.

void PhrasePlayer::PlayNextPhrase()
{
    stepper->PlayNextPhrase(false);
}

void PhrasePlayer::PlayPhrase(const SentenceList& listA, const SentenceList& listB, int index)
{
    stepper->PlayPhrase(listA, listB, index);
}

void PhrasePlayer::RepeatPhrase()
{
    stepper->RepeatPhrase();
}

Tesk::String PhrasePlayer::GetStopAddress()
{
    return SentenceStepper::GetStopAddress();
}

void PhrasePlayer::SetCourseEndTime(std::uint32_t endTime)
{
    stepper->SetCourseEndTime(endTime);
}

std::uint32_t PhrasePlayer::GetCourseEndTime() const
{
    return stepper->GetCourseEndTime();
}

void PhrasePlayer::ClearPhrase()
{
    stepper->ClearPhrase();
}

std::uint64_t PhrasePlayer::GetSentenceCount() const
{
    return stepper->GetSentenceCount();
}

bool PhrasePlayer::IsLearningTurn() const
{
    return stepper->IsLearningTurn();
}

void PhrasePlayer::SetLearningTurn(bool learning)
{
    stepper->SetLearningTurn(learning);
}

bool PhrasePlayer::IsBadAccent() const
{
    return stepper->IsBadAccent();
}

void PhrasePlayer::SetBadAccent(bool value)
{
    stepper->SetBadAccent(value);
}

int PhrasePlayer::GetTopicIndex() const
{
    return stepper->GetTopicIndex();
}

//==============================================================================
// The stepper's locked operations on the chain mark and the flags.

bool PhrasePlayer::IsChainRunning() const
{
    Tesk::CritSectionLock hold(lock);
    return chainRunning;
}

bool PhrasePlayer::BeginSentence(bool fromChain)
{
    Tesk::CritSectionLock hold(lock);
    // A stop that came while the chain generated or handed over ends it here: clearing it
    // would play on over whatever page the stop led to.
    if (fromChain && stopRequested)
        return false;
    active = true;
    advance = false;
    stopRequested = false;
    repeatRequested = false;
    chainRunning = true;
    shownTextA.Clear();
    shownTextB.Clear();
    return true;
}

void PhrasePlayer::ClearRequests()
{
    Tesk::CritSectionLock hold(lock);
    active = false;
    advance = false;
    stopRequested = false;
    repeatRequested = false;
}

void PhrasePlayer::EndChainState(bool clearRequests)
{
    Tesk::CritSectionLock hold(lock);
    if (clearRequests)
        ClearRequests();
    chainRunning = false;
}
