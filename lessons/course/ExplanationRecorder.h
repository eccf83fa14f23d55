#pragma once

#include "core/text/String.h"
#include "lessons/course/CourseManager.h"

class AnimationSequence;
class CourseHost;

/** Records the "Making sentences from words" section of a lesson's animation: each sentence pair
    shown in two rows, cut into the phrases the lesson's dictionaries know, each phrase highlighted
    and spoken with its translation in the other row, then the whole sentences spoken.

    Made for one section on the stack (by LessonRecorder, or by the course controller's
    RecordExplanationSection) and gone once it has recorded. It owns nothing: it records onto
    the sequence it is given (null: nothing is recorded), cuts the sentences with the
    controller's dictionaries and cleans them with its current topics, and takes the two
    languages from the host; all three must outlive it.

    Threads: the course controller's, the form-query thread; the sequence has not started yet.
    No lock: nothing else touches the sequence or the dictionaries while it records. */
class ExplanationRecorder
{
public:
    ExplanationRecorder(CourseManager& course, CourseHost& host, AnimationSequence* sequence);

    /** Appends one section for sentencePairs, each a (learning sentence, native sentence) pair,
        in order. headingColour ("#B8000F" red, "#0050C0" blue: the lesson decides; put in as
        given) colours the heading in "fixed-title". The sentence on top ("learning-words") is the
        learning one, or the native one with nativeOnTop; it is cut into phrases with the lesson
        dictionary, and each phrase is highlighted and spoken, then its translation in the other
        row ("native-words"), then the whole sentences after the topic's filters. "{...}" notes
        are never shown (a "{" without "}" hides the rest of the sentence). Sentences are
        HTML-escaped on the page and spoken as written; a phrase found nowhere highlights the
        start of its sentence, and nothing is ever cut or blanked outside it. Without a sequence
        nothing is appended; a division missing from the page leaves its frames unchanged. */
    void RecordSection(const LessonDictionary::WordPairList& sentencePairs, bool nativeOnTop,
                       const Tesk::String& headingColour);

private:
    CourseManager& course;
    CourseHost& host;
    AnimationSequence* const sequence; // not owned; may be null
};
