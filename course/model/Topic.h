#pragma once

#include "course/model/TranslationGroup.h"

namespace Tesk
{

/** A plain text replacement in one language's sentence of a topic ("Filter" in a course script): every
   occurrence of the search text becomes the replacement, in the native sentence when the filter is native,
   else in the learning sentence. */
class Filter
{
public:
    Filter(bool native, const String& search, const String& replacement);
    virtual ~Filter();

    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    /** Replaces in learning or native; the other sentence is not touched. An empty search text changes
       nothing, and a replacement that holds its search text replaces each occurrence once, so a filter always
       ends. */
    virtual void Apply(String& learning, String& native);

    bool IsNative() const { return native; }
    const String& GetSearch() const { return search; }
    const String& GetReplacement() const { return replacement; }

private:
    bool native;
    String search;
    String replacement;
    // Found once: the texts never change, and every sentence of the topic passes the filter.
    bool replacementHoldsSearch;
};

/** One lesson subject of a module ("Start-Topic" … "End-Topic"): a translation group whose generation yields
    finished practice sentences.

    Generate resets the process-wide choice state, builds the sentences, applies the topic's filters and
   cleans each sentence (joins words glued with "~", removes blanks before punctuation, capitalises sentence
   starts, closes the sentence with a full stop). Given a paired topic of a second course, the paired topic
   rebuilds from this topic's native texts, with the same "Choose" picks, sentences in its own learning
   language, which then stand as this topic's native sentences.

    Generate takes GenerationSection() for its whole run, so any thread may call it. An error that an element
    throws (a missing named choice, a missing verb) never leaves it: it is logged and the generation yields no
    sentence. The topic owns its filters; the module owns the topic. */
class Topic : public TranslationGroup
{
public:
    explicit Topic(Module* owner);
    ~Topic() override;

    /** Appends the finished sentences of one generation; paired is the paired topic, or null. On an error
       nothing is appended (in paired generation the native list is emptied) and the error is logged. */
    void Generate(SentenceList& learningSentences, SentenceList& nativeSentences,
                  TranslationGroup* paired) override;
    /** The work of Generate, which throws what an element throws; for callers that already hold
        GenerationSection() and catch for themselves (the word-list enumeration). */
    void GenerateOrThrow(SentenceList& learningSentences, SentenceList& nativeSentences, Topic* paired);

    /** Appends a filter; the topic takes ownership. */
    void AddFilter(Filter* filter);
    /** Passes both sentences to every filter in order, for sentences that the lesson pages assemble
     * themselves. */
    void ApplyFilters(String& learning, String& native);
    unsigned long GetFilterCount() const { return filters.GetCount(); }

    /** While set, generation applies no filter (around a step of the word-list enumeration). */
    bool filtersSuspended = false;
    /** Set by the compiler for "SkipTuition"; the lesson pages read it. */
    bool skipTuition = false;

    /** The topic's help, assembled from the module's help sources when the module is loaded (lines
        ending in CR LF); empty until then. */
    const String& GetHelpText() const { return helpText; }
    void SetHelpText(const String& text) { helpText = text; }

    /** Removes every "~ " and then every remaining "~", so that a text ending in "~" is glued to the next. */
    static void JoinTildes(String& text);
    /** Removes the blank of every " ,". */
    static void RemoveBlankBeforeComma(String& text);
    /** Trims; a text of 4 characters or more also loses the blank after a leading "¿" or "¡", gets a capital
        (ASCII letters only) at its start and after every ".", "¿" and "¡", loses the blanks before "?", "!"
       and
        ".", and ends with a full stop unless it ends with "?", "!" or ".". */
    static void FinishSentence(String& text);

private:
    SVArray<Filter*, Filter*> filters;
    String helpText;
};

/** A topic marked "BadAccent", which the phrase player and the lesson pages recognise by its type. */
class BadAccentTopic : public Topic
{
public:
    explicit BadAccentTopic(Module* owner);
};

} // namespace Tesk
