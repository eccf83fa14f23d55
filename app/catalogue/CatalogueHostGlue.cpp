#include "app/catalogue/CatalogueHostGlue.h"

#include "app/DovrelApp.h"
#include "app/language/LanguagePair.h"
#include "app/language/StyleSheet.h"
#include "app/personal/Identity.h"

CatalogueHostGlue::CatalogueHostGlue(DovrelApp& application, HomePage& home, Identity& user,
                                     StyleSheet& sheet)
    : AppHostGlue(application), homePage(home), identity(user), styleSheet(sheet)
{
}

Tesk::String CatalogueHostGlue::GetLevelName(int grade)
{
    return homePage.GetLevelName(grade);
}

Tesk::String CatalogueHostGlue::GetSecondFlagColour(const Tesk::String& language)
{
    return styleSheet.GetSecondFlagColour(language);
}

void CatalogueHostGlue::ShowWait(const Tesk::String& caption)
{
    app.ShowWait(caption);
}

void CatalogueHostGlue::EndWait()
{
    app.GetDisplayWait().End();
}

Tesk::String CatalogueHostGlue::GetLocalLanguageName(const Tesk::String& englishName,
                                                     const Tesk::String& nativeLanguage)
{
    return pair.GetLocalLanguageName(englishName, nativeLanguage);
}

Tesk::String CatalogueHostGlue::GetEmail()
{
    return identity.GetEmail();
}

Tesk::String CatalogueHostGlue::GetDeviceID()
{
    return identity.GetDeviceID();
}

Tesk::ErrorInfo* CatalogueHostGlue::RefreshCourseFiles()
{
    return app.GetContentManager().DownloadCourseFiles();
}
