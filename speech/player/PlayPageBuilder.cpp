#include "speech/player/PlayPageBuilder.h"

#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/TextTokenizer.h"
#include "core/text/Translate.h"
#include "core/util/PlatformAnswers.h"
#include "course/languages/LanguageSentence.h"
#include "shell/forms/WebFormHandler.h"
#include "speech/player/PlayerHost.h"
#include "speech/tts/TTS.h"

#include <cstdint>

namespace
{

void LogPage(const wchar_t* text)
{
    Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(Tesk::String(text));
    Tesk::LogError(error);
}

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
        LogPage(L"No application to show the play page");
}

} // namespace

//==============================================================================
Tesk::String PlayPageBuilder::ChooseTemplate(const PhrasePlayer::PlayerState& state) const
{
    int currentThinkingTime = 0;
    const int currentRate = player.GetRateAndThinkingTime(currentThinkingTime);

    // Asked outside the player's lock: the host reads the course and the content manager.
    PlayerHost* const host = player.GetHost();
    if (host != nullptr && host->IsBadAccentPractice(state.mode == PhrasePlayer::timedCourseMode))
        return state.mode == PhrasePlayer::singlePhraseMode ? Tesk::String(L"play_badaccent.htm")
                                                            : Tesk::String(L"play_auto_badaccent.htm");

    Tesk::String name(state.mode == PhrasePlayer::continuousMode    ? L"play_auto"
                      : state.mode == PhrasePlayer::timedCourseMode ? L"play_course"
                                                                    : L"play");
    if (currentRate == Tesk::TTS::GetMinimumRate())
        name << L"_faster";
    else if (currentRate == Tesk::TTS::GetMaximumRate())
        name << L"_slower";
    if (currentThinkingTime == PhrasePlayer::minThinkingTime)
        name << L"_wait_longer";
    else if (currentThinkingTime == PhrasePlayer::maxThinkingTime)
        name << L"_wait_shorter";
    name << L".htm";
    return name;
}

Tesk::String PlayPageBuilder::BuildSubtitles(const Tesk::String& templateName,
                                             const PhrasePlayer::PlayerState& state) const
{
    PlayerHost* const host = player.GetHost();
    if (host == nullptr)
        LogPage(L"The play page has no application to fill its subtitles");

    // The template is read by the page helpers that show the play page (the form dispatcher's),
    // not through the host: a player without one still builds and shows its page. A template
    // that cannot be read was logged by the reader.
    const Tesk::String source = Tesk::WebFormHandler::ReadLocalPage(templateName);
    if (source.IsEmpty())
        return Tesk::String();

    const bool course = state.mode == PhrasePlayer::timedCourseMode;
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
                AppendCourseBlock(text, host);
            else
                AppendTopicBlock(text, host, state.mode);
            text << Tesk::GetEmptyParagraph() << Tesk::CrLf;
        }
        else
        {
            text << line << Tesk::CrLf;
        }
    }
    if (host != nullptr)
        host->TranslatePage(text);
    return text;
}

//==============================================================================
// The texts heard, line by line in place of the template's placeholders.

