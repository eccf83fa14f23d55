// The play pages: the template for the mode and the settings at their limits, the subtitle box
// naming what is practised, and the texts heard so far in place of the template's placeholders.
// Every page is written as a new temporary page and shown.

#include "speech/player/PhrasePlayer.h"

#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/TextTokenizer.h"
#include "core/text/Translate.h"
#include "core/threads/CritSection.h"
#include "core/util/PlatformAnswers.h"
#include "course/languages/LanguageSentence.h"
#include "shell/forms/WebFormHandler.h"
#include "speech/player/PlayerHost.h"
#include "speech/tts/TTS.h"

namespace
{

const wchar_t* const titleMarker = L"<p id=\"subtitle-title\" >";
const wchar_t* const textMarker = L"<p id=\"subtitle-text\" >";

void Log(const Tesk::String& text)
{
    Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(text);
    Tesk::LogError(error);
}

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
        Log(Tesk::String(L"No application to show the play page"));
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
        Log(Tesk::String(L"The play page has no application to fill its subtitles"));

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
