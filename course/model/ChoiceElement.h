#pragma once

#include "course/model/Element.h"

namespace Tesk
{

/** A random choice among option elements ("Start-Choices" … "End-Choices" in a course script).

    Forward, the choice takes the index that a "Choose" or a "Phrase" of the same name published earlier in
   the sentence, else the word-list enumeration's forcedIndex, else a random pick that avoids its recent
   picks, and lets that option write the texts. Reverse, it writes the learning text of its first option that
   matches the given native text, except that a choice named exactly "NounGender" chooses as forward and lets
   its option check the native text. A choice whose name contains "Gender" also answers the gender queries of
   items that follow another item's gender.

    The choice owns its options through their handles. A named choice enters itself in its module's named
   choices when it is made or cloned and removes its entry again when it is destroyed while the entry still
   points to it, so the module never keeps a dangling pointer. Used only under GenerationSection(). */
class RandomChoiceElement : public Element
{
public:
    RandomChoiceElement(Module* owner, RandomChoiceElement* parent, const String& name);
    ~RandomChoiceElement() override;

    int IndexOf(const String& text) override;
    String TextForIndex(int index, const String& text) override;
    bool Contains(const String& text, SVArray<unsigned long, unsigned long>* path) override;
    void GetTexts(String& learning, String& native) override;
    const FixedElement* PickForward(String& learning, String& native) override;
    SafeItem<Element> Clone() override;
    bool NextVariant() override;

    /** The gender-choice search behind IndexOf and TextForIndex: the index of the gender option that produced
       text, or -1; path (which may be null) receives the option indexes that lead to it, outermost first. */
    int FindIndex(const String& text, SVArray<unsigned long, unsigned long>* path);

    /** Appends an option; the compiler adds them in script order. */
    void AddOption(const SafeItem<Element>& option);
    int GetOptionCount() const { return static_cast<int>(options.GetCount()); }
    /** Option i, i below GetOptionCount(). */
    Element* GetOption(int i) const;

    RandomChoiceElement* GetParent() const { return parent; }
    const String& GetName() const { return name; }

    /** The pick shared by both choice kinds: an index from 0 to count - 1 (count at least 1) that avoids the
       last count / 2 fresh picks recorded in history, drawing at most 2 * count times. */
    static int PickAvoidingRecent(int count, SVArray<int, int>& history);

private:
    /** The option that forward use takes (see the class comment), or -1 when it takes none. */
    int PickIndex();

    SVArray<int, int> history;
    NonSortableVArray<SafeItem<Element>, SafeItem<Element>> options;
    RandomChoiceElement* parent;
    String name;
};

/** A reuse of a named choice ("Choose" name, optionally "Record" or "Replay"). It writes no text: it picks
   the option index that the choice of that name takes later in the same sentence, so that several items
   agree.

    A plain "Choose" avoids the index that the last plain "Choose" of the name took; "Record" picks indexes
   that differ from those already recorded for the name in this sentence and records them; "Replay" returns
   the recorded indexes in order and repeats the last. In paired generation every "Choose" takes, from the
   replay queue, the index that its counterpart took in the first language.

    The process-wide state below is shared by every module and used only under GenerationSection(). */
class PresetChoiceElement : public Element
{
public:
    enum : int
    {
        PlainMode = 0,
        RecordMode = 1,
        ReplayMode = 2
    };

    PresetChoiceElement(Module* owner, const String& presetName);

    /** Throws the map's ErrorInfo* "Unable to find keyed item in map" when the module has no choice of the
       preset name, or when a "Replay" finds nothing recorded for it. */
    void GetTexts(String& learning, String& native) override;
    SafeItem<Element> Clone() override;
    bool NextVariant() override;

    /** PlainMode, RecordMode or ReplayMode; the compiler sets it after "Record" or "Replay". */
    void SetMode(int mode_) { mode = mode_; }
    int GetMode() const { return mode; }
    const String& GetPresetName() const { return presetName; }

    /** Name -> index last picked by a plain "Choose" of that name; never emptied. */
    static Map<int, String> lastPlainChoices;
    /** Every index picked by a "Choose" in the current generation, in order. */
    static SVArray<int, int> playedChoices;
    /** Indexes that the next "Choose" elements take, front first. */
    static SVArray<int, int> replayQueue;
    /** Name -> (indexes recorded by "Record", replay position). */
    static Map<pair<SVArray<int, int>, int>, String> recordedChoices;

private:
    /** The option count of the module's named choice (throws when there is none). */
    int NamedChoiceOptionCount() const;

    int optionCount = -1;
    int mode = PlainMode;
    String presetName;
    SVArray<int, int> history;
};

} // namespace Tesk
