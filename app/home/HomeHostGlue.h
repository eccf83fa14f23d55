#pragma once

#include "app/actions/PracticeHostGlue.h"
#include "pages/handlers/HomeHost.h"

class ContentManager;
class CourseStart;
class DisplayWait;
class HintPopup;
class HomePage;
class PurchaseManager;

namespace Tesk
{
class ThreadPool;
}

/** The start, home, topic and module handlers' view of the application: the phrase player, the
    catalogue's answers about modules, the content manager's current module and topic choice, the
    speaking order, the page metrics and the browser's size, the hints and the pages that follow.

    Owned by the application, which hands it to those four handlers; it outlives them. It holds
    references to the objects that do the work (the catalogue, the content manager, the home page,
    the hint popup, the course start, the pool the hints are prepared on and the please-wait
    page) and calls them directly; the
   application itself only for the frame's services. Called on the form-query thread. */
class HomeHostGlue final : public HomeHost, public PracticeHostGlue
{
public:
    HomeHostGlue(const Parts& parts, PhrasePlayer& player, SpeakingOrder& order, PurchaseManager& catalogue,
                 ContentManager& content, HomePage& home, HintPopup& hints, CourseStart& start,
                 Tesk::ThreadPool& pool, DisplayWait& wait);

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

private:
    PurchaseManager& purchaseManager;
    ContentManager& contentManager;
    HomePage& homePage;
    HintPopup& hintPopup;
    CourseStart& courseStart;
    Tesk::ThreadPool& threadPool;
    DisplayWait& displayWait;
};
