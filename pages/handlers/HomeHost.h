#pragma once

#include "core/text/String.h"
#include "speech/player/PracticeHost.h"

/** What the start, home, topic and module handlers need of the application: besides the practice
    start (the phrase player, its first phrase, the speaking order and the play page), the
    catalogue's answers about modules, the current module and its topic choice, the page metrics,
    the hints and the pages that follow. A glue class of the application implements it; tests give
    a stand-in. Called on the form-query thread. */
class HomeHost : public virtual PracticeHost
{
public:
    ~HomeHost() override = default;

    /** Whether the current pair's catalogue gives module a format version this application can
        play. Throws the keyed-map ErrorInfo* when the catalogue lacks the pair or the module. */
    virtual bool IsModuleVersionSupported(int module) = 0;
    /** Whether the current pair's catalogue lists module (its grade, its level and the module). */
    virtual bool ListsModule(int module) = 0;
    /** Shows the level choice screen of the current pair. */
    virtual void ShowLevelChoiceScreen() = 0;

    /** The number of the module loaded for phrase practice; -1 when none is loaded. */
    virtual int GetCurrentModuleNumber() = 0;
    /** Records the change, stores the module, loads it and shows the home page. */
    virtual void ChangeModule(int module) = 0;
    /** Records the change, toggles the topic, stores the selection and shows the home page. */
    virtual void SetTopicSelected(int topicIndex) = 0;

    virtual void SetPageMetrics(int browserWidth, double charWidth) = 0;
    /** Blocks until the message thread has reported the browser's size; false when it could not. */
    virtual bool GetBrowserSize(int& width, int& height) = 0;

    virtual void ShowWait(const Tesk::String& caption) = 0;
    /** An ask box with one OK button; -1 when the application is quitting. */
    virtual int ShowMessage(const Tesk::String& text) = 0;

    /** Reads the hint exclusions and starts preparing the first hint. */
    virtual void StartHints() = 0;
    /** Shows the prepared hint when one is due, returning once it is dismissed. */
    virtual void ShowHintPopup() = 0;

    /** Loads the current module and the voices and shows the page that follows the start page. */
    virtual void LoadCourseAndVoices() = 0;
};
