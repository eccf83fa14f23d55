/*
 * Shows a please-wait page and keeps it moving from a pool task while other threads work. Show
 * builds the page text once and starts the task; each tick then edits that text, writes it to a
 * temp page and displays it. The callers and the task meet in the depth, which tells the task
 * whether to go on, and in two events: one cuts a tick's pause short, the other tells waiting
 * callers that the task has returned. A caller must let go of the shared section before it waits
 * for the task, which needs that section to see that it should stop.
 */
#include "app/DisplayWait.h"

#include "app/ProductSite.h"
#include "app/language/LanguagePair.h"
#include "app/language/StyleSheet.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/Translate.h"
#include "core/threads/CritSection.h"
#include "core/threads/ThreadPool.h"
#include "core/util/PlatformAnswers.h"
#include "shell/app/ProxyApp.h"
#include "shell/forms/WebFormHandler.h"

namespace
{

// One section guards this text and also the depth and opening page of every instance.
struct Progress
{
    Tesk::CritSection section{"displaywaitSection"};
    Tesk::String text;
};

// Built at the first call, which the language makes safe between threads, so the static functions
// can use it before an instance exists.
Progress& Shared()
{
    static Progress progress;
    return progress;
}

const wchar_t* const styleLines[] = {
    L"body{",
    L"\tfont-family:  Helvetica;",
    L"\tfont-size: 16px;",
    L"\ttext-align: center;",
    L"}",
    L"p{ font-size: 1em }",
    L".button.large{",
    L"\tpadding: 6px 15px;",
    L"\tmargin: 2px 0px 2px 0px;",
    L"\ttext-transform: uppercase;",
    L"}",
    L".button.large:active{",
    L"\ttop: 2px;",
    L"}",
    L".button : hover{",
    L"\tbackground-color: #eee;",
    L"\tcolor: #555;",
    L"}",
    L".button : active{",
    L"\tbackground: #e9e9e9;",
    L"\tposition: relative;",
    L"\ttop: 1px;",
    L"\ttext-shadow: none;",
    L"\t-moz-box-shadow: 0 1px 1px rgba(0, 0, 0, .3) inset;",
    L"\t-webkit-box-shadow: 0 1px 1px rgba(0, 0, 0, .3) inset;",
    L"box-shadow: 0 1px 1px rgba(0, 0, 0, .3) inset;",
    L"}",
    L"#small-subtitle-box{",
    L"\tpadding-top: 25px;",
    L"\tpadding-left: 25px;",
    L"\tpadding-right: 25px;",
    L"\tborder: 0px;",
    L"\tbackground-color: #000000;",
    L"\theight: 4em;",
    L"\tpadding-bottom: 20px;",
    L"}",
    L"#subtitle-title{",
    L"\tpadding-left: 25px;",
    L"\tpadding-right: 25px;",
    L"\tfont-family: Arial, Helvetica, sans-serif;",
    L"\tfont-size: 1.3em;",
    L"\ttext-align: center;",
    L"\tcolor:#ffffff;",
    L"\theight: 1.3em;",
    L"}",
    L"#subtitle-text{",
    L"\tpadding-left: 25px;",
    L"\tpadding-right: 25px;",
    L"\tfont-family: Arial, Helvetica, sans-serif;",
    L"\tfont-size: 1em;",
    L"\ttext-align: center;",
    L"\tcolor:#ffffff;",
    L"\theight: 1em;",
    L"}",
};

// The tail shared by the two coloured blocks. The null entry is filled in by AppendLines, so a
// call with this table must pass a top padding.
const wchar_t* const blockEnd[] = {
    L"\ttext-align: center;",
    nullptr, // the top padding differs between the blocks
    L"\tpadding-bottom: 20px;",
    L"\tpadding-left: 25px;",
    L"\tpadding-right: 25px;",
    L"\tmargin : 0;",
    L"}",
};

const wchar_t* const footerLines[] = {
    L"#footer{",
    L"\tfont-family: Arial, Helvetica, sans-serif;",
    L"\tfont-size: 80 %;",
    L"\twidth: 100 %;",
    L"\tcolor: #999;",
    L"\theight: 40px;",
    L"\tmargin: 0px;",
    L"\tpadding-top: 15px;",
    L"\tclear: both;",
    L"\tbackground-color: #231f20;",
    L"}",
    L"background-color: #ddd;",
};

const wchar_t* const formBlock = L"<div class=\"form\">";
const wchar_t* const emptyParagraph = L"<p>&nbsp;</p>";

void AppendLines(Tesk::String& text, const wchar_t* const* lines, size_t count,
                 const wchar_t* topPadding = nullptr)
{
    for (size_t i = 0; i < count; ++i)
    {
        // A null entry takes topPadding. The tables without a null entry can leave that argument
        // out.
        const wchar_t* line = lines[i] != nullptr ? lines[i] : topPadding;
        text << line << Tesk::CrLf;
    }
}

} // namespace

