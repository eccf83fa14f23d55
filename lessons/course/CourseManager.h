#pragma once

#include "core/containers/Map.h"
#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"
#include "core/threads/Event.h"
#include "lessons/course/CourseHost.h"
#include "lessons/course/CoursePages.h"
#include "lessons/course/CourseSettings.h"
#include "lessons/course/LessonDictionary.h"

#include <cstdint>
#include <vector>

namespace Tesk
{
class CatalogueCombo;
class Element;
class Module;
class Topic;
} // namespace Tesk

class AnimationSequence;

/**
    The guided course's controller: which module and which topic (lesson) of the current language
    pair the user is on, and the moves to the first, previous, next or a chosen lesson across the
    topic, module, level and grade boundaries of the pair's catalogue. It also holds what the
    lesson pages share: the current topics of the learning-side and native-side modules and the
    lesson's two word dictionaries. A lesson page's animation is recorded by a LessonRecorder that
    the controller makes for that page (LessonRecorder.h, with ExplanationRecorder.h and
    WordListRecorder.h); the controller owns the animation, starts it and ends it.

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

    Threads: no lock. Its callers are serialised on the form-query thread, which handles every
    lesson form one at a time; a caller elsewhere (the course help page of the animation task,
    which asks HasPreviousLesson and HasNextLesson, and the phrase player, which reads the two
    topics) must not overlap a form that moves the lesson. HasPreviousLesson and HasNextLesson
    read the state and change nothing.

    The moves look the current module's grade and level up in the catalogue by key; when the
    catalogue lacks them the lookup throws the keyed-map error (an ErrorInfo*, "Unable to find
    keyed item in map") to the caller, which deletes it.
*/
class CourseManager
{
public:
    /** Nothing loaded; host is the application and must outlive the controller. */
    explicit CourseManager(CourseHost& host);
    /** Touches no module or topic. */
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
    // The lesson page (LessonPage.cpp)

    /** Has a LessonRecorder record the animated lesson of the current topic onto the lesson page
        base (the help manager's) and starts it on the pool: the words, up to eight sentences
        explained and practised in seven sections, and the closing frames. Reports nothing.
        Without a page base (no lesson help shown yet) it shows the course help instead. The
        previous lesson's animation is stopped first and waited for at most
        oldLessonWaitMilliseconds; one whose task has not ended by then is set aside with its own
        end Event and deleted once that is set (at a later lesson page, or when the controller is
        destroyed). */
    void ShowLessonPage();

    /** LessonRecorder::SampleSentencePairs. */
    static void
    SampleSentencePairs(Tesk::NonSortableVArray<Tesk::pair<Tesk::String, Tesk::String>,
                                                Tesk::pair<Tesk::String, Tesk::String>>& sentencePairs);

    /** How long a new lesson page waits for the old animation's task to end before it sets the
        sequence aside; tests shorten it. */
    unsigned int oldLessonWaitMilliseconds = 15000;
    /** The animations set aside whose task had not yet ended when last looked at. */
    std::uint64_t GetSetAsideAnimationCount() const { return lessonRuns.aside.size(); }

private:
    /** The completion Event of one lesson's animation task (LessonPage.cpp): its own, so that
        the task's end is still known after a newer lesson has replaced it; while its lesson is
        the current one it also sets and resets animationFinished, which the controls wait on. */
    class LessonEnd;
    struct SetAside
    {
        AnimationSequence* sequence; // owned
        LessonEnd* end;              // owned
    };
    /** The end Event of the sequence ShowLessonPage started last, and the sequences set aside. */
    struct LessonRuns
    {
        AnimationSequence* sequence = nullptr; // not owned: the one current ends
        LessonEnd* current = nullptr;          // owned
        std::vector<SetAside> aside;
    };

    /** Stops the current animation and deletes it once its task has ended, or sets it aside;
        deletes the set-aside ones that have ended since. */
    void RetireAnimation();
    /** Deletes the set-aside sequences whose task has ended, waiting at most waitMilliseconds in
        all; with forGood (destruction) the others are cut off from animationFinished and left
        undeleted (logged), since their task still uses them. */
    void DeleteEndedAnimations(unsigned int waitMilliseconds, bool forGood);
    /** The destructor's part: the current end Event and every set-aside sequence. */
    void EndLessonRuns();

    LessonRuns lessonRuns;

public:
    //==============================================================================
    // The lesson's words (LessonDictionary.h)

    using WordPair = LessonDictionary::WordPair;
    using WordPairList = LessonDictionary::WordPairList;
    using WordList = LessonDictionary::WordList;
    using WordMap = LessonDictionary::WordMap;

    /** LessonDictionary's members of the same names. */
    void CollectWordPairs(Tesk::Element* element, WordPairList& pairs);
    void AddWordPair(Tesk::String learning, Tesk::String native);
    void TakeLearningPhrase(int extraWords, WordList& words, WordPair& result);
    void TakeNativePhrase(int extraWords, WordList& words, WordPair& result);

    //==============================================================================
    // The lesson's sections, recorded onto the current animation (nothing without one) by the
    // lesson recorder's family; each member forwards to its recorder's (LessonPage.cpp).

