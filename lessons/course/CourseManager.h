#pragma once

#include "core/containers/Map.h"
#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "core/threads/Event.h"
#include "lessons/course/CourseHost.h"
#include "lessons/course/CoursePages.h"
#include "lessons/course/CourseSettings.h"
#include "lessons/course/LessonAnimation.h"
#include "lessons/course/LessonControls.h"
#include "lessons/course/LessonDictionary.h"
#include "lessons/course/LessonPage.h"

#include <cstdint>

namespace Tesk
{
class CatalogueCombo;
class Element;
class Module;
struct Setting;
class Topic;
} // namespace Tesk

class AnimationSequence;

/**
    The guided course's controller: which module and which topic (lesson) of the current language
    pair the user is on, and the moves to the first, previous, next or a chosen lesson across the
    topic, module, level and grade boundaries of the pair's catalogue. It is the one object the
    application and the form handlers reach the guided course through; the work of its other
    callers lives in the parts it owns, one per caller, and its members for them forward:
    CoursePages (the title page and the course index), CourseSettings (the entry page),
    LessonPage (the lesson page and the runs of earlier lessons), LessonControls (the buttons of
    a running lesson), LessonDictionary (the lesson's word dictionaries) and LessonAnimation (the
    slot of the lesson's animation, which the page, the controls and the controller share). A
    lesson page's animation is recorded by a LessonRecorder made for that page (LessonRecorder.h,
    with ExplanationRecorder.h and WordListRecorder.h), whose section recorders the members of
    "The lesson's sections" reach directly.

    The choice is kept in section "Application" of the configuration, per pair:
    "CourseModuleSelected_" + learning + native holds the module number ("" reads as 0) and
    "CourseTopicSelected_" + learning + native the 1-based topic number ("1" when empty). Every
    move stores the new module and topic at once. Loaded modules and topics are not kept between
    runs: a caller loads the stored module (LoadSelectedModule) and re-selects the stored topic.

    Modules and topics belong to the content manager, which keeps them until the application
    ends; the controller holds plain pointers and owns nothing of the course. Any pointer may be
    null: nothing loaded yet, a module that could not be loaded, a topic number outside the
    module's topics. When learningTopic is set it is a topic of learningModule, and nativeTopic
    is the topic at the same position of nativeModule (null when that module has fewer topics).
    The parts live as long as the controller; on its way out it deletes the animation in place
    before the lesson page lets the runs of earlier lessons go.

    Threads: the controller's own state has no lock. Its callers are serialised on the form-query
    thread, which handles every lesson form one at a time; a caller elsewhere (the course help
    page of the animation task, which asks HasPreviousLesson and HasNextLesson, and the phrase
    player, which reads the two topics) must not overlap a form that moves the lesson.
    HasPreviousLesson and HasNextLesson read the state and change nothing. The parts' locks: the
    animation slot's guards its sequence against the message thread's quit request
    (StopAnimationForQuit) and the pool task that request queues (LessonAnimation.h); each end
    Event of the lesson page has one of its own against the pool that sets it (LessonPage.h).

    The moves look the current module's grade and level up in the catalogue by key; when the
    catalogue lacks them the lookup throws the keyed-map error (an ErrorInfo*, "Unable to find
    keyed item in map") to the caller, which deletes it.
*/
class CourseManager
{
public:
    /** Nothing loaded; host is the application and must outlive the controller. */
    explicit CourseManager(CourseHost& host);
    /** Deletes the animation (see ReplaceAnimation) and the runs of earlier lessons that have
        ended; touches no module or topic. */
    ~CourseManager();

    CourseManager(const CourseManager&) = delete;
    CourseManager& operator=(const CourseManager&) = delete;

    //==============================================================================
    // The stored choice

