#include "app/more/MorePages.h"

#include "app/content/ContentManager.h"
#include "app/language/LanguageChange.h"
#include "app/language/LanguagePair.h"
#include "app/navigation/Navigator.h"
#include "app/personal/Identity.h"
#include "app/personal/PersonalDetailsPage.h"
#include "core/files/Directory.h"
#include "core/files/LineParsableFile.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/Translate.h"
#include "course/languages/CourseLanguages.h"
#include "course/languages/LanguageSentence.h"
#include "pages/catalogue/PurchaseManager.h"
#include "pages/handlers/MoreFormHandlers.h"
#include "pages/help/HelpManager.h"
#include "shell/app/ProxyApp.h"
#include "shell/app/TabNumbers.h"
#include "shell/forms/WebFormHandler.h"
#include "speech/voices/VoiceManager.h"

#include <cstdint>

namespace
{

using Tesk::CrLf;
using Tesk::String;

const wchar_t* const moreFormMarker = L"customisetarget_placeholder.htm";
const wchar_t* const selectEndMarker = L"</select>";
// A pair as the switch page lists it: the language taught, then the language of its learners.
const wchar_t* const pairSentence = L"{Language} for people who speak {language 2}";

void LogFault(const String& text)
{
    Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(text);
    Tesk::LogError(error);
}

} // namespace

MorePages::MorePages(const AppHostGlue::Parts& parts, Identity& user, ContentManager& content,
                     PurchaseManager& catalogue, HelpManager& help, VoiceManager& voices,
                     PersonalDetailsPage& personalDetails, LanguageChange& change)
    : AppHostGlue(parts), identity(user), contentManager(content), purchaseManager(catalogue),
      helpManager(help), voiceManager(voices), personalDetailsPage(personalDetails), languageChange(change)
{
}

void MorePages::ShowCustomisePage()
{
    frame.DisableTab(Tesk::TabNumbers::moreTab);
    const Tesk::VArray<String, String> pairKeys = GetLanguagePairKeys();
    const String native = pair.GetNativeLanguage();

    // With one pair there is nothing to switch to.
    String switchButton;
    if (pairKeys.GetCount() >= 2)
    {
        switchButton << L"<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\""
                     << Tesk::EscapeHtml(Tesk::Translate(L"Switch Languages")) << L"\" />" << CrLf
                     << L"<br /><br />" << CrLf;
    }

    // Nothing to learn beside the current language, as the server last answered: no entry that
    // would lead to an empty choice. Its line and the break after it go.
    // The template holds the label as it is translated, which holds no double quote.
    const String newLanguageButton = String(L"value=\"") + Tesk::Translate(L"Learn Another Language") + L"\"";
    const bool withoutNewLanguage = purchaseManager.IsNothingElseTaught(pair.GetLearningLanguage(), native);

    // The page is shown whatever happens to its template: the tabs still lead on from it.
    String page;
    if (!IsCourseLanguage(native))
        LogFault(String(L"No native language for the More page"));
    else
    {
        Tesk::LineParsableFile file(frame.GetPageFolder() + Tesk::GetPathSeparator() + L"customise_" +
                                    native + L".htm");
        Tesk::ErrorInfo* error = file.Open();
        if (error != nullptr)
            Tesk::LogError(error);
        else
        {
            String line;
            bool skippedButton = false;
            while (file.GetNextLine(line, error) != 0)
            {
                const bool breakAfterSkipped = skippedButton && line.Find(L"<br />") >= 0;
                skippedButton = withoutNewLanguage && line.Find(newLanguageButton) >= 0;
                if (skippedButton || breakAfterSkipped)
                    continue;
                page << line << CrLf;
                if (line.Find(moreFormMarker) >= 0)
                    page << switchButton;
            }
            if (error != nullptr)
                Tesk::LogError(error);
            Tesk::IgnoreError(file.Close()); // the page is read
        }
    }

    String name;
    String path;
    frame.WriteTempPage(page, L"tmp", name, path);
    if (path.IsEmpty())
        return;
    Tesk::WebFormHandler::SetCurrentPage(path);
    frame.DisplayTempPage(path);
}