    using FixedWordList = LessonDictionary::FixedWordList;

    /** ExplanationRecorder::RecordSection: one "Making sentences from words" section. */
    void RecordExplanationSection(const WordPairList& sentencePairs, bool nativeOnTop,
                                  const Tesk::String& headingColour);
    /** LessonRecorder::CleanSentencePair, with the current topics. */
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

    /** The lesson's dictionaries: by native word the learning word or words joined with "+",
        and the reverse; emptied and refilled for each lesson page. */
    Tesk::Map<Tesk::String, Tesk::String>& GetNativeToLearningWords();
    Tesk::Map<Tesk::String, Tesk::String>& GetLearningToNativeWords();

    /** The animated explanation of the lesson page shown (owned); null before the first. */
    AnimationSequence* GetAnimation() const { return animation; }
    /** Deletes the current animation (see DeleteAnimation) and keeps sequence in its place. */
    void ReplaceAnimation(AnimationSequence* sequence);

    /** The completion Event of the animation's task: reset by the pool when the task starts, set
        when it ends; set from the start, and by a start that could not queue the task. */
    Tesk::Event& GetAnimationFinished() { return animationFinished; }

    //==============================================================================
    // Lesson controls (LessonControls.cpp): what the buttons of a running lesson reach. The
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
    /** "Quit": stops the explanation, waits for its task to end (an utterance under way is
        finished first; at most animationEndWaitMilliseconds) and shows the home page, also when
        there is no explanation or the wait ran out. The sequence stays in place. */
    void QuitCourse();
    /** "Start": shows the lesson's explanation slide (the help manager's lesson help, which also
        keeps the lesson page base) or, for a lesson that has no explanation, the course help:
        a bad-accent or SkipTuition topic, one item without a group call, or several items of
        which one holds a speak marker. Without a current topic, the course help. */
    void StartLesson();
    /** The speaking rate of the lesson: the minimum rate for level 1, rising by equal steps to
        105 at level 15 (1001 -> 7, 3001 -> 21, 15001 -> 105). Levels outside 1 ... 15 (no module
        loaded, a stray number) count as the nearest of the two. */
    int GetLessonRate();
    /** Whether the element is a group call, or a random choice with a group call among its
        options (at any depth); false for an empty handle. */
    static bool ContainsGroupCall(const Tesk::SafeItem<Tesk::Element>& element);
    /** The Skip button of the lesson page as the page builder finds and removes it: its label is
        the translated "Skip", as in the template of the user's language. */
    static Tesk::String MakeSkipButton();

    /** For a quit request: when an explanation's task is still running (parked at a pause, or
        speaking) queues a pool task that stops it and waits for it to end, then asks the host to
        quit again (CourseHost::RetryQuit), and returns true: the quit must wait. False when no
        task runs, so the quit may go on. Never blocks. */
    bool StopAnimationForQuit();
    /** The completion Event of that stop task (set when none runs): RetryQuit comes as the
        task's last act, so its handler waits for this before it asks whether the pool is idle. */
    Tesk::Event& GetQuitStopEnded() { return quitStopEnded; }

private:
    /** The pool task behind StopAnimationForQuit; its argument is the controller. */
    static void StopForQuit(void* manager);

    /** Guards the animation pointer against the message thread's quit request; never held
        across a wait. */
    Tesk::CritSection animationLock;
    /** The completion Event of the quit's stop task (manual reset, set while none runs): reset
        while it runs, so that a sequence is not deleted under it. */
    Tesk::Event quitStopEnded{true};

public:
    /** How long the controller waits for an animation's task to end before it gives up. */
    static constexpr unsigned int animationEndWaitMilliseconds = 15000;

    /** "¿" and "¡": words that never enter the dictionaries. */
    const Tesk::String& GetInvertedQuestionMark() const;
    const Tesk::String& GetInvertedExclamationMark() const;

private:
    /** Both names, when both are course languages; false otherwise (no key is then built). */
    bool GetPair(Tesk::String& learning, Tesk::String& native);
    Tesk::String MakeKey(const wchar_t* prefix);
    Tesk::String ReadValue(const wchar_t* prefix, const Tesk::String& defaultValue);
    [[nodiscard]] Tesk::ErrorInfo* WriteValue(const wchar_t* prefix, int number);

    void PointTopics(int number);
    void Load(int number);
    void RefreshCourseHelp();
    /** Loads number, stores it, selects its last topic (or topic 1) and refreshes the help. */
    bool EnterModule(int number, bool lastTopic);
    /** Stops the animation, waits (bounded) for its task to end and deletes it; when the task has
        not ended by then the sequence is left undeleted (logged), since the task still uses it. */
    void DeleteAnimation();

    CourseHost& host;
    Tesk::Module* learningModule = nullptr;
    Tesk::Module* nativeModule = nullptr;
    Tesk::Topic* learningTopic = nullptr;
    Tesk::Topic* nativeTopic = nullptr;
    AnimationSequence* animation = nullptr; // owned
    Tesk::Event animationFinished{true};

    // The parts, made with the controller and gone with it.
    LessonDictionary lessonWords;
    CourseSettings settings;
    CoursePages pages;
};