//==============================================================================
DisplayWait::DisplayWait(Tesk::ProxyApp& appFrame, Tesk::ThreadPool& pool, LanguagePair& languages,
                         StyleSheet& sheet, unsigned int tickLength)
    : frame(appFrame), threadPool(pool), pair(languages), styleSheet(sheet), tickMilliseconds(tickLength)
{
}

// Depth and event are set together under the section, which is released before the wait: the task
// takes it to read the depth and could not end otherwise. An opening page still pending is shown
// by the task on its way out.
DisplayWait::~DisplayWait()
{
    {
        Tesk::CritSectionLock lock(Shared().section);
        depth = 0;
        ended.Set();
    }
    WaitForTask();
}

// A snapshot: another thread may change the depth as soon as this returns.
int DisplayWait::GetDepth()
{
    Tesk::CritSectionLock lock(Shared().section);
    return depth;
}

void DisplayWait::WaitForTask()
{
    bool started = false;
    {
        Tesk::CritSectionLock lock(Shared().section);
        started = taskStarted;
    }
    // Before the first task nothing has set the finished event, so a wait here would last for
    // ever. The flag is not cleared again; later calls rely on the event alone.
    if (!started)
        return;
    Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
    events.Append(&finished);
    Tesk::WaitForEvents(events, -1);
}

Tesk::ErrorInfo* DisplayWait::Show(const Tesk::String& text)
{
    Tesk::CritSectionLock lock(Shared().section);
    // A nested call only counts: its text is dropped, and it must still be matched by an End.
    if (++depth > 1)
        return nullptr;

    // The task of the last wait may still be in its last tick: two tasks must never write one page.
    if (taskStarted && !finished.IsSet())
    {
        // The depth is already 1 again, so the old task would take the new wait for its own and go
        // on. This flag makes it leave its loop all the same.
        retiring = true;
        // The old task needs the section to read the flag and to show an opening page; holding it
        // through this wait would block both threads.
        lock.Unlock();
        Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
        events.Append(&finished);
        Tesk::WaitForEvents(events, -1);
        lock.Lock();
        retiring = false;
    }

    BuildPage();
    tick = 0;
    seconds = 0;
    // SetText enters the section this thread already holds, so the section has to allow re-entry.
    SetText(text);
    openingPage.Clear();
    // Both events are reset before the task starts. Otherwise a caller could take the last task's
    // end for this one's, or the first tick would return without a pause.
    finished.Reset();
    ended.Reset(); // only now: the task of the last wait has returned

    Tesk::String name;
    Tesk::String path;
    frame.WriteTempPage(page, L"displaywait", name, path);
    frame.DisplayTempPage(path);

    taskStarted = true;
    if (Tesk::ErrorInfo* error = threadPool.RunTask(L"SplashScreenTask", &SplashScreenTask, this, &finished))
    {
        // No task will ever set it: the waits of this page end at once.
        Tesk::LogError(error);
        // The level stays entered and the page stays up without its counter. The caller gets null
        // as usual and ends the wait as usual.
        finished.Set();
    }
    return nullptr;
}

// With two nested Shows the depth runs 1, 2 and then 1, 0 through the two Ends: the first End
// returns at once, the second sets the event and waits. An End at depth 0 returns without waiting,
// as it does after SetOpeningPage, which is why that needs WaitForEnd.
void DisplayWait::End()
{
    {
        Tesk::CritSectionLock lock(Shared().section);
        if (depth <= 0)
            return;
        if (--depth > 0)
            return;
        ended.Set();
    }
    WaitForTask();
}

