#include "lessons/forms/CourseFormHandler.h"

#include <utility>

CourseFormHandler::CourseFormHandler(CourseFormHost& formHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(formHost)
{
}

void CourseFormHandler::Validate(const FieldMap&, FieldMap&) {}

Tesk::ErrorInfo* CourseFormHandler::Handle(const FieldMap&)
{
    return nullptr;
}
