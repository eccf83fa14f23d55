#pragma once

#include "core/text/String.h"

/** What nearly every part below the application asks of it, declared once: the two course
    languages, the home and More pages, the usage diary and the product's web site. Each host
    interface of a part (CourseHost, PlayerHost, VoiceHost, ...) derives from it virtually, so that
    the application object, which implements them all, has one of each member.

    The defaults are those of a host without that side (a test's stand-in for a part that never
    asks): no language known yet, no page shown, nothing recorded, no web site. The application
    implements every member. Each part states the threads it calls these on. */
class AppHost
{
public:
    virtual ~AppHost() = default;

    /** The English names of the user's native language and of the language being learnt
        ("English", "Spanish"); empty until the user has chosen them. */
    virtual Tesk::String GetNativeLanguage() { return {}; }
    virtual Tesk::String GetLearningLanguage() { return {}; }

    /** Builds and shows the home page. */
    virtual void ShowHomePage() {}
    /** The "More" page. */
    virtual void ShowCustomisePage() {}

    /** Records one usage-diary entry of kind ("ButtonPress", "LessonChange", "VoiceChange",
        "GetHelp", "Play", ...) with its value (a button's English text, a decimal number, or
        empty). */
    virtual void RecordUsage(const Tesk::String& /*kind*/, const Tesk::String& /*value*/) {}

    /** The product's web site, as the foot of the pages and the update messages name it, with or
        without its scheme. */
    virtual Tesk::String GetProductWebSite() { return {}; }
};
