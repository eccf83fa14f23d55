#pragma once

#include "app/actions/PracticeHostGlue.h"
#include "pages/handlers/HomeHost.h"

/** The start, home, topic and module handlers' view of the application: the phrase player, the
    catalogue's answers about modules, the content manager's current module and topic choice, the
    speaking order, the page metrics and the browser's size, the hints and the pages that follow.

    Owned by the application, which hands it to those four handlers; it outlives them. Called on
    the form-query thread. */
class HomeHostGlue final : public HomeHost, public PracticeHostGlue
{
public:
    using PracticeHostGlue::PracticeHostGlue;

    bool IsModuleVersionSupported(int module) override;
    bool ListsModule(int module) override;
    void ShowLevelChoiceScreen() override;
    int GetCurrentModuleNumber() override;
    void ChangeModule(int module) override;
    void SetTopicSelected(int topicIndex) override;
    void SetPageMetrics(int browserWidth, double charWidth) override;
    bool GetBrowserSize(int& width, int& height) override;
    void ShowWait(const Tesk::String& caption) override;
    int ShowMessage(const Tesk::String& text) override;
    void StartHints() override;
    void ShowHintPopup() override;
    void LoadCourseAndVoices() override;
};
