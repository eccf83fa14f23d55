/*
 * Checks how the course controller cleans a sentence pair: notes in braces are cut out, and the
 * filters of the selected topic shorten phrases such as "de el" to "del". Which filters act on
 * which sentence depends on the course's languages and on whether both sides share one topic. The
 * tests choose these through the fixture's host and Select, then compare both cleaned sentences.
 */
#include "tests/lessons/course/LessonWordsSupport.h"

#include <string>

namespace SentencePairTestCases
{

namespace
{

using CourseTest::LessonWordsTest;
using Tesk::String;

std::string Cleaned(CourseManager& course, const char* learning, const char* native, std::string* nativeOut)
{
    // Both results start with text that no case expects, so a call that left one untouched or
    // appended to it would fail, even for an empty sentence.
    String cleanLearning(L"stale");
    String cleanNative(L"stale");
    const String learningIn(learning);
    const String nativeIn(native);
    course.CleanSentencePair(learningIn, nativeIn, cleanLearning, cleanNative);
    EXPECT_EQ(learningIn, String(learning)) << "the input is not changed";
    if (nativeOut != nullptr)
        *nativeOut = cleanNative.ToStdString();
    return cleanLearning.ToStdString();
}

// Notes do not nest: in "{a{b}c}d" the first closing brace ends the note, leaving "c}d". The
// blanks on both sides of a note stay, hence the double blanks.
TEST_F(LessonWordsTest, NotesGoWithTheirBracketsAndABraceWithoutEndCutsTheRest)
{
    Select(0); // no filters
    struct Case
    {
        const char* text;
        const char* cleaned;
    } const cases[] = {
        {"Yo como pan.", "Yo como pan."},
        {"Yo {note one} como {two} pan.", "Yo  como  pan."},
        {"{lead}Yo", "Yo"},
        {"Yo como {sin fin", "Yo como "},
        {"{a}b{c", "b"},
        {"{", ""},
        {"a}b", "a}b"},
        {"{a{b}c}d", "c}d"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        std::string native;
        EXPECT_EQ(Cleaned(course, c.text, c.text, &native), c.cleaned) << c.text;
        EXPECT_EQ(native, c.cleaned) << c.text << " (native side)";
    }
}

TEST_F(LessonWordsTest, OneTopicForBothLanguagesFiltersEachSideWithItsOwnFilters)
{
    Select(1);
    ASSERT_EQ(course.GetLearningTopic(), course.GetNativeTopic());
    std::string native;
    EXPECT_EQ(Cleaned(course, "Es de el {gato} perro.", "It is of the {cat} dog.", &native),
              "Es del  perro.");
    EXPECT_EQ(native, "It is of  dog.");
}

TEST_F(LessonWordsTest, ACourseOfEnglishFiltersEachSentenceWithTheFiltersOfItsSideOfTheScript)
{
    // English learnt by a Spanish speaker from the Spanish script: its "Learning" filters are the
    // Spanish sentence's, now the native one.
    host.learning = L"English";
    host.native = L"Spanish";
    Select(1);
    std::string native;
    EXPECT_EQ(Cleaned(course, "It is of the dog.", "Es de el perro.", &native), "It is of dog.");
    EXPECT_EQ(native, "Es del perro.");
}

TEST_F(LessonWordsTest, ASeparateNativeTopicFiltersTheNativeSentenceAsItsLearningText)
{
    Select(1, true);
    ASSERT_NE(course.GetLearningTopic(), course.GetNativeTopic());
    // Each topic's learning filter acts on its own sentence; neither native filter acts on anything.
    std::string native;
    // "of the" stands in both sentences as a probe: the Spanish topic's native filter would
    // shorten it to "of".
    EXPECT_EQ(Cleaned(course, "Es de el perro of the", "von dem {Hund} of the", &native),
              "Es del perro of the");
    EXPECT_EQ(native, "vom  of the");
}

// Select is not called, so "de el" and "of the" stay whole.
TEST_F(LessonWordsTest, WithoutTopicsOnlyTheNotesGo)
{
    std::string native;
    EXPECT_EQ(Cleaned(course, "de el {x}perro", "of the {y}dog", &native), "de el perro");
    EXPECT_EQ(native, "of the dog");
}

} // namespace

} // namespace SentencePairTestCases