// Drops all levels in one go, whatever the depth. Ends that follow from the dropped levels find 0
// and do nothing.
void DisplayWait::Close()
{
    {
        Tesk::CritSectionLock lock(Shared().section);
        if (depth <= 0)
            return;
        depth = 0;
        ended.Set();
    }
    WaitForTask();
}

// The page is stored in the same locked step that ends the wait, so a task that sees depth 0 also
// finds the page. This does not wait itself.
void DisplayWait::SetOpeningPage(const Tesk::String& text)
{
    Tesk::CritSectionLock lock(Shared().section);
    openingPage = text;
    depth = 0;
    ended.Set();
}

void DisplayWait::WaitForEnd()
{
    WaitForTask();
}

// Replaces a text not yet shown: of two calls between two ticks, only the second reaches the page.
void DisplayWait::SetText(const Tesk::String& text)
{
    Progress& progress = Shared();
    Tesk::CritSectionLock lock(progress.section);
    progress.text = text;
}

// Reads and clears in one locked step, so a text set by another thread in between cannot be wiped
// unseen.
Tesk::String DisplayWait::GetText()
{
    Progress& progress = Shared();
    Tesk::CritSectionLock lock(progress.section);
    Tesk::String text = progress.text;
    progress.text.Clear();
    return text;
}

//==============================================================================
void DisplayWait::BuildPage()
{
    using Tesk::CrLf;
    // From here on an empty language means plain grey blocks and no call for a style sheet link; a
    // filled one means the language's own colours.
    Tesk::String language = pair.GetLearningLanguage();
    // Only a language with built-in colours has a background of its own.
    if (!language.IsEmpty() && !styleSheet.HasColours(language))
        language.Clear();

    Tesk::String text(L"<!DOCTYPE html>\r\n");
    text << L"<html lang=\"en\">" << CrLf;
    text << L"<head>" << CrLf;
    text << L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />" << CrLf;
    text << L"<title>Velnora Please Wait</title>" << CrLf;
    text << L"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />" << CrLf;
    text << L"<style>" << CrLf;
    AppendLines(text, styleLines, sizeof styleLines / sizeof styleLines[0]);

    text << L".content{" << CrLf;
    if (language.IsEmpty())
        text << L"\tbackground-color: #CCCCCC;" << CrLf;
    else
        styleSheet.MakeBackgroundStyle(language, true, text);
    text << L"\tcolor:#000000;" << CrLf;
    text << L"\tposition: relative;" << CrLf;
    text << L"\tz-index: 0;" << CrLf;
    AppendLines(text, blockEnd, sizeof blockEnd / sizeof blockEnd[0], L"\tpadding-top:20px;");

    text << L".form{" << CrLf;
    if (language.IsEmpty())
        text << L"\tbackground-color: #888888;" << CrLf;
    else
        styleSheet.MakeBackgroundStyle(language, false, text);
    text << L"\tcolor:#FFFFFF;" << CrLf;
    text << L"\tposition: relative;" << CrLf;
    text << L"\tz-index: 0;" << CrLf;
    AppendLines(text, blockEnd, sizeof blockEnd / sizeof blockEnd[0], L"\tpadding-top: 40px;");

    // The flag colours run from dark to light: a veil over them, light under the black text of
    // the upper block and dark under the white text of the lower one, keeps every line readable.
    // Each is a layer of its own between the block's background and its text.
    text << L".content::before, .form::before{ content: \"\"; position: absolute; top: 0; right: 0; "
            L"bottom: 0; left: 0; z-index: -1; }"
         << CrLf;
    text << L".content::before{ background-color: rgba(255, 255, 255, 0.8); }" << CrLf;
    text << L".form::before{ background-color: rgba(0, 0, 0, 0.6); }" << CrLf;
    // The site address in the foot takes the foot's light grey, not the browser's dark link blue.
    // Written before the foot's rule: the line that follows that rule stands outside any rule
    // and would take the next rule down with it.
    text << L"#footer a{ color: inherit; }" << CrLf;
    AppendLines(text, footerLines, sizeof footerLines / sizeof footerLines[0]);
    text << L"</style>" << CrLf;
    text << L"</head>" << CrLf;
    text << L"<body oncontextmenu=\"return false;\">" << CrLf;
    text << L"\t<div id=\"small-subtitle-box\">" << CrLf;
    text << L"\t\t<p id=\"subtitle-text\"><br />Velnora</p>" << CrLf;
    text << L"\t</div>" << CrLf;
    text << L"\t<div class=\"content\">" << CrLf;
    text << Tesk::GetEmptyParagraph() << CrLf;
    text << L"\t\t\t<p>" << L"\t\t\t" << Tesk::Translate(L"Please wait") << L" . . . <br /> <br /></p>"
         << CrLf;
    text << L"\t</div>" << CrLf;
    text << L"\t" << formBlock << CrLf;
    // These blank paragraphs are the room for the entries that Tick adds.
    for (int i = 0; i < 12; ++i)
        text << L"\t\t" << emptyParagraph << CrLf;
    text << L"\t</div>" << CrLf;
    text << L"\t<div id=\"footer\">" << ProductSite::address << L"</div>" << CrLf;
    text << L"</body>" << CrLf;
    text << L"</html>" << CrLf;

    if (!language.IsEmpty())
        styleSheet.VersionStyleSheetLink(text, language);
    // Kept as a member because Tick adds to this text instead of building it anew, which is how
    // earlier entries stay on the page.
    page = text;
}