void MorePages::ShowSwitchLanguagesPage()
{
    const Tesk::VArray<String, String> pairKeys = GetLanguagePairKeys();
    const String learning = pair.GetLearningLanguage();
    const String native = pair.GetNativeLanguage();
    if (!IsCourseLanguage(native))
    {
        LogFault(String(L"No native language for the language-switch page"));
        return;
    }

    // Only pairs of two course languages are offered: those are the ones the switch handler acts
    // on. The sentence is a translation, escaped as it enters the page.
    const String translatedPair = Tesk::Translate(pairSentence);
    String options;
    for (std::uint64_t i = 0; i < pairKeys.GetCount(); ++i)
    {
        String pairLearning;
        String pairNative;
        if (!SwitchFormHandler::SplitOfferedPair(pairKeys[i], pairKeys, pairLearning, pairNative))
            continue;
        options << L"<option value=\"" << pairKeys[i] << L"\"";
        if (pairLearning == learning && pairNative == native)
            options << L" selected";
        options << L">"
                << Tesk::EscapeHtml(
                       Tesk::NameLanguagesIn(pairSentence, translatedPair, native, pairLearning, pairNative))
                << L"</option>" << CrLf;
    }

    Tesk::LineParsableFile file(frame.GetPageFolder() + Tesk::GetPathSeparator() + L"switch_" + native +
                                L".htm");
    Tesk::ErrorInfo* error = file.Open();
    if (error != nullptr)
    {
        Tesk::LogError(error);
        return;
    }
    String page;
    String line;
    while (file.GetNextLine(line, error) != 0)
    {
        if (line.Find(selectEndMarker) >= 0)
            page << options;
        page << line << CrLf;
    }
    // A read error ends the page where it happened.
    delete error;
    Tesk::IgnoreError(file.Close()); // the page is read

    String name;
    String path;
    frame.WriteTempPage(page, L"tmp", name, path);
    if (path.IsEmpty())
        return;
    // Current, so that the please-wait form of its submission is this page, not the one before.
    Tesk::WebFormHandler::SetCurrentPage(path);
    frame.DisplayTempPage(path);
}

void MorePages::ShowProblemPage()
{
    const String native = pair.GetNativeLanguage();
    if (!IsCourseLanguage(native))
    {
        LogFault(String(L"No native language for the problem page"));
        return;
    }
    // Shown as it stands, and current: a refused report is read back from it.
    frame.DisplayLocalPage(String(L"problem_") + native + L".htm");
}

//==============================================================================
// The rest of what the More page's handlers ask.

Tesk::VArray<String, String> MorePages::GetLanguagePairKeys()
{
    return contentManager.GetPairs().GetKeys();
}

String MorePages::GetEmail()
{
    return identity.GetEmail();
}

int MorePages::ShowMessage(const String& text)
{
    return frame.MessageBox(text);
}

void MorePages::DisableHelpTab()
{
    frame.DisableTab(Tesk::TabNumbers::helpTab);
}

void MorePages::ShowHelp(int step, int mode)
{
    navigator.ShowHelp(step, mode);
}

void MorePages::ShowFaqIndex()
{
    helpManager.ShowFaqIndex();
}

void MorePages::ShowVoiceChoicePage(const String& language, const String& alternate, int purpose, bool reload)
{
    voiceManager.ShowVoiceChoicePage(language, alternate, purpose, reload);
}

Tesk::ErrorInfo* MorePages::ShowPersonalDetailsPage(bool customising)
{
    return personalDetailsPage.Show(customising);
}

Tesk::ErrorInfo* MorePages::ShowNewLanguageScreen()
{
    return purchaseManager.ShowNewLanguageScreen();
}

void MorePages::ChangeLanguages(const String& learning, const String& native)
{
    languageChange.ChangeLanguages(learning, native);
}
