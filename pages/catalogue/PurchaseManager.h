#pragma once

#include "core/containers/Map.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"
#include "course/catalogue/CatalogueCombo.h"
#include "pages/catalogue/CatalogueHost.h"

#include <functional>

namespace Tesk
{
class XMLTag;
}

/** The keeper of the language-pair catalogue: the record of every pair in memory, keyed
    learning_native, and one catalogue file per pair (key + ".xml") in the data folder.

    Records are shared through handles, so a record copied out by GetCombo outlives its
    replacement. The catalogue is changed by the content download (the start-up task, or the
    form-query thread for a change of languages) and read on any thread (pool threads included).

    Locks: comboSection guards the map (and the languages on offer) alone and is held only for a
    look-up or a change of an entry, never across file work or a request, so a reader is never kept waiting on
   the disc. fileSection serialises the operations that read or write catalogue files (LoadCombo,
   UpdateCombos), so that a pair's entry and its file change together and a file is never read while it is
   rewritten. It is taken outside comboSection; both are taken outside the string reference-count lock.

    A pair key that comes from outside (a server record's languages) is checked before it names a
    file: only two of the six course languages make a key, so a hostile record can neither
    replace a pair nor write or delete a file. */
class PurchaseManager
{
public:
    /** Catalogue files live in dataFolder; empty takes the host's data folder (SetHost). */
    explicit PurchaseManager(const Tesk::String& dataFolder = Tesk::String());
    ~PurchaseManager();

    PurchaseManager(const PurchaseManager&) = delete;
    PurchaseManager& operator=(const PurchaseManager&) = delete;

    /** Reads the pair's catalogue file unless the pair is held already (then nothing is read).
        Errors: a key that is not two course languages, no data folder, the file's read error, a
        file without a readable "Combo" element; the catalogue is then unchanged. The key, not the
        languages inside the file, decides where the record is held. */
    [[nodiscard]] Tesk::ErrorInfo* LoadCombo(const Tesk::String& pairKey);

    /** Replaces the pair's record with the one in a reply's "Combo" element (its first two
        attributes are the learning and native languages) and saves it; a record without levels
        removes the pair and deletes its file instead.

        Errors, each leaving the catalogue and every file as they were: no element, an element
        not named "Combo" or with fewer than two attributes, languages that are not two course
        languages, a record without its "Grades". A file that cannot be written (or no data
        folder) is an error too, but the new record is held all the same. */
    [[nodiscard]] Tesk::ErrorInfo* UpdateCombos(Tesk::XMLTag* combo);

    /** Whether at least one pair is held. */
    bool HasCombos();

    /** A copy of the pair's record handle; empty when the pair is not held. Never fails. */
    Tesk::SafeItem<Tesk::CatalogueCombo> GetCombo(const Tesk::String& pairKey);

    /** The application the current pair, grade names, colours, please-wait page, page folder,
        server link and (without a folder of its own) the data folder come from; set once before
        the other operations are used. */
    void SetHost(CatalogueHost* catalogueHost) { host = catalogueHost; }