void DisplayWait::Tick()
{
    // Set once the wait has ended: the page is not written again, and the loop ends at once.
    if (Tesk::WaitUntilSet(ended, tickMilliseconds))
        return;
    const Tesk::String block(formBlock);
    const int at = page.Find(block);
    if (at < 0)
        return;
    // The position just after the opening tag of the lower block. The tag has 18 characters, so
    // one found at 1000 gives 1018.
    const unsigned long split = static_cast<unsigned long>(at) + block.Length();

    // The newest entries go to the top of the lower block; each one uses up an empty paragraph,
    // so the page keeps its height until they are all gone.
    Tesk::String text = page.Left(split);
    int used = 0;
    // True at ticks 0, 4, 8 and so on. At 250 milliseconds a tick, the page shows 1 after about a
    // quarter of a second and 2 a second later.
    if (tick++ % 4 == 0)
    {
        text << L"<p>" << ++seconds << L"</p>" << Tesk::CrLf;
        used = 1;
    }
    else
        text << Tesk::CrLf;
    const Tesk::String progress = GetText();
    if (!progress.IsEmpty())
    {
        // Written after the number, so it stands below it when both arrive in one tick.
        text << L"<p>" << Tesk::EscapeHtml(progress) << L"</p>" << Tesk::CrLf;
        ++used;
    }
    text << page.Mid(split);

    const Tesk::String empty(emptyParagraph);
    // Takes out one blank paragraph for each entry added, none to two a tick. When none is left
    // the loop stops and the page grows.
    for (int i = 0; i < used; ++i)
    {
        const int found = text.Find(empty);
        if (found < 0)
            break;
        text = text.Left(static_cast<unsigned long>(found)) +
               text.Mid(static_cast<unsigned long>(found) + empty.Length());
    }
    page = text;

    Tesk::String name;
    Tesk::String path;
    frame.WriteTempPage(page, L"displaywait", name, path);
    frame.DisplayTempPage(path);
}

void DisplayWait::SplashScreenTask(void* argument)
{
    auto* waiter = static_cast<DisplayWait*>(argument);
    Progress& progress = Shared();
    for (;;)
    {
        {
            Tesk::CritSectionLock lock(progress.section);
            // Checked before each tick. Leaving the loop also releases the section, which is taken
            // again below for the opening page.
            if (waiter->depth <= 0 || waiter->retiring)
                break;
        }
        waiter->Tick();
    }

    Tesk::CritSectionLock lock(progress.section);
    if (waiter->openingPage.IsEmpty())
        return;
    Tesk::String name;
    Tesk::String path;
    waiter->frame.WriteTempPage(waiter->openingPage, L"opening", name, path);
    // Cleared once written, so that it is shown a single time. The section is held to the end, so
    // SetOpeningPage cannot change the page halfway.
    waiter->openingPage.Clear();
    Tesk::WebFormHandler::SetCurrentPage(path);
    waiter->frame.DisplayTempPage(path);
}
