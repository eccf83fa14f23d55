#include "pages/help/HelpManager.h"
#include "pages/help/HelpHost.h"
#include "pages/help/HelpPageParts.h"

#include "core/files/Directory.h"
#include "core/files/FormatableTextFile.h"
#include "core/files/LineParsableFile.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/TextTokenizer.h"
#include "core/text/Translate.h"
#include "course/catalogue/LanguageCombo.h"
#include "course/catalogue/ModuleNumber.h"
#include "course/model/Module.h"
#include "shell/forms/WebFormHandler.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

using namespace HelpPageParts;

namespace
{

using Tesk::CrLf;
using Tesk::ErrorInfo;
using Tesk::String;
using Tesk::Tab;

String Join(const String& folder, const String& name)
{
    return folder + Tesk::GetPathSeparator() + name;
}

/** Whether folder holds an entry named exactly name that is no folder, as a listing of its files
    would show it: a link counts by what it points to, and a link that points nowhere counts as a
    file. One status query on the name, where a listing would read the whole folder. */
bool HoldsFile(const String& folder, const wchar_t* name)
{
    namespace fs = std::filesystem;
    const fs::path path(Join(folder, String(name)).ToStdString());
    std::error_code ignored;
    const fs::file_type target = fs::status(path, ignored).type();
    if (target == fs::file_type::directory)
        return false;
    if (target != fs::file_type::not_found && target != fs::file_type::none)
        return true;
    const fs::file_type entry = fs::symlink_status(path, ignored).type();
    return entry != fs::file_type::not_found && entry != fs::file_type::none;
}

/** Appends EscapeHtml(line) to text. */
String& AppendEscaped(String& text, const String& line)
{
    return text << Tesk::EscapeHtml(line);
}

/** Ends the paragraph and the division of an example or word-list block. */
void CloseParagraphAndBlock(String& text)
{
    Tab(text) << L"</p>";
    CrLf(text);
    Tab(text) << L"</div>";
    CrLf(text);
}

/** The note goes in at the explanation's last paragraph end, behind a label of its own; an
    explanation without a paragraph end gets no note. */
String WithNote(const String& help, const String& special)
{
    const String paragraphEnd(L"</p>");
    const int at = help.ReverseFind(paragraphEnd);
    if (at < 0)
        return help;
    const unsigned long position = static_cast<unsigned long>(at);
    String text = help.Left(position);
    text << L" <br />  <br />" << Tesk::EscapeHtml(Tesk::Translate(String(L"Note: "))) << paragraphEnd;
    CrLf(text);
    text << special << help.Mid(position + paragraphEnd.Length());
    return text;
}

/** The next line of file into line; false at the end or on a read error (then in error). */
bool NextLine(Tesk::LineParsableFile& file, String& line, ErrorInfo*& error)
{
    return file.GetNextLine(line, error) != 0;
}

/** Opens the page and its content division, which the help text, the examples and their
    translations fill. */
void OpenTopicPage(String& text)
{
    text << L"<div id=\"page1\">";
    CrLf(text);
    Tab(text) << L"<div class=\"content\">";
    CrLf(text);
}

/** The topic's help text as written, with the note of its special.txt when the folder has one. */
[[nodiscard]] ErrorInfo* ReadHelpWithNote(const String& topicFolder, String& help)
{
    if (ErrorInfo* error = ReadWholeFile(Join(topicFolder, String(L"help.txt")), help))
        return error;
    if (HoldsFile(topicFolder, L"special.txt"))
    {
        String special;
        if (ErrorInfo* error = ReadWholeFile(Join(topicFolder, String(L"special.txt")), special))
            Tesk::LogError(error); // the topic is still worth its help without the note
        else
            help = WithNote(help, special);
    }
    return nullptr;
}

/** Appends the example lines, up to the learning file's first empty line. The first of them opens
    the translation block (blockOpen). */
[[nodiscard]] ErrorInfo* AppendExamples(Tesk::LineParsableFile& learningFile, bool& blockOpen, String& text)
{
    ErrorInfo* error = nullptr;
    String line;
    while (NextLine(learningFile, line, error))
    {
        line.Trim();
        if (line.IsEmpty())
            break;
        if (!blockOpen)
        {
            CrLf(text);
            Tab(text) << L"<div class=\"translation\">";
            CrLf(text);
            Tab(text) << L"<p>";
            CrLf(text);
            Tab(text) << Tesk::Translate(String(L"Example:")) << L"<br />";
            CrLf(text);
            blockOpen = true;
        }
        AppendEscaped(text, line);
        CrLf(text);
    }
    return error;
}

/** Appends the translation lines, up to the native file's first empty line, in a paragraph of
    their own: behind the examples' one, or opening the block when there were no examples.
    nativeLine keeps the last native line read. */
[[nodiscard]] ErrorInfo* AppendTranslations(Tesk::LineParsableFile& nativeFile, bool& blockOpen,
                                            String& nativeLine, String& text)
{
    ErrorInfo* error = nullptr;
    bool translationsStarted = false;
    while (NextLine(nativeFile, nativeLine, error))
    {
        String translation = nativeLine;
        translation.Trim();
        if (translation.IsEmpty())
            break;
        if (!translationsStarted)
        {
            if (blockOpen)
            {
                Tab(text) << L"</p>";
                CrLf(text);
            }
            else
            {
                CrLf(text);
                Tab(text) << L"<div class=\"translation\">";
                CrLf(text);
                blockOpen = true;
            }
            Tab(text) << L"<p>";
            CrLf(text);
            Tab(text) << Tesk::Translate(String(L"Translation:")) << L"<br />";
            CrLf(text);
            translationsStarted = true;
        }
        AppendEscaped(text, translation);
        CrLf(text);
    }
    return error;
}

/** Appends the example and translation block and closes it. The block is opened by whichever of
    its two halves has a line and closed once, so that an author's file without one of them still
    gives balanced markup. nativeLine keeps the last native line read. */
[[nodiscard]] ErrorInfo* AppendExampleBlock(Tesk::LineParsableFile& learningFile,
                                            Tesk::LineParsableFile& nativeFile, String& nativeLine,
                                            String& text)
{
    bool blockOpen = false;
    if (ErrorInfo* error = AppendExamples(learningFile, blockOpen, text))
        return error;
    if (ErrorInfo* error = AppendTranslations(nativeFile, blockOpen, nativeLine, text))
        return error;
    if (blockOpen)
        CloseParagraphAndBlock(text);
    return nullptr;
}

/** Appends the word list: the rest of the learning file, each line beside the native file's line
    of the same place. A native list shorter than the learning one repeats nativeLine, its last
    line read, for the remaining words. */
[[nodiscard]] ErrorInfo* AppendWordList(Tesk::LineParsableFile& learningFile,
                                        Tesk::LineParsableFile& nativeFile, String& nativeLine, String& text)
{
    ErrorInfo* error = nullptr;
    bool wordListStarted = false;
    String line;
    while (NextLine(learningFile, line, error))
    {
        if (!NextLine(nativeFile, nativeLine, error) && error != nullptr)
            return error;
        if (!wordListStarted)
        {
            Tab(text) << L"<div class=\"form\">";
            CrLf(text);
            Tab(text) << L"<h2>" << Tesk::Translate(String(L"Useful Words and Phrases")) << L"</h2>";
            CrLf(text);
            Tab(text) << L"<p>";
            CrLf(text);
            wordListStarted = true;
        }
        line.Trim();
        if (!line.IsEmpty())
            AppendEscaped(AppendEscaped(text, line) << L" = ", nativeLine);
        text << L" <br />";
        CrLf(text);
    }
    if (error != nullptr)
        return error;
    if (wordListStarted)
        CloseParagraphAndBlock(text);
    return nullptr;
}

/** Builds the assembled text of one topic folder into text: the help text, then the examples with
    their translations, then the word list. */
[[nodiscard]] ErrorInfo* AssembleTopic(const String& topicFolder, const String& learning,
                                       const String& native, String& text)
{
    OpenTopicPage(text);
    String help;
    if (ErrorInfo* error = ReadHelpWithNote(topicFolder, help))
        return error;
    text << help;
    CrLf(text);

    Tesk::LineParsableFile learningFile(Join(topicFolder, learning + L".txt"));
    Tesk::LineParsableFile nativeFile(Join(topicFolder, native + L".txt"));
    if (ErrorInfo* error = Tesk::CombineErrors(learningFile.Open(), nativeFile.Open()))
        return error;

    String nativeLine;
    if (ErrorInfo* error = AppendExampleBlock(learningFile, nativeFile, nativeLine, text))
        return error;
    text << L"</div>"; // the content division
    CrLf(text);
    if (ErrorInfo* error = AppendWordList(learningFile, nativeFile, nativeLine, text))
        return error;
    text << L"</div>"; // the page
    CrLf(text);
    return nullptr;
}

/** Writes one assembled text; the folder is made (with its missing parents) before the first one,
    and folderMade tells that it has been. */
[[nodiscard]] ErrorInfo* WriteAssembled(const String& assembledFolder, bool& folderMade, const String& name,
                                        const String& text)
{
    if (!folderMade)
    {
        // A folder that resolves has folders at all its levels, so that Create would make nothing:
        // one status query stands for its walk of every level.
        std::error_code ignored;
        if (!std::filesystem::is_directory(std::filesystem::path(assembledFolder.ToStdString()), ignored))
        {
            if (ErrorInfo* error =
                    Tesk::DiscDirectory(assembledFolder, Tesk::Directory::filesOnly, L"*.*").Create())
                return error;
        }
        folderMade = true;
    }
    Tesk::FormatableTextFile file(Join(assembledFolder, name + L".txt"));
    if (ErrorInfo* error = file.Open(false))
        return error;
    file << text;
    return file.Close(); // with the NUL byte that ends every assembled text
}

//==============================================================================
// Help pages

constexpr int applicationHelp = 0;
constexpr int topicHelp = 1;
constexpr int courseHelp = 2;

/** The page folder's file prefix + native + extension. The native language names the file, so
    only a course language may: anything else is an error, as a missing file is. */
[[nodiscard]] ErrorInfo* PageFolderFile(HelpHost& host, const wchar_t* prefix, const String& native,
                                        const wchar_t* extension, String& path)
{
    const String folder = host.GetPageFolderPath();
    if (folder.IsEmpty())
        return Tesk::MakeErrorInfo(String(L"No page folder for the help page"), String(prefix));
    if (ErrorInfo* error = CheckPageLanguage(native))
        return error;
    path = Join(folder, String(prefix) + native + extension);
    return nullptr;
}

/** All lines of the page-folder file prefix + native + ".htm"; an error when it cannot be opened
    or read through (a template read in part would give a broken page). */
[[nodiscard]] ErrorInfo* ReadTemplateLines(HelpHost& host, const wchar_t* prefix, const String& native,
                                           std::vector<String>& lines)
{
    String path;
    if (ErrorInfo* error = PageFolderFile(host, prefix, native, L".htm", path))
        return error;
    Tesk::LineParsableFile file(path);
    if (ErrorInfo* error = file.Open())
        return error;
    ErrorInfo* error = nullptr;
    String line;
    while (file.GetNextLine(line, error) != 0)
        lines.push_back(line);
    return Tesk::CombineErrors(error, file.Close());
}

[[nodiscard]] ErrorInfo* ReadPageFolderText(HelpHost& host, const wchar_t* prefix, const String& native,
                                            const wchar_t* extension, String& text)
{
    String path;
    if (ErrorInfo* error = PageFolderFile(host, prefix, native, extension, path))
        return error;
    return ReadWholeFile(path, text);
}

void Line(String& page, const String& line)
{
    page << line;
    CrLf(page);
}

/** A step that stays inside a list of count pages. */
int StepInside(int index, int step, std::uint64_t count)
{
    if (count == 0)
        return 0;
    const long long moved = static_cast<long long>(index) + step;
    const long long last = static_cast<long long>(count) - 1;
    return static_cast<int>(std::clamp(moved, 0LL, last));
}

/** The page at index, or an empty text when the list has none there. */
String PageAt(const HelpManager::PageList& pages, int index)
{
    if (index < 0 || static_cast<std::uint64_t>(index) >= pages.GetCount())
        return String();
    return pages[static_cast<std::uint64_t>(index)];
}

/** Puts insert right after the first occurrence of anchor; false (text unchanged) without one. */
bool InsertAfter(String& text, const String& anchor, const String& insert)
{
    const int at = text.Find(anchor);
    if (at < 0)
        return false;
    const unsigned long end = static_cast<unsigned long>(at) + anchor.Length();
    text = text.Left(end) + insert + text.Mid(end);
    return true;
}

/** The lesson buttons of course help: another opening piece, and their own endings. */
void LessonButton(String& page, const wchar_t* label, const wchar_t* ending)
{
    page << L"<input class = \"standardbutton\" type=\"submit\" name=\"Decision\" value=\""
         << ButtonLabel(label) << ending;
    CrLf(page);
}

/** Course help's buttons at the marker: the lessons before and after when there are any, then
    audio, the index and the way out. Returns the lesson topic's help, headed. */
String AppendLessonButtons(HelpHost& host, String& page, const HelpManager::PageList& pages)
{
    OpenButtonBlock(page);
    if (host.HasPreviousLesson())
        LessonButton(page, L"Easier Lesson", L"\" />&nbsp;");
    if (host.HasNextLesson())
        LessonButton(page, L"Next Lesson", L"\" /><br />");
    AppendButton(page, L"Play Audio");
    AppendButton(page, L"Course Index");
    AppendButton(page, L"Quit Course");
    CloseButtonBlock(page);
    String text = PageAt(pages, 0);
    InsertAfter(text, String(L"<h2>"),
                Tesk::EscapeHtml(Tesk::Translate(String(L"Lesson Topic:"))) + L"<br />");
    return text;
}

/** Topic help's paging buttons at the marker, when there is more than one page and text is
    shown. Returns the page at index; empty without text. */
String AppendTopicButtons(HelpHost& host, String& page, const HelpManager::PageList& pages, int index,
                          bool withoutText)
{
    const std::uint64_t count = pages.GetCount();
    if (count > 1 && !withoutText)
    {
        OpenButtonBlock(page);
        if (index > 0)
            AppendButton(page, L"Previous Page");
        if (static_cast<std::uint64_t>(index) + 1 < count)
            AppendButton(page, L"Next Page");
        CloseButtonBlock(page);
    }
    return withoutText ? String() : PageAt(pages, index);
}

/** The two paragraphs of the course subtitle. A catalogue without the pair, grade, level or
    module still gives the numbers the module number tells, with an empty title and
    description. The catalogue texts come from the server and are escaped. */
void AppendCourseSubtitle(HelpHost& host, String& page)
{
    String numberText;
    numberText << host.GetSelectedCourseModule();
    int grade = 0;
    int level = 0;
    int number = 0;
    Tesk::ParseModuleName(numberText, grade, level, number);

    String title;
    String description;
    int position = 1;
    const Tesk::SafeItem<Tesk::CatalogueCombo> combo =
        host.GetCombo(host.GetLearningLanguage() + L"_" + host.GetNativeLanguage());
    if (!combo.IsNull())
        if (const Tesk::CatalogueGrade* gradeRecord = combo->grades.FindValue(grade))
            if (const Tesk::CatalogueLevel* levelRecord = gradeRecord->levels.FindValue(level))
            {
                const int place = levelRecord->modules.Find(number);
                position = place >= 0 ? place + 1 : static_cast<int>(levelRecord->modules.GetCount()) + 1;
                if (place >= 0)
                {
                    const Tesk::CatalogueModule& module =
                        levelRecord->modules.GetValue(static_cast<std::uint64_t>(place));
                    title = module.nativeTitle;
                    description = module.nativeDescription;
                }
            }

    Tab(page) << L"<p id=\"subtitle-title\">" << host.GetLevelName(grade) << L". "
              << Tesk::Translate(String(L"Level")) << L" " << level << L". "
              << Tesk::Translate(String(L"Module")) << L" " << position << L".<br />"
              << Tesk::EscapeHtml(title) << L"</p>";
    CrLf(page);
    Tab(Tab(page)) << L"<p id=\"subtitle-text\">" << Tesk::EscapeHtml(description) << L"</p>";
    CrLf(page);
}

/** The failure of a help page: logged here, and the message box and the More page after it on a
    pool task, since the caller may be the message thread, which must never wait in a box. */
void ReportHelpMissing(HelpHost& host, ErrorInfo* error)
{
    Tesk::LogError(error);
    const String message =
        Tesk::Translate(String(L"Sorry. Help for the application currently not available"));
    host.RunOnPool(String(L"Help not available"),
                   [&host, message]
                   {
                       if (host.ShowMessage(message) != -1)
                           host.ShowCustomisePage();
                   });
}

/** Removes the first occurrence of what from text; false without one. */
bool RemoveFirst(String& text, const String& what)
{
    const int at = text.Find(what);
    if (at < 0)
        return false;
    text =
        text.Left(static_cast<unsigned long>(at)) + text.Mid(static_cast<unsigned long>(at) + what.Length());
    return true;
}

/** Cuts text off at the first occurrence of what; false without one. */
bool CutAt(String& text, const String& what)
{
    const int at = text.Find(what);
    if (at < 0)
        return false;
    text.Truncate(static_cast<unsigned long>(at));
    return true;
}

/** The course-help page made into the lesson help slide's text: its heading coloured, the
    example block and the word list cut off, the content division taken out. */
String LessonSlideText(String page)
{
    String style(L" style=\"color:");
    style << HelpPageParts::slideHeadingColour << L";\"";
    InsertAfter(page, String(L"<h2"), style);
    const bool hadTranslation = CutAt(page, String(L"<div class=\"translation\">"));
    const bool hadContent = RemoveFirst(page, String(L"<div class=\"content\">"));
    CutAt(page, String(L"<div class=\"form\">"));
    if (!hadTranslation && hadContent)
    {
        const int last = page.ReverseFind(String(L"</div>"));
        if (last >= 0)
            page =
                page.Left(static_cast<unsigned long>(last)) + page.Mid(static_cast<unsigned long>(last) + 6);
    }
    return page;
}

int CountLineFeeds(const String& text)
{
    int count = 0;
    for (unsigned long i = 0; i < text.Length(); ++i)
        if (text[i] == L'\n')
            ++count;
    return count;
}

/** In skeleton, the number between "height:" and "px" of the div.slide-up rule becomes height;
    a skeleton without the three anchors in that order stays as it is. */
void SetSlideHeight(String& skeleton, int height)
{
    const int rule = skeleton.Find(String(L"div.slide-up"));
    if (rule < 0)
        return;
    const String heightKey(L"height:");
    const int key = skeleton.Find(heightKey, static_cast<unsigned long>(rule));
    if (key < 0)
        return;
    const unsigned long valueStart = static_cast<unsigned long>(key) + heightKey.Length();
    const int unit = skeleton.Find(String(L"px"), valueStart);
    if (unit < 0)
        return;
    String value;
    value << height;
    skeleton = skeleton.Left(valueStart) + value + skeleton.Mid(static_cast<unsigned long>(unit));
}

} // namespace

