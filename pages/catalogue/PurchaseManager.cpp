#include "pages/catalogue/PurchaseManager.h"

#include "core/files/PlatformServices.h"
#include "core/xml/XML.h"
#include "course/catalogue/CatalogueFile.h"
#include "course/catalogue/LanguageCombo.h"
#include "shell/app/BasicApplication.h"

namespace
{

Tesk::ErrorInfo* NoDataFolder()
{
    return Tesk::MakeErrorInfo(Tesk::String(L"No data folder for the catalogue files"));
}

/** Whether the record holds at least one level in any of its grades. */
bool HasLevels(const Tesk::CatalogueCombo& record)
{
    for (std::uint64_t i = 0; i < record.grades.GetCount(); ++i)
        if (record.grades.GetValue(i).levels.GetCount() > 0)
            return true;
    return false;
}

} // namespace

PurchaseManager::PurchaseManager(const Tesk::String& dataFolder) : folder(dataFolder) {}

PurchaseManager::~PurchaseManager() = default;

Tesk::String PurchaseManager::GetFolder() const
{
    if (!folder.IsEmpty())
        return folder;
    Tesk::BasicApplication* application = Tesk::BasicApplication::GetInstance();
    return application != nullptr ? application->GetDataFolder() : Tesk::String();
}

void PurchaseManager::Replace(const Tesk::String& pairKey, const Tesk::SafeItem<Tesk::CatalogueCombo>& record)
{
    Tesk::CritSectionLock lock(comboSection);
    // Add does not look for the key, so the old entry goes first; its handle is released here,
    // while copies held by readers keep the old record alive.
    const int index = combos.Find(pairKey);
    if (index >= 0)
        combos.RemoveAt(static_cast<std::uint64_t>(index));
    combos.Add(pairKey, record);
}

void PurchaseManager::Remove(const Tesk::String& pairKey)
{
    Tesk::CritSectionLock lock(comboSection);
    const int index = combos.Find(pairKey);
    if (index >= 0)
        combos.RemoveAt(static_cast<std::uint64_t>(index));
}

Tesk::ErrorInfo* PurchaseManager::LoadCombo(const Tesk::String& pairKey)
{
    Tesk::CritSectionLock fileLock(fileSection);
    {
        Tesk::CritSectionLock lock(comboSection);
        if (combos.Find(pairKey) >= 0)
            return nullptr;
    }

    // ReadCatalogueFile refuses a key that is not two course languages before it makes a path.
    const Tesk::String dataFolder = GetFolder();
    if (dataFolder.IsEmpty())
        return NoDataFolder();
    Tesk::SafeItem<Tesk::CatalogueCombo> record;
    if (Tesk::ErrorInfo* error = Tesk::ReadCatalogueFile(dataFolder, pairKey, record))
        return error;

    Replace(pairKey, record);
    return nullptr;
}

Tesk::ErrorInfo* PurchaseManager::UpdateCombos(Tesk::XMLTag* combo)
{
    if (combo == nullptr)
        return Tesk::MakeErrorInfo(Tesk::String(L"No catalogue record in the reply"));
    if (!(combo->name == L"Combo") || combo->attributes.GetCount() < 2)
        return Tesk::MakeErrorInfo(Tesk::String(L"Not a catalogue record with its two languages:"),
                                   combo->name);

    // The languages come from the server and become a file name: nothing happens unless both are
    // course languages, so "..", "" or a name holding "_" or "/" replaces and deletes nothing.
    const Tesk::String& learning = combo->attributes[0].value;
    const Tesk::String& native = combo->attributes[1].value;
    if (!Tesk::IsLanguageName(learning) || !Tesk::IsLanguageName(native))
        return Tesk::MakeErrorInfo(Tesk::String(L"Not a language pair for a catalogue:"),
                                   learning + L"_" + native);
    const Tesk::String pairKey = learning + L"_" + native;

    // A record the reader refuses (no "Grades") is no word from the server that the pair has
    // gone, so it changes nothing; a record whose grades hold no level is.
    Tesk::SafeItem<Tesk::CatalogueCombo> record = Tesk::CatalogueCombo::ReadXML(combo);
    if (record.IsNull())
        return Tesk::MakeErrorInfo(Tesk::String(L"No readable catalogue record for"), pairKey);

    Tesk::CritSectionLock fileLock(fileSection);
    const Tesk::String dataFolder = GetFolder();
    if (!HasLevels(*record))
    {
        Remove(pairKey);
        if (dataFolder.IsEmpty())
            return NoDataFolder();
        // Nothing left at the path is all that matters; a file that was never there is no fault.
        Tesk::DeleteFile(Tesk::GetCatalogueFilePath(dataFolder, pairKey));
        return nullptr;
    }

    Replace(pairKey, record);
    if (dataFolder.IsEmpty())
        return NoDataFolder();
    return Tesk::WriteCatalogueFile(dataFolder, *record);
}

bool PurchaseManager::HasCombos()
{
    Tesk::CritSectionLock lock(comboSection);
    return combos.GetCount() > 0;
}

Tesk::SafeItem<Tesk::CatalogueCombo> PurchaseManager::GetCombo(const Tesk::String& pairKey)
{
    Tesk::CritSectionLock lock(comboSection);
    return combos.GetItem(pairKey);
}

// Placeholder bodies for the level screen and the module questions.
bool PurchaseManager::IsModuleVersionSupported(int)
{
    return false;
}

Tesk::NonSortableVArray<Tesk::String, Tesk::String> PurchaseManager::GetModuleTopicNames(int)
{
    return {};
}

bool PurchaseManager::ListsModule(int)
{
    return false;
}

void PurchaseManager::ShowLevelChoiceScreen() {}
