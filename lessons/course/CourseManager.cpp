/*
 * Keeps the learner's place in the course, a module and a topic for the language pair of the
 * moment, and moves it through the catalogue of grades, levels and modules. A move loads the
 * module through the host, stores its number, stores the topic number and points learningTopic and
 * nativeTopic at it, then refills the course help. That order matters, since the topic pointers
 * are looked up in the module just loaded. Pages, settings, word lookups, recording and lesson
 * controls are forwarded to helper classes, several of which work on the one animation slot held
 * here.
 */
#include "lessons/course/CourseManager.h"

#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/log/ErrorLog.h"
#include "course/catalogue/CatalogueCombo.h"
#include "course/catalogue/ModuleNumber.h"
#include "course/languages/CourseLanguages.h"
#include "course/model/Module.h"
#include "course/model/Topic.h"
#include "lessons/course/ExplanationRecorder.h"
#include "lessons/course/LessonRecorder.h"
#include "lessons/course/WordListRecorder.h"
#include "speech/voices/VoiceLanguages.h"

#include <climits>

using Tesk::String;

namespace
{

// The result starts at 0, the number PreviousLesson and NextLesson take as no module and
// PointTopics takes as no topic.
int ToNumber(const String& text)
{
    int value = 0;
    text.ConvertTo(value);
    return value;
}

} // namespace

// lessonPage, settings and pages receive *this while the object is still being built, so their
// constructors cannot count on members declared after them. controls and lessonPage are given the
// same animation slot.
CourseManager::CourseManager(CourseHost& owner)
    : host(owner), controls(owner, animation), lessonPage(*this, owner, animation), settings(*this, owner),
      pages(*this, owner)
{
}

CourseManager::~CourseManager()
{
    // The animation goes first: its deletion waits on the slot's Event, which the page's end
    // Event of that animation still sets; only then may the page let its end Events go.
    animation.Delete();
    lessonPage.EndLessonRuns();
}

//==============================================================================
bool CourseManager::GetPair(String& learning, String& native)
{
    // Both names are asked for again on every call, so a change of language takes effect at the
    // next read or write. They are filled in even when the result is false.
    learning = host.GetLearningLanguage();
    native = host.GetNativeLanguage();
    // The names become part of configuration entry names: only the six course languages do.
    return IsCourseLanguage(learning) && IsCourseLanguage(native);
}

// The two names are joined without a separator and the learning language comes first, so A learned
// from B has a different entry from B learned from A. An empty key means there is no valid pair;
// ReadValue and WriteValue test for it before they touch the store.
String CourseManager::MakeKey(const Tesk::Setting& family)
{
    String learning, native;
    if (!GetPair(learning, native))
        return String();
    return Tesk::SettingKey(family, learning + native);
}

// Without a language pair or a configuration store the caller gets defaultValue, with nothing
// logged, so a missing store looks the same as an entry not yet written.
String CourseManager::ReadValue(const Tesk::Setting& family, const String& defaultValue)
{
    const String key = MakeKey(family);
    Tesk::AppConfig* config = host.GetCourseConfig();
    if (key.IsEmpty() || config == nullptr)
        return defaultValue;
    return config->GetValue(family.section, key, defaultValue);
}

// Errors are returned rather than logged, because the callers differ in what follows:
// SetSelectedTopic must know of a failure before it moves the topic pointers.
Tesk::ErrorInfo* CourseManager::WriteValue(const Tesk::Setting& family, int number)
{
    const String key = MakeKey(family);
    // The full key is empty here, so the error names the family's key instead.
    if (key.IsEmpty())
        return Tesk::MakeErrorInfo(String(L"Course selection not stored: no course language pair for"),
                                   family.key);
    Tesk::AppConfig* config = host.GetCourseConfig();
    if (config == nullptr)
        return Tesk::MakeErrorInfo(String(L"Course selection not stored: no configuration for"), key);
    String value;
    value << number;
    return config->SetValue(family.section, key, value);
}

