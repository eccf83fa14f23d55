#pragma once

#include "lessons/forms/CourseFormHost.h"
#include "shell/forms/WebFormHandler.h"

/** Every form and link of the guided course: the course settings page, the first lesson page, the
    course index and the lesson page with its animated explanation. The pressed button arrives in
    "Decision" as its translated label ("Goto", which the course index writes into its links, is
    compared untranslated).

    The application object owns the one instance, built with its host (itself) for the pair
    ("coursehandler_placeholder.htm", "course.htm"); it keeps no state of its own. Validate and
    Handle run on the form-query thread, one query at a time. */
class CourseFormHandler : public Tesk::WebFormHandler
{
public:
    CourseFormHandler(CourseFormHost& host, Tesk::String target, Tesk::String source);

    /** The checks of the settings fields; see the source. */
    void Validate(const FieldMap& fields, FieldMap& messages) override;
    /** Acts on the Decision; always returns null. A query without "Decision" throws the keyed-map
        error (an ErrorInfo*), which the form-query thread catches: nothing then happens. */
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

private:
    CourseFormHost& host;
};
