#include "app/content/ContentManager.h"

ContentManager::BusyGuard::BusyGuard(ContentManager& owner) : manager(owner)
{
    Tesk::CritSectionLock held(manager.lock);
    ++manager.busyCount;
}

ContentManager::BusyGuard::~BusyGuard()
{
    Tesk::CritSectionLock held(manager.lock);
    --manager.busyCount;
}

ContentManager::ContentManager() = default;

ContentManager::~ContentManager() = default;

bool ContentManager::IsBusy()
{
    Tesk::CritSectionLock held(lock);
    return busyCount >= 1;
}

// Stand-ins until the installation pass is built.
bool ContentManager::InstallDownloads()
{
    return false;
}

Tesk::ErrorInfo* ContentManager::DeleteExtractedBundles(const Tesk::String&, const Tesk::String&)
{
    return nullptr;
}

Tesk::ErrorInfo* ContentManager::ClearFolder(const Tesk::String&)
{
    return nullptr;
}

Tesk::ErrorInfo* ContentManager::LoadLanguagePack(const Tesk::String&, const Tesk::String&)
{
    return nullptr;
}

Tesk::ErrorInfo* ContentManager::ReloadVerbs()
{
    return nullptr;
}

void ContentManager::UnloadLanguagePairs()
{
    Tesk::UnloadLanguageCombos(pairs);
}
