#include "lessons/course/CourseManager.h"

#include "tests/lessons/course/FakeCourseHost.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

namespace CourseManagerTestCases
{

using CourseTest::FakeCourseHost;
using CourseTest::MakeLevel;
using Tesk::String;

namespace
{

/** Grade 1 = {level 1: 1001, 1002; level 2: 2001}, grade 2 = {level 1: 21001}. */
Tesk::SafeItem<Tesk::CatalogueCombo> MakeCatalogue()
{
    // The levels go into a grade before the grade goes into the combo, so the result does not
    // depend on whether a later change to the local would still reach the catalogue.
    auto* combo = new Tesk::CatalogueCombo();
    Tesk::CatalogueGrade first(1);
    first.levels.Add(1, MakeLevel(1, {1001, 1002}));
    first.levels.Add(2, MakeLevel(2, {2001}));
    Tesk::CatalogueGrade second(2);
    second.levels.Add(1, MakeLevel(1, {21001}));
    combo->grades.Add(1, first);
    combo->grades.Add(2, second);
    return Tesk::SafeItem<Tesk::CatalogueCombo>(combo);
}

// Holds pointers to string literals; a copied Pair keeps the same pointers, which the trace text
// of the move test relies on when it compares them.
struct Pair
{
    const wchar_t* learning;
    const wchar_t* native;
};
// The pairs cover both shapes of a loaded lesson: for Spanish and English the learning and native
// module are one object, for German and French they are two.
const Pair englishPair{L"Spanish", L"English"};
const Pair twoModulePair{L"German", L"French"};

class CourseManagerTest : public ::testing::Test
{
protected:
    // Touches the host alone, so a test calls StartAt or GoToLesson afterwards to load modules for
    // the new pair. With withCatalogue false no entry is added, but one set earlier for the pair
    // is not removed either.
    void UsePair(const Pair& pair, bool withCatalogue = true)
    {
        host.learning = pair.learning;
        host.native = pair.native;
        if (withCatalogue)
            host.combos[host.learning.ToStdString() + "_" + host.native.ToStdString()] = MakeCatalogue();
    }

    /** Puts the course on module number, topic (1-based; 0: no current topic). */
    void StartAt(int number, int topic)
    {
        // GoToLesson takes a zero-based index: topic 2 is passed as 1, and topic 0 as -1, which
        // loads the module but leaves no current topic.
        course.GoToLesson(number, topic - 1);
        // A fatal failure returns from this helper alone; the calling test carries on.
        ASSERT_EQ(number, course.GetSelectedModule());
    }

    /** The topic at position (1-based) of module, or null. */
    static Tesk::Topic* TopicOf(Tesk::Module* module, int position)
    {
        // The test for position < 1 has to stand before the cast, because a negative position cast
        // to an unsigned type would become a huge number.
        if (module == nullptr || position < 1 ||
            static_cast<std::uint64_t>(position) > module->GetTopics().GetCount())
            return nullptr;
        return module->GetTopics()[static_cast<std::uint64_t>(position - 1)];
    }

    // Everything a refused move or a mere question must leave alone. Modules and topics are
    // compared by address, and the two load counts also catch a reload that happens to end at the
    // same address.
    struct Snapshot
    {
        std::string module, topic;
        Tesk::Module *learningModule, *nativeModule;
        Tesk::Topic *learningTopic, *nativeTopic;
        int loads;
        size_t helpLoads;

        bool operator==(const Snapshot& o) const
        {
            return module == o.module && topic == o.topic && learningModule == o.learningModule &&
                   nativeModule == o.nativeModule && learningTopic == o.learningTopic &&
                   nativeTopic == o.nativeTopic && loads == o.loads && helpLoads == o.helpLoads;
        }
    };

    Snapshot Take()
    {
        // The values fill the members in declaration order. The two module pointers share a type,
        // as do the two topic pointers, so a swapped pair would compile unnoticed.
        return {host.Stored("CourseModuleSelected_"),
                host.Stored("CourseTopicSelected_"),
                course.GetLearningModule(),
                course.GetNativeModule(),
                course.GetLearningTopic(),
                course.GetNativeTopic(),
                host.loads,
                host.helpLoads.size()};
    }

