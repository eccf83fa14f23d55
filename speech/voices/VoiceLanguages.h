#pragma once

#include "core/text/String.h"
#include "course/languages/CourseLanguages.h"
#include "shell/app/AppHost.h"

/** What the voice manager needs to know of the application: the native language of the moment, a
    language's name written in another, and the web site its pages name; and of the frame's services
    (AppHost) the configuration store the chosen voices are kept in, the page folder of its
    templates, the pages it shows and the tabs. A glue class of the application implements it; any
    thread may ask. */
class VoiceLanguages : public virtual AppHost
{
public:
    virtual ~VoiceLanguages() = default;

    /** The language englishName written in nativeLanguage ("Spaans" for "Spanish" in "Dutch");
        empty when it has no such name. */
    virtual Tesk::String GetLocalLanguageName(const Tesk::String& englishName,
                                              const Tesk::String& nativeLanguage) = 0;
};
