#pragma once

#include "core/errors/ErrorInfo.h"
#include "shell/app/BasicApplication.h"

class ContentManager;
class DisplayWait;
class HelpManager;
class InterfaceTexts;
class LanguagePair;
class Navigator;
class VoiceManager;

namespace Tesk
{
class ProxyApp;
}

/** What the start page's button sets going: the country list, the reminder timer, the pair's
    module and the voices, then the first page after the start (the application help on the first
    start after installation, the home page, or the voice choice page when a language has no
    voice yet). A language change loads its new pair's module and readies its voices through the
    same steps.

    Owned by the application, which hands it to the home glue and the language change; it holds
    nothing but the frame (the configuration store, the timer and the message box), the interface
    texts (the country list), the language pair, the navigator (the first page after the start),
    the reminder timer, the please-wait page and the managers it calls. Called on the form-query
    thread.
*/
class CourseStart
{
public:
    CourseStart(Tesk::ProxyApp& frame, InterfaceTexts& texts, LanguagePair& pair, Navigator& navigator,
                Tesk::BasicApplication::AppTimerThread& timer, DisplayWait& wait, ContentManager& content,
                VoiceManager& voices, HelpManager& help);

    CourseStart(const CourseStart&) = delete;
    CourseStart& operator=(const CourseStart&) = delete;

    /** The start page's work: the country list, the timer, the current module and the voices;
        ends on the application help (first start after installation), the home page or the
        voice choice page. On the form-query thread. */
    void LoadCourseAndVoices();
    /** Readies the speakers of both languages with an empty, silent utterance. */
    void ApplyVoices();
    /** Makes sure the current pair has a selected module ("ModuleSelected_" + learning + native),
        loads it as the current module and refills the topic help from it; the error when no
        module could be selected or loaded. */
    [[nodiscard]] Tesk::ErrorInfo* LoadSelectedModule();

private:
    Tesk::ProxyApp& frame;
    InterfaceTexts& texts;
    LanguagePair& pair;
    Navigator& navigator;
    Tesk::BasicApplication::AppTimerThread& timerThread;
    DisplayWait& displayWait;
    ContentManager& contentManager;
    VoiceManager& voiceManager;
    HelpManager& helpManager;
};
