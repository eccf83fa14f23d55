#pragma once

#include "core/containers/Map.h"
#include "core/containers/VarArray.h"
#include "core/text/String.h"

namespace Tesk
{
class Element;
}

/**
    The lesson's two word dictionaries, by native word the learning word or words joined with "+"
    and the reverse, and the phrase lookups that cut a sentence into the phrases they know. The
    lesson recorder empties and refills them from the current topics for each lesson page
    (LessonRecorder::GatherLesson), and the recorders read them while they record.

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

    /** Appends the pairs reachable from element: a fixed phrase's texts as stored (gender marker
        kept), every option of a random choice in option order, a verb's two infinitives, and the
        items of a called shared group of element's module (found by name; an unknown name adds
        nothing). Other elements, and a null element, add nothing. */
    static void CollectWordPairs(Tesk::Element* element, WordPairList& pairs);
    /** Enters the pair in both dictionaries. Each text is cut at its first "-MALE/FEMALE-": the
        forms before the marker are entered, a present key getting the new text joined with "+"
        unless its value already contains it; the female forms are added only under absent keys. */
    void AddWordPair(Tesk::String learning, Tesk::String native);
    /** Takes the shortest leading phrase of a learning sentence's words that the learning
        dictionary knows (as written, else with its first letter lower-cased), without an opening
        "¿" or "¡" and without one closing "!", ",", "." or "?"; result gets the phrase and its
        translation and the phrase's words leave words. A first word that starts no known phrase
        comes back unchanged with an empty translation. extraWords is 0 for callers; an empty
        words gives an empty result. */
    void TakeLearningPhrase(int extraWords, WordList& words, WordPair& result);
    /** The same for a native sentence in the native dictionary; its first word keeps any mark. */
    void TakeNativePhrase(int extraWords, WordList& words, WordPair& result);

    WordMap& GetNativeToLearningWords() { return nativeToLearningWords; }
    WordMap& GetLearningToNativeWords() { return learningToNativeWords; }

    /** "¿" and "¡": words that never enter the dictionaries. */
    const Tesk::String& GetInvertedQuestionMark() const { return invertedQuestionMark; }
    const Tesk::String& GetInvertedExclamationMark() const { return invertedExclamationMark; }

private:
    /** CollectWordPairs below depth group calls: the bound that keeps a cycle of groups from
        recursing without end. */
    static void CollectFrom(Tesk::Element* element, WordPairList& pairs, int depth);
    /** The shortest-match scan of both Take operations over dictionary. */
    void TakePhrase(int extraWords, WordList& words, WordPair& result, const WordMap& dictionary,
                    bool dropInvertedMark);

    WordMap nativeToLearningWords;
    WordMap learningToNativeWords;
    const Tesk::String invertedQuestionMark;
    const Tesk::String invertedExclamationMark;
};
