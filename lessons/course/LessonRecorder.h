#pragma once

#include "core/text/String.h"
#include "lessons/course/CourseManager.h"

namespace Tesk
{
class Topic;
}

class AnimationSequence;
class CourseHost;

/** Records the animated lesson of the course controller's current topic: it prepares the lesson
    page the animation begins with, fills the controller's two dictionaries from the current
    topics, gathers the topic's fixed words and the sentence pairs the lesson practises, and
    records the sections onto the sequence in lesson order (the words, up to eight sentences
    explained and practised in seven sections, then the closing frames), their headings
    alternating in colour from red. The sections are recorded by its family:
    WordListRecorder (the tables, the fixed words, the practice) and ExplanationRecorder (the
    sentences explained).

    The controller's lesson page makes one on the stack for each page (LessonPage::Show) and
    lets it go once the sequence is recorded; the sequence goes into the controller's animation
    slot, and the page starts it afterwards. The recorder owns the lists it gathered; the
    controller, its topics and dictionaries, and the host (the language pair, the line width,
    the window) must outlive it.

    Threads: the course controller's, the form-query thread; the sequence has not started yet.
    No lock: nothing else touches the dictionaries or the sequence while it records. */
class LessonRecorder
{
public:
    LessonRecorder(CourseManager& course, CourseHost& host);

    /** The lesson page base prepared for the animation: its slide-up class gone and, unless the
        window fills the screen, the instructions list (Skip, Back, Quit, the lesson moves,
        Practise) put in before the end of the "instructions" division; a base without it is
        kept as it is. */
    Tesk::String PreparePage(const Tesk::String& base);
    /** Refills the controller's dictionaries from its current topics (matched by position when
        the native side has a topic of its own; punctuation and "¿", "¡" never enter; with one
        topic for both, its noun phrases too), and gathers the topic's fixed words (sorted,
        without duplicates and trivial ones) and the listed sentence pairs, sampled
        (SampleSentencePairs). Everything is gathered as (learning, native), whichever side of
        the script holds the learning language (Tesk::LearningIsListA). Without a current topic
        the dictionaries stay empty and nothing is gathered. */
    void GatherLesson();
    /** Records what GatherLesson gathered onto sequence: the topic's words, the first half of
        the sentence pairs explained, the fixed words (when there are any), the practice from the
        learning language, the native words, the second half explained from the native side, the
        practice from the native language, and the closing frames (the buttons' page for the
        conversation practice, a pause and a conversation frame). */
    void RecordLesson(AnimationSequence& sequence);

    /** Replaces sentencePairs by the ones a lesson takes: at most eight, each at most once, spread
        over the list: the step is count / 8, or 2 below 16 pairs; first 0, step, 2 x step, ...,
        then 1, 1 + step, ... until eight are taken (5 pairs: 0, 2, 4, 1, 3). */
    static void SampleSentencePairs(LessonDictionary::WordPairList& sentencePairs);
    /** Copies of the two sentences without their "{...}" notes (a "{" without "}" cuts the text
        there), then the topics' filters applied: one topic's on both when one topic serves both
        languages (its learning-side filters on the learning sentence when learningFirst, as
        Tesk::LearningIsListA gives it, else on the native one), else each topic's learning-side
        filters on its own sentence. Either topic may be null (no filters of that side). */
    static void CleanSentencePair(Tesk::Topic* learningTopic, Tesk::Topic* nativeTopic, bool learningFirst,
                                  const Tesk::String& learning, const Tesk::String& native,
                                  Tesk::String& cleanLearning, Tesk::String& cleanNative);

private:
    void FillDictionaries();
    /** A pair of the script's two texts as (learning, native). */
    LessonDictionary::WordPair Orient(const LessonDictionary::WordPair& scriptPair) const;
    void CollectFixedWords();
    /** The listed (learning sentence, native sentence) pairs of the current topic, before
        sampling. */
    void ListSentencePairs();
    void RecordClosingFrames(AnimationSequence& sequence, const Tesk::String& headingColour);

    CourseManager& course;
    CourseHost& host;
    /** Whether the script's first texts are the learning language's. */
    const bool learningFirst;
    LessonDictionary::FixedWordList fixedWords;
    LessonDictionary::WordPairList sentencePairs;
};
