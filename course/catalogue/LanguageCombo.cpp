/*
 * Keeps the grades, levels and modules of each language pair and finds a usable pair when the
 * wanted one is absent. Grades and levels are made on the first request and kept in the slots of
 * their parent, which hands them a plain pointer to itself. IsLanguagePairKey requires two course
 * languages around the "_" of a key, while SplitPairKey looks only for the separator.
 */
#include "course/catalogue/LanguageCombo.h"

namespace Tesk
{

bool SplitPairKey(const String& key, String& learning, String& native)
{
    // For "Spanish_English" the separator is at 7, so Left(7) and Mid(8) give the two names.
    // Without a "_" both outputs keep their values.
    const int separator = key.Find(String(L"_"));
    if (separator < 0)
        return false;
    learning = key.Left(static_cast<unsigned long>(separator));
    native = key.Mid(static_cast<unsigned long>(separator) + 1);
    return true;
}

bool IsLanguagePairKey(const String& key)
{
    String learning;
    String native;
    return SplitPairKey(key, learning, native) && IsCourseLanguage(learning) && IsCourseLanguage(native);
}

//==============================================================================
Level::Level(Grade* owner_) : owner(owner_) {}

void Level::AddModule(int number)
{
    // Both add methods fill the two maps with the same numbers, so looking in one is enough. A
    // number already there keeps its modules, whichever method is called.
    if (learningModules.Find(number) >= 0)
        return;
    // One module goes into both maps, so a change through either is seen in both; AddModulePair
    // makes two separate ones.
    SafeItem<Module> module(new Module(this, number));
    learningModules.Add(number, module);
    nativeModules.Add(number, module);
}

void Level::AddModulePair(int number)
{
    if (learningModules.Find(number) >= 0)
        return;
    learningModules.Add(number, SafeItem<Module>(new Module(this, number)));
    nativeModules.Add(number, SafeItem<Module>(new Module(this, number)));
}

SafeItem<Module> Level::GetLearningModule(int number) const
{
    return learningModules.GetItem(number);
}

SafeItem<Module> Level::GetNativeModule(int number) const
{
    return nativeModules.GetItem(number);
}

//==============================================================================
Grade::Grade(LanguageCombo* owner_, int number_) : owner(owner_), number(number_) {}

SafeItem<Level> Grade::GetLevel(int levelNumber)
{
    // Levels count from 1 and slots from 0: level 1 is in slot 0, while level 0 and levelCount + 1
    // give an empty handle.
    if (levelNumber < 1 || levelNumber > levelCount)
        return SafeItem<Level>();
    // A reference, so that the new level stays in the array and later calls return the same one
    // until ReleaseLevels.
    SafeItem<Level>& slot = levels[levelNumber - 1];
    if (slot.IsNull())
        slot = SafeItem<Level>(new Level(this));
    return slot;
}

void Grade::ReleaseLevels()
{
    for (SafeItem<Level>& slot : levels)
        slot = SafeItem<Level>();
}

//==============================================================================
LanguageCombo::LanguageCombo(const String& pairKey)
{
    SplitPairKey(pairKey, learning, native);
}

SafeItem<Grade> LanguageCombo::GetGrade(int gradeNumber)
{
    if (gradeNumber < 1 || gradeNumber > gradeCount)
        return SafeItem<Grade>();
    SafeItem<Grade>& slot = grades[gradeNumber - 1];
    if (slot.IsNull())
        slot = SafeItem<Grade>(new Grade(this, gradeNumber));
    return slot;
}

// The grades stay and only their levels go: GetGrade still returns the same grade, whose GetLevel
// then makes new levels without the old modules.
void LanguageCombo::ReleaseLevels()
{
    for (SafeItem<Grade>& slot : grades)
        if (!slot.IsNull())
            slot->ReleaseLevels();
}

//==============================================================================
bool AddLanguageCombo(LanguageComboMap& pairs, const String& key)
{
    if (!IsLanguagePairKey(key))
        return false;
    if (pairs.Find(key) < 0)
        pairs.Add(key, SafeItem<LanguageCombo>(new LanguageCombo(key)));
    return true;
}

void UnloadLanguageCombos(LanguageComboMap& pairs)
{
    for (std::uint64_t i = 0; i < pairs.GetCount(); ++i)
    {
        SafeItem<LanguageCombo>& combo = pairs.GetValue(i);
        if (!combo.IsNull())
            combo->ReleaseLevels();
    }
}

// Changes one language if that is enough, both only as a last resort, and neither when no key can
// be split. With Spanish_French wanted and Spanish_English and German_French present, the first
// loop finds French and gives German_French, although the learning language had a match too.
void MatchAvailableCombo(LanguageComboMap& pairs, String& learning, String& native)
{
    if (!pairs.GetItem(learning + L"_" + native).IsNull())
        return;

    // Keep the native language when some pair has it, then the learning language, then take the
    // first pair there is.
    const std::uint64_t count = pairs.GetCount();
    for (std::uint64_t i = 0; i < count; ++i)
    {
        String keyLearning;
        String keyNative;
        if (SplitPairKey(pairs.GetKey(i), keyLearning, keyNative) && keyNative == native)
        {
            learning = keyLearning;
            return;
        }
    }
    for (std::uint64_t i = 0; i < count; ++i)
    {
        String keyLearning;
        String keyNative;
        if (SplitPairKey(pairs.GetKey(i), keyLearning, keyNative) && keyLearning == learning)
        {
            native = keyNative;
            return;
        }
    }
    for (std::uint64_t i = 0; i < count; ++i)
    {
        String keyLearning;
        String keyNative;
        if (SplitPairKey(pairs.GetKey(i), keyLearning, keyNative))
        {
            learning = keyLearning;
            native = keyNative;
            return;
        }
    }
}

} // namespace Tesk
