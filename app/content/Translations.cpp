#include "app/content/ContentManager.h"

// Stand-ins until the translations are built.
Tesk::ErrorInfo* ContentManager::ChangeLanguages(Tesk::String&, Tesk::String&)
{
    return nullptr;
}

Tesk::ErrorInfo* ContentManager::DownloadTranslations(const Tesk::String&)
{
    return nullptr;
}