namespace
{

/** What goes into the template: the texts as the page shows them and their languages. */
struct PageTexts
{
    PlayerHost* host = nullptr;
    Tesk::String first;  // prepared for display and escaped
    Tesk::String second; // prepared for display and escaped
    Tesk::String firstName;
    Tesk::String secondName;     // the languages as the native language names them, escaped
    Tesk::String firstLanguage;  // the English names, for the sentences about them
    Tesk::String secondLanguage; // the English names, for the sentences about them
};

/** The placeholders of the templates, as the native language writes them. */
struct Placeholders
{
    Tesk::String listen = Translated(L"- Listen to phrase -");
    Tesk::String translate = Translated(L"- Try to translate it -");
    Tesk::String pressPlay = Translated(L"Press Play to start");
    Tesk::String translation{L"<div class=\"translation\">"};
};

/** What became of a template line: replaced in place (it then carries no line end of its own),
    kept as it was, or left out of the page. */
enum class LineFill
{
    replaced,
    kept,
    dropped
};

LineFill Replaced(bool replaced)
{
    return replaced ? LineFill::replaced : LineFill::kept;
}

/** An ordinary exercise: the text heard for "Listen", its translation for "Try to translate".
    translationShown is set once the second text has its place. */
LineFill FillLine(Tesk::String& line, const PageTexts& texts, const Placeholders& marks,
                  bool& translationShown)
{
    if (!texts.first.IsEmpty() && line.Find(marks.listen) >= 0)
        return Replaced(ReplaceMarker(line, marks.listen, texts.firstName + L": " + texts.first));
    if (!texts.second.IsEmpty() && line.Find(marks.translate) >= 0)
    {
        translationShown = true;
        return Replaced(ReplaceMarker(line, marks.translate, texts.secondName + L": " + texts.second));
    }
    return LineFill::kept;
}

/** A bad-accent exercise: the announcement (or the badly spoken text) for "Press Play", then the
    request for the correct phrase and at last the corrected text in the translation box. */
LineFill FillBadAccentLine(Tesk::String& line, const PageTexts& texts, const Placeholders& marks,
                           bool& translationShown)
{
    if (line.Find(marks.pressPlay) >= 0 && !marks.pressPlay.IsEmpty())
    {
        Tesk::String announcement;
        if (texts.first.IsEmpty())
            announcement << LanguageSentence(texts.host, L"Listen! {Language} spoken badly like {language 2}",
                                             texts.firstLanguage, texts.secondLanguage);
        else
            announcement << texts.firstName << L": " << texts.first;
        return Replaced(ReplaceMarker(line, marks.pressPlay, announcement));
    }
    const int found = line.Find(marks.translation);
    if (found < 0)
        return LineFill::kept;
    const unsigned long at = static_cast<unsigned long>(found);
    const Tesk::String before = line.Left(at);
    const Tesk::String after = line.Mid(at + marks.translation.Length());
    if (!texts.second.IsEmpty())
    {
        line = before + L"<p>" + texts.secondName + L": " + texts.second + after + L"</p>";
        translationShown = true;
    }
    else if (!texts.first.IsEmpty())
    {
        line = before + L"<p>" +
               LanguageSentence(texts.host, L"Now try to speak the phrase correctly in {language}",
                                texts.firstLanguage) +
               after + L"</p>";
    }
    else
    {
        return LineFill::dropped; // nothing heard yet: no translation line
    }
    return LineFill::replaced;
}

/** A phrase text as the page shows it: prepared for display, then escaped, since phrase texts
    come from downloaded courses. */
Tesk::String Shown(const Tesk::String& text, const Tesk::String& language, bool removeMarks)
{
    Tesk::String shown = text;
    PhrasePlayer::PrepareTextForDisplay(shown, language, removeMarks);
    return Tesk::EscapeHtml(shown);
}

} // namespace

void PlayPageBuilder::ShowTexts(const PhrasePlayer::PlayerState& state, bool badAccent,
                                const Tesk::String& firstText, const Tesk::String& secondText,
                                const Tesk::String& firstLanguage, const Tesk::String& secondLanguage) const
{
    PageTexts texts;
    texts.first = Shown(firstText, firstLanguage, false);
    texts.second = Shown(secondText, secondLanguage, true);
    texts.firstLanguage = firstLanguage;
    texts.secondLanguage = secondLanguage;

    const Tesk::String pageTemplate = BuildSubtitles(ChooseTemplate(state), state);
    texts.host = player.GetHost();
    texts.firstName = LanguageName(texts.host, firstLanguage);
    texts.secondName = LanguageName(texts.host, secondLanguage);
    const Placeholders marks;

    bool translationShown = false;
    Tesk::String page;
    const Tesk::NonSortableVArray<Tesk::String, Tesk::String> lines = SplitLines(pageTemplate);
    for (std::uint64_t i = 0; i < lines.GetCount(); ++i)
    {
        Tesk::String line = lines[i];
        const LineFill fill = badAccent ? FillBadAccentLine(line, texts, marks, translationShown)
                                        : FillLine(line, texts, marks, translationShown);
        if (fill == LineFill::dropped)
            continue;
        page << line;
        if (fill == LineFill::kept)
            page << Tesk::CrLf;
    }

    // In mode 0 the phrase is complete once its translation shows: the next press starts another.
    if (translationShown && state.mode == PhrasePlayer::singlePhraseMode)
        RenameReadyButton(page);
    WritePage(page);
}

void PlayPageBuilder::ShowReady(const PhrasePlayer::PlayerState& state) const
{
    Tesk::String page = BuildSubtitles(ChooseTemplate(state), state);
    RenameReadyButton(page); // the first press starts play
    WritePage(page);
}
