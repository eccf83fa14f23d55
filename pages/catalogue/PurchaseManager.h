#pragma once

#include "core/containers/Map.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "course/catalogue/CatalogueCombo.h"

namespace Tesk
{
class XMLTag;
}

/** The keeper of the language-pair catalogue: the record of every pair in memory, keyed
    learning_native, and one catalogue file per pair (key + ".xml") in the data folder.

    Records are shared through handles, so a record copied out by GetCombo outlives its
    replacement. The catalogue is changed by the content download (the start-up task, or the
    form-query thread for a change of languages) and read elsewhere; the map takes its own lock so
    that a reader never sees it half changed. */
class PurchaseManager
{
public:
    /** Catalogue files live in dataFolder; empty takes the running application's data folder. */
    explicit PurchaseManager(const Tesk::String& dataFolder = Tesk::String());
    ~PurchaseManager();

    PurchaseManager(const PurchaseManager&) = delete;
    PurchaseManager& operator=(const PurchaseManager&) = delete;

    /** Reads the pair's catalogue file unless the pair is held already. */
    [[nodiscard]] Tesk::ErrorInfo* LoadCombo(const Tesk::String& pairKey);
    /** Replaces the pair's record with the one in a reply's "Combo" element and saves it; a record
        without levels removes the pair and deletes its file. */
    [[nodiscard]] Tesk::ErrorInfo* UpdateCombos(Tesk::XMLTag* combo);
    /** Whether at least one pair is held. */
    bool HasCombos();
    /** A copy of the pair's record handle; empty when the pair is not held. */
    Tesk::SafeItem<Tesk::CatalogueCombo> GetCombo(const Tesk::String& pairKey);

private:
    Tesk::String GetFolder() const;

    Tesk::String folder;
};
