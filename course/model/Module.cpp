/*
 * Keeps a module's topics, shared groups and named choices, and lists the sentence pairs a topic
 * can yield. For the listing, ListTopicVariants collects the topic's choices into a list of
 * digits, going down into options and called groups, and forces each digit to a known index.
 * EnumerateStep then generates once, records the new pairs and moves the digits on, until they
 * have run through or enough pairs are found. All of this happens under the generation lock,
 * because the forced indexes and the suspended filters sit in the same objects that ordinary
 * generation uses.
 */
#include "course/model/Module.h"

#include "core/log/ErrorLog.h"
#include "course/model/GenerationLock.h"

namespace Tesk
{

Module::Module(Level* owner_, int number_) : number(number_), owner(owner_) {}

Module::~Module()
{
    // Topics first: their named choices take their entries out of namedChoices, which must still exist then.
    for (unsigned long i = 0; i < topics.GetCount(); ++i)
        delete topics[i];
    topics.RemoveAll();
    sharedGroups.RemoveAll();
}

void Module::AddTopic(Topic* topic)
{
    topics.Append(topic);
}

void Module::AddSharedGroup(SharedTranslationGroup* group, const String& name)
{
    sharedGroups.Add(name, SafeItem<SharedTranslationGroup>(group));
}

SafeItem<SharedTranslationGroup> Module::FindSharedGroup(const String& name)
{
    int index = sharedGroups.Find(name);
    if (index == -1)
        return SafeItem<SharedTranslationGroup>();
    return sharedGroups.GetValue(index);
}

RandomChoiceElement* Module::FindNamedChoice(const String& name)
{
    int index = namedChoices.Find(name);
    return index == -1 ? nullptr : namedChoices.GetValue(index);
}

void Module::RegisterNamedChoice(const String& name, RandomChoiceElement* choice)
{
    // A lookup by [] throws for a missing name, so a new name has to go in through Add.
    if (namedChoices.Find(name) == -1)
        namedChoices.Add(name, choice);
    else
        namedChoices[name] = choice;
}

void Module::UnregisterNamedChoice(const String& name, RandomChoiceElement* choice)
{
    int index = namedChoices.Find(name);
    // The name alone is not enough: if choice B took over the name of choice A, A's later removal
    // must leave B's entry in place.
    if (index != -1 && namedChoices.GetValue(index) == choice)
        namedChoices.RemoveAt(static_cast<unsigned long>(index));
}

namespace
{

using ElementList = SVArray<Element*, Element*>;

void CollectGroup(TranslationGroup& group, ElementList& collected);

void CollectElement(Element* element, ElementList& collected)
{
    if (auto* preset = dynamic_cast<PresetChoiceElement*>(element))
    {
        collected.Append(preset);
    }
    else if (auto* choice = dynamic_cast<RandomChoiceElement*>(element))
    {
        // A choice goes in before the choices nested in its options. Since the last digit steps
        // first, the nested ones move faster than the choice around them.
        collected.Append(choice);
        for (int k = 0; k < choice->GetOptionCount(); ++k)
            CollectElement(choice->GetOption(k), collected);
    }
    else if (auto* call = dynamic_cast<GroupCallElement*>(element))
    {
        // Must come before the copy is made: in a group that calls itself each level makes a
        // further copy, and the guard's throw is what ends the descent.
        GroupCallElement::DepthGuard depth(call->GetGroupName());
        // This is the call's own copy, the one it also generates from, so indexes forced on the
        // collected elements take effect. The call keeps it alive after this handle is gone.
        SafeItem<SharedTranslationGroup> copy = call->GetSharedCopy();
        if (!copy.IsNull())
            CollectGroup(*copy.GetItem(), collected);
    }
}

void CollectGroup(TranslationGroup& group, ElementList& collected)
{
    for (unsigned long i = 0; i < group.GetItemCount(); ++i)
    {
        Item* item = group.GetItem(i);
        for (unsigned long e = 0; e < item->GetElementCount(); ++e)
            CollectElement(item->GetElement(e), collected);
    }
}

/** A named choice that a "Choose" of its name drives earlier in the list takes its index from the preset
   indexes, so it is no digit of the counter. */
void DropPresetDrivenChoices(const ElementList& collected, ElementList& digits)
{
    for (unsigned long i = 0; i < collected.GetCount(); ++i)
    {
        auto* choice = dynamic_cast<RandomChoiceElement*>(collected[i]);
        bool driven = false;
        if (choice != nullptr && !choice->GetName().IsEmpty())
        {
            // Looks only at entries before the choice. With "Choose" A, choice A, choice B
            // collected, the digits become "Choose" A and choice B; a "Choose" that came after
            // choice A would not drop it.
            for (unsigned long j = 0; j < i && !driven; ++j)
            {
                auto* preset = dynamic_cast<PresetChoiceElement*>(collected[j]);
                driven = preset != nullptr && preset->GetPresetName() == choice->GetName();
            }
        }
        if (!driven)
            digits.Append(collected[i]);
    }
}

/** One step of the enumeration; false once it is complete or maxCount pairs are found. */
bool EnumerateStep(Topic& topic, ElementList& digits, VArray<String, String>& seenNative,
                   VArray<String, String>& results, int maxCount)
{
    SentenceList learning;
    SentenceList native;
    topic.filtersSuspended = true;
    topic.GenerateOrThrow(learning, native, nullptr);
    // Not reached when generation throws; the caller's ScopeExit puts the flag back then.
    topic.filtersSuspended = false;

    if (native.GetCount() >= 2 && native[1].Find(native[0]) != -1)
    {
        // A topic whose later part repeats the first (a build-up of the same sentence) lists only the full
        // one.
        while (learning.GetCount() > 1)
            learning.RemoveAt(0);
        while (native.GetCount() > 1)
            native.RemoveAt(0);
    }

    for (unsigned long i = 0; i < learning.GetCount(); ++i)
    {
        String nativeText = i < native.GetCount() ? native[i] : String();
        // Compares the native text alone, so a second learning sentence for a known native one is
        // dropped.
        if (seenNative.Find(nativeText) != -1)
            continue;
        seenNative.Add(nativeText);
        results.Add(learning[i] + String(L"=") + nativeText);
        if (maxCount != -1 && results.GetCount() >= static_cast<unsigned long>(maxCount))
            return false;
    }

    // Steps the last digit first and carries to the one before it as long as NextVariant returns
    // true. Two digits with 2 and 3 options run 0-0, 0-1, 0-2, 1-0 and so on.
    for (unsigned long d = digits.GetCount(); d > 0; --d)
        if (!digits[d - 1]->NextVariant())
            break;

    // A digit holds the enumeration open only if the generation just made used it and it has not
    // cycled yet. A topic without digits is therefore complete after one generation.
    bool complete = true;
    for (unsigned long d = 0; d < digits.GetCount(); ++d)
        if (digits[d]->forcedIndexUsed && !digits[d]->cycled)
            complete = false;
    if (complete)
        return false;
    // Cleared before the next generation, so that the flags tell what that one alone used.
    for (unsigned long d = 0; d < digits.GetCount(); ++d)
        digits[d]->forcedIndexUsed = false;
    return true;
}

} // namespace

int ListTopicVariants(const SVArray<Topic*, Topic*>& topics, int topicIndex,
                      NonSortableVArray<pair<String, String>, pair<String, String>>& variants, int limit,
                      int maxCount)
{
    if (topicIndex < 0 || static_cast<unsigned long>(topicIndex) >= topics.GetCount())
        return 0;
    Topic& topic = *topics[static_cast<unsigned long>(topicIndex)];

    // Declared before the ScopeExit and so released after it: the elements are put back while the
    // lock is still held.
    CritSectionLock lock(GenerationSection());
    ElementList digits;
    const bool wasSuspended = topic.filtersSuspended;
    ScopeExit restore(
        [&digits, &topic, wasSuspended]
        {
            for (unsigned long d = 0; d < digits.GetCount(); ++d)
            {
                digits[d]->forcedIndex = -1;
                digits[d]->indexLimit = -1;
            }
            topic.filtersSuspended = wasSuspended;
        });

    VArray<String, String> results;
    try
    {
        ElementList collected;
        CollectGroup(topic, collected);
        // Until this call the digit list is empty, so if collecting throws, the clean-up has no
        // element to reset.
        DropPresetDrivenChoices(collected, digits);
        for (unsigned long d = 0; d < digits.GetCount(); ++d)
        {
            digits[d]->forcedIndex = 0;
            digits[d]->indexLimit = limit;
            digits[d]->forcedIndexUsed = false;
            digits[d]->cycled = false;
        }
        VArray<String, String> seenNative;
        while (EnumerateStep(topic, digits, seenNative, results, maxCount))
        {
        }
    }
    catch (ErrorInfo* error)
    {
        // The lesson builder calls this on the form-query thread, where nothing above would catch it.
        LogError(error);
        // Pairs found before the error are dropped with results; variants has not been touched
        // yet.
        return 0;
    }

    for (unsigned long i = 0; i < results.GetCount(); ++i)
    {
        const String& joined = results[i];
        // EnumerateStep put a "=" into each text, so one is found. For "no.=not." the split is 3,
        // which gives Left(3) "no." and Mid(4) "not.".
        auto split = static_cast<unsigned long>(joined.Find(String(L"=")));
        variants.Add(pair<String, String>(joined.Left(split), joined.Mid(split + 1)));
    }
    // Counts the pairs of this call, not what variants may have held before.
    return static_cast<int>(results.GetCount());
}

} // namespace Tesk