HelpManager::HelpManager(HelpHost& helpHost) : host(helpHost) {}

HelpManager::~HelpManager() = default;

Tesk::ErrorInfo* HelpManager::AssembleTopicHelp(const Tesk::String& sourceFolder,
                                                const Tesk::String& assembledFolder,
                                                const Tesk::String& learning, const Tesk::String& native)
{
    if (!Tesk::IsCourseLanguage(learning) || !Tesk::IsCourseLanguage(native))
        return Tesk::MakeErrorInfo(String(L"Topic help for languages that are not course languages:"),
                                   learning + L" " + native);

    // The listing checks the folder's levels before it reads it, and that check is the only way it
    // fails: a module without help sources has nothing to assemble.
    Tesk::DiscDirectory source(sourceFolder, Tesk::Directory::foldersOnly, L"Topic*");
    String topic;
    Tesk::FileDate date;
    std::uint64_t size = 0;
    ErrorInfo* listError = nullptr;
    bool more = source.GetFirstEntry(topic, date, size, listError);
    if (listError != nullptr)
    {
        delete listError;
        return nullptr;
    }
    bool assembledFolderMade = false;
    for (; more; more = source.GetNextEntry(topic, date, size, listError))
    {
        String text;
        if (ErrorInfo* error = AssembleTopic(Join(sourceFolder, topic), learning, native, text))
            return error;
        if (ErrorInfo* error = WriteAssembled(assembledFolder, assembledFolderMade, topic, text))
            return error;
    }
    return listError;
}

