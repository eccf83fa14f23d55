#include "lessons/animation/AnimationSequence.h"
#include "tests/lessons/course/LessonWordsSupport.h"
#include "tests/support/Bytes.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace ExplanationFramesTestCases
{

namespace
{

using CourseTest::LessonWordsTest;
using Tesk::String;

using Entries = std::vector<std::pair<const char*, const char*>>;

/** The animation is never run here: recording needs nothing of the application. */
class SilentHost : public AnimationHost
{
public:
    Tesk::ThreadPool* GetAnimationPool() override { return nullptr; }
    String GetNativeLanguage() override { return L"English"; }
    Tesk::TTS* GetSpeaker(const String&) override { return nullptr; }
    void ShowCourseHelp() override {}
};

const std::string thistle = "Thistle";
const std::string greenYellow = "GreenYellow";
const char* const blue = "#007EFF";
const char* const red = "#FF0100";

/** A large span without colour, as the rows show plain text; one that opens with a closing mark
    follows the span before it with no blank between. */
std::string Plain(const std::string& text)
{
    if (!text.empty() && std::string(".,?!;:").find(text[0]) != std::string::npos)
        return "<span style=\" font-size:1.25em;\">" + text + "</span>";
    return "\r\n<span style=\" font-size:1.25em;\"> " + text + "</span>";
}

/** A large highlighted span. */
std::string Lit(const std::string& colour, const std::string& text)
{
    return "\r\n<span style=\"background-color:" + colour + "; font-size:1.25em;\"> " + text + "</span>";
}

/** A row with middle highlighted between the plain texts before and after it. */
std::string Cut(const std::string& before, const std::string& colour, const std::string& middle,
                const std::string& after)
{
    return (before.empty() ? "" : Plain(before)) + Lit(colour, middle) + (after.empty() ? "" : Plain(after));
}

/** The fixture lesson page once the section has started: heading set, instructions gone, the
    words list prepended to the table, and the two rows holding top and bottom. */
std::string Page(const std::string& colour, const std::string& top, const std::string& bottom)
{
    return "<html><body>\n<div id=\"fixed-title\"><h3 style=\"color:" + colour +
           ";\">Making sentences from words:</h3></div>\n\n<div id=\"learning-words\">" + top +
           "</div>\n<div id=\"native-words\">" + bottom +
           "</div>\n<br /><div id=\"dictionary\" class=\"dictionary\">\r\n<span "
           "style=\"background-color:white;\" ><b>Words List</b></span><br /></div>\n</body></html>\n";
}

/** One recorded frame: the rows of its page, its speech and its pause. */
struct Golden
{
    std::string top;
    std::string bottom;
    std::string spoken;
    std::string language;
    int pause;
};

/** The content of division id in page; "(none)" without it. */
std::string Division(const std::string& page, const char* id)
{
    const std::size_t at = page.find(std::string("<div id=\"") + id + "\"");
    if (at == std::string::npos)
        return "(none)";
    const std::size_t open = page.find('>', at) + 1;
    return page.substr(open, page.find("</div>", open) - open);
}

class ExplanationFramesTest : public LessonWordsTest
{
protected:
    /** Records one section of the single pair (learning, native) over the dictionary entries
        (learning, native) on page (the fixture lesson page when empty). */
    void Record(const std::string& learning, const std::string& native, const Entries& entries,
                bool nativeOnTop = false, const char* colour = blue, std::string page = std::string())
    {
        if (page.empty())
            page = Tesk::Testing::ReadBytes(VELNORA_TEST_DATA "/lessons/explanation/lesson.htm");
        for (const auto& entry : entries)
            course.GetLessonWords().AddWordPair(String(entry.first), String(entry.second));
        course.ReplaceAnimation(new AnimationSequence(silent, String(page.c_str())));
        CourseManager::WordPairList pairs;
        pairs.Add(CourseManager::WordPair(String(learning.c_str()), String(native.c_str())));
        course.RecordExplanationSection(pairs, nativeOnTop, String(colour));
    }

    std::string PageOf(std::uint64_t frame) const
    {
        return course.GetAnimation()->GetFrame(frame)->pageText.ToStdString();
    }

    void ExpectFrames(const std::vector<Golden>& golden, const char* colour = blue)
    {
        AnimationSequence* sequence = course.GetAnimation();
        ASSERT_EQ(sequence->GetFrameCount(), golden.size());
        for (std::size_t i = 0; i < golden.size(); ++i)
        {
            SCOPED_TRACE("frame " + std::to_string(i));
            const AnimationFrame* frame = sequence->GetFrame(i);
            EXPECT_EQ(frame->pageText.ToStdString(), Page(colour, golden[i].top, golden[i].bottom));
            EXPECT_EQ(frame->spokenText.ToStdString(), golden[i].spoken);
            EXPECT_EQ(frame->spokenLanguage.ToStdString(), golden[i].language);
            EXPECT_EQ(frame->pauseAfterMs, golden[i].pause);
            EXPECT_TRUE(frame->muteText.IsEmpty());
        }
    }

    SilentHost silent;
};

const Entries spanishWords = {{"yo", "I"}, {"como", "eat"}, {"pan", "bread"}};

/** Where a row is lit: the plain text before, the lit text (also what is spoken) and the plain
    text after. */
struct Spot
{
    std::string before;
    std::string lit;
    std::string after;
};

/** One word's turn: its place lit on the top row and spoken, then its translation's lit on the
    bottom row too and spoken, then both rows plain again. A note's turn has no top frame. */
struct Turn
{
    Spot top;
    Spot bottom;
    bool topFrame = true;
};

/** A section of one sentence pair and every frame it records: the opening frames, the turns and
    the closing frames in which each whole sentence is lit and spoken. */
struct SectionCase
{
    const char* name;
    const char* learning;
    const char* native;
    Entries entries;
    std::vector<Turn> turns;
    bool nativeOnTop = false;
    const char* colour = blue;
    const char* shownLearning = nullptr; // as the rows show it; null: as given
    const char* dictionary = nullptr;    // the learning-to-native words recorded; null: not checked
};

void PrintTo(const SectionCase& c, std::ostream* out)
{
    *out << c.name;
}

/** The frames that c records, spelled out. */
std::vector<Golden> FramesOf(const SectionCase& c)
{
    const std::string learning = c.shownLearning != nullptr ? c.shownLearning : c.learning;
    const std::string top = c.nativeOnTop ? c.native : learning;
    const std::string bottom = c.nativeOnTop ? learning : c.native;
    const std::string& topColour = c.nativeOnTop ? greenYellow : thistle;
    const std::string& bottomColour = c.nativeOnTop ? thistle : greenYellow;
    const std::string topLanguage = c.nativeOnTop ? "English" : "Spanish";
    const std::string bottomLanguage = c.nativeOnTop ? "Spanish" : "English";

    std::vector<Golden> frames = {{"", "", "", "", 1200}, {Plain(top), Plain(bottom), "", "", 700}};
    for (const Turn& turn : c.turns)
    {
        const std::string topRow = Cut(turn.top.before, topColour, turn.top.lit, turn.top.after);
        if (turn.topFrame)
            frames.push_back({topRow, Plain(bottom), turn.top.lit, topLanguage, 500});
        frames.push_back({turn.topFrame ? topRow : Plain(top),
                          Cut(turn.bottom.before, bottomColour, turn.bottom.lit, turn.bottom.after),
                          turn.bottom.lit, bottomLanguage, 500});
        frames.push_back({Plain(top), Plain(bottom), "", "", 500});
    }
    frames.push_back({Lit(topColour, top), Plain(bottom), top, topLanguage, 0});
    frames.push_back({Lit(topColour, top), Lit(bottomColour, bottom), bottom, bottomLanguage, 0});
    frames.push_back({Plain(""), Plain(""), "", "", 0});
    return frames;
}

class ExplanationSectionTest : public ExplanationFramesTest, public ::testing::WithParamInterface<SectionCase>
{
};

TEST_P(ExplanationSectionTest, RecordsItsFrames)
{
    const SectionCase& c = GetParam();
    Record(c.learning, c.native, c.entries, c.nativeOnTop, c.colour);
    if (c.dictionary != nullptr)
    {
        ASSERT_EQ(Dump(course.GetLearningToNativeWords()), c.dictionary);
    }
    ExpectFrames(FramesOf(c), c.colour);
}

INSTANTIATE_TEST_SUITE_P(
    Sections, ExplanationSectionTest,
    ::testing::Values(SectionCase{"EachWordIsHighlightedThenItsTranslationAndTheLastLeavesTheFullStopOut",
                                  "Yo como pan.",
                                  "I eat bread.",
                                  spanishWords,
                                  {{{"", "Yo", " como pan."}, {"", "I", " eat bread."}},
                                   {{"Yo ", "como", " pan."}, {"I ", "eat", " bread."}},
                                   {{"Yo como ", "pan", "."}, {"I eat ", "bread", "."}}}},
                      SectionCase{"ARepeatedWordIsHighlightedAtItsSecondOccurrenceTheSecondTime",
                                  "pan y pan",
                                  "bread and bread",
                                  {{"pan", "bread"}, {"y", "and"}},
                                  {{{"", "pan", " y pan"}, {"", "bread", " and bread"}},
                                   {{"pan ", "y", " pan"}, {"bread ", "and", " bread"}},
                                   {{"pan y ", "pan", ""}, {"bread and ", "bread", ""}}}},
                      SectionCase{
                          "ATranslationWithAlternativesMatchesTheNativeWordByItsLowerCasedFirstLetter",
                          "La casa.",
                          "The Home.",
                          {{"la", "the"}, {"casa", "house"}, {"casa", "home"}},
                          {{{"", "La", " casa."}, {"", "The", " Home."}},
                           {{"La ", "casa", "."}, {"The ", "Home", "."}}},
                          false,
                          blue,
                          nullptr,
                          "casa=house+home;la=the;"},
                      // The note's own frame is left out; its empty translation highlights nothing, silently.
                      SectionCase{"ANoteIsNeverShownNorHighlightedAndDoesNotHideTheWordsAfterIt",
                                  "Yo {nota} como.",
                                  "I eat.",
                                  {{"yo", "I"}, {"como", "eat"}},
                                  {{{"", "Yo", "  como."}, {"", "I", " eat."}},
                                   {{}, {"I", "", " eat."}, false},
                                   {{"Yo  ", "como", "."}, {"I ", "eat", "."}}},
                                  false,
                                  blue,
                                  "Yo  como."},
                      SectionCase{"ASingleGlossAtTheVeryStartIsFoundAtPositionZero",
                                  "Hola",
                                  "Hello",
                                  {{"hola", "hello"}},
                                  {{{"", "Hola", ""}, {"", "Hello", ""}}}},
                      SectionCase{"TheNativeSentenceOnTopIsCutWithTheNativeDictionaryAndSpokenFirst",
                                  "Yo como pan.",
                                  "I eat bread.",
                                  spanishWords,
                                  {{{"", "I", " eat bread."}, {"", "Yo", " como pan."}},
                                   {{"I ", "eat", " bread."}, {"Yo ", "como", " pan."}},
                                   {{"I eat ", "bread", "."}, {"Yo como ", "pan", "."}}},
                                  true,
                                  red}),
    [](const ::testing::TestParamInfo<SectionCase>& tested) { return std::string(tested.param.name); });

TEST_F(ExplanationFramesTest, ANoteOnTopGetsAnUnchangedFrameOnlyWithTheNativeSentenceOnTop)
{
    // Two glosses, the second a note: in the first section it has no frame of its own.
    Record("Yo {nota}", "I {note}", {{"yo", "I"}});
    EXPECT_EQ(course.GetAnimation()->GetFrameCount(), 2u + 3u + 2u + 3u);
    Record("Yo {nota}", "I {note}", {}, true);
    AnimationSequence* sequence = course.GetAnimation();
    ASSERT_EQ(sequence->GetFrameCount(), 2u + 3u + 3u + 3u);
    // The note's frame copies the reset frame before it.
    EXPECT_EQ(PageOf(5), PageOf(4));
    EXPECT_TRUE(sequence->GetFrame(5)->spokenText.IsEmpty());
}

TEST_F(ExplanationFramesTest, TheSentencesAreShownAndSpokenAsTheTopicsFiltersWriteThem)
{
    Select(1); // "de el" becomes "del", "of the" becomes "of"
    Record("de el", "of the", {});
    AnimationSequence* sequence = course.GetAnimation();
    ASSERT_EQ(sequence->GetFrameCount(), 2u + 2u * 3u + 3u);
    EXPECT_EQ(Division(PageOf(1), "learning-words"), Plain("del"));
    EXPECT_EQ(Division(PageOf(1), "native-words"), Plain("of"));
    // The words the filter joined are no longer there to light: no frame shows "de" or "el" lit.
    for (std::uint64_t i = 0; i < sequence->GetFrameCount(); ++i)
        EXPECT_EQ(PageOf(i).find("de el"), std::string::npos) << "frame " << i;
    EXPECT_EQ(sequence->GetFrame(8)->spokenText.ToStdString(), "del");
    EXPECT_EQ(sequence->GetFrame(9)->spokenText.ToStdString(), "of");
    EXPECT_EQ(Division(PageOf(9), "native-words"), Lit(greenYellow, "of"));
}

TEST_F(ExplanationFramesTest, TheSectionsPairsFollowOneAnotherEachCutAfresh)
{
    CourseManager::WordPairList pairs;
    pairs.Add(CourseManager::WordPair(String(L"Hola"), String(L"Hello")));
    pairs.Add(CourseManager::WordPair(String(L"Yo como pan."), String(L"I eat bread.")));
    course.RecordExplanationSection(pairs, false, String(blue)); // no animation yet: nothing to record into
    EXPECT_EQ(course.GetAnimation(), nullptr);

    for (const auto& entry : spanishWords)
        course.GetLessonWords().AddWordPair(String(entry.first), String(entry.second));
    course.GetLessonWords().AddWordPair(String(L"hola"), String(L"hello"));
    const std::string page = Tesk::Testing::ReadBytes(VELNORA_TEST_DATA "/lessons/explanation/lesson.htm");
    course.ReplaceAnimation(new AnimationSequence(silent, String(page.c_str())));
    course.RecordExplanationSection(pairs, false, String(blue));
    AnimationSequence* sequence = course.GetAnimation();
    ASSERT_EQ(sequence->GetFrameCount(), 1u + 7u + 13u);
    EXPECT_EQ(PageOf(7), Page(blue, Plain(""), Plain("")));
    EXPECT_EQ(PageOf(8), Page(blue, Plain("Yo como pan."), Plain("I eat bread.")));
    EXPECT_EQ(sequence->GetFrame(8)->pauseAfterMs, 700);
    EXPECT_EQ(PageOf(10),
              Page(blue, Cut("", thistle, "Yo", " como pan."), Cut("", greenYellow, "I", " eat bread.")));
    EXPECT_EQ(PageOf(16),
              Page(blue, Cut("Yo como ", thistle, "pan", "."), Cut("I eat ", greenYellow, "bread", ".")));
}

TEST_F(ExplanationFramesTest, BadInputRecordsWithoutErrorAndNeverReachesOutsideTheSentence)
{
    struct Check
    {
        std::uint64_t frame;
        std::string top;
        std::string bottom;
        const char* spoken; // null: not checked
    };
    struct Case
    {
        const char* name;
        const char* learning;
        const char* native;
        Entries entries;
        std::uint64_t frames;
        std::vector<Check> checks;
        const char* page; // null: the fixture lesson page
    };
    const std::string yo = Plain("Yo ");
    const Case cases[] = {
        {"empty texts",
         "",
         "",
         {},
         5,
         {{1, Plain(""), Plain(""), ""},
          {2, Lit(thistle, ""), Plain(""), ""},
          {3, Lit(thistle, ""), Lit(greenYellow, ""), ""}},
         nullptr},
        {"lone marks",
         "\xC2\xBF",
         "?",
         {},
         8,
         {{2, Lit(thistle, "\xC2\xBF"), Plain("?"), "\xC2\xBF"},
          {3, Lit(thistle, "\xC2\xBF"), Cut("", greenYellow, "", "?"), ""}},
         nullptr},
        // A translation found nowhere is lit nowhere: whatever stands at the start is another word.
        {"translation found nowhere",
         "Gato",
         "A dog",
         {{"gato", "cat"}},
         8,
         {{3, Lit(thistle, "Gato"), Plain("A dog"), ""}},
         nullptr},
        {"translation longer than the sentence",
         "Negro",
         "No",
         {{"negro", "blackest"}},
         8,
         {{3, Lit(thistle, "Negro"), Plain("No"), ""}},
         nullptr},
        // The rest of the text goes with the open note; "como" is then found nowhere.
        {"open brace",
         "Yo {nota como",
         "I eat",
         {{"yo", "I"}, {"como", "eat"}},
         13,
         {{1, yo, Plain("I eat"), ""},
          {7, yo, Plain("I eat"), ""},
          {10, Lit(thistle, "Yo "), Plain("I eat"), "Yo "}},
         nullptr},
        {"markup in the sentence",
         "pan & <vino>",
         "bread & wine",
         {{"pan", "bread"}, {"<vino>", "wine"}},
         14,
         {{1, Plain("pan &amp; &lt;vino&gt;"), Plain("bread &amp; wine"), ""},
          {8, Cut("pan &amp; ", thistle, "&lt;vino&gt;", ""), Plain("bread &amp; wine"), "<vino>"},
          {11, Lit(thistle, "pan &amp; &lt;vino&gt;"), Plain("bread &amp; wine"), "pan & <vino>"}},
         nullptr},
        // A translation found nowhere lights and says nothing, and what stands at 0 is not
        // blanked: "eat" is still found.
        {"found nowhere before a word that is there",
         "Gato come",
         "I eat",
         {{"gato", "carnivore"}, {"come", "eat"}},
         11,
         {{3, Lit(thistle, "Gato") + Plain(" come"), Plain("I eat"), ""},
          {6, Cut("Gato ", thistle, "come", ""), Cut("I ", greenYellow, "eat", ""), "eat"}},
         nullptr},
        // "x{y} " is not in the shown "x z": found nowhere, it is lit nowhere, and nothing is said.
        {"phrase not found at the start",
         "x{y} z",
         "w",
         {},
         11,
         {{2, Plain("x z"), Plain("w"), ""}},
         nullptr},
        {"page without rows",
         "Yo como pan.",
         "I eat bread.",
         spanishWords,
         14,
         {},
         "<html><body><p>No rows.</p><div id=\"instructions\">open</body></html>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        course.GetLearningToNativeWords().RemoveAll();
        course.GetNativeToLearningWords().RemoveAll();
        Record(c.learning, c.native, c.entries, false, blue, c.page == nullptr ? std::string() : c.page);
        AnimationSequence* sequence = course.GetAnimation();
        ASSERT_EQ(sequence->GetFrameCount(), c.frames);
        for (const Check& check : c.checks)
        {
            SCOPED_TRACE("frame " + std::to_string(check.frame));
            EXPECT_EQ(Division(PageOf(check.frame), "learning-words"), check.top);
            EXPECT_EQ(Division(PageOf(check.frame), "native-words"), check.bottom);
            if (check.spoken != nullptr)
            {
                EXPECT_EQ(sequence->GetFrame(check.frame)->spokenText.ToStdString(), check.spoken);
            }
        }
        if (c.page == nullptr)
            continue;
        for (std::uint64_t i = 0; i < c.frames; ++i)
            EXPECT_EQ(PageOf(i), c.page) << "frame " << i;
    }
}

} // namespace

} // namespace ExplanationFramesTestCases
