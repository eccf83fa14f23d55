#pragma once

#include "core/text/String.h"
#include "shell/app/AppHost.h"

class VoiceManager;

/** What the voice choice and voice installation handlers need of the application: the voice
    manager, the pages a finished choice leads to (the level choice of a new language among them),
    the language change, the usage diary, the native language and the product's web site; and of the
    frame's services (AppHost) the configuration store, which says whether the program was just
    installed, the browser that the installation page opens in, and the end of the application. A
    glue class of the application implements it; tests give a stand-in. Called on the form-query
    thread. */
class VoiceHost : public virtual AppHost
{
public:
    virtual ~VoiceHost() = default;

    /** The keeper of the chosen voices, which also writes and shows the voice choice page. */
    virtual VoiceManager& GetVoiceManager() = 0;

    /** The help pages at a step (-1, 0, 1) in a mode (0 the application help). */
    virtual void ShowHelp(int step, int mode) = 0;
    /** Moves to another pair of learning and native language, with its voice checks. Blocks
        while the new pair loads. */
    virtual void ChangeLanguages(const Tesk::String& learning, const Tesk::String& native) = 0;
    /** The level choice of the course of learning for the native language, after a move to that
        pair when it is not the current one (with the language change's own checks and pages).
        Blocks while the pair loads. */
    virtual void ShowLevelChoiceFor(const Tesk::String& learning) = 0;
};