//==============================================================================
void HelpManager::SplitHelpPages(const Tesk::String& text, PageList& pages)
{
    const String pageOpening(L"<div id=\"page");
    const String opening(L"<div");
    const String closing(L"</div>");
    Tesk::TextTokenizer lines(text);
    lines.lineMode = true;
    String line;
    String page;
    int depth = 0; // 0: outside a page
    while (lines.GetNextToken(line))
    {
        if (depth == 0)
        {
            if (line.Find(pageOpening) >= 0)
            {
                depth = 1;
                page.Clear();
            }
            continue;
        }
        // A line that opens a division counts as an opening even when it closes one as well.
        if (line.Find(opening) >= 0)
            ++depth;
        else if (line.Find(closing) >= 0 && --depth == 0)
        {
            pages.Add(page);
            continue;
        }
        Line(page, line);
    }
    if (depth > 0)
        pages.Add(page);
    topicHelpIndex = 0;
}

//==============================================================================
void HelpManager::ShowHelp(int step, int mode)
{
    ShowHelpPage(step, mode, false);
}

void HelpManager::ShowHelpPage(int step, int mode, bool withoutText)
{
    if (mode == applicationHelp)
    {
        if (LoadAppHelp())
            ShowAppHelpPage(step);
        return;
    }

    const bool course = mode == courseHelp;
    host.RecordUsage(String(L"GetHelp"), String());
    if (course)
        host.DisableAllTabs();
    else
    {
        topicHelpIndex = StepInside(topicHelpIndex, step, topicHelpPages.GetCount());
        host.DisableHelpTab();
    }

    std::vector<String> lines;
    if (ErrorInfo* error = ReadTemplateLines(host, L"moduleshelp_", host.GetNativeLanguage(), lines))
    {
        ReportHelpMissing(host, error);
        return;
    }
    Tesk::WebFormHandler::ShowPage(String(pageBaseName), FillModulesHelp(lines, course, withoutText), true);
}

