/*
 * Builds the shared button block as markup appended to the caller's string, and offers a language
 * check and a file read that report failure through an ErrorInfo pointer. OpenButtonBlock,
 * AppendButton and CloseButtonBlock must run in that order, as nothing here checks the nesting.
 */
#include "pages/help/HelpPageParts.h"

#include "core/files/BaseFile.h"
#include "core/text/HtmlEscape.h"
#include "core/text/Translate.h"
#include "course/catalogue/LanguageCombo.h"

using Tesk::CrLf;
using Tesk::ErrorInfo;
using Tesk::String;

namespace HelpPageParts
{

const wchar_t* const pageBaseName = L"help";
const wchar_t* const markerTag = L"<div id=\"marker\">";
const wchar_t* const slideHeadingColour = L"#125E5E";

void OpenButtonBlock(String& page)
{
    CrLf(page << L"<div class=\"button-block\">");
    CrLf(page << L"<form method=\"get\" action=\"http://action_placeholder.htm\" >");
    CrLf(page << L"<input type=\"hidden\" name=\"src\" value=\"anysource_placeholder.htm\" />");
}

String ButtonLabel(const wchar_t* label)
{
    // Translation comes first because escaping would alter the lookup key and leave the translated
    // text unescaped.
    return Tesk::EscapeHtml(Tesk::Translate(String(label)));
}

void AppendButton(String& page, const wchar_t* label)
{
    // The buttons share one name, so the submitted value is the pressed button's translated label.
    page << L"<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\""
         << ButtonLabel(label) << L"\" />";
    CrLf(page);
}

void CloseButtonBlock(String& page)
{
    CrLf(page << L"</form>");
    CrLf(page << L"</div>");
}

ErrorInfo* CheckPageLanguage(const String& language)
{
    if (Tesk::IsCourseLanguage(language))
        return nullptr;
    return Tesk::MakeErrorInfo(String(L"No help page for the native language:"), language);
}

ErrorInfo* ReadWholeFile(const String& path, String& text)
{
    Tesk::ReadableFile file(path);
    // A failed open leaves text untouched.
    if (ErrorInfo* error = file.Open())
        return error;
    // Held rather than returned, so Close still runs after a failed read.
    ErrorInfo* error = file.ReadText(text);
    return Tesk::CombineErrors(error, file.Close());
}

} // namespace HelpPageParts
