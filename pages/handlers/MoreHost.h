#pragma once

#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "shell/app/AppHost.h"

/** What the More page's handlers (the More page itself, the language switch and the problem report)
    need of the application: the languages and the available pairs, the user's e-mail address, the
    usage diary, the message box and the pages they lead to. A glue class of the application
    implements it; tests give a stand-in. Called on the form-query thread. */
class MoreHost : public virtual AppHost
{
public:
    virtual ~MoreHost() = default;

    /** The keys of the available language pairs ("Spanish_English"), in key order. */
    virtual Tesk::VArray<Tesk::String, Tesk::String> GetLanguagePairKeys() = 0;
    /** The user's e-mail address as stored; empty when none is. */
    virtual Tesk::String GetEmail() = 0;

    /** An ask box with one OK button; -1 when the application is quitting. */
    virtual int ShowMessage(const Tesk::String& text) = 0;

    /** The Help tab disabled, the other three enabled. */
    virtual void DisableHelpTab() = 0;
    /** Moves the help page index by step and shows the help page of mode (0 application help). */
    virtual void ShowHelp(int step, int mode) = 0;
    virtual void ShowFaqIndex() = 0;
    /** The voice choice page of language, with a button for alternate; purpose 0 is the More
        page's; reload reads the language's voice list again first. */
    virtual void ShowVoiceChoicePage(const Tesk::String& language, const Tesk::String& alternate, int purpose,
                                     bool reload) = 0;
    /** Shows the personal-details page for changing the details; the error when the details
        could not be fetched (then no page is shown). */
    [[nodiscard]] virtual Tesk::ErrorInfo* ShowPersonalDetailsPage(bool customising) = 0;

    virtual void ShowSwitchLanguagesPage() = 0;
    /** Asks the server which languages are taught to the user and lists them on the new-language
        screen; the request's error (then no page is shown). */
    [[nodiscard]] virtual Tesk::ErrorInfo* ShowNewLanguageScreen() = 0;
    virtual void ShowProblemPage() = 0;
    /** Moves to the pair of learning and native language and shows the page that follows. */
    virtual void ChangeLanguages(const Tesk::String& learning, const Tesk::String& native) = 0;
};