Tesk::SafeItem<Tesk::CatalogueCombo> CourseManager::GetCombo()
{
    String learning, native;
    if (!GetPair(learning, native))
        return Tesk::SafeItem<Tesk::CatalogueCombo>();
    // The catalogue key has an underscore between the names, unlike the configuration key made by
    // MakeKey; the two are not interchangeable.
    String pairKey(learning);
    pairKey << L"_" << native;
    return host.GetCombo(pairKey);
}

//==============================================================================
int CourseManager::GetSelectedModule()
{
    // An entry that is not there yet reads as no module: it is settled when the course loads.
    return ToNumber(ReadValue(Tesk::Settings::courseModuleSelected, String()));
}

// A failed write is logged and goes no further. The module already loaded stays current, and
// GetCurrentModuleNumber prefers its number to the stored one.
void CourseManager::SetSelectedModule(int number)
{
    Tesk::ErrorInfo* error = WriteValue(Tesk::Settings::courseModuleSelected, number);
    Tesk::LogError(error);
}

// Unlike the module, a topic without an entry falls back to the default value of its setting.
int CourseManager::GetSelectedTopic()
{
    return ToNumber(
        ReadValue(Tesk::Settings::courseTopicSelected, Tesk::Settings::courseTopicSelected.defaultValue));
}

void CourseManager::SetSelectedTopic(int number)
{
    // The number is stored first and the pointers follow only on success, so after a failed write
    // learningTopic and nativeTopic still show the previous selection.
    Tesk::ErrorInfo* error = WriteValue(Tesk::Settings::courseTopicSelected, number);
    if (error != nullptr)
    {
        Tesk::LogError(error);
        return;
    }
    PointTopics(number);
}

// Turns the 1-based topic number into pointers into the two loaded modules. With number 3 the
// index is 2; with 0, or with 6 in a module of five topics, both pointers end up null.
void CourseManager::PointTopics(int number)
{
    // Never past either list: a number outside the topics, or a module without them, selects
    // nothing rather than a topic of some other module.
    learningTopic = nullptr;
    nativeTopic = nullptr;
    if (learningModule == nullptr || number < 1)
        return;
    // The test for number < 1 has to come before this cast: 0 - 1 would become a huge unsigned
    // index.
    const auto index = static_cast<std::uint64_t>(number - 1);
    const auto& learningTopics = learningModule->GetTopics();
    if (index >= learningTopics.GetCount())
        return;
    learningTopic = learningTopics[index];
    // The native list is checked by its own length, so nativeTopic can be null while learningTopic
    // is set.
    if (nativeModule != nullptr && index < nativeModule->GetTopics().GetCount())
        nativeTopic = nativeModule->GetTopics()[index];
}

//==============================================================================
void CourseManager::Load(int number)
{
    // Published only once the content manager has finished building the module.
    Tesk::Module* learning = nullptr;
    // LoadModule fills two locals, so the members keep the old modules for as long as the host is
    // working. Both members become null when the module cannot be loaded. The topic pointers are
    // not touched here; SetSelectedTopic or PointTopics must follow to move them into the new
    // module.
    Tesk::Module* native = nullptr;
    host.LoadModule(number, learning, native);
    learningModule = learning;
    nativeModule = native;
}

// Uses whatever module is loaded now, so it belongs after Load. A null module is passed on, which
// the host accepts.
void CourseManager::RefreshCourseHelp()
{
    host.LoadTopicsHelp(learningModule, CourseHost::courseHelpMode);
}

// Used by the steps from one module to another: going back lands on the last topic, going forward
// on the first. The result is true even when the module could not be loaded, so that a step can
// return it directly.
bool CourseManager::EnterModule(int number, bool lastTopic)
{
    Load(number);
    SetSelectedModule(number);
    int topic = 1;
    if (lastTopic)
        topic = learningModule != nullptr ? static_cast<int>(learningModule->GetTopics().GetCount()) : 0;
    // The last topic's number equals the topic count. An empty or unloaded module gives 0, which
    // selects no topic.
    SetSelectedTopic(topic);
    RefreshCourseHelp();
    return true;
}

