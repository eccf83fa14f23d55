#include "app/hints/HintPopup.h"

#include "app/home/HomePage.h"
#include "app/language/LanguagePair.h"
#include "app/metrics/MetricEvent.h"
#include "core/errors/ErrorInfo.h"
#include "core/files/Directory.h"
#include "core/files/LineParsableFile.h"
#include "core/log/ErrorLog.h"
#include "core/threads/Event.h"
#include "core/threads/ThreadPool.h"
#include "core/time/TimeSpan.h"
#include "pages/text/FormatablePage.h"
#include "shell/app/ProxyApp.h"
#include "shell/app/TabNumbers.h"

namespace
{

const wchar_t* const popupSource = L"mypopup.htm";
const wchar_t* const contentMarker = L"<div class=\"content\">";
const wchar_t* const dismissalTarget = L"dismissal_placeholder.htm";

void Log(const Tesk::String& text, const Tesk::String& more)
{
    Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(text, more);
    Tesk::LogError(error);
}

bool IsWebAddress(const Tesk::String& target)
{
    const Tesk::String lower = target.ToLower();
    return lower.Find(L"http://") == 0 || lower.Find(L"https://") == 0;
}

/** The template's lines (line ends dropped), or false when it cannot be read or holds no line
    that names the popup: such a page could never send the dismissal the popup waits for. */
bool ReadPopupTemplate(const Tesk::String& path, Tesk::NonSortableVArray<Tesk::String>& lines)
{
    Tesk::LineParsableFile file(path);
    Tesk::ErrorInfo* error = file.Open();
    if (error == nullptr)
    {
        Tesk::String line;
        while (file.GetNextLine(line, error) != 0)
            lines.Add(line);
        error = Tesk::CombineErrors(error, file.Close());
    }
    if (error != nullptr)
    {
        Tesk::LogError(error);
        return false;
    }
    for (std::uint64_t i = 0; i < lines.GetCount(); ++i)
        if (lines[i].Find(popupSource) >= 0)
            return true;
    Log(L"The hint popup template has no dismissal:", path);
    return false;
}

/** Whether the page at path is there to be shown: its first line can be read. */
bool IsReadable(const Tesk::String& path)
{
    if (path.IsEmpty())
        return false;
    Tesk::LineParsableFile file(path);
    Tesk::ErrorInfo* error = file.Open();
    bool read = false;
    if (error == nullptr)
    {
        Tesk::String line;
        read = file.GetNextLine(line, error) != 0;
        error = Tesk::CombineErrors(error, file.Close());
    }
    delete error;
    return read;
}

} // namespace

HintPopup::HintPopup(Tesk::ProxyApp& appFrame, LanguagePair& languages, HomePage& home,
                     Tesk::ThreadPool& pool)
    : frame(appFrame), pair(languages), homePage(home), threadPool(pool)
{
}

void HintPopup::Show()
{
    const Tesk::PortableTime now = Tesk::PortableTime::Now();
    if (!lastHintTimeSet)
    {
        lastHintTime = now;
        lastHintTimeSet = true;
    }
    if (now - lastHintTime < Tesk::TimeSpan(0, 0, 15, 0))
        return;

    // Read before anything changes on screen: a template that cannot serve leaves the tabs as they
    // are and the tip prepared, and the next try waits another 15 minutes.
    const Tesk::String templatePath =
        frame.GetPageFolder() + Tesk::GetPathSeparator() + L"hint_" + pair.GetNativeLanguage() + L".htm";
    Tesk::NonSortableVArray<Tesk::String> lines;
    if (!ReadPopupTemplate(templatePath, lines))
    {
        lastHintTime = Tesk::PortableTime::Now();
        return;
    }

    Tesk::String kind;
    const Tesk::String hint = MetricEvent::TakeHint(kind);
    if (hint.IsEmpty())
    {
        lastHintTime = Tesk::PortableTime::Now();
        return;
    }
    // The next tip is prepared while this one is shown.
    MetricEvent::StartHintTask(threadPool);

    Tesk::String page;
    int popupLines = 0;
    for (std::uint64_t i = 0; i < lines.GetCount(); ++i)
    {
        Tesk::String line = lines[i];
        const int source = line.Find(popupSource);
        if (source >= 0)
        {
            // The second form is the one that retires the tip: its source carries the kind.
            if (++popupLines == 2)
            {
                const unsigned long end =
                    static_cast<unsigned long>(source) + Tesk::String(popupSource).Length();
                line = line.Left(end) + kind + line.Mid(end);
            }
        }
        else if (line.Find(contentMarker) >= 0)
        {
            FormatablePage block(hint);
            block.Reflow(homePage.GetCharsPerLine());
            line << Tesk::CrLf << block.text;
        }
        page << line << Tesk::CrLf;
    }

    Tesk::String name;
    Tesk::String path;
    frame.WriteTempPage(page, L"tmp", name, path);
    if (!IsReadable(path))
    {
        // Logged by the write; a page that is not there could never be dismissed.
        lastHintTime = Tesk::PortableTime::Now();
        return;
    }

    frame.DisableTab(Tesk::TabNumbers::allTabs);
    // A dismissal left over from an earlier page must not end this popup's wait at once.
    popupEvent.Reset();
    frame.DisplayTempPage(path);

    // Quitting ends the wait too: the form worker must be free for the program's end.
    Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
    events.Append(&popupEvent);
    events.Append(&frame.GetQuitEvent());
    Tesk::WaitForEvents(events, -1);
    popupEvent.Reset();
    lastHintTime = Tesk::PortableTime::Now();
}

void HintPopup::Dismissed(const Tesk::String& target, const Tesk::String& hintKind)
{
    if (target != dismissalTarget)
    {
        // A link in a tip; anything but a web address is no place to send the user.
        if (IsWebAddress(target))
            frame.HandoverToApp(target);
        else
            Log(L"Hint popup target not opened:", target);
    }
    // The kind is excluded at once; the files are rewritten off the message thread.
    if (!hintKind.IsEmpty() && MetricEvent::ExcludeKind(hintKind))
        Tesk::LogReturnedError(
            threadPool.RunTask(L"HintExclusionTask", [hintKind] { MetricEvent::WriteExclusion(hintKind); }));
    popupEvent.Set();
}

void HintPopup::EndWait()
{
    popupEvent.Set();
}
