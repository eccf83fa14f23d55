/*
 * Records word lists, fixed words and practice sentences through a course and checks the frames
 * that result: page markup, pauses and speech. The fixture gives the course a fresh sequence built
 * from a lesson page; a test then fills the course's word maps or builds a list, calls a Record
 * method and reads the frames by index. One group of helpers cuts a division, a label or a height
 * out of a frame's page, and another builds the exact markup expected there. Words have to be in
 * the maps before recording, and successive recordings append to the same sequence, so later
 * sections are found by offset.
 */
#include "core/text/Translate.h"
#include "lessons/animation/AnimationSequence.h"
#include "tests/lessons/course/LessonWordsSupport.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace WordListFramesTestCases
{

namespace
{

using CourseTest::LessonWordsTest;
using Tesk::String;

/** The animation is never run here: recording needs nothing of the application. */
class SilentHost : public AnimationHost
{
public:
    Tesk::ThreadPool* GetAnimationPool() override { return nullptr; }
    String GetNativeLanguage() override { return L"English"; }
    Tesk::TTS* GetSpeaker(const String&) override { return nullptr; }
    void ShowCourseHelp() override {}
};

// A file that can't be opened gives an empty string instead of an error, which is why SetUp
// asserts that the page isn't empty. Binary mode leaves "\r\n" as it stands in the file.
std::string ReadFixture(const char* name)
{
    std::ifstream in(std::string(VELNORA_TEST_DATA "/lessons/frames/") + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/** The content of division id in page; "(none)" without it. */
std::string Division(const String& page, const char* id)
{
    // The closing quote is part of the search, so an id that merely starts with the wanted one
    // doesn't match. The content begins after the tag's own '>', whatever other attributes stand
    // before it.
    const std::string text = page.ToStdString();
    const std::size_t at = text.find(std::string("<div id=\"") + id + "\"");
    if (at == std::string::npos)
        return "(none)";
    const std::size_t open = text.find('>', at) + 1;
    // The content runs to the first "</div>", so this suits divisions that hold no inner division.
    // Without a closing tag the count is larger than what is left and substr takes the rest of the
    // page.
    return text.substr(open, text.find("</div>", open) - open);
}

/** The label of the practice form's button; "(no form)" without the form. */
std::string PracticeLabel(const String& page)
{
    const std::string text = page.ToStdString();
    const std::size_t form = text.find("<form id=\"form_2\"");
    if (form == std::string::npos)
        return "(no form)";
    // The search starts at the form, so a similar attribute earlier on the page isn't taken. The
    // label ends at the next quote, which works because quotes within a label are expected as
    // &quot;: "Otra &quot;frase&quot;" is read whole.
    const std::string marker = "autocorrect=\"off\" value=\"";
    const std::size_t at = text.find(marker, form) + marker.size();
    return text.substr(at, text.find('"', at) - at);
}

/** The height the page's table rule gives, "(none)" without one. */
std::string TableHeight(const String& page)
{
    const std::string text = page.ToStdString();
    const std::size_t rule = text.find("div.dictionary {");
    if (rule == std::string::npos)
        return "(none)";
    // The 7 is the length of "height:", and the 2 added below keeps the unit: from "height:92px;"
    // the result is "92px".
    const std::size_t at = text.find("height:", rule) + 7;
    return text.substr(at, text.find("px", at) + 2 - at);
}

// With an empty colour the style has no background part but keeps the space before font-size.
// Pages are compared character by character, so that space and the one before the text both count.
std::string LargeSpan(const std::string& colour, const std::string& text)
{
    return "\r\n<span style=\"" + (colour.empty() ? "" : "background-color:" + colour + ";") +
           " font-size:1.25em;\"> " + text + "</span>";
}

// What a cleared row or an emptied table holds: not nothing, but a span with a single space in it.
// Tests tell this apart from "", which is a division that the section hasn't written to.
const std::string emptySpan = LargeSpan("", "");

/** A fixed word's table entry as the section puts it in front of the table. */
std::string FixedEntry(const std::string& text, bool lineBreak)
{
    return "\r\n<span style=\"background-color:white;\" >" + text + "</span>" + (lineBreak ? "<br />" : "");
}

// The space stands after the tag here and inside it in FixedEntry, so the two helpers can't
// replace each other. lineBreak is true for the entry that ends a line, be it the second of two or
// the last one left alone.
std::string TableLine(const std::string& text, bool lineBreak)
{
    return "\r\n<span style=\"background-color:white;\"> " + text + "</span>" + (lineBreak ? "<br />" : "");
}

// The colour given to a Record method has to come back in its heading, so each heading constant
// below repeats the value of the colour with the same name. Change them together.
const String red(L"#FF0100");
const String blue(L"#007EFF");
const std::string redHeading = "<h3 style=\"color:#FF0100;\">";
const std::string blueHeading = "<h3 style=\"color:#007EFF;\">";

/** One line per frame: its kind, pause, and what it speaks in which language. */
std::string Describe(const AnimationFrame* frame)
{
    std::string kind = "frame";
    if (dynamic_cast<const SkipFrame*>(frame) != nullptr)
        kind = "skip";
    else if (dynamic_cast<const PauseFrame*>(frame) != nullptr)
        kind = "pause";
    // A spoken frame gives for example "frame 700 casa/Spanish". A frame without spoken text, or
    // with a mute text, ends after its pause, so "frame 200" in an expected list also states that
    // nothing is heard.
    std::string line = kind + " " + std::to_string(frame->pauseAfterMs);
    if (!frame->spokenText.IsEmpty() && frame->muteText.IsEmpty())
        line += " " + frame->spokenText.ToStdString() + "/" + frame->spokenLanguage.ToStdString();
    return line;
}

// Holds what the tests share: the page read from disk, the host, and a plain pointer to the
// sequence now installed in the course.
class WordListFramesTest : public LessonWordsTest
{
protected:
    void SetUp() override
    {
        LessonWordsTest::SetUp();
        lessonPage = ReadFixture("lesson_page.htm");
        ASSERT_FALSE(lessonPage.empty());
        NewSequence(lessonPage);
    }

    // One test installs a map that lives on its own stack. Setting null here keeps later tests
    // from using that map and gives them the English labels they expect.
    void TearDown() override { Tesk::UseTranslations(nullptr); }

    // The course takes the new sequence over, so a frame pointer obtained from the one before must
    // not be used after this call.
    void NewSequence(const std::string& page)
    {
        sequence = new AnimationSequence(animationHost, String(page.c_str()));
        course.ReplaceAnimation(sequence);
    }

    // The first of each pair is the word in the language being learned, the second its
    // translation. A '+' in a translation separates alternatives: "a+an" is shown as "a / an" and
    // spoken as "a, an". Calls add to what the map already holds.
    void Learning(std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        for (const auto& entry : entries)
            course.GetLearningToNativeWords().Add(String(entry.first), String(entry.second));
    }
    void Native(std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        for (const auto& entry : entries)
            course.GetNativeToLearningWords().Add(String(entry.first), String(entry.second));
    }

    // Static so that the captureless lambdas in the bad input table can call it. The learning
    // sentence comes first and the native one second, whichever of the two a practice asks.
    static CourseManager::WordPairList Pairs(std::initializer_list<std::pair<const char*, const char*>> pairs)
    {
        CourseManager::WordPairList list;
        for (const auto& pair : pairs)
            list.Add(CourseManager::WordPair(String(pair.first), String(pair.second)));
        return list;
    }

    const AnimationFrame* Frame(std::uint64_t i) const { return sequence->GetFrame(i); }
    // Needs at least one frame: the count is unsigned, so with an empty sequence the subtraction
    // would wrap to a huge index.
    const AnimationFrame* Last() const { return sequence->GetFrame(sequence->GetFrameCount() - 1); }

    std::vector<std::string> Described() const
    {
        std::vector<std::string> lines;
        for (std::uint64_t i = 0; i < sequence->GetFrameCount(); ++i)
            lines.push_back(Describe(Frame(i)));
        return lines;
    }

    std::string lessonPage;
    SilentHost animationHost;
    AnimationSequence* sequence = nullptr; // owned by the course
};

//==============================================================================
TEST_F(WordListFramesTest, TheTableHeightIsEighteenPixelsALinePlusTwenty)
{
    // The height is 18 * lines + 20, so 4 gives 92, 2 gives 56 and 1 gives 38. Everything between
    // the rule's brace and the first "px" is replaced, whatever it was: in the third case the
    // margin goes and the old height stays behind it. Only the first rule changes, and without a
    // rule or a later "px" the page stays as it is.
    struct Case
    {
        const char* name;
        const char* page;
        int lines;
        const char* result;
    } const cases[] = {
        {"three lines, result 4", "div.dictionary {\r\n\theight: 260px;\r\n}", 4,
         "div.dictionary {\r\n  height:92px;\r\n}"},
        {"empty dictionary, result 1", "x div.dictionary {height:7px} div.dictionary {9px}", 1,
         "x div.dictionary {\r\n  height:38px} div.dictionary {9px}"},
        {"the first px after the rule", "a 5px; div.dictionary { margin: 1px; height: 3px }", 2,
         "a 5px; div.dictionary {\r\n  height:56px; height: 3px }"},
        {"no rule", "div.other { height: 260px; }", 4, "div.other { height: 260px; }"},
        {"no px after the rule", "height: 3px; div.dictionary { height: 3em; }", 4,
         "height: 3px; div.dictionary { height: 3em; }"},
    };
    for (const Case& c : cases)
    {
        String page(c.page);
        // The page is changed in place, so each case works on its own copy.
        CourseManager::SetTableHeight(page, c.lines);
        EXPECT_EQ(page.ToStdString(), c.result) << c.name;
    }
}

TEST_F(WordListFramesTest, TopicWordsMeasureTheTableThenShowEachPairOnTheLearningSide)
{
    // Width 80: two lines of two and one of one, result 4.
    Learning({{"casa", "house"}, {"gato", "cat"}, {"perro", "dog"}, {"sol", "sun"}, {"mar", "sea"}});
    // The measured result is one more than the number of lines: three lines give 4, and 18 * 4 +
    // 20 is the 92px checked below.
    course.RecordTopicWords(red);

    ASSERT_EQ(sequence->GetFrameCount(), 22u) << "heading, four frames for each of five pairs, skip";
    const AnimationFrame* heading = Frame(0);
    EXPECT_EQ(Division(heading->pageText, "fixed-title"), redHeading + "The words used in this topic:</h3>");
    EXPECT_EQ(TableHeight(heading->pageText), "92px");
    EXPECT_EQ(heading->pauseAfterMs, 1200);
    EXPECT_TRUE(heading->spokenText.IsEmpty());

    // The map orders its keys: casa, gato, mar, perro, sol.
    EXPECT_EQ(Describe(Frame(1)), "frame 700 casa/Spanish");
    EXPECT_EQ(Describe(Frame(2)), "frame 200 house/English");
    // The background goes with the language, not with the row: Thistle for the learning language,
    // GreenYellow for the native one. When the native word is asked first, the same row turns
    // GreenYellow.
    EXPECT_EQ(Division(Frame(1)->pageText, "learning-words"), LargeSpan("Thistle", "casa"));
    EXPECT_EQ(Describe(Last()), "skip 0");
    EXPECT_EQ(TableHeight(Last()->pageText), "92px") << "every later frame keeps the height";
    // New lines are added behind what the table held. Two entries share a line: the first has no
    // break, the second is set off by four hard spaces and ends the line. "sol" has no partner, so
    // it ends its line itself.
    EXPECT_EQ(Division(Last()->pageText, "dictionary"),
              "old = table" + TableLine("casa = house", false) +
                  TableLine("&nbsp;&nbsp;&nbsp;&nbsp;gato = cat", true) + TableLine("mar = sea", false) +
                  TableLine("&nbsp;&nbsp;&nbsp;&nbsp;perro = dog", true) + TableLine("sol = sun", true));
}

TEST_F(WordListFramesTest, NativeWordsStartAgainFromTheLessonPageWithTheNativeWordsFirst)
{
    // The practice before has put its form and a sentence on the page.
    course.RecordPractice(Pairs({{"Hola.", "Hello."}}), false, blue, nullptr);
    // Without this check the later "(no form)" would prove nothing, since it would also hold if
    // the practice had never put a form on the page.
    ASSERT_NE(PracticeLabel(Last()->pageText), "(no form)");
    // The section appends to the practice's frames, so its own frames are counted from here: the
    // heading at 0, "cat" at 1 to 4, "house" at 5 to 8 and the skip at 9.
    const std::uint64_t before = sequence->GetFrameCount();

    Native({{"house", "casa+hogar"}, {"cat", "gato"}});
    course.RecordNativeWords(blue);

    ASSERT_EQ(sequence->GetFrameCount() - before, 10u) << "heading, two pairs of four, skip";
    const AnimationFrame* heading = Frame(before);
    EXPECT_EQ(PracticeLabel(heading->pageText), "(no form)");
    EXPECT_EQ(Division(heading->pageText, "fixed-title"), blueHeading + "Native language words used:</h3>");
    EXPECT_EQ(Division(heading->pageText, "instructions"),
              Division(String(lessonPage.c_str()), "instructions"));
    // Truly empty, not the blank span that a cleared row has: the practice wrote to this row, so
    // an empty division shows that the page was taken anew instead of being cleaned up.
    EXPECT_EQ(Division(heading->pageText, "learning-words"), "");
    EXPECT_EQ(TableHeight(heading->pageText), "56px") << "one shared line, result 2";
    EXPECT_EQ(heading->pauseAfterMs, 1200);

    EXPECT_EQ(Describe(Frame(before + 1)), "frame 700 cat/English");
    EXPECT_EQ(Division(Frame(before + 1)->pageText, "learning-words"), LargeSpan("GreenYellow", "cat"));
    EXPECT_EQ(Describe(Frame(before + 2)), "frame 200 gato/Spanish");
    EXPECT_EQ(Division(Frame(before + 2)->pageText, "native-words"), LargeSpan("Thistle", "gato"));
    // The '+' of "casa+hogar" becomes a comma for speech, while the table below shows the same
    // alternatives with a slash.
    EXPECT_EQ(Describe(Frame(before + 6)), "frame 200 casa, hogar/Spanish");
    EXPECT_EQ(Division(Last()->pageText, "dictionary"),
              "old = table" + TableLine("cat = gato", false) +
                  TableLine("&nbsp;&nbsp;&nbsp;&nbsp;house = casa / hogar", true));
}

TEST_F(WordListFramesTest, AnEmptyDictionaryGivesTheSmallestTableAndOnlyTheHeadingAndSkip)
{
    // No words were added, so the measured result is 1 and the height 18 + 20 = 38.
    course.RecordNativeWords(red);
    ASSERT_EQ(sequence->GetFrameCount(), 2u);
    EXPECT_EQ(TableHeight(Frame(0)->pageText), "38px");
    EXPECT_EQ(Division(Frame(0)->pageText, "fixed-title"), redHeading + "Native language words used:</h3>");
    EXPECT_EQ(Describe(Frame(1)), "skip 0");
}

//==============================================================================
TEST_F(WordListFramesTest, FixedWordsGoOneByOneToTheFrontOfAnEmptiedTable)
{
    Learning({{"el", "the"}, {"la", "the"}, {"yo", "I"}});
    // The words are added in reverse on purpose: the frames below come in the order el, la, yo, so
    // the recording follows the sorted words and not the order of adding.
    CourseManager::FixedWordList words;
    for (const wchar_t* word : {L"yo", L"la", L"el"})
        words.Add(String(word));

    // The table's content from before it was emptied is returned. The first practice can take it
    // as its last argument to put the table back.
    const String saved = course.RecordFixedWords(words, red);
    EXPECT_EQ(saved, String(L"old = table"));

    // After the heading each word takes three frames: the word, its translation, and a 200 ms
    // frame in which the entry is in the table. A further frame with no pause clears the rows,
    // except after the second word. A 2000 ms frame and the skip end the section.
    EXPECT_EQ(Described(),
              (std::vector<std::string>{
                  "frame 1200", "frame 150 el/Spanish", "frame 150 the/English", "frame 200", "frame 0",
                  "frame 150 la/Spanish", "frame 150 the/English", "frame 200", "frame 150 yo/Spanish",
                  "frame 150 I/English", "frame 200", "frame 0", "frame 2000", "skip 0"}));

    const AnimationFrame* heading = Frame(0);
    EXPECT_EQ(Division(heading->pageText, "fixed-title"), redHeading + "Words used in every sentence:</h3>");
    EXPECT_EQ(Division(heading->pageText, "dictionary"), emptySpan);

    // Rows after each word: emptied after "el" and "yo", kept after "la".
    EXPECT_EQ(Division(Frame(4)->pageText, "learning-words"), emptySpan);
    EXPECT_EQ(Division(Frame(7)->pageText, "learning-words"), LargeSpan("Thistle", "la"));
    EXPECT_EQ(Division(Frame(7)->pageText, "native-words"), LargeSpan("GreenYellow", "the"));
    // Nothing was cleared after "la", so while "yo" is already in the upper row the lower one
    // still shows the translation of "la".
    EXPECT_EQ(Division(Frame(8)->pageText, "native-words"), LargeSpan("GreenYellow", "the"))
        << "the next word replaces only its own row";
    EXPECT_EQ(Division(Frame(11)->pageText, "native-words"), emptySpan);

    EXPECT_EQ(Division(Frame(3)->pageText, "dictionary"), FixedEntry("el = the", false) + emptySpan);
    // The newest entry stands first, so the list reads backwards. The second word carries six hard
    // spaces and the line break, and so would a fourth. The blank span left by emptying the table
    // stays at the very end.
    const std::string table = FixedEntry("yo = I", false) +
                              FixedEntry("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;la = the", true) +
                              FixedEntry("el = the", false) + emptySpan;
    EXPECT_EQ(Division(Last()->pageText, "dictionary"), table);
    EXPECT_EQ(Division(Frame(12)->pageText, "dictionary"), table);
}

TEST_F(WordListFramesTest, FixedWordsAreEscapedOnThePageAndOnlyTheSecondKeepsTheRows)
{
    Learning({{"a&b", "<x>"}, {"c", "d"}, {"e", "f"}, {"g", "h"}});
    CourseManager::FixedWordList words;
    for (const wchar_t* word : {L"a&b", L"c", L"e", L"g"})
        words.Add(String(word));
    course.RecordFixedWords(words, blue);

    // Speech gets the raw words, such as "a&b" and "<x>", while the page checks below expect them
    // escaped. The fourth word is followed by a clearing frame again, so the exception is the
    // second word and not every even one.
    EXPECT_EQ(Described(),
              (std::vector<std::string>{"frame 1200", "frame 150 a&b/Spanish", "frame 150 <x>/English",
                                        "frame 200", "frame 0", "frame 150 c/Spanish", "frame 150 d/English",
                                        "frame 200", "frame 150 e/Spanish", "frame 150 f/English",
                                        "frame 200", "frame 0", "frame 150 g/Spanish", "frame 150 h/English",
                                        "frame 200", "frame 0", "frame 2000", "skip 0"}));
    EXPECT_EQ(Division(Frame(0)->pageText, "fixed-title"),
              blueHeading + "Words used in every sentence:</h3>");
    EXPECT_EQ(Division(Frame(1)->pageText, "learning-words"), LargeSpan("Thistle", "a&amp;b"));
    EXPECT_EQ(Division(Frame(2)->pageText, "native-words"), LargeSpan("GreenYellow", "&lt;x&gt;"));
    const std::string six = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
    // With four words both the second and the fourth are indented and end with a break, while the
    // first and third have neither.
    EXPECT_EQ(Division(Last()->pageText, "dictionary"),
              FixedEntry(six + "g = h", true) + FixedEntry("e = f", false) + FixedEntry(six + "c = d", true) +
                  FixedEntry("a&amp;b = &lt;x&gt;", false) + emptySpan);
}

TEST_F(WordListFramesTest, AFixedWordsAlternativesStandApartAndAreSpokenOneByOneAsInTheTables)
{
    Learning({{"een", "a+an"}});
    CourseManager::FixedWordList words;
    words.Add(String(L"een"));
    course.RecordFixedWords(words, red);

    EXPECT_EQ(Described()[2], "frame 150 a, an/English");
    // A single word is the first of its line, so its table entry has neither indent nor break,
    // even though nothing follows it.
    EXPECT_EQ(Division(Frame(2)->pageText, "native-words"), LargeSpan("GreenYellow", "a / an"));
    EXPECT_EQ(Division(Last()->pageText, "dictionary"), FixedEntry("een = a / an", false) + emptySpan);
}

TEST_F(WordListFramesTest, TheFirstPracticeBringsTheSavedTableBack)
{
    // Without pairs a practice records just its heading and a skip. That is why the next two calls
    // begin at frames 2 and 4.
    course.RecordPractice(Pairs({}), false, blue, nullptr);
    EXPECT_EQ(Division(Frame(0)->pageText, "dictionary"), "old = table") << "no fixed words: the table stays";

    // The saved text is page markup, so its tags must come back unescaped. The one change is the
    // hyphen, which turns into a space.
    const String saved(L"<b>well-known</b> = x");
    course.RecordPractice(Pairs({}), false, red, &saved);
    const AnimationFrame* start = Frame(2);
    // The table is emptied first and the saved text then added as one line, so the blank span
    // stands in front and the former content is gone.
    EXPECT_EQ(Division(start->pageText, "dictionary"), emptySpan + TableLine("<b>well known</b> = x", false));
    EXPECT_EQ(Division(start->pageText, "fixed-title"), redHeading + "Now try to translate:</h3>");

    // The saved text is passed once more, yet the table must not gain a second copy of it: with
    // the flag set, the argument has no effect.
    course.RecordPractice(Pairs({}), true, blue, &saved);
    EXPECT_EQ(Division(Frame(4)->pageText, "dictionary"), Division(start->pageText, "dictionary"))
        << "the second practice leaves the table as it found it";
}

//==============================================================================
TEST_F(WordListFramesTest, PracticeAsksWaitsAnswersAndWaitsWithTheButtonLabelFollowing)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> translations;
        std::string ask; // the button's label in the page
        std::string next;
    } const cases[] = {
        {"English", {}, "Get Answer", "Next Sentence"},
        {"translated, with markup in the labels",
         {{"Get Answer", "Respuesta <ya>"},
          {"Next Sentence", "Otra \"frase\" & más"},
          {"Now try to translate", "Traduce & di"}},
         "Respuesta &lt;ya&gt;",
         "Otra &quot;frase&quot; &amp; más"},
    };
    // The pairs are dealt out by index: even ones to the first practice, odd ones to the second.
    // The braces hold a note that is neither shown nor spoken, and the third pair has characters
    // that need escaping on the page but not in speech.
    const CourseManager::WordPairList pairs = Pairs({{"Yo como pan.", "I eat bread."},
                                                     {"{nota}Tú bebes.", "You drink."},
                                                     {"Él <lee>.", "He & she read."}});
    for (const Case& c : cases)
    {
        // The map has to stay alive while it is installed. It covers both recordings and the
        // MakePracticeForm call further down, which builds its label from the current translation.
        Tesk::Map<String, String> dictionary;
        for (const auto& entry : c.translations)
            dictionary.Add(String(entry.first), String(entry.second));
        Tesk::UseTranslations(&dictionary);
        NewSequence(lessonPage);

        course.RecordPractice(pairs, false, blue, nullptr);
        const std::uint64_t firstEnd = sequence->GetFrameCount();
        // Appends to the same sequence: its heading is frame 12, the question 13, the answer 15,
        // the clearing frame 17 and the skip 18.
        course.RecordPractice(pairs, true, red, nullptr);

        // The first practice asks pairs 0 and 2 aloud and shows their answers; the second shows
        // pair 1 and speaks its answer, the learning sentence without its note.
        EXPECT_EQ(Described(), (std::vector<std::string>{
                                   "frame 1200", "frame 0 Yo como pan./Spanish", "pause 0", "frame 0",
                                   "pause 0", "frame 0", "frame 0 Él <lee>./Spanish", "pause 0", "frame 0",
                                   "pause 0", "frame 0", "skip 0", "frame 1200", "frame 0", "pause 0",
                                   "frame 0 Tú bebes./Spanish", "pause 0", "frame 0", "skip 0"}))
            << c.name;
        ASSERT_EQ(firstEnd, 12u) << c.name;

        // One label per frame of the first practice. It changes in the frame that shows the answer
        // (3 and 8), stays through the following wait and clearing frame, and returns to the first
        // label only when the next question appears (6). After the last answer it is never set
        // back.
        const std::vector<std::string> labels = {c.ask, c.ask, c.ask,  c.next, c.next, c.next,
                                                 c.ask, c.ask, c.next, c.next, c.next, c.next};
        for (std::uint64_t i = 0; i < labels.size(); ++i)
            EXPECT_EQ(PracticeLabel(Frame(i)->pageText), labels[i]) << c.name << ", frame " << i;
        EXPECT_EQ(PracticeLabel(Frame(13)->pageText), c.ask) << c.name;
        EXPECT_EQ(PracticeLabel(Frame(15)->pageText), c.next) << c.name;

        // The heading frame already carries the form, so the button is there before the first
        // question is asked.
        const std::string start = Frame(0)->pageText.ToStdString();
        const std::string form =
            "<form id=\"form_2\" method=\"get\" action=\"http://coursehandler_placeholder.htm\">\r\n"
            "<input type=\"hidden\" name=\"src\" value=\"course.htm\" />\r\n"
            "<input class=\"roundbutton\" type=\"submit\" name=\"Decision\" autocorrect=\"off\" "
            "value=\"" +
            c.ask + "\" />\r\n</form> \r\n";
        EXPECT_EQ(CourseManager::MakePracticeForm().ToStdString(), form) << c.name;
        EXPECT_NE(start.find("\r\n" + form + "<br /><div id=\"dictionary\""), std::string::npos)
            << c.name << ": the form goes right before the table";
        // Looks for a second "form_2" behind the first one; finding none shows that the form was
        // put in once.
        EXPECT_EQ(start.find("form_2", start.find("form_2") + 1), std::string::npos)
            << c.name << ": one form";
        // The text is looked up without its colon, which is added after translating, so a
        // translation must not bring its own.
        const std::string title = c.translations.empty() ? "Now try to translate" : "Traduce &amp; di";
        EXPECT_EQ(Division(Frame(0)->pageText, "fixed-title"), blueHeading + title + ":</h3>") << c.name;
        EXPECT_EQ(Division(Frame(12)->pageText, "fixed-title"), redHeading + title + ":</h3>") << c.name;
    }

    // What the rows show, from the last run: escaped, the note gone, cleared after each answer.
    EXPECT_EQ(Division(Frame(1)->pageText, "learning-words"), LargeSpan("Thistle", "Yo como pan."));
    EXPECT_EQ(Division(Frame(3)->pageText, "native-words"), LargeSpan("GreenYellow", "I eat bread."));
    EXPECT_TRUE(Frame(3)->spokenText.IsEmpty()) << "the native answer is shown, not spoken";
    EXPECT_EQ(Division(Frame(6)->pageText, "learning-words"), LargeSpan("Thistle", "Él &lt;lee&gt;."));
    EXPECT_EQ(Division(Frame(8)->pageText, "native-words"), LargeSpan("GreenYellow", "He &amp; she read."));
    // Both rows are cleared together once an answer has had its wait, so the next question starts
    // with no trace of the last pair.
    EXPECT_EQ(Division(Frame(5)->pageText, "learning-words"), emptySpan);
    EXPECT_EQ(Division(Frame(5)->pageText, "native-words"), emptySpan);
    EXPECT_EQ(Division(Frame(13)->pageText, "learning-words"), LargeSpan("GreenYellow", "You drink."));
    EXPECT_TRUE(Frame(13)->spokenText.IsEmpty()) << "the native question is shown, not spoken";
    EXPECT_EQ(Division(Frame(15)->pageText, "native-words"), LargeSpan("Thistle", "Tú bebes."));
}

//==============================================================================
TEST_F(WordListFramesTest, BadInputRecordsWithoutErrorAndAMissingAnchorChangesNoPage)
{
    const std::string bare = "<html><body><p>No lesson here.</p></body></html>";
    const String empty;
    struct Case
    {
        const char* name;
        bool barePage;
        std::function<void(CourseManager&)> record;
        std::uint64_t frames;
        bool pagesUnchanged; // every frame keeps the page the sequence began with
        // Left true, no frame may have anything to speak. Cases whose words or sentences are
        // spoken turn it off; a page without anchors loses the display, not the speech.
        bool silent = true;
    } const cases[] = {
        {"topic words on a page without anchors", true,
         [](CourseManager& c)
         {
             c.GetLearningToNativeWords().Add(String(L"casa"), String(L"house"));
             c.RecordTopicWords(red);
         },
         6, true, false},
        {"fixed words on a page without anchors", true,
         [](CourseManager& c)
         {
             c.GetLearningToNativeWords().Add(String(L"el"), String(L"the"));
             CourseManager::FixedWordList words;
             words.Add(String(L"el"));
             EXPECT_TRUE(c.RecordFixedWords(words, red).IsEmpty()) << "no table to save";
         },
         7, true, false},
        {"practice on a page without anchors", true,
         [](CourseManager& c) {
             c.RecordPractice(Pairs({{"Hola.", "Hello."}}), false, red, nullptr);
         },
         7, true, false},
        {"native words on a page without anchors", true,
         [](CourseManager& c)
         {
             c.GetNativeToLearningWords().Add(String(L"house"), String(L"casa"));
             c.RecordNativeWords(blue);
         },
         6, true, false},
        {"fixed words found nowhere in the dictionary", false,
         [](CourseManager& c)
         {
             CourseManager::FixedWordList words;
             // Neither word can be looked up, so both are passed over without frames of their own.
             // The heading, the long pause and the skip remain, which makes the 3 below. An empty
             // list, as in the next case, records not even those.
             words.Add(String(L"nunca"));
             words.Add(String(L""));
             c.RecordFixedWords(words, red);
         },
         3, false},
        {"no fixed words", false,
         [](CourseManager& c)
         { EXPECT_TRUE(c.RecordFixedWords(CourseManager::FixedWordList(), red).IsEmpty()); },
         0, true},
        {"no sentence pairs", false,
         [](CourseManager& c) { c.RecordPractice(Pairs({}), true, red, nullptr); }, 2, false},
        {"one sentence pair: the second practice has none of its own", false,
         [](CourseManager& c) {
             // The only pair has index 0 and so belongs to the first practice. The second records
             // its heading and skip alone.
             c.RecordPractice(Pairs({{"Hola.", "Hello."}}), true, red, nullptr);
         },
         2, false},
        {"empty sentences, and notes that leave nothing", false,
         [](CourseManager& c) {
             // Pairs 0 and 2 still get five frames each though their texts are empty or reduce to
             // nothing: 1 + 5 + 5 + 1 = 12. The pair "a" and "b" belongs to the second practice,
             // so no frame speaks.
             c.RecordPractice(Pairs({{"", ""}, {"a", "b"}, {"{", "{}"}}), false, red, nullptr);
         },
         12, false},
        {"a label translated to nothing is put nowhere", false,
         [](CourseManager& c)
         {
             Tesk::Map<String, String> labels;
             labels.Add(String(L"Next Sentence"), String());
             Tesk::UseTranslations(&labels);
             c.RecordPractice(Pairs({{"Hola.", "Hello."}}), false, red, nullptr);
             // The map is local to this case, so it is taken out of use before it goes out of
             // scope. The frames checked next are already recorded and don't need it.
             Tesk::UseTranslations(nullptr);
             for (std::uint64_t i = 0; i < c.GetAnimation()->GetFrameCount(); ++i)
                 EXPECT_EQ(c.GetAnimation()->GetFrame(i)->pageText.Left(6), String(L"<html>"))
                     << "frame " << i;
         },
         7, false, false},
        {"no animation", false,
         [&empty](CourseManager& c)
         {
             // The course owned the sequence, so from here on the test's own pointers to it must
             // not be followed. The calls below must all return quietly with nothing to record
             // onto.
             c.ReplaceAnimation(nullptr);
             c.RecordTopicWords(red);
             CourseManager::FixedWordList words;
             words.Add(String(L"el"));
             EXPECT_TRUE(c.RecordFixedWords(words, red).IsEmpty());
             c.RecordPractice(Pairs({{"a", "b"}}), false, red, &empty);
             c.RecordNativeWords(red);
         },
         0, true},
    };
    for (const Case& c : cases)
    {
        // The cases share one course, and words left over from an earlier case would add frames to
        // this one's count.
        course.GetLearningToNativeWords().RemoveAll();
        course.GetNativeToLearningWords().RemoveAll();
        NewSequence(c.barePage ? bare : lessonPage);
        AnimationSequence* recorded = sequence;
        c.record(course);
        // Comes before the first use of the recorded pointer, which is no longer valid when a case
        // has removed the animation.
        if (course.GetAnimation() == nullptr)
            continue; // nothing to record onto, and nothing went wrong
        // A wrong count ends the whole test here, so the cases after it don't run.
        ASSERT_EQ(recorded->GetFrameCount(), c.frames) << c.name;
        for (std::uint64_t i = 0; i < recorded->GetFrameCount(); ++i)
        {
            if (c.pagesUnchanged)
            {
                // Compares with the page the sequence was given at the start, so a change that
                // slipped into one frame and was carried on shows up at the first frame that has
                // it.
                EXPECT_EQ(recorded->GetFrame(i)->pageText, recorded->GetInitialPage())
                    << c.name << ", frame " << i;
            }
            EXPECT_TRUE(recorded->GetFrame(i)->spokenText.IsEmpty() || !c.silent)
                << c.name << ", frame " << i;
        }
    }
}

} // namespace

} // namespace WordListFramesTestCases