bool HelpManager::LoadAppHelp()
{
    String helpText;
    const bool loaded = appHelpPages.GetCount() > 0;
    String path;
    ErrorInfo* error = PageFolderFile(host, L"help_", host.GetNativeLanguage(), L".txt", path);
    if (error == nullptr)
    {
        Tesk::ReadableFile file(path);
        error = file.Open();
        if (error == nullptr)
        {
            if (!loaded)
            {
                if (ErrorInfo* readError = file.ReadText(helpText))
                    Tesk::LogError(readError); // the pages stay empty and are read again next time
                else
                    SplitHelpPages(helpText, appHelpPages);
            }
            Tesk::IgnoreError(file.Close()); // the text is read
        }
    }
    if (error == nullptr)
        return true;
    ReportHelpMissing(host, error);
    return false;
}

String HelpManager::FillModulesHelp(const std::vector<String>& lines, bool course, bool withoutText)
{
    const String subtitleMarker(L"<div id=\"small-subtitle-box\">");
    const String closing(L"</div>");
    const String marker(markerTag);
    String page;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const String& line = lines[i];
        if (line.Find(subtitleMarker) >= 0)
        {
            if (!course)
            {
                Line(page, line);
                continue;
            }
            Line(page, String(L"<div id=\"subtitle-box\">"));
            std::size_t end = i + 1;
            while (end < lines.size() && lines[end].Find(closing) < 0)
                ++end;
            AppendCourseSubtitle(host, page);
            Line(page, end < lines.size() ? lines[end] : closing);
            i = end;
            continue;
        }
        if (line.Find(marker) >= 0)
        {
            const String text =
                course ? AppendLessonButtons(host, page, courseHelpPages)
                       : AppendTopicButtons(host, page, topicHelpPages, topicHelpIndex, withoutText);
            CrLf(page);
            Line(page, text);
            Line(page, line);
            continue;
        }
        Line(page, line);
    }
    return page;
}

