#include "pages/handlers/LevelManagementFormHandler.h"

#include "core/text/Translate.h"

#include <utility>

LevelManagementFormHandler::LevelManagementFormHandler(LevelManagementHost& levelHost, Tesk::String target,
                                                       Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(levelHost)
{
}

Tesk::ErrorInfo* LevelManagementFormHandler::Handle(const FieldMap& fields)
{
    ShowPleaseWaitForm(fields, Tesk::String(), Tesk::String());
    // The screen's forms always send these; a submission without them is not the screen's, and
    // the keyed lookup's error tells the dispatcher so.
    const Tesk::String decision = fields[L"Decision"];
    if (decision == Tesk::Translate(L"Cancel Change"))
    {
        host.ShowHintPopup();
        host.ShowHomePage();
    }
    else if (decision == Tesk::Translate(L"Go To Level"))
    {
        // Leading digits only ("2x" is 2, letters 0); the level change checks the range.
        int grade = 0;
        int level = 0;
        fields[L"grade"].ConvertTo(grade);
        fields[L"level"].ConvertTo(level);
        return host.ChangeLevel(grade, level);
    }
    return nullptr;
}
