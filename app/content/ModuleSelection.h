#pragma once

#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/files/PlatformServices.h"
#include "core/text/String.h"
#include "course/catalogue/LanguageCombo.h"

struct ContentParts;
class HelpManager;
class LanguagePair;
class Navigator;
class PhrasePlayer;

namespace Tesk
{
class Module;
class ProxyApp;
} // namespace Tesk

/** Which module of the current pair is practised, its first build from the course script, and the
    user's choice of its topics.

    The module number is a configuration value per pair; the topic choice a list file per pair and
    module, which phrase practice and the course share. A module is found in, or added to, the
    owner's pair tree; its script is unpacked from its bundle only when the pair folder no longer
    holds it.

    Ownership: the content manager owns it and lends it what it reads and writes: the registered
    pairs, the archives of the last installation pass, the unpack limit under which a module's
    bundle is unpacked, and the current-module fields (the modules themselves belong to the pair
    tree). Of the content's parts (ContentParts) it holds the frame (the settings, the list files,
    the data folder and the waiting page), the language pair, the navigator (the home page), the
    help manager (topic help) and the phrase player, all the application's.

    Threads: the form-query thread and the start-up task, one operation at a time, so it takes no
    lock; a module is built whole before any caller publishes it.
*/
class ModuleSelection
{
public:
    ModuleSelection(const ContentParts& parts, Tesk::LanguageComboMap& registeredPairs,
                    const Tesk::VArray<Tesk::String, Tesk::String>& installedBundles,
                    const Tesk::UnpackLimit& limit, Tesk::Module*& currentLearning,
                    Tesk::Module*& currentNative);

    ModuleSelection(const ModuleSelection&) = delete;
    ModuleSelection& operator=(const ModuleSelection&) = delete;

    /** Makes sure the configuration key names a module among the converted bundles of the current
        pair, else the first of them (0 when none), and that this module has a topic list; never an
        error. */
    [[nodiscard]] Tesk::ErrorInfo* EnsureModuleSelected(const Tesk::String& key);
    /** The phrase-practice module of the current pair; 0 when none is stored. */
    int GetSelectedModule();
    void SetSelectedModule(int module);
    /** Finds or builds the module; both results stay null when it cannot be loaded. */
    void LoadModule(int module, Tesk::Module*& learningModule, Tesk::Module*& nativeModule);
    /** The home page's module choice: loads it, and makes it current when it loads. */
    void ChangeModule(int module);
    /** The home page's topic check boxes, on the current learning module. */
    void SetTopicSelected(int topicIndex);

private:
    Tesk::ProxyApp& frame;
    LanguagePair& pair;
    Navigator& navigator;
    HelpManager& helpManager;
    PhrasePlayer& phrasePlayer;
    Tesk::LanguageComboMap& pairs;
    const Tesk::VArray<Tesk::String, Tesk::String>& convertedBundles;
    const Tesk::UnpackLimit& unpackLimit;
    Tesk::Module*& currentLearningModule;
    Tesk::Module*& currentNativeModule;
};
