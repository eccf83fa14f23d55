// The FAQ pages: the FAQ texts of the native language, the index page and one page per FAQ.

#include "pages/help/HelpHost.h"
#include "pages/help/HelpManager.h"
#include "pages/help/HelpPageParts.h"

#include "core/files/Directory.h"
#include "core/log/ErrorLog.h"
#include "core/text/TextTokenizer.h"
#include "shell/forms/WebFormHandler.h"

#include <climits>
#include <cstdint>

using Tesk::CrLf;
using Tesk::ErrorInfo;
using Tesk::String;
using namespace HelpPageParts;

namespace
{

/** The name a FAQ's text is held under: "faq" + number + ".txt". */
String FaqName(int number)
{
    String name(L"faq");
    name << number << L".txt";
    return name;
}

/** The language as a name that may become part of a path, or empty (logged) for anything else. */
String CheckedLanguage(const String& language)
{
    if (ErrorInfo* error = CheckPageLanguage(language))
    {
        Tesk::LogError(error);
        return String();
    }
    return language;
}

} // namespace

//==============================================================================
void HelpManager::LoadFaqs()
{
    faqTexts.RemoveAll();

    String folder = host.GetPageFolderPath();
    if (folder.IsEmpty())
        return;
    const String native = CheckedLanguage(host.GetNativeLanguage());
    if (native.IsEmpty())
        return;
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
    if (native.IsEmpty())
        return;
    String page(L"faqindex_");
    page << native << L".htm";
    host.ShowLocalPage(page);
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
    OpenButtonBlock(buttons);
    if (faqPageNumber > INT_MIN && faqTexts.FindValue(FaqName(faqPageNumber - 1)) != nullptr)
        AppendButton(buttons, L"Previous FAQ");
    if (faqPageNumber < INT_MAX && faqTexts.FindValue(FaqName(faqPageNumber + 1)) != nullptr)
        AppendButton(buttons, L"Next FAQ");
    AppendButton(buttons, L"FAQs");
    CloseButtonBlock(buttons);

    String page;
    Tesk::TextTokenizer lines(source);
    lines.lineMode = true;
    String line;
    while (lines.GetNextToken(line))
    {
        if (line.Find(String(markerTag)) >= 0)
            page << buttons << CrLf << CrLf << *faq << CrLf;
        page << line << CrLf;
    }
    Tesk::WebFormHandler::ShowPage(pageBaseName, page, true);
}

void HelpManager::ShowFaqPageNumber(int number)
{
    faqPageNumber = number;
    ShowFaqPage(0);
}
