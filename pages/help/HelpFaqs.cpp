// The FAQ pages: the FAQ texts of the native language, the index page and one page per FAQ.

#include "pages/help/HelpHost.h"
#include "pages/help/HelpManager.h"

#include "core/files/BaseFile.h"
#include "core/files/Directory.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/TextTokenizer.h"
#include "core/text/Translate.h"
#include "course/catalogue/LanguageCombo.h"
#include "pages/text/FormatablePage.h"
#include "shell/app/BasicApplication.h"
#include "shell/app/ProxyApp.h"
#include "shell/forms/WebFormHandler.h"

#include <climits>
#include <cstdint>

using Tesk::CrLf;
using Tesk::ErrorInfo;
using Tesk::String;

namespace
{

const wchar_t* const markerTag = L"<div id=\"marker\">";
const wchar_t* const pageBaseName = L"help";

/** The name a FAQ's text is held under: "faq" + number + ".txt". */
String FaqName(int number)
{
    String name(L"faq");
    name << number << L".txt";
    return name;
}

/** The language as a name that may become part of a path: one of the course languages, or
    empty (logged) for anything else. */
String CheckedLanguage(const String& language)
{
    if (Tesk::IsLanguageName(language))
        return language;
    ErrorInfo* error = Tesk::MakeErrorInfo(String(L"FAQs: not a course language:"), language);
    Tesk::LogError(error);
    return String();
}

[[nodiscard]] ErrorInfo* ReadWholeFile(const String& path, String& text)
{
    Tesk::ReadableFile file(path);
    if (ErrorInfo* error = file.Open())
        return error;
    ErrorInfo* error = file.ReadText(text);
    delete file.Close(); // the text is read; a failing close changes nothing about it
    return error;
}

/** Appends one submit button of the help pages' button block. */
void AppendButton(String& block, const wchar_t* label)
{
    block << L"<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\""
          << Tesk::EscapeHtml(Tesk::Translate(String(label))) << L"\" />" << CrLf;
}

} // namespace

//==============================================================================
void HelpManager::LoadFaqs()
{
    faqTexts.RemoveAll();

    Tesk::BasicApplication* app = Tesk::BasicApplication::GetInstance();
    if (app == nullptr)
        return;
    const String native = CheckedLanguage(host.GetNativeLanguage());
    if (native.IsEmpty())
        return;
    String folder = app->GetPageFolder();
    if (native != L"English")
        folder << Tesk::GetPathSeparator() << native;

    // A folder that cannot be listed (a language whose FAQs are not installed) has no FAQs.
    Tesk::DiscDirectory directory(folder, Tesk::Directory::filesOnly, L"faq*.txt");
    String name;
    Tesk::FileDate date;
    std::uint64_t size = 0;
    ErrorInfo* listError = nullptr;
    for (bool more = directory.GetFirstEntry(name, date, size, listError); more;
         more = directory.GetNextEntry(name, date, size, listError))
    {
        String text;
        if (ErrorInfo* error = ReadWholeFile(folder + Tesk::GetPathSeparator() + name, text))
        {
            Tesk::LogError(error);
            continue;
        }
        PageList pages;
        SplitHelpPages(text, pages);
        if (pages.GetCount() == 0)
        {
            // Holding an empty text would offer the FAQ with nothing to read.
            ErrorInfo* error = Tesk::MakeErrorInfo(String(L"FAQ file without a page:"), name);
            Tesk::LogError(error);
            continue;
        }
        faqTexts.Add(name, pages[0]);
    }
    delete listError;
}

void HelpManager::ShowFaqIndex()
{
    host.DisableHelpTab();
    const String native = CheckedLanguage(host.GetNativeLanguage());
    Tesk::ProxyApp* app = Tesk::ProxyApp::GetProxyApp();
    if (native.IsEmpty() || app == nullptr)
        return;
    String page(L"faqindex_");
    page << native << L".htm";
    app->DisplayLocalPage(page);
}

void HelpManager::ShowFaqPage(int step)
{
    const std::int64_t moved = static_cast<std::int64_t>(faqPageNumber) + step;
    faqPageNumber = static_cast<int>(moved < INT_MIN ? INT_MIN : moved > INT_MAX ? INT_MAX : moved);

    // A number without a held text (0, one past the last, a gap in the file numbers) shows and
    // records nothing: the page the user is on stays, and so does the number asked for.
    const String* faq = faqTexts.FindValue(FaqName(faqPageNumber));
    if (faq == nullptr)
    {
        ErrorInfo* error = Tesk::MakeErrorInfo(String(L"No FAQ text held for FAQ number"), faqPageNumber);
        Tesk::LogError(error);
        return;
    }

    String number;
    number << faqPageNumber;
    host.RecordUsage(L"FAQ", number);
    host.DisableHelpTab();

    // A missing template has been logged; its empty page is written and shown all the same.
    String templateName(L"modulesfaq_");
    templateName << CheckedLanguage(host.GetNativeLanguage()) << L".htm";
    const String source = Tesk::WebFormHandler::ReadLocalPage(templateName);

    // The neighbours are offered only when their texts are held, so no button leads nowhere.
    String buttons;
    buttons << L"<div class=\"button-block\">" << CrLf;
    buttons << L"<form method=\"get\" action=\"http://action_placeholder.htm\" >" << CrLf;
    buttons << L"<input type=\"hidden\" name=\"src\" value=\"anysource_placeholder.htm\" />" << CrLf;
    if (faqPageNumber > INT_MIN && faqTexts.FindValue(FaqName(faqPageNumber - 1)) != nullptr)
        AppendButton(buttons, L"Previous FAQ");
    if (faqPageNumber < INT_MAX && faqTexts.FindValue(FaqName(faqPageNumber + 1)) != nullptr)
        AppendButton(buttons, L"Next FAQ");
    AppendButton(buttons, L"FAQs");
    buttons << L"</form>" << CrLf;
    buttons << L"</div>" << CrLf;

    FormatablePage reflowed(*faq);
    reflowed.Reflow(host.GetCharsPerLine());

    String page;
    Tesk::TextTokenizer lines(source);
    lines.lineMode = true;
    String line;
    while (lines.GetNextToken(line))
    {
        if (line.Find(String(markerTag)) >= 0)
            page << buttons << CrLf << CrLf << reflowed.text << CrLf;
        page << line << CrLf;
    }
    Tesk::WebFormHandler::ShowPage(pageBaseName, page, true);
}

void HelpManager::ShowFaqPageNumber(int number)
{
    faqPageNumber = number;
    ShowFaqPage(0);
}