void HelpManager::ShowHelpFromStart(int page, int mode)
{
    if (mode == topicHelp && page >= 0 && static_cast<std::size_t>(page) < selectedTopicPages.size())
    {
        // A topic without help shows the page without text: never the help of the topic after it.
        const int firstPage = selectedTopicPages[static_cast<std::size_t>(page)];
        topicHelpIndex = std::max(firstPage, 0);
        ShowHelpPage(0, mode, firstPage < 0);
        return;
    }
    topicHelpIndex = 0;
    ShowHelp(page, mode);
}

void HelpManager::ShowAppHelpPage(int step)
{
    appHelpIndex = step == 0 ? 0 : StepInside(appHelpIndex, step, appHelpPages.GetCount());
    host.DisableHelpTab();

    std::vector<String> lines;
    if (ErrorInfo* error = ReadTemplateLines(host, L"help_", host.GetNativeLanguage(), lines))
    {
        Tesk::LogError(error); // the empty page is shown all the same: the user is not left waiting
        lines.clear();
    }

    const String marker(markerTag);
    String page;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        Line(page, lines[i]);
        if (lines[i].Find(marker) < 0)
            continue;
        const std::uint64_t count = appHelpPages.GetCount();
        OpenButtonBlock(page);
        if (appHelpIndex > 0)
            AppendButton(page, L"Previous App Help");
        if (static_cast<std::uint64_t>(appHelpIndex) + 1 < count)
            AppendButton(page, L"Next App Help");
        AppendButton(page, L"Leave Help");
        CloseButtonBlock(page);
        if (i + 1 < lines.size())
            Line(page, lines[++i]);
        CrLf(page);
        CrLf(page);
        Line(page, PageAt(appHelpPages, appHelpIndex));
    }
    Tesk::WebFormHandler::ShowPage(String(pageBaseName), page, true);
}

