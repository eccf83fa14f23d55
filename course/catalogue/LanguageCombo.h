#pragma once

#include "core/containers/Map.h"
#include "core/containers/Refcounted.h"
#include "core/text/String.h"
#include "course/languages/CourseLanguages.h"
#include "course/model/Module.h"

namespace Tesk
{

class Grade;
class LanguageCombo;

/** The installed language pairs by pair key (learning language, "_", native language). The map's
    GetItem gives an empty handle for an absent key, GetKeys the keys in ascending order, and the
    keyed lookup throws "Unable to find keyed item in map". */
using LanguageComboMap = Map<SafeItem<LanguageCombo>, String>;

/** Whether key is a pair key whose two halves, split at its first "_", are both course languages.
    A pair key names files and folders (the catalogue file is key + ".xml"), so a key that comes
    from outside is checked with this before it is used in a path. */
bool IsLanguagePairKey(const String& key);

/** Splits key at its first "_": true with both parts set, false (parts untouched) without "_". */
bool SplitPairKey(const String& key, String& learning, String& native);

/**
    One level of an installed grade: the module objects loaded so far, by module number. A pair of
    which one language is English has one module object per number, held in both maps; a pair of
    two other languages has two, the learning side's and the native side's.

    Held through SafeItem<Level>; the grade is not owned. The modules keep a pointer to their level,
    so a module handle kept after its level has gone must not be asked for its owner. No locking:
    the content manager's module loader uses it on one thread at a time.
*/
class Level
{
public:
    explicit Level(Grade* owner);

    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    /** One new module (owner this level, that number) in both maps, unless the number is already
        in the learning-side map. */
    void AddModule(int number);
    /** Two new modules, the first in the learning-side map and the second in the native-side map,
        unless the number is already in the learning-side map. */
    void AddModulePair(int number);

    /** A handle on the module of that number, or an empty handle. */
    SafeItem<Module> GetLearningModule(int number) const;
    SafeItem<Module> GetNativeModule(int number) const;

    Grade* GetOwner() const { return owner; }

private:
    Map<SafeItem<Module>, int> learningModules;
    Map<SafeItem<Module>, int> nativeModules;
    Grade* owner;
};

/**
    One grade of an installed pair, with slots for levels 1 to 15 that are filled on first use.
    Held through SafeItem<Grade>; the pair is not owned. No locking of its own.
*/
class Grade
{
public:
    static constexpr int levelCount = 15;

    Grade(LanguageCombo* owner, int number);

    Grade(const Grade&) = delete;
    Grade& operator=(const Grade&) = delete;

    /** The level's handle, made on first use; an empty handle for a level outside 1 to 15 (a module
        number such as 12 gives level 0), which callers must be ready for. */
    SafeItem<Level> GetLevel(int levelNumber);

    /** Empties every level slot; a level goes when no other handle holds it. */
    void ReleaseLevels();

    int GetNumber() const { return number; }
    LanguageCombo* GetOwner() const { return owner; }

private:
    LanguageCombo* owner;
    int number;
    SafeItem<Level> levels[levelCount];
};

/**
    One installed language pair, with slots for grades 1 to 3 that are filled on first use; the
    tree below holds the module objects that the content manager has loaded.

    Held through SafeItem<LanguageCombo> in the content manager's LanguageComboMap. No locking of its
    own; the handles' counts are guarded by "RefCountControl".
*/
class LanguageCombo
{
public:
    static constexpr int gradeCount = 3;

    /** Splits the pair key at its first "_"; a key without "_" leaves both names empty. */
    explicit LanguageCombo(const String& pairKey);

    LanguageCombo(const LanguageCombo&) = delete;
    LanguageCombo& operator=(const LanguageCombo&) = delete;

    /** The grade's handle, made on first use; an empty handle for a grade outside 1 to 3 (module
        numbers from 60000 on, and 0), which callers must be ready for. */
    SafeItem<Grade> GetGrade(int gradeNumber);

    /** Empties the level slots of every grade, so that the next module load builds fresh module
        objects; the grades stay. Handles given out earlier keep their objects alive. */
    void ReleaseLevels();

    const String& GetLearning() const { return learning; }
    const String& GetNative() const { return native; }

private:
    String learning;
    String native;
    SafeItem<Grade> grades[gradeCount];
};

/** Adds a new pair made from key unless key is present. A key that is not two course languages
    joined by "_" is refused (false), since its names become folder and file names. */
bool AddLanguageCombo(LanguageComboMap& pairs, const String& key);

/** ReleaseLevels on every pair of the map. */
void UnloadLanguageCombos(LanguageComboMap& pairs);

/** Makes learning and native name an installed pair: unchanged when learning_native is a key
    holding a pair; otherwise, in ascending key order, the first key with that native part gives
    learning, else the first key with that learning part gives native, else the first key holding
    "_" gives both. With no key holding "_" nothing changes. */
void MatchAvailableCombo(LanguageComboMap& pairs, String& learning, String& native);

} // namespace Tesk
