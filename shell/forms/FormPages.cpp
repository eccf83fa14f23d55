/*
 * Fills page templates with field values, writes the results as temporary pages and has the
 * application display them. A page passes through in stages: ReadLocalPage checks the name and
 * reads the text, FillTemplate adds the country options and refills the fields, and ShowPage
 * writes and displays it. One path, shared by the process and guarded by a lock, remembers the
 * form to read back. ShowPleaseWaitForm starts from that path, strips the old marks, fills the
 * form again, and stores a clean copy as current before it shows a variant with its buttons
 * blocked.
 */
#include "shell/forms/FormPages.h"

#include "core/errors/ErrorInfo.h"
#include "core/files/BaseFile.h"
#include "core/files/Directory.h"
#include "core/files/LineParsableFile.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/TextTokenizer.h"
#include "core/text/Translate.h"
#include "core/threads/CritSection.h"
#include "core/util/Path.h"
#include "shell/app/ProxyApp.h"
#include "shell/forms/CountryList.h"

namespace Tesk
{

//==============================================================================
// The page operations that handlers and page builders call: filled templates, temporary pages,
// the current page, the please-wait form and the please-wait page.

namespace
{

struct CurrentPage
{
    CritSection section{"WebFormHandler :: currentPageSection"};
    String path GUARDED_BY(section);
};

// A function-local static is built on the first call, and the language makes that safe when
// several threads arrive together.
CurrentPage& Current()
{
    static CurrentPage current;
    return current;
}

// The position must be a successful search result: a negative one would become a huge unsigned
// offset in the cast.
void RemoveFirst(String& line, int at, unsigned long length)
{
    const unsigned long start = static_cast<unsigned long>(at);
    line = line.Left(start) + line.Mid(start + length);
}

} // namespace

void FormPages::SetCurrentPage(const String& path)
{
    CurrentPage& current = Current();
    CritSectionLock lock(current.section);
    current.path = path;
}

String FormPages::GetCurrentPage()
{
    CurrentPage& current = Current();
    CritSectionLock lock(current.section);
    // The return value is built before the lock's destructor runs, so a concurrent SetCurrentPage
    // cannot change the path during the copy.
    return current.path;
}

//==============================================================================
// Templates

String FormPages::ReadLocalPage(const String& page)
{
    ProxyApp* app = ProxyApp::GetProxyApp();
    // Checked before the path is joined, so a name with folder parts never reaches the file
    // system.
    if (!IsBareFileName(page))
    {
        ErrorInfo* error = MakeErrorInfo(String(L"Page name refused:"), page);
        LogError(error);
        return String();
    }
    if (app == nullptr)
        return String();
    return ReadPageFile(app->GetPageFolder() + GetPathSeparator() + page);
}

String FormPages::LoadPage(const String& page, const FormFields::FieldMap& values,
                           const String& countryMarker)
{
    return FillTemplate(ReadLocalPage(page), values, countryMarker);
}

String FormPages::FillTemplate(const String& text, const FormFields::FieldMap& values,
                               const String& countryMarker)
{
    String source = text;
    if (!countryMarker.IsEmpty())
    {
        TextTokenizer lines(text);
        lines.lineMode = true;
        String copy;
        String line;
        bool inserted = false;
        while (lines.GetNextToken(line))
        {
            copy << line << CrLf;
            if (inserted || line.Find(countryMarker) < 0)
                continue;
            inserted = true;
            // A page filled before (shown again while it waits, or refused) has its options
            // already: a second list would follow the first.
            String next;
            // Looking for an existing list consumes the following line, so it must be written out
            // below or it would be lost. At the end of the text there is no such line and the
            // options are still inserted.
            const bool hasNext = lines.GetNextToken(next);
            if (!hasNext || next.Find(L"<option") < 0)
                copy << GetCountryOptions();
            if (hasNext)
                copy << next << CrLf;
        }
        source = copy;
    }

    // The second pass runs over the text with the options already in it, so the inserted country
    // lines are refilled like the rest.
    TextTokenizer lines(source);
    lines.lineMode = true;
    String result;
    String line;
    while (lines.GetNextToken(line))
    {
        FormFields::RefillForm(values, line, lines);
        result << line << CrLf;
    }
    return result;
}

//==============================================================================
// Showing pages

String FormPages::ShowPage(const String& baseName, const String& text, bool setCurrent)
{
    ProxyApp* app = ProxyApp::GetProxyApp();
    if (app == nullptr)
        return String();
    String name;
    String path;
    app->WriteTempPage(text, baseName, name, path);
    // Set before the page is displayed, so that a submission from the new page already finds it as
    // the current one.
    if (setCurrent)
        SetCurrentPage(path);
    app->DisplayTempPage(path);
    return path;
}

String FormPages::ShowFormPage(const String& baseName, const String& page, const FormFields::FieldMap& values,
                               const String& countryMarker)
{
    return ShowPage(baseName, LoadPage(page, values, countryMarker), true);
}

void FormPages::ClearFormMarks(String& path)
{
    LineParsableFile file(path);
    if (ErrorInfo* error = file.Open())
    {
        LogError(error);
        return;
    }
    String result;
    String line;
    ErrorInfo* error = nullptr;
    // A read error also ends this loop, so the error has to be checked afterwards to tell a
    // complete page from a partial one.
    while (file.GetNextLine(line, error) > 0)
    {
        // One mark per line, the first that applies.
        int at = line.Find(L"disabled=\"disabled\"");
        // The lengths passed to RemoveFirst match the searched texts: 19, 9 with the leading
        // space, and 7. An error block is dropped only when its line has no value attribute, since
        // a line with one may also carry a field.
        if (at >= 0)
            RemoveFirst(line, at, 19);
        else if ((at = line.Find(L" selected")) >= 0)
            RemoveFirst(line, at, 9);
        else if ((at = line.Find(L"CHECKED")) >= 0)
            RemoveFirst(line, at, 7);
        else if (line.Find(L"<div id=\"webformerror\">") >= 0 && line.Find(L"value=\"") < 0)
            continue;
        result << line << CrLf;
    }
    if (error != nullptr)
    {
        // Half a page is no clean copy: the page stays as it was.
        delete error;
        return;
    }
    ProxyApp* app = ProxyApp::GetProxyApp();
    if (app == nullptr)
        return;
    String name;
    String cleanPath;
    app->WriteTempPage(result, L"tmp", name, cleanPath);
    path = cleanPath;
}

void FormPages::ShowPleaseWaitForm(const FormFields::FieldMap& values, const String& pressedValue,
                                   const String& countryMarker)
{
    ProxyApp* app = ProxyApp::GetProxyApp();
    if (app == nullptr)
        return;
    // This is a local copy: ClearFormMarks redirects it to the cleaned file while the shared
    // current page stays untouched until the end. If cleaning fails, the copy still names the
    // current page and the marked form is used.
    String path = GetCurrentPage();
    ClearFormMarks(path);
    const String text = LoadPage(GetFileName(path), values, countryMarker);

    const String waiting = Translate(L"Please wait") + L" . . .";
    // The value in the page's markup may be escaped or plain, so the pressed button is compared
    // with both forms.
    const String escapedPressed = EscapeHtml(pressedValue);
    TextTokenizer lines(text);
    lines.lineMode = true;
    String waitPage;
    String line;
    bool replaced = false;
    while (lines.GetNextToken(line))
    {
        const int submitAt = line.Find(L"type=\"submit\"");
        const int buttonAt = submitAt >= 0 ? -1 : line.Find(L"type=\"button\"");
        if (submitAt >= 0 || buttonAt >= 0)
        {
            const String value = FormFields::ValueAttribute(line);
            const bool pressed = pressedValue.IsEmpty() || value == pressedValue || value == escapedPressed;
            // Only the first match becomes the waiting text; a later button with the same value is
            // disabled instead. With no pressed value, the first button counts as pressed and the
            // others are replaced by empty paragraphs.
            if (!replaced && pressed)
            {
                line = waiting;
                replaced = true;
            }
            else if (pressedValue.IsEmpty())
                line = L"<p></p>";
            else if (submitAt >= 0)
            {
                // 13 is the length of the type attribute with its quotes, for submit and button
                // alike. Found at position 7, it puts the new attribute at position 20, just
                // behind the closing quote.
                const unsigned long after = static_cast<unsigned long>(submitAt) + 13;
                line = line.Left(after) + L"\tdisabled=\"disabled\" " + line.Mid(after);
            }
            else
            {
                const unsigned long after = static_cast<unsigned long>(buttonAt) + 13;
                line = line.Left(after) + L" disabled " + line.Mid(after);
            }
        }
        waitPage << line << CrLf;
    }

    // The clean, filled form is what a refused submission is read back from.
    String name;
    String cleanPath;
    app->WriteTempPage(text, L"tmp", name, cleanPath);
    // The wait page is shown without becoming current, because its buttons are replaced or
    // disabled and a later refill must start from the intact form.
    SetCurrentPage(cleanPath);
    ShowPage(L"tmp", waitPage, false);
}

// FollowRoute calls this before it passes on the ask box's answer, so the wait page is requested
// before the asker can continue to its next page.
void FormPages::ShowPleaseWaitPage()
{
    ProxyApp* app = ProxyApp::GetProxyApp();
    if (app == nullptr)
        return;
    String page = app->GetPageHead(app->GetAppName());
    page << L"\t\t\t<div class=\"content\">" << CrLf;
    page << L"\t\t\t<p>" << Translate(L"Please wait") << L" . . .</p>" << CrLf;
    page << L"\t\t\t</div>" << CrLf;
    page << L"\t\t\t<div class=\"form\">" << CrLf;
    page << L"\t\t\t<p><br /><br /><br /><br /></p>" << CrLf;
    page << L"\t\t\t</div>" << CrLf;
    page << app->GetPageFoot();
    ShowPage(L"tmp", page, false);
}

String FormPages::ReadPageFile(const String& path)
{
    ReadableFile file(path);
    if (ErrorInfo* error = file.Open())
    {
        LogError(error);
        return String();
    }
    std::uint64_t size = 0;
    if (ErrorInfo* error = file.GetSize(size))
    {
        LogError(error);
        return String();
    }
    // An empty file is a valid result, returned without a read and without a log entry, though
    // callers cannot tell it from a failure.
    if (size == 0)
        return String();
    String text;
    if (ErrorInfo* error = file.ReadText(text))
    {
        LogError(error);
        return String();
    }
    return text;
}

} // namespace Tesk
