/*
 * Makes the choices that vary a generated exercise. A RandomChoiceElement selects one of its own
 * options and takes the texts from it, while a PresetChoiceElement yields no text and only
 * settles, through SetPresetIndex, the index for a choice known by name. PickIndex looks for such
 * a preset before a forced or a random index, so a preset has to run before the choice it steers.
 * For word lists, NextVariant steps the forced index through the options instead of drawing at
 * random.
 */
#include "course/model/ChoiceElement.h"

#include "core/errors/ErrorInfo.h"
#include "core/util/Random.h"
#include "course/model/Module.h"

namespace Tesk
{

// The index last drawn in PlainMode for each name, shared by all preset elements, so two elements
// of one name don't draw the same index in succession.
Map<int, String> PresetChoiceElement::lastPlainChoices;
// Receives each index settled without the replay queue, in playing order.
SVArray<int, int> PresetChoiceElement::playedChoices;
// Entries carry no name: each GetTexts call takes the front one, so the queue must be in the order
// in which the elements run.
SVArray<int, int> PresetChoiceElement::replayQueue;
// For each name, the indexes drawn in RecordMode and the position from which the next one is read
// back.
Map<pair<SVArray<int, int>, int>, String> PresetChoiceElement::recordedChoices;

namespace
{

bool ContainsValue(const SVArray<int, int>& list, int value)
{
    for (unsigned long i = 0; i < list.GetCount(); ++i)
        if (list[i] == value)
            return true;
    return false;
}

void InsertIndex(SVArray<unsigned long, unsigned long>* path, unsigned long position, int index)
{
    if (path != nullptr)
        path->InsertAt(static_cast<unsigned long>(index), position);
}

bool HasGenderInName(const String& name)
{
    static const String gender(L"Gender");
    return name.Find(gender) != -1;
}

/** The carry step of the word-list enumeration, shared by both choice kinds. The index wraps once it reaches
   the option count or the limit; ">=" rather than "==" so that a choice without options, or a limit of 0,
   cannot make the enumeration count for ever. */
bool StepForcedIndex(Element& element, int count)
{
    // An element whose forced index was never used has no variants to run through, so it passes
    // the carry on at once. True means wrapped, false that a new index is set: with 3 options and
    // no limit, 0 goes to 1, then 2, and the third step returns to 0 with true.
    if (!element.forcedIndexUsed)
        return true;
    ++element.forcedIndex;
    if (element.forcedIndex >= count ||
        (element.indexLimit != -1 && element.forcedIndex >= element.indexLimit))
    {
        element.cycled = true;
        element.forcedIndex = 0;
        return true;
    }
    return false;
}

} // namespace

RandomChoiceElement::RandomChoiceElement(Module* owner_, RandomChoiceElement* parent_, const String& name_)
    : Element(owner_), parent(parent_), name(name_)
{
    if (owner != nullptr && !name.IsEmpty())
        owner->RegisterNamedChoice(name, this);
}

RandomChoiceElement::~RandomChoiceElement()
{
    // Clones register under the same name, so the pointer is passed too, to tell which choice is
    // going.
    if (owner != nullptr && !name.IsEmpty())
        owner->UnregisterNamedChoice(name, this);
}

void RandomChoiceElement::AddOption(const SafeItem<Element>& option)
{
    options.Add(option);
}

Element* RandomChoiceElement::GetOption(int i) const
{
    return options[static_cast<unsigned long>(i)].Get();
}

// Needs a count of at least 1, as count - 1 is passed on unsigned. The history keeps the latest
// count / 2 picks: with 5 options the last 2 are avoided and 3 stay open. After 2 * count draws
// that all hit the history, the last draw is returned and the history stays as it was.
int RandomChoiceElement::PickAvoidingRecent(int count, SVArray<int, int>& history)
{
    for (int attempt = 1;; ++attempt)
    {
        int pick = static_cast<int>(Random(static_cast<unsigned int>(count - 1)));
        if (!ContainsValue(history, pick))
        {
            history.Append(pick);
            if (history.GetCount() > static_cast<unsigned long>(count / 2))
                history.RemoveAt(0);
            return pick;
        }
        if (attempt >= 2 * count)
            return pick;
    }
}

void RandomChoiceElement::GetTexts(String& learning, String& native)
{
    static const String nounGender(L"NounGender");
    int count = GetOptionCount();

    // A native text that is already set makes this a search for its learning text: the first
    // option that supplies one wins, and learning is left alone when none does. The choice named
    // "NounGender" picks as usual even then.
    if (!native.IsEmpty() && name != nounGender)
    {
        for (int k = 0; k < count; ++k)
        {
            String l;
            // Each option gets its own copy, so an option that doesn't match can't alter the
            // caller's text.
            String n = native;
            GetOption(k)->GetTexts(l, n);
            if (!l.IsEmpty())
            {
                learning = l;
                return;
            }
        }
        return;
    }

    int index = PickIndex();
    if (index != -1)
        GetOption(index)->GetTexts(learning, native);
}

const FixedElement* RandomChoiceElement::PickForward(String& learning, String& native)
{
    int index = PickIndex();
    return index != -1 ? GetOption(index)->PickForward(learning, native) : nullptr;
}

int RandomChoiceElement::PickIndex()
{
    int count = GetOptionCount();
    int index = -1;
    // A preset goes before the forced index and leaves forcedIndexUsed unset, so the enumeration
    // doesn't step a choice that a preset decides.
    int preset = name.IsEmpty() ? -1 : presetIndexes.Find(name);
    if (preset != -1)
    {
        index = presetIndexes.GetValue(static_cast<unsigned long>(preset));
    }
    else if (forcedIndex != -1)
    {
        index = forcedIndex;
        forcedIndexUsed = true;
    }
    else if (count > 0)
    {
        index = PickAvoidingRecent(count, history);
    }
    // A preset index from a dependent choice with fewer options than its master, or a phrase's choice value
    // that this choice does not have, selects nothing rather than reading past the options.
    return index >= 0 && index < count ? index : -1;
}

// Returns the place of the text within the first gender choice that contains it, not the option
// taken at this level. If option 1 here is a gender choice with the text in its option 0, the
// result is 0 and the path begins 1, 0.
int RandomChoiceElement::FindIndex(const String& text, SVArray<unsigned long, unsigned long>* path)
{
    // The inner levels add their indexes first; inserting at the length found on entry puts this
    // level's index in front of them.
    unsigned long start = path != nullptr ? path->GetCount() : 0;
    int count = GetOptionCount();
    if (!HasGenderInName(name))
    {
        for (int k = 0; k < count; ++k)
        {
            auto* nested = dynamic_cast<RandomChoiceElement*>(GetOption(k));
            if (nested == nullptr)
                continue;
            int found = nested->FindIndex(text, path);
            if (found != -1)
            {
                InsertIndex(path, start, k);
                return found;
            }
        }
        return -1;
    }
    for (int k = 0; k < count; ++k)
    {
        if (GetOption(k)->Contains(text, path))
        {
            InsertIndex(path, start, k);
            return k;
        }
    }
    return -1;
}

int RandomChoiceElement::IndexOf(const String& text)
{
    return FindIndex(text, nullptr);
}

bool RandomChoiceElement::Contains(const String& text, SVArray<unsigned long, unsigned long>* path)
{
    unsigned long start = path != nullptr ? path->GetCount() : 0;
    int count = GetOptionCount();
    for (int k = 0; k < count; ++k)
    {
        if (GetOption(k)->Contains(text, path))
        {
            InsertIndex(path, start, k);
            return true;
        }
    }
    return false;
}

String RandomChoiceElement::TextForIndex(int index, const String& text)
{
    SVArray<unsigned long, unsigned long> path;
    int found = FindIndex(text, &path);
    // The text already has the wanted form.
    if (found == index)
        return text;
    if (found == -1)
        return String();

    // Walk down the path, taking the wanted gender at every gender level, to the same phrase in the other
    // form.
    Element* level = this;
    while (path.GetCount() > 0)
    {
        auto* choice = dynamic_cast<RandomChoiceElement*>(level);
        if (choice == nullptr)
            return String();
        // With path 1, 0 and wanted index 1, the outer level keeps option 1 and the gender level
        // takes option 1 in place of 0.
        int k = HasGenderInName(choice->name) ? index : static_cast<int>(path[0]);
        path.RemoveAt(0);
        // The forms may differ in their number of options, so a place that one lacks gives an
        // empty text.
        if (k < 0 || k >= choice->GetOptionCount())
            return String();
        level = choice->GetOption(k);
    }
    auto* phrase = dynamic_cast<FixedElement*>(level);
    return phrase != nullptr ? phrase->GetLearning() : String();
}

SafeItem<Element> RandomChoiceElement::Clone()
{
    auto* copy = new RandomChoiceElement(owner, parent, name);
    // The handle takes the copy before the options are cloned, so the copy is released if one of
    // those calls throws.
    SafeItem<Element> handle(copy);
    for (int k = 0; k < GetOptionCount(); ++k)
        copy->AddOption(GetOption(k)->Clone());
    return handle;
}

bool RandomChoiceElement::NextVariant()
{
    return StepForcedIndex(*this, GetOptionCount());
}

PresetChoiceElement::PresetChoiceElement(Module* owner_, const String& presetName_)
    : Element(owner_), presetName(presetName_)
{
}

int PresetChoiceElement::NamedChoiceOptionCount() const
{
    if (owner == nullptr)
        throw MakeErrorInfo(String(L"Unable to find keyed item in map"));
    return owner->GetNamedChoices()[presetName]->GetOptionCount();
}

void PresetChoiceElement::GetTexts(String&, String&)
{
    // Looked up at first use rather than in the constructor, so the named choice may be created
    // after this element.
    if (optionCount == -1)
        optionCount = NamedChoiceOptionCount();

    int index = 0;
    // A replayed index overrides forcing and mode, and isn't added to playedChoices again.
    if (replayQueue.GetCount() > 0)
    {
        index = replayQueue[0];
        replayQueue.RemoveAt(0);
        SetPresetIndex(presetName, index);
        return;
    }

    if (forcedIndex != -1)
    {
        index = forcedIndex;
        forcedIndexUsed = true;
    }
    else
    {
        // With fewer than two options the index stays 0. The 100 passes bound the search for a new
        // index; if none turns up, the last one drawn is used.
        for (int pass = 0; pass < 100 && optionCount >= 2; ++pass)
        {
            if (mode == PlainMode)
            {
                index = RandomChoiceElement::PickAvoidingRecent(optionCount, history);
                int last = lastPlainChoices.Find(presetName);
                if (last == -1)
                {
                    lastPlainChoices.Add(presetName, index);
                    break;
                }
                if (lastPlainChoices.GetValue(static_cast<unsigned long>(last)) != index)
                {
                    lastPlainChoices.GetValue(static_cast<unsigned long>(last)) = index;
                    break;
                }
            }
            else if (mode == RecordMode)
            {
                index = RandomChoiceElement::PickAvoidingRecent(optionCount, history);
                if (recordedChoices.Find(presetName) == -1)
                {
                    pair<SVArray<int, int>, int> entry;
                    entry.first.Append(index);
                    entry.second = 0;
                    recordedChoices.Add(presetName, entry);
                    break;
                }
                pair<SVArray<int, int>, int>& entry = recordedChoices[presetName];
                // Recording rewinds the reading position, so playback begins with the first
                // recorded index.
                entry.second = 0;
                if (!ContainsValue(entry.first, index))
                {
                    entry.first.Append(index);
                    break;
                }
            }
            else
            {
                // Playback needs an entry for this name, as the keyed lookup throws without one.
                // The position stops at the last entry: a recording of 2, 0 plays 2, 0, 0 and so
                // on.
                pair<SVArray<int, int>, int>& entry = recordedChoices[presetName];
                int recorded = static_cast<int>(entry.first.GetCount());
                if (recorded > 0)
                {
                    index = entry.first[static_cast<unsigned long>(entry.second)];
                    if (entry.second < recorded - 1)
                        ++entry.second;
                }
                break;
            }
        }
    }
    playedChoices.Append(index);
    SetPresetIndex(presetName, index);
}

SafeItem<Element> PresetChoiceElement::Clone()
{
    return SafeItem<Element>(new PresetChoiceElement(owner, presetName));
}

bool PresetChoiceElement::NextVariant()
{
    // The variants counted are the named choice's options, since this element has none of its own.
    return StepForcedIndex(*this, NamedChoiceOptionCount());
}

} // namespace Tesk
