#pragma once

#include "app/AppHostGlue.h"
#include "pages/help/HelpHost.h"

class HomePage;

/** The help manager's view of the application: the tabs, the message box and the pool, the
    guided course's place as the course controller holds it, and the catalogue and grade names of
    the course subtitle.

    Owned by the application, which hands it to its help manager; it outlives the manager and the
    pool, so that no help task outlives it. It asks the home page for the grade names. Called on
    the threads that show help (the form-query thread, pool tasks). */
class HelpHostGlue final : public HelpHost, public AppHostGlue
{
public:
    HelpHostGlue(DovrelApp& application, HomePage& home);

    void DisableHelpTab() override;
    void DisableAllTabs() override;
    int ShowMessage(const Tesk::String& text) override;
    void RunOnPool(const Tesk::String& taskName, std::function<void()> task) override;
    bool HasPreviousLesson() override;
    bool HasNextLesson() override;
    int GetSelectedCourseModule() override;
    int GetSelectedCourseTopic() override;
    void SetSelectedCourseTopic(int topic) override;
    Tesk::SafeItem<Tesk::CatalogueCombo> GetCombo(const Tesk::String& pairKey) override;
    Tesk::String GetLevelName(int grade) override;

private:
    HomePage& homePage;
};
