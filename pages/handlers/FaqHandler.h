#pragma once

#include "shell/forms/WebFormHandler.h"

class HelpManager;

/** The FAQ index page's form: "Page" names the FAQ to show (1 when the field is absent; its
    leading decimal digits otherwise). The application object owns it, built with its help
    manager and the pair of pages the dispatcher finds it under. Handle runs on the form-query
    thread, one submission at a time, and always returns null: a number without a FAQ is logged
    by the help manager and the index stays. */
class FaqHandler : public Tesk::WebFormHandler
{
public:
    FaqHandler(HelpManager& helpManager, Tesk::String target, Tesk::String source);
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

private:
    HelpManager& help;
};