//==============================================================================
void HelpManager::LoadTopicsHelp(Tesk::Module* module, int mode)
{
    const bool course = mode == courseHelp;
    PageList& pages = course ? courseHelpPages : topicHelpPages;
    pages.RemoveAll();
    if (!course)
        selectedTopicPages.clear();
    if (module == nullptr)
        return;

    const Tesk::SVArray<Tesk::Topic*, Tesk::Topic*>& topics = module->GetTopics();
    const long long topicCount = static_cast<long long>(topics.GetCount());
    const Tesk::SVArray<int, int> selection = ChooseHelpTopics(*module, course);
    for (std::uint64_t i = 0; i < selection.GetCount(); ++i)
    {
        const int index = selection[i];
        int firstPage = -1;
        if (index >= 0 && index < topicCount)
        {
            const std::uint64_t before = pages.GetCount();
            SplitHelpPages(topics[static_cast<std::uint64_t>(index)]->GetHelpText(), pages);
            if (pages.GetCount() > before)
                firstPage = static_cast<int>(before);
        }
        if (!course)
            selectedTopicPages.push_back(firstPage);
    }
}

Tesk::SVArray<int, int> HelpManager::ChooseHelpTopics(Tesk::Module& module, bool course)
{
    const long long topicCount = static_cast<long long>(module.GetTopics().GetCount());
    Tesk::SVArray<int, int> selection = module.GetSelectedTopics();
    const std::uint64_t selected = selection.GetCount();
    if (selected > 0 && (selection[selected - 1] >= topicCount || selection[0] < 0))
    {
        // A saved selection naming a topic the module does not have starts again at the first.
        selection.SetCount(1);
        selection[0] = 0;
        Tesk::VArray<String, String> lines;
        lines.AppendPointer(new String(L"0"));
        String name(L"TopicsSelected_");
        name << host.GetLearningLanguage() << host.GetNativeLanguage() << module.GetNumber();
        Tesk::IgnoreError(host.StoreList(name, lines)); // put right again the next time
    }
    if (course)
    {
        int topic = host.GetSelectedCourseTopic();
        if (topic < 1 || topic > topicCount)
        {
            topic = 1;
            host.SetSelectedCourseTopic(1);
        }
        selection.SetCount(1);
        selection[0] = topic - 1;
    }
    return selection;
}

