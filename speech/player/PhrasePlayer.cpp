#include "speech/player/PhrasePlayer.h"

#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/TextTokenizer.h"
#include "core/text/Translate.h"
#include "core/threads/CritSection.h"
#include "core/threads/ThreadPool.h"
#include "core/util/MillisecondCounter.h"
#include "core/util/PlatformAnswers.h"
#include "core/util/Random.h"
#include "core/util/Url.h"
#include "course/languages/CourseLanguages.h"
#include "course/languages/LanguageSentence.h"
#include "course/model/Element.h"
#include "course/model/Module.h"
#include "course/model/Topic.h"
#include "shell/forms/WebFormHandler.h"
#include "speech/player/PlayerHost.h"
#include "speech/tts/TTS.h"

namespace
{

void Log(const wchar_t* text)
{
    Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(Tesk::String(text));
    Tesk::LogError(error);
}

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
PhrasePlayer::PhrasePlayer() : rate(Tesk::DefaultNumber(Tesk::Settings::percentageSpeed)) {}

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
void PhrasePlayer::SetCourseEndTime(std::uint32_t endTime)
{
    if (endTime == 0)
        courseEndTime = 0;
    else if (courseEndTime == 0)
        courseEndTime = endTime;
}

void PhrasePlayer::ClearPhrase()
{
    sentencesA.RemoveAll();
    sentencesB.RemoveAll();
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
// The play pages: the template for the mode and the settings at their limits, the subtitle box
// naming what is practised, and the texts heard so far in place of the template's placeholders.
// Every page is written as a new temporary page and shown.

namespace
{

const wchar_t* const titleMarker = L"<p id=\"subtitle-title\" >";
const wchar_t* const textMarker = L"<p id=\"subtitle-text\" >";

Tesk::String Translated(const wchar_t* english)
{
    return Tesk::Translate(Tesk::String(english));
}

/** A translated text of ours as it enters a page: translations are downloaded text. */
Tesk::String Label(const wchar_t* english)
{
    return Tesk::EscapeHtml(Translated(english));
}

/** The language named in the native language, escaped for the page; blank without a host or when
    the native language has no built-in data (logged). */
Tesk::String LanguageName(PlayerHost* host, const Tesk::String& language)
{
    if (host == nullptr)
        return Tesk::String();
    try
    {
        return Tesk::EscapeHtml(host->GetLocalLanguageName(language, host->GetNativeLanguage()));
    }
    catch (Tesk::ErrorInfo* error)
    {
        Tesk::LogError(error);
        return Tesk::String();
    }
}

/** A sentence about one or two languages, translated whole and written with their names as the
    native language writes them there (Tesk::NameLanguagesIn), escaped for the page; English
    without a host. */
Tesk::String LanguageSentence(PlayerHost* host, const wchar_t* english, const Tesk::String& first,
                              const Tesk::String& second = Tesk::String())
{
    const Tesk::String native = host != nullptr ? host->GetNativeLanguage() : Tesk::String(L"English");
    return Tesk::EscapeHtml(Tesk::NameLanguagesIn(english, Translated(english), native, first, second));
}

/** The lines of text, without their line ends. */
Tesk::NonSortableVArray<Tesk::String, Tesk::String> SplitLines(const Tesk::String& text)
{
    Tesk::NonSortableVArray<Tesk::String, Tesk::String> lines;
    Tesk::TextTokenizer tokens(text);
    tokens.lineMode = true;
    Tesk::String line;
    while (tokens.GetNextToken(line))
        lines.Add(line);
    return lines;
}

/** Replaces the first occurrence of marker in line by replacement; false when there is none. */
bool ReplaceMarker(Tesk::String& line, const Tesk::String& marker, const Tesk::String& replacement)
{
    const int found = line.Find(marker);
    if (found < 0 || marker.IsEmpty())
        return false;
    const unsigned long at = static_cast<unsigned long>(found);
    line = line.Left(at) + replacement + line.Mid(at + marker.Length());
    return true;
}

/** The first "Ready" button becomes "Play": the next press starts a phrase. */
void RenameReadyButton(Tesk::String& page)
{
    const Tesk::String ready = Tesk::String(L"value=\"") + Translated(L"Ready") + L"\"";
    const Tesk::String play = Tesk::String(L"value=\"") + Label(L"Play") + L"\"";
    ReplaceMarker(page, ready, play);
}

/** The selected topics of the learning module, their catalogue titles wrapped to the page width,
    then the hint where topic help is found. */
void AppendTopicBlock(Tesk::String& text, PlayerHost* host, int mode)
{
    text << L"\t\t<p id=\"subtitle-text\">" << Tesk::CrLf;
    if (host != nullptr)
    {
        const int module = host->GetCurrentModuleNumber();
        const Tesk::SVArray<int, int> selected = host->GetSelectedTopicPositions();
        Tesk::NonSortableVArray<Tesk::String, Tesk::String> titles;
        if (module >= 0 && selected.GetCount() > 0)
            titles = host->GetModuleTopicTitles(module);
        const int width = host->GetCharsPerLine();
        unsigned long used = 0;
        for (std::uint64_t u = 0; u < titles.GetCount(); ++u)
        {
            bool isSelected = false;
            for (std::uint64_t s = 0; s < selected.GetCount() && !isSelected; ++s)
                isSelected = selected[s] >= 0 && static_cast<std::uint64_t>(selected[s]) == u;
            if (!isSelected)
                continue;
            // The width counts the title as read; the page gets it escaped.
            Tesk::String number;
            number << static_cast<int>(u + 1) << L". ";
            const Tesk::String spacing(L"&nbsp;&nbsp;");
            const unsigned long length = number.Length() + titles[u].Length() + spacing.Length();
            const Tesk::String item = number + Tesk::EscapeHtml(titles[u]) + spacing;
            if (used == 0)
            {
                text << L"\t\t\t" << item;
                used = length + 12;
            }
            else if (width < 0 || used + length > static_cast<unsigned long>(width))
            {
                text << L"<br />" << Tesk::CrLf << L"\t\t\t" << item;
                used = length;
            }
            else
            {
                text << item;
                used += length;
            }
        }
        if (used > 0)
            text << L"<br />" << Tesk::CrLf;
    }
    text << L"\t\t\t"
         << Label(mode == PhrasePlayer::continuousMode ? L"(Click Stop, then go to Help tab for Topics help)"
                                                       : L"(Click Get Help for Topics help)")
         << Tesk::CrLf << L"</p>" << Tesk::CrLf;
}

/** The course's lesson: its module's title and the topic's title. Whatever the course or the
    catalogue lacks stays empty. */
void AppendCourseBlock(Tesk::String& text, PlayerHost* host)
{
    Tesk::String moduleTitle;
    Tesk::String topicTitle;
    int module = 0;
    int position = 0;
    if (host != nullptr && host->GetCourseTopic(module, position))
    {
        moduleTitle = host->GetModuleNativeTitle(module);
        const Tesk::NonSortableVArray<Tesk::String, Tesk::String> titles = host->GetModuleTopicTitles(module);
        if (position >= 0 && static_cast<std::uint64_t>(position) < titles.GetCount())
            topicTitle = titles[static_cast<std::uint64_t>(position)];
    }
    text << L"\t\t<p id=\"subtitle-title\" style=\"font-size: 1.1em;\" >" << Tesk::EscapeHtml(moduleTitle)
         << L"</p>" << Tesk::CrLf;
    text << L"\t\t<p id=\"subtitle-text\" >" << Tesk::EscapeHtml(topicTitle) << L"<br />" << Tesk::CrLf;
    text << L"\t\t\t" << Label(L"(Press Stop or Help to show again the lesson help)") << Tesk::CrLf << L"</p>"
         << Tesk::CrLf;
}

/** Writes page as the next temporary play page, remembers it as the current page and shows it. */
void WritePage(const Tesk::String& page)
{
    if (Tesk::WebFormHandler::ShowPage(L"tmp", page, true).IsEmpty())
        Log(L"No application to show the play page");
}

} // namespace

//==============================================================================
Tesk::String PhrasePlayer::ChoosePlayTemplate(const PlayerState& state)
{
    int currentThinkingTime = 0;
    const int currentRate = GetRateAndThinkingTime(currentThinkingTime);

    // Asked outside the lock: the host reads the course and the content manager.
    PlayerHost* const playerHost = host.load();
    if (playerHost != nullptr && playerHost->IsBadAccentPractice(state.mode == timedCourseMode))
        return state.mode == singlePhraseMode ? Tesk::String(L"play_badaccent.htm")
                                              : Tesk::String(L"play_auto_badaccent.htm");

    Tesk::String name(state.mode == continuousMode    ? L"play_auto"
                      : state.mode == timedCourseMode ? L"play_course"
                                                      : L"play");
    if (currentRate == Tesk::TTS::GetMinimumRate())
        name << L"_faster";
    else if (currentRate == Tesk::TTS::GetMaximumRate())
        name << L"_slower";
    if (currentThinkingTime == minThinkingTime)
        name << L"_wait_longer";
    else if (currentThinkingTime == maxThinkingTime)
        name << L"_wait_shorter";
    name << L".htm";
    return name;
}

Tesk::String PhrasePlayer::BuildSubtitles(const Tesk::String& templateName, const PlayerState& state)
{
    PlayerHost* const playerHost = host.load();
    if (playerHost == nullptr)
        Log(L"The play page has no application to fill its subtitles");

    // The template is read by the page helpers that show the play page (the form dispatcher's),
    // not through the host: a player without one still builds and shows its page. A template
    // that cannot be read was logged by the reader.
    const Tesk::String source = Tesk::WebFormHandler::ReadLocalPage(templateName);
    if (source.IsEmpty())
        return Tesk::String();

    const bool course = state.mode == timedCourseMode;
    Tesk::String text;
    Tesk::String line;
    Tesk::TextTokenizer lines(source);
    lines.lineMode = true;
    while (lines.GetNextToken(line))
    {
        if (line.Find(titleMarker) >= 0)
        {
            // The course block writes its own title.
            if (!course)
                text << L"\t<p id=\"subtitle-title\">\t" << Label(L"Selected Topics") << L"</p>"
                     << Tesk::CrLf;
        }
        else if (line.Find(textMarker) >= 0)
        {
            if (course)
                AppendCourseBlock(text, playerHost);
            else
                AppendTopicBlock(text, playerHost, state.mode);
            text << Tesk::GetEmptyParagraph() << Tesk::CrLf;
        }
        else
        {
            text << line << Tesk::CrLf;
        }
    }
    if (playerHost != nullptr)
        playerHost->TranslatePage(text);
    return text;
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

    // Phrase texts come from downloaded courses: escaped where they enter the page.
    Tesk::String first = firstText;
    Tesk::String second = secondText;
    PrepareTextForDisplay(first, firstLanguage, false);
    PrepareTextForDisplay(second, secondLanguage, true);
    first = Tesk::EscapeHtml(first);
    second = Tesk::EscapeHtml(second);

    const Tesk::String pageTemplate = BuildSubtitles(ChoosePlayTemplate(state), state);
    PlayerHost* const playerHost = host.load();
    const Tesk::String firstName = LanguageName(playerHost, firstLanguage);
    const Tesk::String secondName = LanguageName(playerHost, secondLanguage);

    const Tesk::String listenMarker = Translated(L"- Listen to phrase -");
    const Tesk::String translateMarker = Translated(L"- Try to translate it -");
    const Tesk::String pressPlayMarker = Translated(L"Press Play to start");
    const Tesk::String translationMarker(L"<div class=\"translation\">");

    bool renameReady = false;
    Tesk::String page;
    const Tesk::NonSortableVArray<Tesk::String, Tesk::String> lines = SplitLines(pageTemplate);
    for (std::uint64_t i = 0; i < lines.GetCount(); ++i)
    {
        Tesk::String line = lines[i];
        bool replaced = false;
        if (badAccent)
        {
            if (line.Find(pressPlayMarker) >= 0 && !pressPlayMarker.IsEmpty())
            {
                Tesk::String announcement;
                if (first.IsEmpty())
                    announcement << LanguageSentence(playerHost,
                                                     L"Listen! {Language} spoken badly like {language 2}",
                                                     firstLanguage, secondLanguage);
                else
                    announcement << firstName << L": " << first;
                replaced = ReplaceMarker(line, pressPlayMarker, announcement);
            }
            else if (line.Find(translationMarker) >= 0)
            {
                const unsigned long at = static_cast<unsigned long>(line.Find(translationMarker));
                const Tesk::String before = line.Left(at);
                const Tesk::String after = line.Mid(at + translationMarker.Length());
                if (!second.IsEmpty())
                {
                    line = before + L"<p>" + secondName + L": " + second + after + L"</p>";
                    renameReady = renameReady || state.mode == singlePhraseMode;
                }
                else if (!first.IsEmpty())
                {
                    line =
                        before + L"<p>" +
                        LanguageSentence(playerHost, L"Now try to speak the phrase correctly in {language}",
                                         firstLanguage) +
                        after + L"</p>";
                }
                else
                {
                    continue; // nothing heard yet: no translation line
                }
                replaced = true;
            }
        }
        else if (!first.IsEmpty() && line.Find(listenMarker) >= 0)
        {
            replaced = ReplaceMarker(line, listenMarker, firstName + L": " + first);
        }
        else if (!second.IsEmpty() && line.Find(translateMarker) >= 0)
        {
            replaced = ReplaceMarker(line, translateMarker, secondName + L": " + second);
            renameReady = renameReady || state.mode == singlePhraseMode;
        }
        page << line;
        if (!replaced)
            page << Tesk::CrLf;
    }

    // In mode 0 the phrase is complete once its translation shows: the next press starts another.
    if (renameReady)
        RenameReadyButton(page);
    WritePage(page);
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
    Tesk::String page = BuildSubtitles(ChoosePlayTemplate(state), state);
    RenameReadyButton(page); // the first press starts play
    WritePage(page);
}

//==============================================================================
// The play chain: for every sentence of a generated exercise, one text spoken, a thinking pause,
// the other text, a repeat pause, then the next sentence, a repeat, a new phrase or the end.
// Speaking and waiting run as two successive pool tasks; the handlers only start the chain and
// set the flags it reads at its checks.

namespace
{

// Rates and volumes of the two languages, and the bad-accent exercise's own.
constexpr int nativeRate = 100;
constexpr int learningVolume = 100;
constexpr int nativeVolume = 75;
constexpr int correctedRate = 60;
constexpr int badAccentThinkingTime = 8000;

// A new phrase whose first sentence repeats a recent one is generated again, this many times.
constexpr int duplicateRetries = 12;

// The rate range the speaking-time estimates are read against.
constexpr int estimateLow = 7;
constexpr int estimateHigh = 103;

constexpr int shortWaitThreshold = 2251;
constexpr int shortWaitSaving = 2000;
constexpr int shortestRepeatPause = 2250;
constexpr int longestRepeatPause = 3500;

const wchar_t* const moreToCome = L" _ _ _ _ ";

/** Whether the host's window side asks for short pauses; never without a host. */
bool ShortWaits(PlayerHost* playerHost)
{
    return playerHost != nullptr && playerHost->WantsShortWaits();
}

bool StopWaiting(void* player)
{
    return static_cast<const PhrasePlayer*>(player)->ShouldStopWaiting();
}

/** While a sentence plays, every address but the action page's Stop waits for its end. */
void LetOnlyStopThrough()
{
    Tesk::VArray<Tesk::String, Tesk::String> none;
    Tesk::VArray<Tesk::String, Tesk::String> flush;
    flush.Add(PhrasePlayer::GetStopAddress());
    Tesk::WebFormHandler::SetDeferralLists(none, none, none, flush);
}

/** Hands a speech step to the pool; when it cannot, the step is deleted, the failure logged and
    false returned. */
template <typename Step>
bool RunOnPool(PlayerHost& playerHost, const wchar_t* name, void (*task)(void*), Step* step)
{
    Tesk::ErrorInfo* error = playerHost.GetThreadPool().RunTask(Tesk::String(name), task, step, nullptr);
    if (error == nullptr)
        return true;
    delete step;
    Tesk::LogError(error);
    return false;
}

} // namespace

//==============================================================================
int PhrasePlayer::GetThinkingPause(int estimate, int thinking, bool afterLearningText, bool shortWaits)
{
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
    if (shortWaits)
        pause -= shortWaitSaving;
    return pause;
}

Tesk::String PhrasePlayer::GetStopAddress()
{
    Tesk::String stop = Tesk::Translate(Tesk::String(L"Stop"));
    Tesk::String address(L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=");
    address << Tesk::URLEncode(stop);
    return address;
}

void PhrasePlayer::Pause(int ms)
{
    if (ms <= 0)
        return;
    Tesk::PollUntil(static_cast<std::uint32_t>(ms), this, StopWaiting);
}

//==============================================================================
void PhrasePlayer::RestoreSpeakingOrderOnce()
{
    if (!speakingOrderSet)
        return;
    speakingOrderSet = false;
    if (PlayerHost* playerHost = host.load())
        playerHost->RestoreSpeakingOrder();
}

void PhrasePlayer::EndChain(const wchar_t* why)
{
    if (why != nullptr)
        Log(why);
    RestoreSpeakingOrderOnce();
    // The deferral ends before the chain counts as idle: a chain that a handler starts the moment
    // this one is idle sets deferral for itself, and must not see this chain's end turn it off.
    // What was held back goes once the chain is idle, so that a held click finds no chain running.
    Tesk::WebFormHandler::StopDeferring();
    {
        Tesk::CritSectionLock hold(lock);
        active = false;
        advance = false;
        stopRequested = false;
        repeatRequested = false;
        chainRunning = false;
    }
    Tesk::WebFormHandler::DispatchDeferred();
}

//==============================================================================
void PhrasePlayer::PlayNextPhrase()
{
    PlayNextPhrase(false);
}

void PhrasePlayer::PlayNextPhrase(bool fromChain)
{
    if (!fromChain && !IsIdleForStart())
        return;
    PlayerHost* playerHost = host.load();
    if (playerHost == nullptr)
    {
        EndChain(L"Phrase player: no application to play for");
        return;
    }

    Tesk::FixedElement::ChooseDefaultGender();
    SentenceList listA;
    SentenceList listB;
    Tesk::String first;
    for (int attempt = 0;; ++attempt)
    {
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
                topicIndex = selected < 2
                                 ? 0
                                 : static_cast<int>(Tesk::Random(static_cast<unsigned int>(selected - 1)));
                const int position =
                    learningModule->GetSelectedTopics()[static_cast<unsigned long>(topicIndex)];
                if (position >= 0 &&
                    static_cast<unsigned long>(position) < learningModule->GetTopics().GetCount())
                    learningTopic = learningModule->GetTopics()[static_cast<unsigned long>(position)];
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

        badAccent = dynamic_cast<Tesk::BadAccentTopic*>(learningTopic) != nullptr;
        learningTopic->Generate(listA, listB, nativeTopic != learningTopic ? nativeTopic : nullptr);
        if (listA.GetCount() > 0)
            first = listA[0];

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
    if (playerHost != nullptr && playerHost->GetSpeakingOrder() == 2)
        learningTurn = !learningTurn;
    const SentenceList listA = sentencesA;
    const SentenceList listB = sentencesB;
    StartSentence(listA, listB, 0, false);
}

void PhrasePlayer::StartSentence(const SentenceList& listA, const SentenceList& listB, int index,
                                 bool fromChain)
{
    PlayerHost* playerHost = host.load();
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
    if (!BeginSentence(fromChain))
    {
        EndChain(nullptr);
        return;
    }

    playerHost->RecordUsage(Tesk::String(L"Play"), Tesk::String());
    learningSpeaker = learning;
    nativeSpeaker = native;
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
        BuildPlayPage(Tesk::String(), Tesk::String(), learningLanguage, nativeLanguage);
    else
        BuildPlayPage(step->firstText, Tesk::String(), nativeLanguage, learningLanguage);

    if (!RunOnPool(*playerHost, L"Speech Task", FirstSpeechTask, step))
        EndChain(nullptr);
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

void PhrasePlayer::ChooseTurn(PlayerHost& playerHost, int index)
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

PhrasePlayer::FirstSpeechStep* PhrasePlayer::MakeFirstStep(bool aIsLearning)
{
    currentA = sentencesA[sentenceIndex];
    currentB = sentencesB[sentenceIndex];
    int thinking = 0;
    const int userRate = GetRateAndThinkingTime(thinking);
    const Tesk::String& learningText = aIsLearning ? currentA : currentB;
    const Tesk::String& nativeText = aIsLearning ? currentB : currentA;

    auto* step = new FirstSpeechStep;
    step->player = this;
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
void PhrasePlayer::FirstSpeechTask(void* argument)
{
    auto* step = static_cast<FirstSpeechStep*>(argument);
    PhrasePlayer& player = *step->player;
    step->speaker->Speak(PrepareTextForSpeech(step->firstText, step->speaker->GetLanguage()), step->firstRate,
                         step->firstVolume);

    if (!player.GetState().stopRequested)
    {
        PlayerHost* playerHost = player.host.load();
        const Tesk::String learningLanguage = playerHost->GetLearningLanguage();
        const Tesk::String nativeLanguage = playerHost->GetNativeLanguage();
        if (player.learningTurn)
            player.BuildPlayPage(step->firstText, Tesk::String(), learningLanguage, nativeLanguage);

        const int estimate = Tesk::TTS::EstimateDuration(step->secondText, estimateLow, estimateHigh,
                                                         player.learningTurn ? nativeRate : step->secondRate);
        player.Pause(GetThinkingPause(estimate, step->thinkingTime, player.learningTurn,
                                      ShortWaits(player.host.load())));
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
        if (player.badAccent)
        {
            Tesk::CritSectionLock hold(player.lock);
            player.active = false;
            player.advance = false;
            player.stopRequested = false;
            player.repeatRequested = false;
        }
        const bool last = player.sentenceIndex + 1 >= player.sentencesA.GetCount();
        if (player.learningTurn)
        {
            PlayerHost* playerHost = player.host.load();
            Tesk::String shown = step->secondText;
            if (!last)
                shown << moreToCome;
            player.BuildPlayPage(step->firstText, shown, playerHost->GetNativeLanguage(),
                                 playerHost->GetLearningLanguage());
        }
        if (!(state.mode == singlePhraseMode && last))
        {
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
    if (stage == 1)
        SpeakSecondText(host.load());
    else
        EndSentence(host.load());
}

void PhrasePlayer::SpeakSecondText(PlayerHost* playerHost)
{
    if (GetState().stopRequested)
    {
        EndChain(nullptr);
        return;
    }
    learningTurn = !learningTurn;

    const Tesk::String learningLanguage = playerHost->GetLearningLanguage();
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
        BuildPlayPage(learningText, shown, learningLanguage, playerHost->GetNativeLanguage());
    }

    if (!RunOnPool(*playerHost, L"PhrasePlayerSpeechCompleted", SecondSpeechTask, step))
        EndChain(nullptr);
}

PhrasePlayer::SecondSpeechStep* PhrasePlayer::MakeSecondStep(const Tesk::String& learningText,
                                                             const Tesk::String& nativeText)
{
    int thinking = 0;
    const int userRate = GetRateAndThinkingTime(thinking);

    auto* step = new SecondSpeechStep;
    step->player = this;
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

void PhrasePlayer::EndSentence(PlayerHost* playerHost)
{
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

    state = GetState();
    if (last && state.mode == timedCourseMode && IsCourseTimeUp() && !OfferMoreCourseTime(playerHost))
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
        {
            Tesk::CritSectionLock hold(lock);
            repeatRequested = false;
        }
        learningTurn = !learningTurn;
        StartSentence(sentencesA, sentencesB, static_cast<int>(sentenceIndex), true);
        return;
    }
    PlayNextPhrase(true);
}

bool PhrasePlayer::IsCourseTimeUp() const
{
    // The counter wraps after about 49.7 days: only a signed difference tells which is later.
    return courseEndTime != 0 && static_cast<std::int32_t>(Tesk::GetMilliseconds() - courseEndTime) > 0;
}

bool PhrasePlayer::OfferMoreCourseTime(PlayerHost* playerHost)
{
    courseEndTime = 0;
    SetActive(false);
    const int answer = playerHost->AskUser(
        Tesk::Translate(Tesk::String(L"Requested course time expired. Do you want more time?")), false);
    if (answer == 1)
        return true;
    RequestStop();
    RestoreSpeakingOrderOnce();
    Tesk::WebFormHandler::StopDeferring(); // before the chain is idle, as in EndChain
    {
        Tesk::CritSectionLock hold(lock);
        chainRunning = false;
    }
    Tesk::WebFormHandler::DispatchDeferred();
    playerHost->ShowHomePage();
    return false;
}
