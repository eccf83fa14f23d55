/*
 * Checks the word table that BuildWordTable makes, both when it only counts lines and when it also
 * adds animation frames. MakeMap turns literal entries into a dictionary, and Build and Measure
 * run the two passes over it with the fixture's course, whose host supplies the line width. The
 * frame tests hand the course a new AnimationSequence, let Build append to it, and then read the
 * recorded frames with Division instead of playing them. The sequence has to be in place, and a
 * test's width set, before the pass runs.
 */
#include "lessons/animation/AnimationSequence.h"
#include "tests/lessons/course/LessonWordsSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace WordTableTestCases
{

namespace
{

using CourseTest::LessonWordsTest;
using Tesk::String;

using Entries = std::vector<std::pair<const char*, const char*>>;

CourseManager::WordMap MakeMap(const Entries& entries)
{
    CourseManager::WordMap map;
    for (const auto& entry : entries)
        map.Add(String(entry.first), String(entry.second));
    return map;
}

/** The learning words' table as the lesson page asks for it; with nativeFirst the native words'. */
int Build(CourseManager& course, CourseManager::WordMap& map, bool makeFrames, bool nativeFirst = false)
{
    // The division names stay the same in both directions; nativeFirst swaps the two colours and
    // is passed on as the last argument. With makeFrames the frames go into the animation the
    // course holds at that moment, so ReplaceAnimation has to come first.
    return course.BuildWordTable(map, String(L"learning-words"), String(L"native-words"),
                                 String(L"dictionary"), String(nativeFirst ? L"GreenYellow" : L"Thistle"),
                                 String(nativeFirst ? L"Thistle" : L"GreenYellow"), makeFrames, nativeFirst);
}

int Measure(CourseManager& course, CourseManager::WordMap& map)
{
    return Build(course, map, false);
}

/** The animation is never run here: recording needs nothing of the application. */
class SilentHost : public AnimationHost
{
public:
    Tesk::ThreadPool* GetAnimationPool() override { return nullptr; }
    String GetNativeLanguage() override { return L"English"; }
    Tesk::TTS* GetSpeaker(const String&) override { return nullptr; }
    void ShowCourseHelp() override {}
};

const char* const lessonPage = "<div id=\"learning-words\"></div>\r\n<div id=\"native-words\"></div>\r\n"
                               "<br /><div id=\"dictionary\" class=\"dictionary\"></div>";

/** The content of division id in page; "(none)" without it. */
std::string Division(const String& page, const char* id)
{
    const std::string text = page.ToStdString();
    const std::size_t at = text.find(std::string("<div id=\"") + id + "\"");
    if (at == std::string::npos)
        return "(none)";
    // The search for '>' starts at the id, so it also steps over further attributes, such as the
    // class on the dictionary division. The content ends at the first closing tag, so a nested
    // division would cut it short.
    const std::size_t open = text.find('>', at) + 1;
    return text.substr(open, text.find("</div>", open) - open);
}

/** A table line as the frames append it. */
std::string TableSpan(const std::string& text, bool lineBreak)
{
    return "\r\n<span style=\"background-color:white;\"> " + text + "</span>" + (lineBreak ? "<br />" : "");
}

std::string LargeSpan(const std::string& colour, const std::string& text)
{
    return "\r\n<span style=\"background-color:" + colour + "; font-size:1.25em;\"> " + text + "</span>";
}

// Stands before the second pair on a shared line. Its four spaces and the three characters of " =
// " make up the 7 in the width rule below, while the first pair adds only 3.
const std::string nbsp4 = "&nbsp;&nbsp;&nbsp;&nbsp;";

// Two pairs share a line when key + value + 3 + key + value + 7 is not above the line width.
const Entries fourPairs = {{"aa", "bb"}, {"abcde", "fghij"}, {"ccccc", "ddddd"}, {"zz", "yy"}};

TEST_F(LessonWordsTest, TheMeasuringPassCountsTheLinesPlusOne)
{
    struct Case
    {
        const char* name;
        Entries entries;
        int width;
        // The value the measuring pass returns, which is not simply the number of table lines: an
        // empty map gives 1, four pairs on two lines give 3, and the same four on a line each give
        // 4.
        int lines;
    } const cases[] = {
        {"empty", {}, 80, 1},
        {"one entry", {{"casa", "house"}}, 80, 2},
        {"two short entries share a line", {{"casa", "house"}, {"gato", "cat"}}, 80, 2},
        {"two long entries take a line each", {{"casa", "house"}, {"gato", "cat"}}, 10, 2},
        // 2 + 2 + 3 + 5 + 5 + 7 = 24: both lines hold two pairs, one line to spare.
        {"W 24: two lines of two", fourPairs, 24, 3},
        {"W 23: four lines of one", fourPairs, 23, 4},
        {"W 24, a pair left over", {{"aa", "bb"}, {"abcde", "fghij"}, {"x", "y"}}, 24, 3},
        {"a '{' entry still takes its line", {{"aa", "{note}"}, {"bb", "cc"}, {"dd", "ee"}}, 5, 3},
        {"no width at all", {{"a", "b"}, {"c", "d"}, {"e", "f"}}, 0, 3},
        // "a / b" is shown: 1 + 5 + 3 + 1 + 1 + 7 = 18.
        {"W 18: alternatives counted as shown", {{"w", "a+b"}, {"x", "c"}, {"y", "d"}, {"z", "e"}}, 18, 3},
        {"W 17: alternatives counted as shown", {{"w", "a+b"}, {"x", "c"}, {"y", "d"}, {"z", "e"}}, 17, 4},
    };
    for (const Case& c : cases)
    {
        host.charsPerLine = c.width;
        CourseManager::WordMap map = MakeMap(c.entries);
        EXPECT_EQ(Measure(course, map), c.lines) << c.name;
        EXPECT_EQ(map.GetCount(), c.entries.size()) << c.name << ": the dictionary is left as it was";
    }
}

//==============================================================================
class WordTableFramesTest : public LessonWordsTest
{
protected:
    void SetUp() override
    {
        LessonWordsTest::SetUp();
        NewSequence();
    }

    /** A new, empty animation on the lesson page in place of the last. */
    void NewSequence()
    {
        // The course takes over the new sequence in place of the last one, so frame pointers
        // obtained before this call must not be used after it.
        sequence = new AnimationSequence(animationHost, String(lessonPage));
        course.ReplaceAnimation(sequence);
    }

    /** The table's content in the last frame. */
    std::string Table() const
    {
        // The count is unsigned, so subtracting 1 from zero would wrap round; with no frames the
        // initial page is read instead. The last frame is enough, because table lines stay on the
        // page from one frame to the next.
        const std::uint64_t count = sequence->GetFrameCount();
        return Division(count > 0 ? sequence->GetFrame(count - 1)->pageText : sequence->GetInitialPage(),
                        "dictionary");
    }

    SilentHost animationHost;
    AnimationSequence* sequence = nullptr; // owned by the course
};

TEST_F(WordTableFramesTest, TwoPairsShareALineUpToTheWidthAndNoFurther)
{
    struct Case
    {
        int width;
        int lines;
        // The first pair of a shared line has no break after it, and the second starts with the
        // four spaces.
        std::string table;
    } const cases[] = {
        {24, 3,
         TableSpan("aa = bb", false) + TableSpan(nbsp4 + "abcde = fghij", true) +
             TableSpan("ccccc = ddddd", false) + TableSpan(nbsp4 + "zz = yy", true)},
        {23, 4,
         TableSpan("aa = bb", true) + TableSpan("abcde = fghij", true) + TableSpan("ccccc = ddddd", true) +
             TableSpan("zz = yy", true)},
    };
    for (const Case& c : cases)
    {
        // A new sequence for each width keeps the frame count to that of one build.
        NewSequence();
        host.charsPerLine = c.width;
        CourseManager::WordMap map = MakeMap(fourPairs);
        EXPECT_EQ(Build(course, map, true), c.lines) << "W " << c.width;
        EXPECT_EQ(Measure(course, map), c.lines) << "W " << c.width << ": both passes agree";
        // Four pairs with four frames each. Measure has run by now with the same sequence in
        // place, so 16 also shows that it added none.
        ASSERT_EQ(sequence->GetFrameCount(), 16u) << "W " << c.width;
        EXPECT_EQ(Table(), c.table) << "W " << c.width;
    }
}

TEST_F(WordTableFramesTest, EachPairShowsTheWordThenItsTranslationThenTheTableLineThenClears)
{
    CourseManager::WordMap map = MakeMap({{"casa", "house"}});
    EXPECT_EQ(Build(course, map, true), 2);
    ASSERT_EQ(sequence->GetFrameCount(), 4u);

    // The pair's four frames are taken in order. Each holds a whole page, so a division that a
    // step does not touch keeps its content: the word still stands there while its translation is
    // spoken.
    const AnimationFrame* word = sequence->GetFrame(0);
    EXPECT_EQ(Division(word->pageText, "learning-words"), LargeSpan("Thistle", "casa"));
    EXPECT_EQ(Division(word->pageText, "native-words"), "");
    EXPECT_EQ(word->spokenText, String(L"casa"));
    EXPECT_EQ(word->spokenLanguage, String(L"Spanish"));
    EXPECT_EQ(word->pauseAfterMs, 700);

    const AnimationFrame* translation = sequence->GetFrame(1);
    EXPECT_EQ(Division(translation->pageText, "learning-words"), LargeSpan("Thistle", "casa"));
    EXPECT_EQ(Division(translation->pageText, "native-words"), LargeSpan("GreenYellow", "house"));
    EXPECT_EQ(translation->spokenText, String(L"house"));
    EXPECT_EQ(translation->spokenLanguage, String(L"English"));
    EXPECT_EQ(translation->pauseAfterMs, 200);

    const AnimationFrame* line = sequence->GetFrame(2);
    EXPECT_EQ(Division(line->pageText, "dictionary"), TableSpan("casa = house", true));
    EXPECT_TRUE(line->spokenText.IsEmpty());
    EXPECT_TRUE(line->muteText.IsEmpty());
    EXPECT_EQ(line->pauseAfterMs, 900);

    const AnimationFrame* cleared = sequence->GetFrame(3);
    // Clearing does not empty the two divisions. It writes a span of the same size with no colour
    // and only a space as text, and it leaves the dictionary division alone, so the table can go
    // on growing.
    const std::string emptySpan = "\r\n<span style=\" font-size:1.25em;\"> </span>";
    EXPECT_EQ(Division(cleared->pageText, "learning-words"), emptySpan);
    EXPECT_EQ(Division(cleared->pageText, "native-words"), emptySpan);
    EXPECT_EQ(Division(cleared->pageText, "dictionary"), TableSpan("casa = house", true));
    EXPECT_TRUE(cleared->spokenText.IsEmpty());
    EXPECT_EQ(cleared->pauseAfterMs, 0);
}

TEST_F(WordTableFramesTest, AlternativesNotesAndMarkupOfTheNativeWords)
{
    // In key order: "<b>" and "casa" share the first line, "nota" (never shown) and "well-known"
    // the second.
    CourseManager::WordMap map =
        MakeMap({{"casa", "house+home"}, {"nota", "{aside}"}, {"<b>", "a&b"}, {"well-known", "x"}});
    EXPECT_EQ(Build(course, map, true, true), 3);
    // The note in braces gets no frames, so three of the four entries give 3 * 4 = 12: frames 0 to
    // 3 for the first, 4 to 7 for casa and 8 to 11 for well-known. That is why 5 below is casa's
    // translation and 8 the word frame of well-known.
    ASSERT_EQ(sequence->GetFrameCount(), 12u) << "three pairs shown";

    const AnimationFrame* markupWord = sequence->GetFrame(0);
    EXPECT_EQ(Division(markupWord->pageText, "learning-words"), LargeSpan("GreenYellow", "&lt;b&gt;"));
    EXPECT_EQ(markupWord->spokenText, String(L"<b>")) << "spoken as written";
    EXPECT_EQ(markupWord->spokenLanguage, String(L"English")) << "the native words' keys are native";
    const AnimationFrame* markupValue = sequence->GetFrame(1);
    EXPECT_EQ(Division(markupValue->pageText, "native-words"), LargeSpan("Thistle", "a&amp;b"));
    EXPECT_EQ(markupValue->spokenText, String(L"a&b"));
    EXPECT_EQ(markupValue->spokenLanguage, String(L"Spanish"));

    // Alternatives stand apart on the page, and are spoken one by one.
    const AnimationFrame* alternatives = sequence->GetFrame(5);
    EXPECT_EQ(Division(alternatives->pageText, "native-words"), LargeSpan("Thistle", "house / home"));
    EXPECT_EQ(alternatives->spokenText, String(L"house, home"));

    const AnimationFrame* hyphenated = sequence->GetFrame(8);
    EXPECT_EQ(hyphenated->spokenText, String(L"well known"));

    // The hidden entry still takes the first place on the second line, so well-known comes as a
    // second pair, with its four spaces and its break, though nothing stands before it.
    EXPECT_EQ(Table(), TableSpan("&lt;b&gt; = a&amp;b", false) +
                           TableSpan(nbsp4 + "casa = house / home", true) +
                           TableSpan(nbsp4 + "well known = x", true));
    EXPECT_EQ(map.GetValue(0), String(L"a&b")) << "the dictionary is left as it was";
}

TEST_F(WordTableFramesTest, AnEmptyTableOrTheMeasuringPassAddsNoFrame)
{
    CourseManager::WordMap map;
    EXPECT_EQ(Build(course, map, true), 1);
    map = MakeMap(fourPairs);
    EXPECT_EQ(Measure(course, map), 3);
    // One check covers both calls above, as both ran with the same sequence in place.
    EXPECT_EQ(sequence->GetFrameCount(), 0u);
}

} // namespace

} // namespace WordTableTestCases
