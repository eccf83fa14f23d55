#pragma once

// Helpers that build small course models in code, the way the script compiler would, and read their output as
// standard strings so that test failures print readably.

#include "core/util/Random.h"
#include "course/model/Module.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace CourseModelTest
{

using Tesk::Element;
using Tesk::SafeItem;

inline std::wstring W(const Tesk::String& text)
{
    return std::wstring(text.CStr());
}

inline std::vector<std::wstring> W(const Tesk::SentenceList& sentences)
{
    std::vector<std::wstring> result;
    for (unsigned long i = 0; i < sentences.GetCount(); ++i)
        result.push_back(W(sentences[i]));
    return result;
}

inline SafeItem<Element> Phrase(Tesk::Module* module, const wchar_t* learning, const wchar_t* native)
{
    return SafeItem<Element>(new Tesk::FixedElement(module, learning, native));
}

inline SafeItem<Element> Phrase(Tesk::Module* module, const wchar_t* learning, const wchar_t* native,
                                const wchar_t* choiceName, int choiceValue)
{
    return SafeItem<Element>(new Tesk::FixedElement(module, learning, native, choiceName, choiceValue));
}

inline SafeItem<Element> Choice(Tesk::Module* module, const wchar_t* name,
                                std::initializer_list<SafeItem<Element>> options,
                                Tesk::RandomChoiceElement* parent = nullptr)
{
    auto* choice = new Tesk::RandomChoiceElement(module, parent, name);
    SafeItem<Element> handle(choice);
    for (const auto& option : options)
        choice->AddOption(option);
    return handle;
}

inline SafeItem<Element> Choose(Tesk::Module* module, const wchar_t* name,
                                int mode = Tesk::PresetChoiceElement::PlainMode)
{
    auto* choose = new Tesk::PresetChoiceElement(module, name);
    choose->SetMode(mode);
    return SafeItem<Element>(choose);
}

inline SafeItem<Element> Speak(Tesk::Module* module)
{
    return SafeItem<Element>(new Tesk::SpeakElement(module));
}

/** Adds an item with its elements to group under the two labels, as an "Item" line and its element lines do.
 */
inline Tesk::Item* AddItem(Tesk::TranslationGroup& group, const wchar_t* learningLabel,
                           const wchar_t* englishLabel, const std::vector<SafeItem<Element>>& elements)
{
    auto* item = new Tesk::Item(&group, Tesk::AlphaNumericLabel(englishLabel));
    SafeItem<Tesk::Item> handle(item);
    for (const auto& element : elements)
        item->AddElement(element);
    delete group.AddItem(handle, learningLabel);
    return item;
}

inline SafeItem<Element> Call(Tesk::Module* module, Tesk::Item* item, const wchar_t* groupName)
{
    return SafeItem<Element>(new Tesk::GroupCallElement(module, item, groupName));
}

/** A new topic handed to module, as "End-Topic" does. */
inline Tesk::Topic* AddTopic(Tesk::Module& module)
{
    auto* topic = new Tesk::Topic(&module);
    module.AddTopic(topic);
    return topic;
}

inline Tesk::SharedTranslationGroup* AddShared(Tesk::Module& module, const wchar_t* name)
{
    auto* group = new Tesk::SharedTranslationGroup(&module);
    module.AddSharedGroup(group, name);
    return group;
}

struct Sentences
{
    std::vector<std::wstring> learning;
    std::vector<std::wstring> native;
};

inline Sentences Generate(Tesk::TranslationGroup& group, Tesk::TranslationGroup* paired = nullptr)
{
    Tesk::SentenceList learning;
    Tesk::SentenceList native;
    group.Generate(learning, native, paired);
    return {W(learning), W(native)};
}

/** Puts the process-wide generation state back to how a program starts, with a fixed random sequence. */
inline void ResetGenerationState(unsigned int seed = 20240601)
{
    Tesk::SeedRandom(seed);
    Tesk::Element::presetIndexes.RemoveAll();
    Tesk::PresetChoiceElement::lastPlainChoices.RemoveAll();
    Tesk::PresetChoiceElement::recordedChoices.RemoveAll();
    Tesk::PresetChoiceElement::playedChoices.RemoveAll();
    Tesk::PresetChoiceElement::replayQueue.RemoveAll();
    Tesk::FixedElement::SetGender(Tesk::String());
    Tesk::FixedElement::defaultGender = 0;
}

} // namespace CourseModelTest