Tesk::ErrorInfo* CourseManager::LoadSelectedModule()
{
    // The host settles the entry first, and only then is the number read back and loaded; read
    // earlier, it could name a module that is not installed.
    Tesk::ErrorInfo* error = host.EnsureModuleSelected(MakeKey(Tesk::Settings::courseModuleSelected));
    if (error != nullptr)
    {
        // The failure ends here: it is logged, the modules stay as they were, and the caller
        // receives null as it does on success.
        Tesk::LogError(error);
        return nullptr;
    }
    Load(GetSelectedModule());
    RefreshCourseHelp();
    return nullptr;
}

// Takes the first module of the first level of the first grade. When one of these lists is empty
// it returns false before anything is loaded or stored.
bool CourseManager::SelectFirstLesson()
{
    Tesk::SafeItem<Tesk::CatalogueCombo> combo = GetCombo();
    if (combo.IsNull() || combo.Peek()->grades.GetCount() == 0)
        return false;
    const Tesk::CatalogueGrade& grade = combo.Peek()->grades.GetValue(0);
    if (grade.levels.GetCount() == 0)
        return false;
    const Tesk::CatalogueLevel& level = grade.levels.GetValue(0);
    if (level.modules.GetCount() == 0)
        return false;
    return EnterModule(level.modules.GetKey(0), false);
}

void CourseManager::GoToLesson(int number, int topicIndex)
{
    // The module is loaded before the topic is set because SetSelectedTopic looks the topic up in
    // it. topicIndex counts from 0, so 0 selects topic 1, while -1 gives number 0 and selects
    // nothing.
    Load(number);
    SetSelectedModule(number);
    // The index comes from a page link: keep the 1-based number inside the int range.
    SetSelectedTopic(topicIndex < INT_MAX ? topicIndex + 1 : INT_MAX);
    RefreshCourseHelp();
}

void CourseManager::ShowCourseHelp()
{
    // Step 0 shows the course help without moving its page index.
    host.ShowHelp(0, CourseHost::courseHelpMode);
}

//==============================================================================
int CourseManager::GetCurrentModuleNumber()
{
    // A module that could not be loaded still has its number stored, so the course goes on
    // from there instead of being stuck.
    return learningModule != nullptr ? learningModule->GetNumber() : GetSelectedModule();
}

// Returns the 0-based index of the current topic, or count when none is current. Without a module
// both are 0, so callers have to compare the result with count before using it as an index.
unsigned long CourseManager::FindCurrentTopic(unsigned long& count) const
{
    count = 0;
    if (learningModule == nullptr)
        return 0;
    const auto& topics = learningModule->GetTopics();
    count = static_cast<unsigned long>(topics.GetCount());
    // Topics are matched by address, not by content. The null test keeps a missing current topic
    // from matching a null entry in the list.
    for (unsigned long i = 0; i < count; ++i)
        if (topics[i] == learningTopic && learningTopic != nullptr)
            return i;
    return count;
}

// Gives the module number and the 0-based topic position. On false neither output is written. Once
// found is below count the module cannot be null, since a null module gives a count of 0.
bool CourseManager::FindLessonPosition(int& module, int& position) const
{
    unsigned long count = 0;
    const unsigned long found = FindCurrentTopic(count);
    if (learningTopic == nullptr || found >= count)
        return false;
    module = learningModule->GetNumber();
    position = static_cast<int>(found);
    return true;
}

bool CourseManager::IsBadAccentLesson() const
{
    // With no current topic the cast yields null, so the answer is false.
    return dynamic_cast<Tesk::BadAccentTopic*>(learningTopic) != nullptr;
}

