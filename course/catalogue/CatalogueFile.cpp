/*
 * Maps a language pair to one XML file and moves a catalogue between that file and memory. Reading
 * and writing both test the pair key before a path is built from it, then leave the elements to
 * CatalogueCombo. Each reports failure through the returned ErrorInfo, where null means success.
 */
#include "course/catalogue/CatalogueFile.h"

#include "core/files/Directory.h"
#include "core/xml/XML.h"
#include "course/catalogue/LanguageCombo.h"

namespace Tesk
{

namespace
{

ErrorInfo* RefusedKey(const String& pairKey)
{
    return MakeErrorInfo(String(L"Not a language pair for a catalogue file:"), pairKey);
}

} // namespace

String GetCatalogueFilePath(const String& folder, const String& pairKey)
{
    return folder + GetPathSeparator() + pairKey + L".xml";
}

ErrorInfo* ReadCatalogueFile(const String& folder, const String& pairKey, SafeItem<CatalogueCombo>& combo)
{
    if (!IsLanguagePairKey(pairKey))
        return RefusedKey(pairKey);

    XML document;
    if (ErrorInfo* error = document.Read(GetCatalogueFilePath(folder, pairKey)))
        return error;

    SafeItem<CatalogueCombo> read =
        CatalogueCombo::ReadXML(document.top->FindChild(String(L"Combo"), nullptr));
    // Reached both when there is no "Combo" element and when ReadXML turned it down; ReadXML has
    // then already logged its own record.
    if (read.IsNull())
        return MakeErrorInfo(String(L"No catalogue in the catalogue file of"), pairKey);
    combo = read;
    return nullptr;
}

ErrorInfo* WriteCatalogueFile(const String& folder, const CatalogueCombo& combo)
{
    const String pairKey = combo.GetPairKey();
    if (!IsLanguagePairKey(pairKey))
        return RefusedKey(pairKey);

    XML document(pairKey);
    combo.WriteXML(document.top);
    // The server sends the record at every refresh, mostly unchanged: syncing it again would cost
    // the refresh more than reading it back.
    return document.WriteUnlessHeld(GetCatalogueFilePath(folder, pairKey));
}

} // namespace Tesk
