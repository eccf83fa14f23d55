/*
 * Turns a fixed phrase into a learning text and a native text, and supplies the base behaviour for
 * elements that have no options, gender forms or variants. The native text passed in decides the
 * direction: empty means write both texts, anything else is matched against the phrase. Both
 * directions go through the same gender split, which reads the process-wide gender, and a
 * successful use publishes the phrase's choice index for later elements. Callers hold
 * GenerationSection() while texts are made; the gender setters take it themselves.
 */
#include "course/model/Element.h"

#include "core/threads/CritSection.h"
#include "core/util/Random.h"
#include "course/model/GenerationLock.h"

namespace Tesk
{

Map<int, String> Element::presetIndexes;
int FixedElement::userGender = -1;
int FixedElement::defaultGender = 0;

namespace
{

// Must equal the length of the marker text below, since the female form starts this many
// characters after the marker's position.
const unsigned long genderMarkerLength = 13;

/** Made once: the split runs for both texts of every phrase of every sentence. */
const String& GenderMarker()
{
    static const String marker(L"-MALE/FEMALE-");
    return marker;
}

} // namespace

Element::Element(Module* owner_) : owner(owner_) {}

Element::~Element() = default;

int Element::IndexOf(const String&)
{
    return -1;
}

String Element::TextForIndex(int, const String&)
{
    return String();
}

bool Element::Contains(const String&, SVArray<unsigned long, unsigned long>*)
{
    return false;
}

bool Element::NextVariant()
{
    return false;
}

const FixedElement* Element::PickForward(String& learning, String& native)
{
    GetTexts(learning, native);
    return nullptr;
}

void Element::SetPresetIndex(const String& name, int index)
{
    // A name used twice keeps one entry, so the last phrase used decides the index.
    if (int* present = presetIndexes.FindValue(name))
        *present = index;
    else
        presetIndexes.Add(name, index);
}

FixedElement::FixedElement(Module* owner_, const String& learning, const String& native)
    : FixedElement(owner_, learning, native, String(), -1)
{
}

// The marker searches read the member texts, so both texts must stay declared before the marker
// positions in the class.
FixedElement::FixedElement(Module* owner_, const String& learning, const String& native,
                           const String& choiceName_, int choiceValue_)
    : Element(owner_), learningText(learning), nativeText(native), choiceName(choiceName_),
      choiceValue(choiceValue_), learningMarker(learningText.Find(GenderMarker())),
      nativeMarker(nativeText.Find(GenderMarker()))
{
}

bool FixedElement::Contains(const String& text, SVArray<unsigned long, unsigned long>*)
{
    return text == learningText;
}

void FixedElement::GetTexts(String& learning, String& native)
{
    if (native.IsEmpty())
    {
        // Two shared copies, under one hold of the section: each copy then only re-enters it. A text without
        // a marker is assigned as it is, not through a copy that is then moved.
        CritSectionLock hold(RefCountControl());
        if (learningMarker == -1)
            learning = learningText;
        else
            learning = GenderForm(learningText, learningMarker);
        if (nativeMarker == -1)
            native = nativeText;
        else
            native = GenderForm(nativeText, nativeMarker);
    }
    else if (nativeMarker == -1 ? native == nativeText : native == GenderForm(nativeText, nativeMarker))
    {
        learning = GenderForm(learningText, learningMarker);
    }
    else
    {
        // Another form's native text: the caller must see that this phrase does not match.
        native.Clear();
        // Leaving here skips the publication below, so a phrase that did not match cannot steer a
        // later choice.
        return;
    }
    if (!choiceName.IsEmpty())
        SetPresetIndex(choiceName, choiceValue);
}

const FixedElement* FixedElement::PickForward(String& learning, String& native)
{
    // A stored text with a marker still holds both forms, so it must be written out split.
    // GetTexts also publishes the index on this path.
    if (learningMarker != -1 || nativeMarker != -1)
        return Element::PickForward(learning, native);
    if (!choiceName.IsEmpty())
        SetPresetIndex(choiceName, choiceValue);
    return this;
}

SafeItem<Element> FixedElement::Clone()
{
    return SafeItem<Element>(new FixedElement(owner, learningText, nativeText, choiceName, choiceValue));
}

void FixedElement::SetGender(const String& gender)
{
    // Holding the section keeps the gender from changing between the two texts of a phrase being
    // generated.
    CritSectionLock lock(GenerationSection());
    if (gender == String(L"Male"))
        userGender = 0;
    else if (gender == String(L"Female"))
        userGender = 1;
    else
        userGender = -1;
}

void FixedElement::ChooseDefaultGender()
{
    CritSectionLock lock(GenerationSection());
    defaultGender = static_cast<int>(Random(1));
}

String FixedElement::ApplyGenderSplit(const String& text)
{
    return GenderForm(text, text.Find(GenderMarker()));
}

String FixedElement::GenderForm(const String& text, int marker)
{
    if (marker == -1)
        return text;
    int gender = userGender == -1 ? defaultGender : userGender;
    if (gender == 0)
        return text.Left(static_cast<unsigned long>(marker));
    // For "he-MALE/FEMALE-she" the marker is at 2: the male form is the first 2 characters, "he",
    // and the female form starts at 2 + 13 = 15, "she".
    return text.Mid(static_cast<unsigned long>(marker) + genderMarkerLength);
}

SpeakElement::SpeakElement(Module* owner_) : Element(owner_) {}

void SpeakElement::GetTexts(String& learning, String& native)
{
    // The native text passed in is ignored, so a break gives the marker in reverse use too.
    learning = Marker();
    native = learning;
}

SafeItem<Element> SpeakElement::Clone()
{
    return SafeItem<Element>(new SpeakElement(owner));
}

String SpeakElement::GetMarker()
{
    return Marker();
}

const String& SpeakElement::Marker()
{
    static const String* marker = new String(L"__SPEAK__");
    return *marker;
}

} // namespace Tesk
