#pragma once

#include "core/text/String.h"
#include "lessons/course/CourseManager.h"

class AnimationSequence;
class CourseHost;

/** Records the sections of a lesson's animation that show the lesson's dictionaries as tables,
    the topic's fixed words one by one and the practice questions. Each section goes onto the
    sequence (nothing without one): a first frame with the section's heading in headingColour (put
    in as given: "#B8000F" red, "#0050C0" blue) and a 1200 ms pause, the section's frames, and a
    closing skip frame. Words, values, sentences and translated labels are HTML-escaped where they
    enter a page and spoken as written; an anchor missing from the page leaves that edit out.

    Made for one section or one lesson on the stack (by LessonRecorder, or by the course
    controller's members of the same names) and gone once it has recorded. It owns nothing: it
    records onto the sequence it is given (null: nothing is recorded, a word table is only
    measured), reads the controller's dictionaries and cleans the sentences with its current
    topics, and takes the two languages and the line width from the host; all three must outlive
    it.

    Threads: the course controller's, the form-query thread; the sequence has not started yet.
    No lock: nothing else touches the sequence or the dictionaries while it records. */
class WordListRecorder
{
public:
    WordListRecorder(CourseManager& course, CourseHost& host, AnimationSequence* sequence);

    /** The learning dictionary as a table (LessonDictionary::GetLearningTable), learning words
        first; the table's height set for the lines it will take. */
    void RecordTopicWords(const Tesk::String& headingColour);
    /** Each fixed word with a learning dictionary entry spoken with its translation and put at
        the start of an emptied table, two to a line, the translation's alternatives shown and
        spoken as BuildWordTable gives them; a word without an entry is passed over.
        Returns the table as it stood before it was emptied (empty when the page has no table),
        which the first practice puts back. An empty list records nothing. */
    Tesk::String RecordFixedWords(const LessonDictionary::FixedWordList& fixedWords,
                                  const Tesk::String& headingColour);
    /** Practice of the sentence pairs at 0, 2, 4, 6 from the learning language, or with fromNative
        at 1, 3, 5, 7 from the native language, as far as the list reaches: the question, a pause,
        the answer (only the learning sentence is spoken), a pause, then both rows cleared. The
        practice form goes before the table, and its button reads "Get Answer" while a question
        waits and "Next Sentence" while an answer does. The first practice also clears the rows
        and, given the fixed words' savedTable, shows that table again. */
    void RecordPractice(const LessonDictionary::WordPairList& sentencePairs, bool fromNative,
                        const Tesk::String& headingColour, const Tesk::String* savedTable);
    /** The native dictionary as a table (LessonDictionary::GetNativeTable), native words first,
        on the page the animation began with. */
    void RecordNativeWords(const Tesk::String& headingColour);

    /** Lays dictionary out as a table of "key = value" lines, two pairs to a line when they fit
        the host's line width, and returns the number of lines plus one (1 when empty; one line to
        spare when the last line held two pairs). With makeFrames it also appends to the sequence,
        for each pair whose key and value do not begin with "{", the frames that show the key
        enlarged in firstBox on firstColour and speak it, the value in secondBox on secondColour,
        add the pair to table and clear the two boxes. Keys are spoken in the learning language
        and values in the native one, or the other way with nativeFirst. Alternatives (joined with
        "+") are shown with " / " between them and spoken one by one; words are HTML-escaped on
        the page and spoken as written.
        Without a sequence nothing is appended. */
    int BuildWordTable(LessonDictionary::WordMap& dictionary, const Tesk::String& firstBox,
                       const Tesk::String& secondBox, const Tesk::String& table,
                       const Tesk::String& firstColour, const Tesk::String& secondColour, bool makeFrames,
                       bool nativeFirst);

    /** The form with the practice button (id "form_2"), labelled with the translated "Get Answer". */
    static Tesk::String MakePracticeForm();
    /** Sets the height of page's "div.dictionary {" rule to lines x 18 + 20 px, lines being
        BuildWordTable's result; a page without the rule or its "px" is left as it is. */
    static void SetTableHeight(Tesk::String& page, int lines);

private:
    CourseManager& course;
    CourseHost& host;
    AnimationSequence* const sequence; // not owned; may be null
};