//==============================================================================
Tesk::String HelpManager::MakeLessonHelpHtml()
{
    Tesk::CritSectionLock hold(helpSection);
    const String native = host.GetNativeLanguage();
    String slide;
    if (ErrorInfo* error = ReadPageFolderText(host, L"course_skeleton2_", native, L".htm", slide))
    {
        Tesk::LogError(error);
        return String();
    }

    // The slide shows the course topic's explanation, always its first page.
    const String edited = LessonSlideText(PageAt(courseHelpPages, 0));
    const int lines = CountLineFeeds(edited);
    String text = edited;
    InsertAfter(text, String(L"<h2>"), Tesk::EscapeHtml(Tesk::Translate(String(L"Lesson Topic:"))));
    CrLf(text);
    if (lines >= 6)
        SetSlideHeight(slide, 50 + 20 * lines);

    String lessonPage;
    if (ErrorInfo* error = ReadPageFolderText(host, L"course_skeleton3_", native, L".htm", lessonPage))
    {
        Tesk::LogError(error);
        return String();
    }
    if (!InsertAfter(slide, String(L"<div class=\"slide-up\">"), text) ||
        !InsertAfter(lessonPage, String(L"<div class=\"not-slide-up\">"), text))
    {
        ErrorInfo* error =
            Tesk::MakeErrorInfo(String(L"A lesson skeleton without its slide division for"), native);
        Tesk::LogError(error);
        return String();
    }
    lessonPageBase = lessonPage;
    Tesk::WebFormHandler::ShowPage(String(pageBaseName), slide, true);
    return lessonPageBase;
}

Tesk::String HelpManager::GetLessonPageTail()
{
    Tesk::CritSectionLock hold(helpSection);
    return lessonPageBase;
}