    /** The stored module number; 0 when none is stored or it is not a number. */
    int GetSelectedModule();
    /** Stores number; a write error is logged. */
    void SetSelectedModule(int number);
    /** The stored 1-based topic number; 1 when none is stored. */
    int GetSelectedTopic();
    /** Stores number and points the two topics at that position (1-based) of the two modules;
        a number outside 1 ... topic count (or no module) leaves both null. A write error is
        logged and leaves the topics as they were. */
    void SetSelectedTopic(int number);

    /** The catalogue of the pair; an empty handle when the pair is not two course languages or
        has no catalogue. */
    Tesk::SafeItem<Tesk::CatalogueCombo> GetCombo();
    /** The number of the module the moves start from: the loaded one's, else the stored one. */
    int GetCurrentModuleNumber();

    //==============================================================================
    // Loading and moving

    /** Makes sure an installed module is stored for the pair and loads it (the topics are not
        changed: the caller selects one afterwards), then refreshes the course help. A failure is
        logged and loads nothing; the result is always null. */
    [[nodiscard]] Tesk::ErrorInfo* LoadSelectedModule();
    /** Loads the first module of the first level of the first grade and selects its topic 1.
        False, with nothing changed, when the pair has no catalogue or the first grade has no
        level or the first level no module. */
    bool SelectFirstLesson();

    /** Whether PreviousLesson or NextLesson would move; changes nothing (neither configuration,
        nor modules, nor topics). */
    bool HasPreviousLesson() { return PreviousLesson(true); }
    bool HasNextLesson() { return NextLesson(true); }

    /** Moves to the topic before the current one: the module's previous topic, else the last
        topic of the level's previous module, of the grade's previous level, of the previous
        grade. No current topic counts as past the last topic. False, with nothing changed, at the
        first lesson of the course, when nothing is loaded, when a move across modules finds no
        catalogue, or when the level or grade it would move to is empty. With testOnly only
        answers. Throws the keyed-map error when the catalogue lacks the current grade or level. */
    bool PreviousLesson(bool testOnly = false);
    /** The mirror of PreviousLesson, to first topics, first modules and first levels; no current
        topic, and a module missing from its level, lead to the next module. */
    bool NextLesson(bool testOnly = false);

    /** Loads module number and selects its topic at topicIndex (0-based, as the course index
        links carry it), then refreshes the course help. */
    void GoToLesson(int number, int topicIndex);

    /** Shows the course help page without moving its page index. */
    void ShowCourseHelp();

    //==============================================================================
    // Course pages (CoursePages.h says what each shows, and when it throws the keyed-map error)

    /** The title page of the current lesson; the very first one moves the course to its first
        lesson. */
    void ShowFirstLesson();
    /** The table of contents of the pair's course, each topic a link to its lesson. */
    void ShowCourseIndex();

    //==============================================================================
    // The course settings page (CourseSettings.h)

    /** Loads the course module, re-selects the stored topic and shows the guided course's entry
        page; throws the keyed-map error when the catalogue lacks the stored module. */
    void ShowCourseSettingsScreen();
    /** Drops page's reminder block (CourseSettings::RemoveReminderBlock). */
    static void RemoveReminderBlock(Tesk::String& page);
    /** Whether module number is in the pair's catalogue and topicIndex (0-based) among its
        topics there: what a course index link may ask for. Never throws. */
    bool IsCatalogueLesson(int number, int topicIndex);

    //==============================================================================
    // The lesson page (LessonPage.h)

    /** Records the animated lesson of the current topic and starts it, after the previous
        lesson's animation has been stopped and deleted or set aside; without a page base, the
        course help. */
    void ShowLessonPage();

    /** LessonRecorder::SampleSentencePairs. */
    static void
    SampleSentencePairs(Tesk::NonSortableVArray<Tesk::pair<Tesk::String, Tesk::String>,
                                                Tesk::pair<Tesk::String, Tesk::String>>& sentencePairs);

