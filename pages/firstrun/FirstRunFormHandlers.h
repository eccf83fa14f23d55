#pragma once

#include "pages/firstrun/FirstRunHost.h"
#include "shell/forms/WebFormHandler.h"

// The handlers of the pages a new user passes before the first lesson: the native language, the
// language to learn, the title page, the personal details and the terms. Each step stores the
// stage reached as Application/"Opening Screen", so that a restart shows the page that follows:
//
//   "0" native page, "1" learning page, "2" title page, "5" personal details,
//   "6" voices to install, "7" terms, "8" finished.
//
// The application object owns one of each, built with its host (itself) and the pair of pages
// the dispatcher finds it under. Handle runs on the form-query thread, one submission at a time;
// the pages it shows are temporary pages "opening" + number + ".htm", but for the terms page and
// the voices-needed page (see PersonalFormHandler).

/** Stores the first-run stage in host's configuration store; a failed write is logged, and the
    step goes on regardless. */
void WriteFirstRunStage(FirstRunHost& host, const wchar_t* stage);

/** The native-language page: the label names the language ("English", "Deutsch"). */
class NativeFormHandler : public Tesk::WebFormHandler
{
public:
    NativeFormHandler(FirstRunHost& host, Tesk::String target, Tesk::String source);

    /** A label that names a language stores it, writes stage "1" and shows the learning page in
        it; any other label stores nothing, writes stage "0" and shows the native page again. An
        absent "Decision" throws the keyed-map error. */
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

private:
    FirstRunHost& host;
};

/** The learning-language page: the label names the language ("Learn Spanish", "Spaans"). */
class LearningFormHandler : public Tesk::WebFormHandler
{
public:
    LearningFormHandler(FirstRunHost& host, Tesk::String target, Tesk::String source);

    /** A label that names a language stores it, gives the style sheet its colours, writes stage
        "2" and shows the title page; any other label writes stage "0" and shows the native page.
        A language that no course teaches to speakers of the native language is not taken: the
        learning page comes back with its note saying so shown and that language's button
        disabled, so that the learner chooses again (stage stays "1"). */
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

private:
    FirstRunHost& host;
};

/** The title page: "Continue" fetches the native language's translations and shows the
    personal-details page; anything else starts the choice of languages again. */
class TitleFormHandler : public Tesk::WebFormHandler
{
public:
    TitleFormHandler(FirstRunHost& host, Tesk::String target, Tesk::String source);

    /** Refused, the title page stays with the message: the native language's connection-error
        text when the translations cannot be fetched (stage stays "2"), the translation of
        "Problem obtaining personal details" when the details page cannot be built (stage "5"). */
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

private:
    FirstRunHost& host;
};

/** The personal-details page: sends the details to the server ("php/personal.php"), keeps the
    gender, and in the first run checks the voices of both languages and shows the terms page
    (stage "7") or the page that asks for voices (stage "6"). A blank "Name" is refused before
    it runs. */
class PersonalFormHandler : public Tesk::WebFormHandler
{
public:
    PersonalFormHandler(FirstRunHost& host, Tesk::String target, Tesk::String source);

    /** A failed or refused request stores nothing and comes back as the translation of "There was
        a problem. Please check your Internet connection." followed by " (3)"; a detail the server
        refuses by name comes back as what is wrong with it, at its field. */
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

private:
    FirstRunHost& host;
    EmptyCheck nameCheck{this, L"Name"};
};

/** The terms page: the ticked box "Accept T&C" writes stage "8" and starts normally. */
class TandCFormHandler : public Tesk::WebFormHandler
{
public:
    TandCFormHandler(FirstRunHost& host, Tesk::String target, Tesk::String source);

    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

private:
    FirstRunHost& host;
};
