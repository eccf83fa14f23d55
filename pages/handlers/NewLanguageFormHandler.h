#pragma once

#include "pages/handlers/NewLanguageHost.h"
#include "shell/forms/WebFormHandler.h"

/** The new-language screen (source page "newlanguage.htm"): "Cancel" returns to the More page;
    any other button takes the language chosen in "Learning", but only one the screen offered.
    For that language and the native language the voices are checked: when one lacks voices, the
    voices-needed page follows; otherwise the chosen language's voice page, opened for a new
    language (purpose 3), whose "Done Choosing" leads to the level choice of the new course.
    Anything not offered returns to the More page, logged. The application object owns the one
    handler; Handle runs on the form-query thread and always returns null. */
class NewLanguageFormHandler : public Tesk::WebFormHandler
{
public:
    /** The voice page's purpose for a new language. */
    static constexpr int newLanguagePurpose = 3;

    NewLanguageFormHandler(NewLanguageHost& host, Tesk::String target, Tesk::String source);
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

private:
    NewLanguageHost& host;
};
