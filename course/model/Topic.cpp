#include "course/model/Topic.h"

#include "core/log/ErrorLog.h"
#include "course/model/ChoiceElement.h"
#include "course/model/GenerationLock.h"

#include <cwchar>

namespace Tesk
{

namespace
{

const wchar_t invertedQuestion = L'\u00BF';
const wchar_t invertedExclamation = L'\u00A1';

/** Removes the first `count` characters of every occurrence of pattern, searching again from the start each
   time, as the clean-up rules say. A removal can only make a new occurrence begin one character before it, so
   the search resumes there, which gives the same result without rescanning the start. */
void RemoveFromEveryOccurrence(String& text, const String& pattern, unsigned long count)
{
    int position = text.Find(pattern);
    while (position != -1)
    {
        text.Remove(static_cast<unsigned long>(position), count);
        unsigned long resume = position > 0 ? static_cast<unsigned long>(position) - 1 : 0;
        position = text.Find(pattern, resume);
    }
}

/** Whether c occurs anywhere in the text's characters (past an inner NUL too). The clean-up rules look for a
   handful of marks that most sentences do not hold; one scan for the mark spares the searches for every
   pattern that begins or ends with it, which could only fail. */
bool Holds(const String& text, wchar_t c)
{
    return std::wmemchr(text.CStr(), c, text.Length()) != nullptr;
}

/** Whether the next character starts a new sentence: after a full stop or an inverted mark. */
bool IsSentenceStart(wchar_t c)
{
    // Most characters are below both inverted marks, which spares their tests.
    return c < invertedExclamation ? c == L'.' : c == invertedExclamation || c == invertedQuestion;
}

wchar_t LastCharacter(const String& text)
{
    return text.CStr()[text.Length() - 1];
}

/** Empties the process-wide choice state for a new generation. The arrays keep their storage: they are
   filled again at once, generation after generation. */
void ResetChoiceState()
{
    Element::presetIndexes.RemoveAllKeepingStorage();
    PresetChoiceElement::recordedChoices.RemoveAllKeepingStorage();
    PresetChoiceElement::playedChoices.RemoveAllKeepingStorage();
    PresetChoiceElement::replayQueue.RemoveAllKeepingStorage();
}

} // namespace

Filter::Filter(bool native_, const String& search_, const String& replacement_)
    : native(native_), search(search_), replacement(replacement_),
      replacementHoldsSearch(!search.IsEmpty() && replacement.Find(search) != -1)
{
}

Filter::~Filter() = default;

void Filter::Apply(String& learning, String& nativeText)
{
    String& text = native ? nativeText : learning;
    if (search.IsEmpty())
        return;
    unsigned long searchLength = search.Length();
    if (replacementHoldsSearch)
    {
        // Searching from the start again would find the replacement's own copy of the search text for ever.
        int position = text.Find(search);
        while (position != -1)
        {
            auto at = static_cast<unsigned long>(position);
            text.Replace(at, searchLength, replacement);
            position = text.Find(search, at + replacement.Length());
        }
        return;
    }
    int position = text.Find(search);
    while (position != -1)
    {
        text.Replace(static_cast<unsigned long>(position), searchLength, replacement);
        position = text.Find(search);
    }
}

Topic::Topic(Module* owner_) : TranslationGroup(owner_) {}

Topic::~Topic()
{
    for (unsigned long i = 0; i < filters.GetCount(); ++i)
        delete filters[i];
}

void Topic::AddFilter(Filter* filter)
{
    filters.Append(filter);
}

void Topic::ApplyFilters(String& learning, String& native)
{
    for (unsigned long i = 0; i < filters.GetCount(); ++i)
        filters[i]->Apply(learning, native);
}

void Topic::Generate(SentenceList& learningSentences, SentenceList& nativeSentences, TranslationGroup* paired)
{
    CritSectionLock lock(GenerationSection());
    try
    {
        GenerateOrThrow(learningSentences, nativeSentences, dynamic_cast<Topic*>(paired));
    }
    catch (ErrorInfo* error)
    {
        // Generation runs on the form-query thread and in pool tasks, where nothing above would catch it.
        LogError(error);
    }
}

void Topic::GenerateOrThrow(SentenceList& learningSentences, SentenceList& nativeSentences, Topic* paired)
{
    ResetChoiceState();

    SentenceList learning;
    SentenceList native;
    TranslationGroup::Generate(learning, native, nullptr);

    if (paired == nullptr)
    {
        for (unsigned long i = 0; i < learning.GetCount(); ++i)
        {
            String& l = learning[i];
            String scratch;
            String& n = i < native.GetCount() ? native[i] : scratch;
            JoinTildes(l);
            JoinTildes(n);
            if (!filtersSuspended)
                ApplyFilters(l, n);
            RemoveBlankBeforeComma(l);
            RemoveBlankBeforeComma(n);
            FinishSentence(l);
            FinishSentence(n);
        }
        // Both sentences of a generation, cleaned; natives beyond the learning sentences (the empty one after
        // a final "Speak") stay as generated. The strings pass to the caller's lists uncopied.
        learningSentences.TakeAll(learning);
        nativeSentences.TakeAll(native);
        return;
    }

    // The paired topic takes, "Choose" by "Choose", the indexes that this topic took.
    Element::presetIndexes.RemoveAllKeepingStorage();
    PresetChoiceElement::recordedChoices.RemoveAllKeepingStorage();
    PresetChoiceElement::replayQueue.RemoveAllKeepingStorage();
    for (unsigned long i = 0; i < PresetChoiceElement::playedChoices.GetCount(); ++i)
        PresetChoiceElement::replayQueue.Append(PresetChoiceElement::playedChoices[i]);

    SentenceList pairedLearning;
    SentenceList unused;
    paired->TranslationGroup::Generate(pairedLearning, unused, this);

    for (unsigned long i = 0; i < learning.GetCount(); ++i)
    {
        String& l = learning[i];
        String missing;
        String& n = i < pairedLearning.GetCount() ? pairedLearning[i] : missing;
        // One scratch text for all filters of a sentence: "Native" filters act on it and leave both
        // sentences.
        String scratch;
        JoinTildes(l);
        JoinTildes(n);
        if (!filtersSuspended)
        {
            for (unsigned long f = 0; f < filters.GetCount(); ++f)
                filters[f]->Apply(l, scratch);
            for (unsigned long f = 0; f < paired->filters.GetCount(); ++f)
                paired->filters[f]->Apply(n, scratch);
        }
        FinishSentence(l);
        FinishSentence(n);
    }
    learningSentences.TakeAll(learning);
    nativeSentences.RemoveAll();
    nativeSentences.TakeAll(pairedLearning);
}

void Topic::JoinTildes(String& text)
{
    if (!Holds(text, L'~'))
        return;
    static const String tildeBlank(L"~ ");
    static const String tilde(L"~");
    RemoveFromEveryOccurrence(text, tildeBlank, 2);
    int position = text.Find(tilde);
    while (position != -1)
    {
        text.Remove(static_cast<unsigned long>(position), 1);
        position = text.Find(tilde, static_cast<unsigned long>(position));
    }
}

void Topic::RemoveBlankBeforeComma(String& text)
{
    if (!Holds(text, L','))
        return;
    static const String blankComma(L" ,");
    RemoveFromEveryOccurrence(text, blankComma, 1);
}

void Topic::FinishSentence(String& text)
{
    text.Trim();
    if (text.Length() < 4)
        return;

    // A sentence that opens with an inverted mark loses the blanks after it; the first "¿" decides, so a "¡"
    // at the start of a text that asks a question later keeps its blank.
    static const String question(L"\u00BF");
    static const String exclamation(L"\u00A1");
    // Only a text that opens with an inverted mark can have it first.
    const wchar_t opening = text.CStr()[0];
    int inverted = -1;
    if (opening == invertedQuestion || opening == invertedExclamation)
    {
        inverted = text.Find(question);
        if (inverted == -1)
            inverted = text.Find(exclamation);
    }
    if (inverted == 0)
        while (text.Length() >= 4 && text.CStr()[1] == L' ')
            text.Remove(1, 1);

    // Read through the text's own characters; a write (which may unshare the body) is made only where a
    // letter changes, and the characters are looked up again after it. After the first character of a
    // sentence only the next sentence start matters, which the inner loop runs to.
    const wchar_t* characters = text.CStr();
    const unsigned long length = text.Length();
    unsigned long i = 0;
    while (i < length)
    {
        wchar_t c = characters[i++];
        if (c == L' ' || IsSentenceStart(c))
            continue;
        // Only ASCII letters change case: the process never leaves the classic C locale.
        if (c >= L'a' && c <= L'z')
        {
            text[i - 1] = static_cast<wchar_t>(c - L'a' + L'A');
            characters = text.CStr();
        }
        while (i < length && !IsSentenceStart(characters[i]))
            ++i;
    }

    static const String blankQuestion(L" ?");
    static const String blankExclamation(L" !");
    static const String blankStop(L" .");
    if (Holds(text, L'?'))
        RemoveFromEveryOccurrence(text, blankQuestion, 1);
    if (Holds(text, L'!'))
        RemoveFromEveryOccurrence(text, blankExclamation, 1);
    if (Holds(text, L'.'))
        RemoveFromEveryOccurrence(text, blankStop, 1);

    text.TrimRight();
    if (text.IsEmpty())
        return;
    wchar_t last = LastCharacter(text);
    if (last != L'?' && last != L'!' && last != L'.')
        text << L'.';
}

BadAccentTopic::BadAccentTopic(Module* owner_) : Topic(owner_) {}

} // namespace Tesk
