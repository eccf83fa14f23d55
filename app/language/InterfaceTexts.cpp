#include "app/language/InterfaceTexts.h"

#include "app/language/LanguagePair.h"
#include "core/files/Directory.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/Translate.h"
#include "core/util/Path.h"
#include "course/languages/CourseLanguages.h"
#include "pages/text/FormatablePage.h"
#include "shell/app/ProxyApp.h"
#include "shell/forms/CountryList.h"

InterfaceTexts::InterfaceTexts(Tesk::ProxyApp& appFrame, LanguagePair& languages)
    : frame(appFrame), pair(languages)
{
}

void InterfaceTexts::LoadTranslations(const Tesk::String& language)
{
    translations.RemoveAll();
    if (language == L"English")
    {
        // Every text is shown as written.
        Tesk::UseTranslations(&translations);
        return;
    }
    // The name becomes part of two file paths: only the six course languages are taken.
    if (!IsCourseLanguage(language))
    {
        Tesk::ErrorInfo* error =
            Tesk::MakeErrorInfo(Tesk::String(L"No translations for language:"), Tesk::EscapeHtml(language));
        Tesk::LogError(error);
        Tesk::UseTranslations(&translations);
        return;
    }

    const Tesk::String separator = Tesk::GetPathSeparator();
    const Tesk::String folder = frame.GetDataFolder() + separator + L"ResStrings" + separator;
    // The first pair read for a text wins, so the "_html" file goes first.
    Tesk::LoadTranslations(folder + language + L"_html.txt", &translations);
    Tesk::LoadTranslations(folder + language + L".txt", &translations);
    // A load publishes only what it read: with both files missing the emptied table must still
    // take over from the previous language's.
    Tesk::UseTranslations(&translations);
}

void InterfaceTexts::TranslatePage(Tesk::String& text)
{
    // The pages are written in English.
    if (pair.GetNativeLanguage() == L"English")
        return;
    FormatablePage page(text);
    page.Translate(translations);
    text = page.text;
}

void InterfaceTexts::LoadCountryLists()
{
    LoadCountries(&countryList);
}

void InterfaceTexts::SetTabNames()
{
    Tesk::VArray<Tesk::String, Tesk::String> names;
    names.growStep = 4;
    // Appended, not added: the buttons keep this order.
    for (const wchar_t* name : {L"Speak", L"Help", L"Course", L"More"})
        names.AppendPointer(new Tesk::String(name));
    frame.SetTabNames(names);
}

void InterfaceTexts::ClearTabNames()
{
    Tesk::VArray<Tesk::String, Tesk::String> names;
    names.growStep = 4;
    for (int i = 0; i < 4; ++i)
        names.AppendPointer(new Tesk::String());
    frame.SetTabNames(names);
    frame.UpdateTabButtons();
}
