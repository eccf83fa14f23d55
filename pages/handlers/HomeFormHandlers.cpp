#include "pages/handlers/HomeFormHandlers.h"

#include <utility>

// Placeholder bodies: the decisions follow.
StartFormHandler::StartFormHandler(HomeHost& homeHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(homeHost)
{
}

Tesk::ErrorInfo* StartFormHandler::Handle(const FieldMap&)
{
    return nullptr;
}

HomeFormHandler::HomeFormHandler(HomeHost& homeHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(homeHost)
{
}

Tesk::ErrorInfo* HomeFormHandler::Handle(const FieldMap&)
{
    return nullptr;
}

TopicFormHandler::TopicFormHandler(HomeHost& homeHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(homeHost)
{
}

Tesk::ErrorInfo* TopicFormHandler::Handle(const FieldMap&)
{
    return nullptr;
}

ModuleFormHandler::ModuleFormHandler(HomeHost& homeHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(homeHost)
{
}

Tesk::ErrorInfo* ModuleFormHandler::Handle(const FieldMap&)
{
    return nullptr;
}