    /** How long a new lesson page waits for the old animation's task to end before it sets the
        sequence aside; tests shorten it. */
    unsigned int oldLessonWaitMilliseconds = 15000;
    /** The animations set aside whose task had not yet ended when last looked at. */
    std::uint64_t GetSetAsideAnimationCount() const;

    //==============================================================================
    // The lesson's words (LessonDictionary.h)

    using WordPair = LessonDictionary::WordPair;
    using WordPairList = LessonDictionary::WordPairList;
    using WordList = LessonDictionary::WordList;
    using WordMap = LessonDictionary::WordMap;

    /** LessonDictionary's members of the same names. */
    void CollectWordPairs(Tesk::Element* element, WordPairList& pairs);
    void TakeLearningPhrase(int extraWords, WordList& words, WordPair& result);
    void TakeNativePhrase(int extraWords, WordList& words, WordPair& result);

    //==============================================================================
    // The lesson's sections, recorded onto the current animation (nothing without one) by the
    // lesson recorder's family; each member forwards to its recorder's.

    using FixedWordList = LessonDictionary::FixedWordList;

    /** ExplanationRecorder::RecordSection: one "Making sentences from words" section. */
    void RecordExplanationSection(const WordPairList& sentencePairs, bool nativeOnTop,
                                  const Tesk::String& headingColour);
    /** LessonRecorder::CleanSentencePair, with the current topics and the side of the script that
        the learning language has (Tesk::LearningIsListA); what the recorders clean with. */
    void CleanSentencePair(const Tesk::String& learning, const Tesk::String& native,
                           Tesk::String& cleanLearning, Tesk::String& cleanNative);
    /** WordListRecorder::BuildWordTable: lays dictionary out by the host's line width, and with
        makeFrames records its frames. */
    int BuildWordTable(WordMap& dictionary, const Tesk::String& firstBox, const Tesk::String& secondBox,
                       const Tesk::String& table, const Tesk::String& firstColour,
                       const Tesk::String& secondColour, bool makeFrames, bool nativeFirst);
    /** The word lists and the practice: WordListRecorder's members of the same names. */
    void RecordTopicWords(const Tesk::String& headingColour);
    Tesk::String RecordFixedWords(const FixedWordList& fixedWords, const Tesk::String& headingColour);
    void RecordPractice(const WordPairList& sentencePairs, bool fromNative, const Tesk::String& headingColour,
                        const Tesk::String* savedTable);
    void RecordNativeWords(const Tesk::String& headingColour);
    static Tesk::String MakePracticeForm();
    static void SetTableHeight(Tesk::String& page, int lines);

    //==============================================================================
    // State the lesson pages share

    Tesk::Module* GetLearningModule() const { return learningModule; }
    /** The position of the learning topic among the learning module's topics, and their count
        in count; the count when the topic is not among them (or none is current), 0 without a
        module. */
    unsigned long FindCurrentTopic(unsigned long& count) const;
    Tesk::Module* GetNativeModule() const { return nativeModule; }
    Tesk::Topic* GetLearningTopic() const { return learningTopic; }
    Tesk::Topic* GetNativeTopic() const { return nativeTopic; }
    /** The number of the learning module and the position of the learning topic in it; false,
        with both left as they were, when no topic is current or it is not among the module's. */
    bool FindLessonPosition(int& module, int& position) const;
    /** Whether the learning topic is a bad-accent exercise; false when none is current. */
    bool IsBadAccentLesson() const;

    /** The lesson's dictionaries: by native word the learning word or words joined with "+",
        and the reverse; emptied and refilled for each lesson page. */
    Tesk::Map<Tesk::String, Tesk::String>& GetNativeToLearningWords();
    Tesk::Map<Tesk::String, Tesk::String>& GetLearningToNativeWords();
    /** The part that holds them, for the recorders that fill them and lay out their tables. */
    LessonDictionary& GetLessonWords() { return lessonWords; }

