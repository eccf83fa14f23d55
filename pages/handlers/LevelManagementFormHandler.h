#pragma once

#include "pages/handlers/LevelManagementHost.h"
#include "shell/forms/WebFormHandler.h"

/** The level choice screen's forms: "Cancel Change" offers the hint popup and returns to the home
    page; "Go To Level" moves to the grade and level its row sends. Any other button leaves the
    please-wait form showing. The application object owns the one instance, built with its host
    (itself) and the pair of pages the dispatcher finds it under. Handle runs on the form-query
    thread and always returns null. */
class LevelManagementFormHandler : public Tesk::WebFormHandler
{
public:
    LevelManagementFormHandler(LevelManagementHost& host, Tesk::String target, Tesk::String source);
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

private:
    LevelManagementHost& host;
};
