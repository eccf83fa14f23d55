#pragma once

#include "core/containers/Map.h"
#include "core/containers/Refcounted.h"
#include "core/containers/VarArray.h"
#include "core/text/String.h"

namespace Tesk
{

class FixedElement;
class Module;

/** One element of a course item: a fixed phrase, a choice among options, a sentence break, a group call or a
   verb.

    Asked for its texts, an element writes a learning-language text and a native-language text. Forward (the
    native text given is empty) it picks its form freely; reverse (a native text is given) it writes the
   learning text of the form whose native text is the given one. Items rely on that contract to make later
   elements agree with earlier ones.

    Elements are held through SafeItem<Element> handles by items and by choices; the last handle deletes the
    element. A deep copy goes through Clone. An element keeps a pointer to its module, which it does not own
   and must not outlive.

    Generation is serialised by GenerationSection(); elements, their fields and the process-wide choice state
   are only touched by the thread that holds it. */
class Element
{
public:
    explicit Element(Module* owner);
    virtual ~Element();

    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    /** The option index of a gender choice that produced text; -1 when the element has no gender options. */
    virtual int IndexOf(const String& text);
    /** text rewritten to the form of gender option index; empty when the element cannot rewrite it. */
    virtual String TextForIndex(int index, const String& text);
    /** Whether the element can produce text as its learning text; a choice records in path the option indexes
        that lead to it, outermost first. */
    virtual bool Contains(const String& text, SVArray<unsigned long, unsigned long>* path);
    /** Writes the element's texts. The caller passes an empty learning text and a native text that is either
       empty (forward) or the native text that the learning text must match (reverse). */
    virtual void GetTexts(String& learning, String& native) = 0;
    /** Forward use, as GetTexts with both texts empty, for a caller that copies a phrase's texts itself (a
       group, which gives its items their phrases' texts all under one hold of "RefCountControl"): makes the
       same picks and publishes the same state as GetTexts. When the texts are a phrase's as it stores them,
       returns that phrase and writes nothing; otherwise writes them as GetTexts does and returns null. */
    virtual const FixedElement* PickForward(String& learning, String& native);
    /** A new, independent element of the same kind and content. */
    virtual SafeItem<Element> Clone() = 0;
    /** Steps forcedIndex for the word-list enumeration; true when the index went back to 0, so the step
       carries on to the element before. */
    virtual bool NextVariant();

    Module* GetOwner() const { return owner; }

    /** The option index that the word-list enumeration imposes; -1 when none. */
    int forcedIndex = -1;
    /** The enumeration's bound on option indexes; -1 when none. */
    int indexLimit = -1;
    /** Set by a choice when it produced its texts from forcedIndex. */
    bool forcedIndexUsed = false;
    /** Set by NextVariant when forcedIndex went back to 0. */
    bool cycled = false;

    /** Choice name -> option index taken in the current generation. Emptied at the start of every topic
        generation; fixed phrases and "Choose" elements write it, random choices read it. */
    static Map<int, String> presetIndexes;
    /** presetIndexes[name] := index, inserted when absent and overwritten when present. */
    static void SetPresetIndex(const String& name, int index);

protected:
    Module* owner;
};

/** A fixed pair of texts ("Phrase" in a course script), which may hold a male and a female form and may
   publish the index of a named choice when it is used.

    A text holding the marker "-MALE/FEMALE-" has its male form before the marker and its female form after
   it; the user's gender, or the default gender while none is set, selects one. The content never changes
   after construction. */
class FixedElement : public Element
{
public:
    FixedElement(Module* owner, const String& learning, const String& native);
    FixedElement(Module* owner, const String& learning, const String& native, const String& choiceName,
                 int choiceValue);

    bool Contains(const String& text, SVArray<unsigned long, unsigned long>* path) override;
    void GetTexts(String& learning, String& native) override;
    /** Itself, unless a text holds a gender marker. */
    const FixedElement* PickForward(String& learning, String& native) override;
    SafeItem<Element> Clone() override;

    /** The learning text as stored, before any gender split. */
    const String& GetLearning() const { return learningText; }
    /** The native text as stored, before any gender split. */
    const String& GetNative() const { return nativeText; }
    const String& GetChoiceName() const { return choiceName; }
    int GetChoiceValue() const { return choiceValue; }

    /** userGender := 0 for exactly "Male", 1 for exactly "Female", -1 for anything else. */
    static void SetGender(const String& gender);
    /** defaultGender := 0 or 1 at random; called before each phrase that is generated for playing. */
    static void ChooseDefaultGender();
    /** The gender form of text: the part before the first "-MALE/FEMALE-" for the male gender, the part after
       it for the female one; text itself when it holds no marker. */
    static String ApplyGenderSplit(const String& text);

    /** -1 while no gender is set, 0 male, 1 female. Written only by SetGender. */
    static int userGender;
    /** The gender used while userGender is -1; 0 at start. Written only by ChooseDefaultGender. */
    static int defaultGender;

private:
    /** The gender form of text, whose marker stands at position marker (-1 for none). */
    static String GenderForm(const String& text, int marker);

    String learningText;
    String nativeText;
    String choiceName;
    int choiceValue;
    // Where "-MALE/FEMALE-" stands in each text, or -1: found once here, since the texts never change and
    // most hold no marker, rather than searched for in both texts at every use.
    int learningMarker;
    int nativeMarker;
};

/** The sentence break ("Speak"): its texts are the marker "__SPEAK__" in both languages, at which generation
    closes the current sentence, so that the parts are spoken one after the other. */
class SpeakElement : public Element
{
public:
    explicit SpeakElement(Module* owner);

    void GetTexts(String& learning, String& native) override;
    SafeItem<Element> Clone() override;

    /** A copy of the marker "__SPEAK__". */
    static String GetMarker();
    /** The marker itself, made once and kept for the process: generation compares every item text with it,
        and a copy would cost a lock on its count each time. */
    static const String& Marker();
};

} // namespace Tesk
