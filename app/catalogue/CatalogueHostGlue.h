#pragma once

#include "app/AppHostGlue.h"
#include "pages/catalogue/CatalogueHost.h"

class HomePage;

/** The catalogue keeper's view of the application: the names of grades and languages, the
    learning language's colour, the please-wait page, the identity its server requests send, and
    the content manager's pairs and its refresh of the course files.

    Owned by the application, which hands it to its catalogue keeper (PurchaseManager); it
    outlives the keeper. It asks the home page for the grade names. Called on the keeper's callers'
    threads. */
class CatalogueHostGlue final : public CatalogueHost, public AppHostGlue
{
public:
    CatalogueHostGlue(DovrelApp& application, HomePage& home);

    Tesk::String GetLevelName(int grade) override;
    Tesk::String GetSecondFlagColour(const Tesk::String& language) override;
    void ShowWait(const Tesk::String& caption) override;
    void EndWait() override;
    Tesk::String GetLocalLanguageName(const Tesk::String& englishName,
                                      const Tesk::String& nativeLanguage) override;
    Tesk::String GetEmail() override;
    Tesk::String GetDeviceID() override;
    Tesk::VArray<Tesk::String, Tesk::String> GetInstalledPairKeys() override;
    [[nodiscard]] Tesk::ErrorInfo* RefreshCourseFiles() override;

private:
    HomePage& homePage;
};
