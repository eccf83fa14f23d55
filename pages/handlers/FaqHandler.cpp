/*
 * Passes the submitted FAQ number to the help manager, which does the showing.
 */
#include "pages/handlers/FaqHandler.h"

#include "pages/help/HelpManager.h"

#include <utility>

FaqHandler::FaqHandler(HelpManager& helpManager, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), help(helpManager)
{
}

Tesk::ErrorInfo* FaqHandler::Handle(const FieldMap& fields)
{
    int number = 1;
    // A missing field gives null here, not the error a keyed lookup throws.
    if (const Tesk::String* page = fields.FindValue(L"Page"))
        page->ConvertTo(number);
    help.ShowFaqPageNumber(number);
    return nullptr;
}