    /** The course is on module number at topic (1-based), consistently in the configuration and
        in both topic pointers. */
    void ExpectAt(int number, int topic)
    {
        EXPECT_EQ(std::to_string(number), host.Stored("CourseModuleSelected_"));
        EXPECT_EQ(std::to_string(topic), host.Stored("CourseTopicSelected_"));
        ASSERT_NE(nullptr, course.GetLearningModule());
        EXPECT_EQ(number, course.GetLearningModule()->GetNumber());
        EXPECT_EQ(TopicOf(course.GetLearningModule(), topic), course.GetLearningTopic());
        EXPECT_EQ(TopicOf(course.GetNativeModule(), topic), course.GetNativeTopic());
        // TopicOf gives null for a position outside the module, and null would equal a missing
        // current topic above; this line makes sure that a real topic was compared.
        EXPECT_NE(nullptr, course.GetLearningTopic());
        // Calling back() on an empty vector is undefined, so the helper has to leave here when no
        // help was loaded.
        ASSERT_FALSE(host.helpLoads.empty());
        EXPECT_EQ(course.GetLearningModule(), host.helpLoads.back().first);
        EXPECT_EQ(2, host.helpLoads.back().second);
    }

    FakeCourseHost host;
    CourseManager course{host};
};

//==============================================================================
struct MoveCase
{
    const char* what;
    bool next;
    int fromModule, fromTopic; // topic 0: none current
    // When false the move must be refused; toModule and toTopic are then 0 and are not read.
    bool moves;
    int toModule, toTopic;
};

// Every row starts from the catalogue of MakeCatalogue with two topics in each module. Going back
// from 21001 topic 1, for example, leaves grade 2, takes the last level of grade 1 (level 2), its
// last module (2001) and that module's last topic (2). Numbers such as 2005 and 1005 load although
// their level does not list them, and going back from 2005 leads to 1002, as it would from the
// level's first module.
const MoveCase moveCases[] = {
    {"previous topic in the module", false, 1001, 2, true, 1001, 1},
    {"previous module of the level: its last topic", false, 1002, 1, true, 1001, 2},
    {"previous level: its last module", false, 2001, 1, true, 1002, 2},
    {"previous grade: its last level's last module", false, 21001, 1, true, 2001, 2},
    {"first lesson of the course", false, 1001, 1, false, 0, 0},
    {"no current topic: the module's last", false, 1002, 0, true, 1002, 2},
    {"module missing from its level counts as its first", false, 2005, 1, true, 1002, 2},
    {"next topic in the module", true, 1001, 1, true, 1001, 2},
    {"next module of the level: its first topic", true, 1001, 2, true, 1002, 1},
    {"next level: its first module", true, 1002, 2, true, 2001, 1},
    {"next grade: its first level's first module", true, 2001, 2, true, 21001, 1},
    {"last lesson of the course", true, 21001, 2, false, 0, 0},
    {"no current topic: the next module's first", true, 1001, 0, true, 1002, 1},
    {"module missing from its level counts as its last", true, 1005, 2, true, 2001, 1},
};

TEST_F(CourseManagerTest, MovesCrossEveryBoundaryAndTestingChangesNothing)
{
    for (const Pair& pair : {englishPair, twoModulePair})
        for (const MoveCase& c : moveCases)
        {
            // Comparing the native names as pointers works because the loop's copies keep the
            // pointers of the two constants.
            SCOPED_TRACE(std::string(c.what) +
                         (pair.native == englishPair.native ? " (English)" : " (two modules)"));
            UsePair(pair);
            // The previous case's stored lesson is still in the host; starting afresh here keeps
            // the rows independent of their order.
            StartAt(c.fromModule, c.fromTopic);
            if (c.fromTopic == 0)
            {
                ASSERT_EQ(nullptr, course.GetLearningTopic());
            }

            const Snapshot before = Take();
            // The question has to give the same answer as the move itself, and the comparison
            // after it includes the load counters, so finding the answer may not load a module.
            EXPECT_EQ(c.moves, c.next ? course.HasNextLesson() : course.HasPreviousLesson());
            EXPECT_TRUE(before == Take()) << "asking changed something";

            EXPECT_EQ(c.moves, c.next ? course.NextLesson() : course.PreviousLesson());
            if (c.moves)
                ExpectAt(c.toModule, c.toTopic);
            else
                EXPECT_TRUE(before == Take()) << "a refused move changed something";
        }
}

TEST_F(CourseManagerTest, TwoModulePairsKeepTheNativeTopicApartAndEnglishPairsShareIt)
{
    UsePair(twoModulePair);
    StartAt(1001, 2);
    // Stops the test if the pair shares one module, since the topic comparisons below would then
    // say nothing.
    ASSERT_NE(course.GetLearningModule(), course.GetNativeModule());
    EXPECT_NE(nullptr, course.GetNativeTopic());
    EXPECT_NE(course.GetLearningTopic(), course.GetNativeTopic());

    // The same controller goes on with another pair: which modules it loads follows from the
    // languages the host reports at the time of GoToLesson.
    UsePair(englishPair);
    StartAt(1001, 2);
    EXPECT_EQ(course.GetLearningModule(), course.GetNativeModule());
    EXPECT_EQ(course.GetLearningTopic(), course.GetNativeTopic());
}

TEST_F(CourseManagerTest, GoToLessonStoresTheOneBasedTopic)
{
    UsePair(englishPair);
    course.GoToLesson(1001, 0);
    ExpectAt(1001, 1);

    // Topic 5 of a two-topic module: stored as asked, but no topic is pointed at.
    course.GoToLesson(21005, 4);
    // Index 4 is stored as topic 5. Module 21005 is loaded although the catalogue lists only 21001
    // in that level, so GoToLesson does not check the number against the catalogue.
    EXPECT_EQ("21005", host.Stored("CourseModuleSelected_"));
    EXPECT_EQ("5", host.Stored("CourseTopicSelected_"));
    EXPECT_EQ(21005, course.GetLearningModule()->GetNumber());
    EXPECT_EQ(nullptr, course.GetLearningTopic());
    EXPECT_EQ(nullptr, course.GetNativeTopic());

    // The largest index a link can carry does not overflow.
    course.GoToLesson(1001, INT_MAX);
    // Adding one to this index would overflow an int, so the stored topic stays at INT_MAX.
    EXPECT_EQ(std::to_string(INT_MAX), host.Stored("CourseTopicSelected_"));
    EXPECT_EQ(nullptr, course.GetLearningTopic());
}

TEST_F(CourseManagerTest, EmptyOrBadEntriesReadAsModuleZeroAndTopicOne)
{
    UsePair(englishPair);
    EXPECT_EQ(0, course.GetSelectedModule());
    EXPECT_EQ(1, course.GetSelectedTopic());

    const String module(L"CourseModuleSelected_SpanishEnglish");
    // SetValue returns a pointer that the caller has to delete; deleting a null pointer does
    // nothing.
    delete host.config.SetValue(String(L"Application"), module, String(L"abc"));
    EXPECT_EQ(0, course.GetSelectedModule());
    // Leading digits count and the rest is dropped: "2001x" reads as 2001, while "abc" has no
    // digits to read and gives 0.
    delete host.config.SetValue(String(L"Application"), module, String(L"2001x"));
    EXPECT_EQ(2001, course.GetSelectedModule());

    course.SetSelectedTopic(2);
    EXPECT_EQ(2, course.GetSelectedTopic());
    // Each pair keeps its own choice.
    UsePair(twoModulePair);
    // The entry name holds both languages, so the choice stored for Spanish and English is not
    // seen here and the defaults come back.
    EXPECT_EQ(0, course.GetSelectedModule());
    EXPECT_EQ(1, course.GetSelectedTopic());
}

TEST_F(CourseManagerTest, ATopicNumberOutsideTheModuleSelectsNoTopic)
{
    UsePair(twoModulePair);
    StartAt(1001, 1);
    for (int number : {0, -1, 3, INT_MAX, INT_MIN})
    {
        SCOPED_TRACE(number);
        // Selecting a valid topic first proves that the null pointers below come from the number
        // under test and are not left over from the previous round. The number itself is stored
        // unchanged, even when no topic matches it.
        course.SetSelectedTopic(2);
        ASSERT_NE(nullptr, course.GetLearningTopic());
        course.SetSelectedTopic(number);
        EXPECT_EQ(std::to_string(number), host.Stored("CourseTopicSelected_"));
        EXPECT_EQ(nullptr, course.GetLearningTopic());
        EXPECT_EQ(nullptr, course.GetNativeTopic());
    }
}

TEST_F(CourseManagerTest, ModulesWithoutTopicsOrNotLoadedDoNotStopTheCourse)
{
    UsePair(englishPair);
    // Both sets are filled before the first load, as they decide what the host hands out when a
    // module is loaded.
    host.topicless.insert(1002);
    host.unloadable.insert(2001);

    // A module that cannot be loaded leaves no module, but its stored number places the course.
    StartAt(2001, 1);
    // StartAt checks the stored number alone, which is why it passes although no module was
    // loaded.
    EXPECT_EQ(nullptr, course.GetLearningModule());
    EXPECT_EQ(nullptr, course.GetLearningTopic());
    // Into a module without topics: its last topic is none, and the next move goes on.
    EXPECT_TRUE(course.PreviousLesson());
    EXPECT_EQ("1002", host.Stored("CourseModuleSelected_"));
    // The last topic of a module is its topic count, which is 0 here. With no topic to step back
    // to, the next call leaves 1002 for the last topic of 1001.
    EXPECT_EQ("0", host.Stored("CourseTopicSelected_"));
    ASSERT_NE(nullptr, course.GetLearningModule());
    EXPECT_EQ(nullptr, course.GetLearningTopic());

    EXPECT_TRUE(course.PreviousLesson());
    ExpectAt(1001, 2);

    StartAt(2001, 1);
    // With no module loaded there is no topic 2 to go to, so the move crosses at once: 2001 is the
    // last module of the last level in grade 1, and grade 2 begins with 21001.
    EXPECT_TRUE(course.NextLesson());
    ExpectAt(21001, 1);

    // Nothing loaded and nothing stored: no place to move from.
    CourseManager fresh(host);
    delete host.config.SetValue(String(L"Application"), String(L"CourseModuleSelected_SpanishEnglish"),
                                String());
    EXPECT_FALSE(fresh.HasNextLesson());
    EXPECT_FALSE(fresh.PreviousLesson());
}

TEST_F(CourseManagerTest, SelectFirstLessonStartsTheCourseWhateverWasLoaded)
{
    for (const Pair& pair : {englishPair, twoModulePair})
    {
        UsePair(pair);
        // The last lesson of the catalogue is the farthest start, so reaching 1001 topic 1 cannot
        // be a leftover of the starting place.
        StartAt(21001, 2);
        EXPECT_TRUE(course.SelectFirstLesson());
        ExpectAt(1001, 1);
    }
}

TEST_F(CourseManagerTest, WithoutCatalogueOrWithEmptyPartsNothingMovesAcross)
{
    // No catalogue: the first lesson and every move across modules are refused; moves inside
    // the module still work.
    UsePair(englishPair, false);
    EXPECT_FALSE(course.SelectFirstLesson());
    // The refusal comes before any load or write: the counter is still 0 and the configuration has
    // no entry.
    EXPECT_EQ(0, host.loads);
    EXPECT_EQ("(none)", host.Stored("CourseModuleSelected_"));
    StartAt(1002, 2);
    Snapshot before = Take();
    // From topic 2 of 2 the next lesson lies in another module, which needs the catalogue; going
    // back to topic 1 does not.
    EXPECT_FALSE(course.HasNextLesson());
    EXPECT_FALSE(course.NextLesson());
    EXPECT_TRUE(before == Take());
    EXPECT_TRUE(course.PreviousLesson());
    ExpectAt(1002, 1);
    before = Take();
    EXPECT_FALSE(course.PreviousLesson());
    EXPECT_TRUE(before == Take());

    // A first grade without levels, a first level without modules.
    auto* noLevels = new Tesk::CatalogueCombo();
    noLevels->grades.Add(1, Tesk::CatalogueGrade(1));
    host.combos["Spanish_English"] = Tesk::SafeItem<Tesk::CatalogueCombo>(noLevels);
    EXPECT_FALSE(course.SelectFirstLesson());
    auto* noModules = new Tesk::CatalogueCombo();
    Tesk::CatalogueGrade grade(1);
    grade.levels.Add(1, MakeLevel(1, {}));
    noModules->grades.Add(1, grade);
    host.combos["Spanish_English"] = Tesk::SafeItem<Tesk::CatalogueCombo>(noModules);
    EXPECT_FALSE(course.SelectFirstLesson());
    // The snapshot dates from topic 1 of module 1002, so this covers both refused calls of
    // SelectFirstLesson above.
    EXPECT_TRUE(before == Take());

    // Moving across into an empty level or grade: grade 1 = {1: 1001, 2: none}, grade 2 = none,
    // grade 3 = {1: 41001}.
    auto* gaps = new Tesk::CatalogueCombo();
    Tesk::CatalogueGrade first(1);
    first.levels.Add(1, MakeLevel(1, {1001}));
    first.levels.Add(2, MakeLevel(2, {}));
    Tesk::CatalogueGrade third(3);
    third.levels.Add(1, MakeLevel(1, {41001}));
    gaps->grades.Add(1, first);
    gaps->grades.Add(2, Tesk::CatalogueGrade(2));
    gaps->grades.Add(3, third);
    host.combos["Spanish_English"] = Tesk::SafeItem<Tesk::CatalogueCombo>(gaps);
    struct
    {
        int module, topic;
        bool next;
    } refused[] = {{1001, 2, true}, {41001, 1, false}};
    // An empty neighbour ends the search and is not skipped: from 1001 the next level is empty,
    // though grade 3 still has 41001, and going back from 41001 stops at the empty grade 2, though
    // grade 1 has 1001.
    for (const auto& c : refused)
    {
        StartAt(c.module, c.topic);
        before = Take();
        EXPECT_FALSE(c.next ? course.HasNextLesson() : course.HasPreviousLesson()) << c.module;
        EXPECT_FALSE(c.next ? course.NextLesson() : course.PreviousLesson()) << c.module;
        EXPECT_TRUE(before == Take()) << c.module;
    }
}

TEST_F(CourseManagerTest, ACatalogueLackingTheCurrentGradeOrLevelThrowsTheKeyedMapError)
{
    UsePair(englishPair);
    for (int number : {41001, 5001}) // grade 3 is absent; grade 1 has no level 5
    {
        SCOPED_TRACE(number);
        // Topic 2 is the module's last, so the next lesson has to be looked up in the catalogue;
        // from topic 1 the move would stay in the module and not throw.
        StartAt(number, 2);
        const Snapshot before = Take();
        // Testing and moving fail alike, and the snapshot below shows that the failed move stored
        // and loaded nothing before it threw.
        for (bool testOnly : {true, false})
        {
            EXPECT_EQ("Unable to find keyed item in map",
                      Tesk::Testing::ThrownErrorText([&] { course.NextLesson(testOnly); }));
        }
        EXPECT_TRUE(before == Take());
    }
}

TEST_F(CourseManagerTest, LoadSelectedModuleEnsuresTheCourseKeyThenLoadsWithoutTouchingTopics)
{
    UsePair(twoModulePair);
    // The result is null here, where the load succeeds, and again below, where it fails, so
    // callers cannot tell success from it; the loaded module shows which it was.
    EXPECT_EQ(nullptr, course.LoadSelectedModule());
    ASSERT_EQ(1u, host.ensuredKeys.size());
    EXPECT_EQ("CourseModuleSelected_GermanFrench", host.ensuredKeys[0]);
    ASSERT_NE(nullptr, course.GetLearningModule());
    EXPECT_EQ(1001, course.GetLearningModule()->GetNumber());
    EXPECT_NE(course.GetLearningModule(), course.GetNativeModule());
    EXPECT_EQ(nullptr, course.GetLearningTopic());
    ASSERT_EQ(1u, host.helpLoads.size());
    EXPECT_EQ(std::make_pair(course.GetLearningModule(), 2), host.helpLoads[0]);

    // A failure is logged; nothing is loaded and no error reaches the caller.
    CourseManager other(host);
    host.ensureFails = true;
    EXPECT_EQ(nullptr, other.LoadSelectedModule());
    EXPECT_EQ(nullptr, other.GetLearningModule());
    // The one load is that of the first controller; the second stopped when ensuring the key
    // failed and did not ask for a module.
    EXPECT_EQ(1, host.loads);
}

TEST_F(CourseManagerTest, ALanguageNameThatIsNoCourseLanguageNeverBecomesAnEntryName)
{
    // The language name is part of the configuration entry's name. A name that is no course
    // language makes the setters store nothing, so the getters give their defaults 0 and 1, and no
    // path under the scratch folder may contain it.
    host.learning = L"../../Evil";
    course.SetSelectedModule(1001);
    course.SetSelectedTopic(2);
    EXPECT_EQ(0, course.GetSelectedModule());
    EXPECT_EQ(1, course.GetSelectedTopic());
    for (const auto& item : std::filesystem::recursive_directory_iterator(host.scratch.Path()))
        EXPECT_EQ(std::string::npos, item.path().string().find("Evil")) << item.path();
    EXPECT_FALSE(course.SelectFirstLesson());
}

TEST_F(CourseManagerTest, CourseHelpIsShownWithoutMovingItsPage)
{
    // No pair was chosen and no lesson loaded, so showing the help needs neither.
    course.ShowCourseHelp();
    ASSERT_EQ(1u, host.shownHelp.size());
    EXPECT_EQ(std::make_pair(0, 2), host.shownHelp[0]);
}

TEST_F(CourseManagerTest, TheMarksAndTheEventStartAsTheLessonPagesExpect)
{
    EXPECT_EQ(String(L"\u00BF"), course.GetInvertedQuestionMark());
    EXPECT_EQ(String(L"\u00A1"), course.GetInvertedExclamationMark());
    EXPECT_EQ(0u, course.GetNativeToLearningWords().GetCount());
    EXPECT_EQ(0u, course.GetLearningToNativeWords().GetCount());
    // A set event lets code that waits for the animation's end go on at once when no animation has
    // run yet.
    EXPECT_TRUE(course.GetAnimationFinished().IsSet());
}

} // namespace

} // namespace CourseManagerTestCases