// Tries the nearest step first: topic, then module, level and grade. With testOnly it only reports
// whether there is an earlier lesson and changes nothing, but the catalogue lookups can still
// throw.
bool CourseManager::PreviousLesson(bool testOnly)
{
    // Topic step: the topic before the current one, or the last when none is current.
    unsigned long count = 0;
    const unsigned long position = FindCurrentTopic(count);
    if (count > 0 && position != 0)
    {
        if (testOnly)
            return true;
        // The 0-based position of the current topic is also the 1-based number of the one before
        // it: at index 2, the third topic, this selects number 2. With no current topic among
        // five, position is 5 and the last topic is selected.
        SetSelectedTopic(static_cast<int>(position));
        RefreshCourseHelp();
        return true;
    }

    const int number = GetCurrentModuleNumber();
    // The handle is kept in a local for the rest of the function, because the grade and level
    // references below point into its catalogue.
    Tesk::SafeItem<Tesk::CatalogueCombo> combo = GetCombo();
    if (number == 0 || combo.IsNull())
        return false;
    const Tesk::CatalogueCombo& catalogue = *combo.Peek();
    int gradeNumber = 0, levelNumber = 0;
    Tesk::SplitModuleNumber(number, gradeNumber, levelNumber);
    const Tesk::CatalogueGrade& grade = catalogue.grades[gradeNumber]; // throws when absent
    const Tesk::CatalogueLevel& level = grade.levels[levelNumber];     // throws when absent

    // Module step: the level's previous module; a module missing from its level counts as its
    // first.
    const int j = level.modules.Find(number);
    // The || stops at testOnly, so EnterModule runs only for a real move.
    if (j > 0)
        return testOnly || EnterModule(level.modules.GetKey(static_cast<std::uint64_t>(j - 1)), true);

    // Level step: the last module of the grade's previous level.
    const int k = grade.levels.Find(levelNumber);
    if (k > 0)
    {
        const Tesk::CatalogueLevel& previous = grade.levels.GetValue(static_cast<std::uint64_t>(k - 1));
        const std::uint64_t modules = previous.modules.GetCount();
        // An empty level ends the search; the step does not look further back for one with
        // modules.
        if (modules == 0)
            return false;
        return testOnly || EnterModule(previous.modules.GetKey(modules - 1), true);
    }

    // Grade step: the last module of the last level of the previous grade.
    const int i = catalogue.grades.Find(gradeNumber);
    // Covers both the first grade and a grade that Find did not locate.
    if (i <= 0)
        return false; // the first lesson of the course
    const Tesk::CatalogueGrade& previousGrade = catalogue.grades.GetValue(static_cast<std::uint64_t>(i - 1));
    const std::uint64_t levels = previousGrade.levels.GetCount();
    if (levels == 0)
        return false;
    const Tesk::CatalogueLevel& lastLevel = previousGrade.levels.GetValue(levels - 1);
    const std::uint64_t modules = lastLevel.modules.GetCount();
    if (modules == 0)
        return false;
    return testOnly || EnterModule(lastLevel.modules.GetKey(modules - 1), true);
}

