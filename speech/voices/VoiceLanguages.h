#pragma once

#include "core/text/String.h"
#include "course/languages/CourseLanguages.h"

/** What the voice manager needs to know of the application: the native language of the moment,
    a language's name written in another, and the web site its pages name. The application object implements
   it; any thread may ask. */
class VoiceLanguages
{
public:
    virtual ~VoiceLanguages() = default;

    /** The English name of the user's native language ("English"); empty before it is known. */
    virtual Tesk::String GetNativeLanguage() = 0;
    /** The language englishName written in nativeLanguage ("Spaans" for "Spanish" in "Dutch");
        empty when it has no such name. */
    virtual Tesk::String GetLocalLanguageName(const Tesk::String& englishName,
                                              const Tesk::String& nativeLanguage) = 0;
    /** The product's web site, as the foot of the pages names it. */
    virtual Tesk::String GetProductWebSite() = 0;
};
