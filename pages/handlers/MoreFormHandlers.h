#pragma once

#include "pages/handlers/MoreHost.h"
#include "shell/forms/WebFormHandler.h"

// The handlers of the More page and of the two pages it leads to: the language switch and the
// report of a bad translation. The application object owns one of each, built with its host
// (itself) and the pair of pages the dispatcher finds it under. Handle runs on the form-query
// thread, one submission at a time.

/** The More page's buttons ("Decision", compared with each label's translation): the
    application help, the FAQs, the voice choice, the account details, the language switch, the
    screen of another language to learn and the problem report. Any other value leaves the
    please-wait form on screen. Always null. */
class CustomiseFormHandler : public Tesk::WebFormHandler
{
public:
    CustomiseFormHandler(MoreHost& host, Tesk::String target, Tesk::String source);
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

private:
    /** Records the use, then shows the personal details; when they cannot be fetched, says so
        and returns to the More page (unless the application is quitting). */
    void ShowAccountDetails();
    /** Shows the new-language screen; when the server cannot say what it offers, says so and
        returns to the More page (unless the application is quitting). */
    void ShowNewLanguages();
    /** For a page that could not be shown (error): logs it, shows the translated message and
        returns to the More page unless the application is quitting. Nothing for no error. */
    void SayIfNotShown(Tesk::ErrorInfo* error, const wchar_t* message);

    MoreHost& host;
};

/** The language-switch page: "Cancel" returns to the More page; any other button changes to the
    pair chosen in "languages", but only to one the application offers, made of two course
    languages. Anything else is ignored. Always null. */
class SwitchFormHandler : public Tesk::WebFormHandler
{
public:
    SwitchFormHandler(MoreHost& host, Tesk::String target, Tesk::String source);
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

    /** Splits key at its first "_" into learning and native language; true only when key is one
        of the offered pair keys and both parts are course languages. */
    static bool SplitOfferedPair(const Tesk::String& key,
                                 const Tesk::VArray<Tesk::String, Tesk::String>& offered,
                                 Tesk::String& learning, Tesk::String& native);

private:
    MoreHost& host;
};

/** The problem page: "Report To Velnora" sends both boxes to the server, then thanks the user
    and returns to the More page; any other button returns at once. Both boxes must hold more
    than blanks, whatever the button. A report that fails gives the error whose text the page
    shows above the refilled boxes. */
class ProblemFormHandler : public Tesk::WebFormHandler
{
public:
    ProblemFormHandler(MoreHost& host, Tesk::String target, Tesk::String source);
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

private:
    MoreHost& host;
    EmptyCheck originalCheck{this, L"Original"};
    EmptyCheck correctCheck{this, L"Correct"};
};