    /** The animated explanation of the lesson page shown (owned); null before the first. */
    AnimationSequence* GetAnimation() const;
    /** Deletes the current animation and keeps sequence in its place: the old one is stopped and
        waited for (bounded); when its task has not ended by then it is left undeleted (logged),
        since the task still uses it. */
    void ReplaceAnimation(AnimationSequence* sequence);

    /** The completion Event of the animation's task: reset by the pool when the task starts, set
        when it ends; set from the start, and by a start that could not queue the task. */
    Tesk::Event& GetAnimationFinished();

    //==============================================================================
    // Lesson controls (LessonControls.h): what the buttons of a running lesson reach. The
    // signals only set a request on the current animation, which acts on it at its next step;
    // each does nothing before the first lesson page. Called on the form-query thread, except
    // StopAnimationForQuit (message thread).

    /** "Skip": the explanation jumps to its next section. */
    void SkipExplanation();
    /** "Back": the explanation goes back to the start of the section before the current one. */
    void RepeatExplanation();
    /** "Get Answer" and "Next Sentence": the pause the explanation waits at (or its next) ends. */
    void GetAnswer();
    void NextSentence();
    /** Before a move to another page: the explanation ends at its next step. */
    void StopAnimation();
    /** "Quit": stops the explanation, waits for its task to end (at most
        animationEndWaitMilliseconds) and shows the home page. The sequence stays in place. */
    void QuitCourse();
    /** "Start": the lesson's explanation slide, or the course help for a lesson that has none
        (and without a current topic). */
    void StartLesson();
    /** The speaking rate of the lesson, by the level of the learning module. */
    int GetLessonRate();
    /** Whether the element is a group call, or a random choice with a group call among its
        options (at any depth); false for an empty handle. */
    static bool ContainsGroupCall(const Tesk::SafeItem<Tesk::Element>& element);
    /** The Skip button of the lesson page as the page builder finds and removes it. */
    static Tesk::String MakeSkipButton();

    /** For a quit request: when an explanation's task is still running queues a pool task that
        stops it and then asks the host to quit again (CourseHost::RetryQuit), and returns true:
        the quit must wait. False when no task runs, so the quit may go on. Never blocks. */
    bool StopAnimationForQuit();
    /** The completion Event of that stop task (set when none runs): RetryQuit comes as the
        task's last act, so its handler waits for this before it asks whether the pool is idle. */
    Tesk::Event& GetQuitStopEnded();

    /** How long the controller waits for an animation's task to end before it gives up. */
    static constexpr unsigned int animationEndWaitMilliseconds = LessonAnimation::endWaitMilliseconds;

    /** "¿" and "¡": words that never enter the dictionaries. */
    const Tesk::String& GetInvertedQuestionMark() const;
    const Tesk::String& GetInvertedExclamationMark() const;

private:
    /** Both names, when both are course languages; false otherwise (no key is then built). */
    bool GetPair(Tesk::String& learning, Tesk::String& native);
    Tesk::String MakeKey(const Tesk::Setting& family);
    Tesk::String ReadValue(const Tesk::Setting& family, const Tesk::String& defaultValue);
    [[nodiscard]] Tesk::ErrorInfo* WriteValue(const Tesk::Setting& family, int number);

    void PointTopics(int number);
    void Load(int number);
    void RefreshCourseHelp();
    /** Loads number, stores it, selects its last topic (or topic 1) and refreshes the help. */
    bool EnterModule(int number, bool lastTopic);

    CourseHost& host;
    Tesk::Module* learningModule = nullptr;
    Tesk::Module* nativeModule = nullptr;
    Tesk::Topic* learningTopic = nullptr;
    Tesk::Topic* nativeTopic = nullptr;

    // The parts, made with the controller and gone with it. The slot comes first: the page and
    // the controls hold it, and the page's end Events pass their sets on to its Event.
    LessonAnimation animation;
    LessonDictionary lessonWords;
    LessonControls controls;
    LessonPage lessonPage;
    CourseSettings settings;
    CoursePages pages;
};
