#pragma once

#include "core/errors/ErrorInfo.h"
#include "course/catalogue/CatalogueCombo.h"

namespace Tesk
{

// The catalogue file of a language pair: in a folder (the application's data folder), named with
// the pair key and ".xml"; after the declaration line it holds one top element named with the pair
// key, whose only child is the pair's "Combo" element. The pair key becomes a file name, and the
// languages of a catalogue come from server replies, so both operations accept only a key made of
// two course languages (IsLanguagePairKey). Either may be called on any thread; a file is not
// guarded against two threads writing it at once.

/** The path of the pair's catalogue file in folder; the key is not checked here. */
String GetCatalogueFilePath(const String& folder, const String& pairKey);

/** Reads the catalogue file of pairKey in folder into combo. Errors: a key that is not two course
    languages, the file and XML errors, and a file without a readable "Combo" element; combo is left
    alone on every error. */
[[nodiscard]] ErrorInfo* ReadCatalogueFile(const String& folder, const String& pairKey,
                                           SafeItem<CatalogueCombo>& combo);

/** Writes combo to the catalogue file of its pair key (learning, "_", native) in folder, replacing
    it. Errors: a pair key that is not two course languages (nothing is written), the file errors. */
[[nodiscard]] ErrorInfo* WriteCatalogueFile(const String& folder, const CatalogueCombo& combo);

} // namespace Tesk