// Mirrors PreviousLesson in the forward direction and lands on the first topic of a new module.
// testOnly again leaves the selection alone, and the lookups can throw here too.
bool CourseManager::NextLesson(bool testOnly)
{
    // Topic step: the topic after the current one; no current topic leads to the next module.
    unsigned long count = 0;
    const unsigned long position = FindCurrentTopic(count);
    // With five topics and none current, position is 5 and the test fails; an empty module gives 0
    // + 1 < 0 and fails as well. Both go on to the module step.
    if (position + 1 < count)
    {
        if (testOnly)
            return true;
        // One is added for the next topic and one for the 1-based number: from index 2, the third
        // topic, this selects number 4.
        SetSelectedTopic(static_cast<int>(position + 2));
        RefreshCourseHelp();
        return true;
    }

    const int number = GetCurrentModuleNumber();
    Tesk::SafeItem<Tesk::CatalogueCombo> combo = GetCombo();
    if (number == 0 || combo.IsNull())
        return false;
    const Tesk::CatalogueCombo& catalogue = *combo.Peek();
    int gradeNumber = 0, levelNumber = 0;
    Tesk::SplitModuleNumber(number, gradeNumber, levelNumber);
    const Tesk::CatalogueGrade& grade = catalogue.grades[gradeNumber]; // throws when absent
    const Tesk::CatalogueLevel& level = grade.levels[levelNumber];     // throws when absent

    // Module step: the level's next module; a module missing from its level counts as its last.
    const int j = level.modules.Find(number);
    // The sign is tested before the cast. A j of -1 would turn into the largest unsigned value,
    // wrap to 0 when 1 is added and pass the comparison, leading back to the level's first module.
    if (j >= 0 && static_cast<std::uint64_t>(j) + 1 < level.modules.GetCount())
        return testOnly || EnterModule(level.modules.GetKey(static_cast<std::uint64_t>(j + 1)), false);

    // Level step: the first module of the grade's next level.
    const int k = grade.levels.Find(levelNumber);
    if (k >= 0 && static_cast<std::uint64_t>(k) + 1 < grade.levels.GetCount())
    {
        const Tesk::CatalogueLevel& next = grade.levels.GetValue(static_cast<std::uint64_t>(k + 1));
        if (next.modules.GetCount() == 0)
            return false;
        return testOnly || EnterModule(next.modules.GetKey(0), false);
    }

    // Grade step: the first module of the first level of the next grade.
    const int i = catalogue.grades.Find(gradeNumber);
    // A negative position is ruled out first for the same reason as in the module step.
    if (i < 0 || static_cast<std::uint64_t>(i) + 1 >= catalogue.grades.GetCount())
        return false; // the last lesson of the course
    const Tesk::CatalogueGrade& nextGrade = catalogue.grades.GetValue(static_cast<std::uint64_t>(i + 1));
    if (nextGrade.levels.GetCount() == 0)
        return false;
    const Tesk::CatalogueLevel& firstLevel = nextGrade.levels.GetValue(0);
    if (firstLevel.modules.GetCount() == 0)
        return false;
    return testOnly || EnterModule(firstLevel.modules.GetKey(0), false);
}

//==============================================================================
// Course pages and the course settings page

void CourseManager::ShowFirstLesson()
{
    pages.ShowFirstLesson();
}

void CourseManager::ShowCourseIndex()
{
    pages.ShowCourseIndex();
}

void CourseManager::ShowCourseSettingsScreen()
{
    settings.Show();
}

void CourseManager::RemoveReminderBlock(String& page)
{
    CourseSettings::RemoveReminderBlock(page);
}

bool CourseManager::IsCatalogueLesson(int number, int topicIndex)
{
    return settings.IsCatalogueLesson(number, topicIndex);
}

//==============================================================================
// The lesson page and its animation

void CourseManager::ShowLessonPage()
{
    lessonPage.Show();
}

std::uint64_t CourseManager::GetSetAsideAnimationCount() const
{
    return lessonPage.GetSetAsideCount();
}

AnimationSequence* CourseManager::GetAnimation() const
{
    return animation.Get();
}

void CourseManager::ReplaceAnimation(AnimationSequence* sequence)
{
    animation.Replace(sequence);
}

// The Event belongs to the animation slot, and callers get a reference to it, so they must not use
// it after this object is gone.
Tesk::Event& CourseManager::GetAnimationFinished()
{
    return animation.GetFinished();
}

Tesk::Event& CourseManager::GetQuitStopEnded()
{
    return animation.GetQuitStopEnded();
}

//==============================================================================
// The lesson's words

void CourseManager::CollectWordPairs(Tesk::Element* element, WordPairList& pairs)
{
    LessonDictionary::CollectWordPairs(element, pairs);
}

void CourseManager::TakeLearningPhrase(int extraWords, WordList& words, WordPair& result)
{
    lessonWords.TakeLearningPhrase(extraWords, words, result);
}

void CourseManager::TakeNativePhrase(int extraWords, WordList& words, WordPair& result)
{
    lessonWords.TakeNativePhrase(extraWords, words, result);
}

// The caller gets a reference that can be written through, not a copy.
Tesk::Map<String, String>& CourseManager::GetNativeToLearningWords()
{
    return lessonWords.GetNativeToLearningWords();
}

Tesk::Map<String, String>& CourseManager::GetLearningToNativeWords()
{
    return lessonWords.GetLearningToNativeWords();
}

const String& CourseManager::GetInvertedQuestionMark() const
{
    return lessonWords.GetInvertedQuestionMark();
}

const String& CourseManager::GetInvertedExclamationMark() const
{
    return lessonWords.GetInvertedExclamationMark();
}

