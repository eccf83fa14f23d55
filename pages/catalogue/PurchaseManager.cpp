#include "pages/catalogue/PurchaseManager.h"

#include "shell/app/BasicApplication.h"

PurchaseManager::PurchaseManager(const Tesk::String& dataFolder) : folder(dataFolder) {}

PurchaseManager::~PurchaseManager() = default;

Tesk::String PurchaseManager::GetFolder() const
{
    if (!folder.IsEmpty())
        return folder;
    Tesk::BasicApplication* application = Tesk::BasicApplication::GetInstance();
    return application != nullptr ? application->GetDataFolder() : Tesk::String();
}

// Stand-ins until the catalogue is built.
Tesk::ErrorInfo* PurchaseManager::LoadCombo(const Tesk::String&)
{
    return nullptr;
}

Tesk::ErrorInfo* PurchaseManager::UpdateCombos(Tesk::XMLTag*)
{
    return nullptr;
}

bool PurchaseManager::HasCombos()
{
    return false;
}

Tesk::SafeItem<Tesk::CatalogueCombo> PurchaseManager::GetCombo(const Tesk::String&)
{
    return Tesk::SafeItem<Tesk::CatalogueCombo>();
}
