/*
 * Answers the catalogue keeper by forwarding to the application, its content manager or its wait
 * display, except for grade names, which come from the home page; results go back unaltered and
 * nothing is cached here.
 */
#include "app/catalogue/CatalogueHostGlue.h"

#include "app/DovrelApp.h"

CatalogueHostGlue::CatalogueHostGlue(DovrelApp& application, HomePage& home)
    : AppHostGlue(application), homePage(home)
{
}

Tesk::String CatalogueHostGlue::GetLevelName(int grade)
{
    return homePage.GetLevelName(grade);
}

Tesk::String CatalogueHostGlue::GetSecondFlagColour(const Tesk::String& language)
{
    return app.GetSecondFlagColour(language);
}

void CatalogueHostGlue::ShowWait(const Tesk::String& caption)
{
    app.ShowWait(caption);
}

// Ends the wait on the display object itself, whereas ShowWait goes through the application.
void CatalogueHostGlue::EndWait()
{
    app.GetDisplayWait().End();
}

Tesk::String CatalogueHostGlue::GetLocalLanguageName(const Tesk::String& englishName,
                                                     const Tesk::String& nativeLanguage)
{
    return app.GetLocalLanguageName(englishName, nativeLanguage);
}

Tesk::String CatalogueHostGlue::GetEmail()
{
    return app.GetEmail();
}

Tesk::String CatalogueHostGlue::GetDeviceID()
{
    return app.GetDeviceID();
}

Tesk::VArray<Tesk::String, Tesk::String> CatalogueHostGlue::GetInstalledPairKeys()
{
    return app.GetContentManager().GetPairs().GetKeys();
}

// The error pointer is returned unexamined; the declaration is nodiscard, so the caller has to
// take it up.
Tesk::ErrorInfo* CatalogueHostGlue::RefreshCourseFiles()
{
    return app.GetContentManager().DownloadCourseFiles();
}