//==============================================================================
// The lesson's sections, on the current animation (see LessonRecorder.h, ExplanationRecorder.h and
// WordListRecorder.h)

void CourseManager::SampleSentencePairs(WordPairList& sentencePairs)
{
    LessonRecorder::SampleSentencePairs(sentencePairs);
}

void CourseManager::CleanSentencePair(const String& learning, const String& native, String& cleanLearning,
                                      String& cleanNative)
{
    // Works on the current topics as they stand, either of which can be null. Which side is list A
    // is worked out from the learning language at each call.
    LessonRecorder::CleanSentencePair(learningTopic, nativeTopic,
                                      Tesk::LearningIsListA(host.GetLearningLanguage()), learning, native,
                                      cleanLearning, cleanNative);
}

void CourseManager::RecordExplanationSection(const WordPairList& sentencePairs, bool nativeOnTop,
                                             const String& headingColour)
{
    // The recorder is a temporary that lives for this one call and takes the sequence in the slot
    // at that moment. After ReplaceAnimation the next section is therefore recorded into the new
    // sequence, and nothing held in a recorder carries over from one section to the next.
    ExplanationRecorder(*this, host, animation.Get())
        .RecordSection(sentencePairs, nativeOnTop, headingColour);
}

int CourseManager::BuildWordTable(WordMap& dictionary, const String& firstBox, const String& secondBox,
                                  const String& table, const String& firstColour, const String& secondColour,
                                  bool makeFrames, bool nativeFirst)
{
    return WordListRecorder(*this, host, animation.Get())
        .BuildWordTable(dictionary, firstBox, secondBox, table, firstColour, secondColour, makeFrames,
                        nativeFirst);
}

void CourseManager::RecordTopicWords(const String& headingColour)
{
    WordListRecorder(*this, host, animation.Get()).RecordTopicWords(headingColour);
}

String CourseManager::RecordFixedWords(const FixedWordList& fixedWords, const String& headingColour)
{
    return WordListRecorder(*this, host, animation.Get()).RecordFixedWords(fixedWords, headingColour);
}

void CourseManager::RecordPractice(const WordPairList& sentencePairs, bool fromNative,
                                   const String& headingColour, const String* savedTable)
{
    WordListRecorder(*this, host, animation.Get())
        .RecordPractice(sentencePairs, fromNative, headingColour, savedTable);
}

void CourseManager::RecordNativeWords(const String& headingColour)
{
    WordListRecorder(*this, host, animation.Get()).RecordNativeWords(headingColour);
}

String CourseManager::MakePracticeForm()
{
    return WordListRecorder::MakePracticeForm();
}

void CourseManager::SetTableHeight(String& page, int lines)
{
    WordListRecorder::SetTableHeight(page, lines);
}

//==============================================================================
// Lesson controls

void CourseManager::SkipExplanation()
{
    controls.SkipExplanation();
}

void CourseManager::RepeatExplanation()
{
    controls.RepeatExplanation();
}

void CourseManager::GetAnswer()
{
    controls.GetAnswer();
}

void CourseManager::NextSentence()
{
    // Takes the same path as GetAnswer: both continue the explanation through one control.
    controls.GetAnswer();
}

void CourseManager::StopAnimation()
{
    controls.StopAnimation();
}

void CourseManager::QuitCourse()
{
    controls.QuitCourse();
}

void CourseManager::StartLesson()
{
    // learningTopic is null when no topic is selected, and is passed on as it is.
    controls.StartLesson(learningTopic);
}

int CourseManager::GetLessonRate()
{
    // The rate is worked out from the loaded learning module, which can be null, so it may differ
    // after each Load.
    return LessonControls::GetLessonRate(learningModule);
}

bool CourseManager::ContainsGroupCall(const Tesk::SafeItem<Tesk::Element>& element)
{
    return LessonControls::ContainsGroupCall(element);
}

String CourseManager::MakeSkipButton()
{
    return LessonControls::MakeSkipButton();
}

bool CourseManager::StopAnimationForQuit()
{
    return controls.StopAnimationForQuit();
}
