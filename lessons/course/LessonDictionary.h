#pragma once

#include "core/containers/Map.h"
#include "core/containers/VarArray.h"
#include "core/text/String.h"

namespace Tesk
{
class Element;
class Topic;
} // namespace Tesk

/**
    The lesson's two word dictionaries, by native word the learning word or words joined with "+"
    and the reverse, and the phrase lookups that cut a sentence into the phrases they know. The
    lesson recorder empties and refills them from the current topics for each lesson page
    (LessonRecorder::GatherLesson), and the recorders read them while they record. The word
    tables show the dictionaries without the bare nouns that a noun phrase shows with their
    article; the lookups know both.

    The course controller owns one for its whole life and forwards its lesson-word members to it.
    The dictionaries own their texts; the elements CollectWordPairs reads belong to the course
    model and are only read.

    Threads: the form-query thread, the course controller's, alone fills and reads them, one lesson
    form at a time; no lock.
*/
class LessonDictionary
{
public:
    /** A (learning text, native text) pair; also a phrase and its translation. */
    using WordPair = Tesk::pair<Tesk::String, Tesk::String>;
    /** Word pairs in the order they were collected: never sorted, duplicates kept. */
    using WordPairList = Tesk::NonSortableVArray<WordPair, WordPair>;
    /** The words of one sentence, in order. */
    using WordList = Tesk::NonSortableVArray<Tesk::String, Tesk::String>;
    /** A lesson dictionary: text -> the text or texts of the other language, joined with "+". */
    using WordMap = Tesk::Map<Tesk::String, Tesk::String>;
    /** A topic's fixed words: sorted, without duplicates. */
    using FixedWordList = Tesk::VArray<Tesk::String, Tesk::String>;

    /** Both dictionaries empty. */
    LessonDictionary();

    LessonDictionary(const LessonDictionary&) = delete;
    LessonDictionary& operator=(const LessonDictionary&) = delete;

    /** Appends the pairs reachable from element, in the script's order of the two texts: a fixed
        phrase's texts as stored (gender marker kept), every option of a random choice in option
        order, a verb's two infinitives and then the form pair of each person and tense its line
        allows (what the sentences say), and the items of a called shared group of element's
        module (found by name; an unknown name adds nothing). Other elements, and a null element,
        add nothing. */
    static void CollectWordPairs(Tesk::Element* element, WordPairList& pairs);
    /** Appends to phrases each noun of topic with the article the sentences give it, as the course
        links them: an article (a fixed phrase, or a choice of fixed phrases, whose second texts are
        all "a", "an" or "the") followed in the sentence by a named choice of fixed phrases, of the
        article choice's name and option count; option i of the article goes with option i of the
        noun, or the one fixed article with every noun. Both texts are joined in their sentences'
        order with a blank and written as topic's filters write them ("la école" to "l'école"). To
        nouns goes, for each phrase, the bare noun's pair. Pairs are in the script's order of the two
        texts; shared groups are walked where items call them. */
    static void CollectNounPhrases(Tesk::Topic& topic, WordPairList& phrases, WordPairList& nouns);

    /** Empties both dictionaries and the list of nouns shown with their article. */
    void RemoveAll();
    /** Enters the pair in both dictionaries. Each text is cut at its first "-MALE/FEMALE-" into a
        male form and a female one (a text without the marker serves both); each (male, male) and
        (female, female) pair goes into both dictionaries, a present key getting the new text joined
        with "+" unless one of its entries is that text as a whole. An empty form is not entered. */
    void AddWordPair(Tesk::String learning, Tesk::String native);
    /** Enters a noun phrase like a word pair, and leaves the bare noun's two texts out of the word
        tables from now on (until RemoveAll); the lookups still know them, since a sentence may part
        the article from its noun. */
    void AddNounPhrase(const WordPair& phrase, const WordPair& noun);
    /** Takes the shortest leading phrase of a learning sentence's words that the learning
        dictionary knows (as written, else with its first letter lower-cased), without an opening
        "¿" or "¡" and without one closing "!", ",", "." or "?"; result gets the phrase and its
        translation and the phrase's words leave words. A first word that starts no known phrase
        comes back without its opening and closing marks (unless nothing else is left of it) and
        with an empty translation. extraWords is 0 for callers; an empty words gives an empty
        result. */
    void TakeLearningPhrase(int extraWords, WordList& words, WordPair& result);
    /** The same for a native sentence in the native dictionary. */
    void TakeNativePhrase(int extraWords, WordList& words, WordPair& result);

    WordMap& GetNativeToLearningWords() { return nativeToLearningWords; }
    WordMap& GetLearningToNativeWords() { return learningToNativeWords; }
    /** The dictionaries as the word tables show them: copies without the bare nouns that a noun
        phrase shows. */
    WordMap GetLearningTable() const;
    WordMap GetNativeTable() const;

    /** "¿" and "¡": words that never enter the dictionaries. */
    const Tesk::String& GetInvertedQuestionMark() const { return invertedQuestionMark; }
    const Tesk::String& GetInvertedExclamationMark() const { return invertedExclamationMark; }

private:
    /** CollectWordPairs below depth group calls: the bound that keeps a cycle of groups from
        recursing without end. */
    static void CollectFrom(Tesk::Element* element, WordPairList& pairs, int depth);
    /** The shortest-match scan of both Take operations over dictionary. */
    void TakePhrase(int extraWords, WordList& words, WordPair& result, const WordMap& dictionary);
    bool StartsWithInvertedMark(const Tesk::String& word) const;
    /** word without its opening inverted marks and its closing marks; word itself when nothing
        else is left of it. */
    Tesk::String WithoutMarks(const Tesk::String& word) const;

    WordMap nativeToLearningWords;
    WordMap learningToNativeWords;
    /** The bare nouns of the noun phrases, learning and native: sorted, without duplicates. */
    FixedWordList learningNouns;
    FixedWordList nativeNouns;
    const Tesk::String invertedQuestionMark;
    const Tesk::String invertedExclamationMark;
};