    /** Whether module's format version, as the current pair's catalogue gives it, is below 4.
        Throws the keyed-map error when the pair, grade, level or module is not in the catalogue. */
    bool IsModuleVersionSupported(int module);
    /** The topic texts of module in the current pair's catalogue, in catalogue order; throws as
        IsModuleVersionSupported does. */
    Tesk::NonSortableVArray<Tesk::String, Tesk::String> GetModuleTopicNames(int module);
    /** The same, but empty, without an error, when the catalogue lacks the module: for a page
        that is built every few seconds and would otherwise log the same gap each time. */
    Tesk::NonSortableVArray<Tesk::String, Tesk::String> GetModuleTopicNamesOrNone(int module);
    /** The title of module in the native language, as the current pair's catalogue gives it;
        empty when the catalogue lacks it. Never throws. */
    Tesk::String GetModuleNativeTitle(int module);
    /** Whether the current pair's catalogue lists module (its grade, level and the module); false
        for module 0 and without a host. Never throws. */
    bool ListsModule(int module);
    /** Refreshes the current pair's course files and catalogue from the server first (a failure
        is logged: the screen then lists what is held), then writes the level choice screen of the
        current pair as a temporary page ("tmp"), makes it the current page and shows it. Catalogue
        titles and descriptions, and the translated labels, are HTML-escaped where they enter the
        page. A native language that is not a course language, or a template that cannot be read,
        is logged and shows nothing. The catalogue's lock is not held while the page is made or
        shown. */
    void ShowLevelChoiceScreen();
    /** The block that the level choice screen inserts into its template: the cancel form, then a
        table of record's levels in grade and level order, under a heading per grade that
        gradeName names (none for grade 0), with every text HTML-escaped. An empty table for a null
        record. Any thread; takes no lock. */
    static Tesk::String LevelChoiceBlock(const Tesk::CatalogueCombo* record,
                                         const std::function<Tesk::String(int grade)>& gradeName);

    /** Asks the server which languages are taught to speakers of the native language
        ("php/purchasesquery.php"), keeps them as the languages on offer (the current learning
        language left out, and each whose course for the native language is installed) and shows
        the new-language screen, which lists them by their names in the native language
        ("newlanguage_" + native + ".htm", as a temporary page "tmp", made the current page); with
        none on offer it says so, and neither the list nor the button that would take its choice
        is shown. Only the six course languages are taken from the reply, which is also kept as
        what is taught to the native language's speakers (NoteLanguagesTaught). The request's
        error (then no page is shown and the languages on offer stay as they were), or one for a
        native language that is not a course language or a template that cannot be read. Blocks
        while the request runs; not under any lock. */
    [[nodiscard]] Tesk::ErrorInfo* ShowNewLanguageScreen();
    /** Whether language was on offer on the new-language screen last shown. */
    bool IsOnOffer(const Tesk::String& language);
    /** Keeps the server's answer of which languages are taught to speakers of native (course
        languages only), from the new-language screen's question or the first run's; the answer
        for another native language replaces it. Any thread. */
    void NoteLanguagesTaught(const Tesk::String& native,
                             const Tesk::VArray<Tesk::String, Tesk::String>& taught);
    /** Whether the answer kept for native says that nothing but learning (and native itself) is
        taught to its speakers that the learner does not have already, so that the new-language
        screen would offer nothing; false while no answer for native is kept. Any thread. */
    bool IsNothingElseTaught(const Tesk::String& learning, const Tesk::String& native);

private:
    Tesk::String GetFolder() const;
    /** The current pair's key from the host; empty without a host. */
    Tesk::String GetPairKey() const;
    /** The current pair's module, by the throwing keyed lookups; record receives the handle that
        keeps it alive. comboSection is held for the pair's look-up only. */
    Tesk::CatalogueModule& FindModule(Tesk::SafeItem<Tesk::CatalogueCombo>& record, int module);
    /** Puts record under pairKey, replacing any entry there; takes comboSection. */
    void Replace(const Tesk::String& pairKey, const Tesk::SafeItem<Tesk::CatalogueCombo>& record);
    /** Takes pairKey's entry out, if any; takes comboSection. */
    void Remove(const Tesk::String& pairKey);

    Tesk::String folder;
    CatalogueHost* host = nullptr;

    Tesk::CritSection fileSection{"PurchaseManager::fileSection"};
    Tesk::CritSection comboSection{"PurchaseManager::comboSection"};
    // The records by pair key, the languages on offer, whose speakers' answer taught holds, and
    // the server's last answer for it.
    Tesk::Map<Tesk::SafeItem<Tesk::CatalogueCombo>, Tesk::String> combos GUARDED_BY(comboSection);
    Tesk::VArray<Tesk::String, Tesk::String> offered GUARDED_BY(comboSection);
    Tesk::String taughtNative GUARDED_BY(comboSection);
    Tesk::VArray<Tesk::String, Tesk::String> taught GUARDED_BY(comboSection);
};
