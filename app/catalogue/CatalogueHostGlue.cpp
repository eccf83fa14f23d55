#include "app/catalogue/CatalogueHostGlue.h"

#include "app/DisplayWait.h"
#include "app/content/ContentManager.h"
#include "app/home/HomePage.h"
#include "app/language/LanguagePair.h"
#include "app/language/StyleSheet.h"
#include "app/personal/Identity.h"
#include "core/log/ErrorLog.h"

CatalogueHostGlue::CatalogueHostGlue(const Parts& parts, HomePage& home, Identity& user, StyleSheet& sheet,
                                     DisplayWait& wait, ContentManager& content)
    : AppHostGlue(parts), homePage(home), identity(user), styleSheet(sheet), displayWait(wait),
      contentManager(content)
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
    Tesk::LogReturnedError(displayWait.Show(caption));
}

void CatalogueHostGlue::EndWait()
{
    displayWait.End();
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

Tesk::VArray<Tesk::String, Tesk::String> CatalogueHostGlue::GetInstalledPairKeys()
{
    return contentManager.GetPairs().GetKeys();
}

Tesk::ErrorInfo* CatalogueHostGlue::RefreshCourseFiles()
{
    return contentManager.DownloadCourseFiles();
}
