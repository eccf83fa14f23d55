// The frame operations on one division of a page, and the recording of a sequence: what each
// operation makes of the page, byte for byte, and what it does to the caller's text.

#include "lessons/animation/AnimationSequence.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace AnimationFrameTestCases
{

namespace
{

using Tesk::String;

/** The host is never called while a sequence is only recorded. */
class SilentHost : public AnimationHost
{
public:
    Tesk::ThreadPool* GetAnimationPool() override { return nullptr; }
    String GetNativeLanguage() override { return L"English"; }
    Tesk::TTS* GetSpeaker(const String&) override { return nullptr; }
    void ShowCourseHelp() override {}
};

/** The kind of a recorded frame: its dynamic type. */
const std::type_info& KindOf(const AnimationFrame* frame)
{
    // Dereferencing gives the class the object was created as, not the pointer's AnimationFrame,
    // which is how a SkipFrame and a PauseFrame are told apart. The frame must not be null: typeid
    // would throw std::bad_typeid.
    return typeid(*frame);
}

// One value for each operation that GivesTheExactPage can call. A new value needs its own branch
// in that test's switch; without one the frame stays untouched and the expectations compare the
// page it started with.
enum class Operation
{
    setDivText,
    appendSpanLarge,
    appendSpan,
    replaceSpan,
    prependSpan,
    appendSpokenSpan,
    replaceSpokenSpan
};

// One row of the table: the call to make and what it must leave behind. Rows are filled by
// position, so a field added in the middle shifts the values of every row.
struct FrameCase
{
    const char* name;
    // Page the sequence starts from, and so the page its first frame holds before the operation.
    const char* page;
    Operation operation;
    const char* text;
    // Matched as the start of an id: "top" also finds a division "topic" if that one comes first
    // in the page.
    const char* divId;
    // Empty for no colour. The large and the replacing spans then keep the blank before font-size
    // in their style, a plain appended span gets an empty style, and a prepended text gets no span
    // at all.
    const char* colour;
    // True puts a br tag after the span, or after the bare text of a prepend without colour.
    bool lineBreak;
    // Equal to page in the rows where the operation finds no place to write.
    const char* expectedPage;
    const char* expectedText; // the caller's String afterwards
};

// The second division shows that a change to one leaves its neighbour as it was.
const char* const twoDivisions = "<div id=\"top\">T</div><div id=\"bottom\">B</div>";

// Appending writes before the first closing tag after the opening one, so in the nested row the
// text meant for "outer" lands at the end of "inner". Prepending needs only the end of the opening
// tag. Hyphens become blanks in the caller's text even where nothing is written: "p-q" ends as "p
// q" on an unchanged page. SetDivText alone keeps them.
const FrameCase frameCases[] = {
    {"SetDivTextReplacesTheContentAndKeepsHyphens", twoDivisions, Operation::setDivText, "a-b <b>c</b>",
     "top", "", false, "<div id=\"top\">a-b <b>c</b></div><div id=\"bottom\">B</div>", "a-b <b>c</b>"},
    {"AppendSpanLargeWithColourAndHyphens", twoDivisions, Operation::appendSpanLarge, "well-known", "bottom",
     "Red", false,
     "<div id=\"top\">T</div><div id=\"bottom\">B\r\n<span style=\"background-color:Red; "
     "font-size:1.25em;\"> well "
     "known</span></div>",
     "well known"},
    {"AClosingMarkFollowsTheTextBeforeItWithoutABlank", twoDivisions, Operation::appendSpanLarge, ".", "top",
     "", false,
     "<div id=\"top\">T<span style=\" font-size:1.25em;\">.</span></div><div id=\"bottom\">B</div>", "."},
    {"AppendSpanWithoutColourHasAnEmptyStyle", twoDivisions, Operation::appendSpan, "x", "top", "", false,
     "<div id=\"top\">T\r\n<span style=\"\"> x</span></div><div id=\"bottom\">B</div>", "x"},
    {"AppendSpanWithColourAndLineBreak", twoDivisions, Operation::appendSpan, "<b>x</b>", "top", "white",
     true,
     "<div id=\"top\">T\r\n<span style=\"background-color:white;\"> <b>x</b></span><br /></div><div "
     "id=\"bottom\">B</div>",
     "<b>x</b>"},
    {"ReplaceSpanWithoutColourKeepsTheLeadingBlankOfTheFontSize", twoDivisions, Operation::replaceSpan, "y",
     "top", "", false,
     "<div id=\"top\">\r\n<span style=\" font-size:1.25em;\"> y</span></div><div id=\"bottom\">B</div>", "y"},
    {"ReplaceSpanWithTheEmptyText", "<div id=\"top\">old <i>stuff</i></div>", Operation::replaceSpan, "",
     "top", "", false, "<div id=\"top\">\r\n<span style=\" font-size:1.25em;\"> </span></div>", ""},
    {"PrependSpanWithColourHasABlankBeforeItsGreaterThan", twoDivisions, Operation::prependSpan, "a-b",
     "bottom", "white", true,
     "<div id=\"top\">T</div><div id=\"bottom\">\r\n<span style=\"background-color:white;\" >a b</span><br "
     "/>B</div>",
     "a b"},
    {"PrependSpanWithoutColourInsertsTheBareText", twoDivisions, Operation::prependSpan, "&nbsp;w = v", "top",
     "", false, "<div id=\"top\">\r\n&nbsp;w = vT</div><div id=\"bottom\">B</div>", "&nbsp;w = v"},
    {"PrependSpanNeedsNoClosingTag", "<div id=\"top\">T", Operation::prependSpan, "p", "top", "", true,
     "<div id=\"top\">\r\np<br />T", "p"},
    {"AppendWithoutClosingTagChangesNothing", "<div id=\"top\">T", Operation::appendSpan, "p-q", "top", "",
     false, "<div id=\"top\">T", "p q"},
    {"ReplaceWithoutTheDivisionChangesNothing", twoDivisions, Operation::replaceSpan, "z-z", "missing", "Red",
     false, twoDivisions, "z z"},
    {"PrependWithoutTheEndOfTheOpeningTagChangesNothing", "<div id=\"top\"", Operation::prependSpan, "p",
     "top", "", false, "<div id=\"top\"", "p"},
    {"AnIdThatStartsAnEarlierIdChangesTheEarlierDivision", "<div id=\"topic\">X</div><div id=\"top\">T</div>",
     Operation::setDivText, "new", "top", "", false, "<div id=\"topic\">new</div><div id=\"top\">T</div>",
     "new"},
    {"ANestedDivisionEndsTheContentEarly", "<div id=\"outer\">o<div id=\"inner\">i</div>after</div>",
     Operation::appendSpan, "s", "outer", "", false,
     "<div id=\"outer\">o<div id=\"inner\">i\r\n<span style=\"\"> s</span></div>after</div>", "s"},
    {"AppendSpokenSpanShowsTheTextEscaped", twoDivisions, Operation::appendSpokenSpan, "pan-y <vino> & \"t\"",
     "top", "Thistle", true,
     "<div id=\"top\">T\r\n<span style=\"background-color:Thistle; font-size:1.25em;\"> pan y &lt;vino&gt; "
     "&amp; "
     "&quot;t&quot;</span><br /></div><div id=\"bottom\">B</div>",
     "pan y <vino> & \"t\""},
    {"ReplaceSpokenSpanWithoutColour", twoDivisions, Operation::replaceSpokenSpan, "el-gato", "bottom", "",
     false,
     "<div id=\"top\">T</div><div id=\"bottom\">\r\n<span style=\" font-size:1.25em;\"> el gato</span></div>",
     "el gato"},
};

class FrameOperationTest : public ::testing::TestWithParam<FrameCase>
{
};

// Records a single frame and applies one row's operation to it. No task is started, so the frame's
// fields can be read straight afterwards on the same thread.
TEST_P(FrameOperationTest, GivesTheExactPage)
{
    const FrameCase& c = GetParam();
    SilentHost host;
    AnimationSequence sequence(host, String(c.page));
    AnimationFrame* frame = sequence.NewFrame();
    // Must be a named, writable String: the span operations write their blanked hyphens back into
    // it.
    String text(c.text);
    // Passed to each operation that takes a mute text, so that finding "quiet" in muteText shows
    // the argument was stored.
    const String divId(c.divId), colour(c.colour), mute(L"quiet");
    switch (c.operation)
    {
    case Operation::setDivText:
        frame->SetDivText(text, divId);
        break;
    case Operation::appendSpanLarge:
        frame->AppendSpanLarge(text, divId, colour, c.lineBreak, mute);
        break;
    case Operation::appendSpan:
        frame->AppendSpan(text, divId, colour, c.lineBreak, mute);
        break;
    case Operation::replaceSpan:
        frame->ReplaceSpan(text, divId, colour, c.lineBreak, mute);
        break;
    case Operation::prependSpan:
        frame->PrependSpan(text, divId, colour, c.lineBreak, mute);
        break;
    case Operation::appendSpokenSpan:
        // The spoken operations take a language in place of a mute text and escape the text for
        // the page.
        frame->AppendSpokenSpan(L"Spanish", text, divId, colour, c.lineBreak);
        break;
    case Operation::replaceSpokenSpan:
        frame->ReplaceSpokenSpan(L"Spanish", text, divId, colour, c.lineBreak);
        break;
    }
    EXPECT_EQ(frame->pageText.ToStdString(), c.expectedPage);
    EXPECT_EQ(text.ToStdString(), c.expectedText);

    const bool spoken =
        c.operation == Operation::appendSpokenSpan || c.operation == Operation::replaceSpokenSpan;
    // SetDivText takes neither a mute text nor a language, so for it all three fields must stay
    // empty.
    const bool muting = !spoken && c.operation != Operation::setDivText;
    // Set before the division is searched: also when the page did not change.
    EXPECT_EQ(frame->muteText.ToStdString(), muting ? "quiet" : "");
    // What is said is the text with its hyphens blanked but not escaped: where the page holds
    // "&amp;", spokenText keeps the plain "&".
    EXPECT_EQ(frame->spokenText.ToStdString(), spoken ? c.expectedText : "");
    EXPECT_EQ(frame->spokenLanguage.ToStdString(), spoken ? "Spanish" : "");
}

// The row's name becomes part of the test's name, so it must be unique and consist of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Operations, FrameOperationTest, ::testing::ValuesIn(frameCases),
                         [](const ::testing::TestParamInfo<FrameCase>& caseInfo)
                         { return std::string(caseInfo.param.name); });

TEST(FrameTextTest, AStringSharedWithTheCallerIsBlankedOnlyInTheCallersCopy)
{
    SilentHost host;
    AnimationSequence sequence(host, String(twoDivisions));
    const String kept(L"a-b");
    String text = kept; // shares its body with kept until written
    sequence.NewFrame()->AppendSpan(text, L"top", L"", false, L"");
    EXPECT_EQ(text.ToStdString(), "a b");
    // Writing to text has to detach it from the shared body first, or the hyphen would vanish from
    // kept as well.
    EXPECT_EQ(kept.ToStdString(), "a-b");
}

//==============================================================================
TEST(SequenceRecordingTest, EachNewFrameStartsFromThePageOfTheFrameBefore)
{
    SilentHost host;
    AnimationSequence sequence(host, String(L"<div id=\"d\">0</div>"));
    AnimationFrame* first = sequence.NewFrame();
    EXPECT_EQ(first->pageText.ToStdString(), "<div id=\"d\">0</div>");
    // Changed before another frame is added, so the later frames must carry "1" and not the "0" of
    // the starting page.
    first->SetDivText(L"1", L"d");
    first->pauseAfterMs = 700;
    String spoken(L"uno");
    // No division has this id, so the page stays as it is, but text and language are still
    // recorded. Together with the pause of 700 they are values the next frames must not take over.
    first->ReplaceSpokenSpan(L"Spanish", spoken, L"nowhere", L"", false);
    sequence.AddSkipFrame();
    sequence.AddPauseFrame();
    AnimationFrame* fourth = sequence.NewFrame();
    sequence.AddConversationFrame();

    // Asserted rather than expected, because the lines below read frames 0 to 4.
    ASSERT_EQ(sequence.GetFrameCount(), 5u);
    EXPECT_EQ(KindOf(sequence.GetFrame(0)), typeid(AnimationFrame));
    EXPECT_EQ(KindOf(sequence.GetFrame(1)), typeid(SkipFrame));
    EXPECT_EQ(KindOf(sequence.GetFrame(2)), typeid(PauseFrame));
    EXPECT_EQ(KindOf(sequence.GetFrame(3)), typeid(AnimationFrame));
    EXPECT_EQ(KindOf(sequence.GetFrame(4)), typeid(ConversationFrame));
    // Frames 1 to 3 are the skip, the pause and the plain frame, which carry the page on. Frame 0
    // is their source, and frame 4, the conversation, starts with an empty page.
    for (std::uint64_t i = 1; i < 4; ++i)
    {
        AnimationFrame* frame = sequence.GetFrame(i);
        EXPECT_EQ(frame->pageText.ToStdString(), "<div id=\"d\">1</div>") << i;
        // Only the page is copied.
        EXPECT_EQ(frame->pauseAfterMs, 0);
        EXPECT_TRUE(frame->spokenText.IsEmpty());
        EXPECT_TRUE(frame->spokenLanguage.IsEmpty());
        EXPECT_TRUE(frame->muteText.IsEmpty());
        EXPECT_EQ(frame->owner, &sequence);
    }
    // The pointer NewFrame returned still names the same frame after another one was added.
    EXPECT_EQ(fourth, sequence.GetFrame(3));
    EXPECT_TRUE(sequence.GetFrame(4)->pageText.IsEmpty());
    // The rate a sequence has when nobody sets one; recording does not touch it.
    EXPECT_EQ(sequence.speakingRate, 50);
}

TEST(SequenceRecordingTest, SkipAndPauseNeedAFrameBeforeThemButTheConversationDoesNot)
{
    SilentHost host;
    AnimationSequence sequence(host, String(L"<p>lesson</p>"));
    sequence.AddSkipFrame();
    sequence.AddPauseFrame();
    // On an empty sequence both calls are ignored; they do not fall back to the lesson page.
    EXPECT_EQ(sequence.GetFrameCount(), 0u);
    sequence.AddConversationFrame();
    ASSERT_EQ(sequence.GetFrameCount(), 1u);
    EXPECT_EQ(KindOf(sequence.GetFrame(0)), typeid(ConversationFrame));
    EXPECT_TRUE(sequence.GetFrame(0)->pageText.IsEmpty());
    // A frame after the conversation starts from its empty page, not from the lesson page.
    EXPECT_TRUE(sequence.NewFrame()->pageText.IsEmpty());
}

} // namespace

} // namespace AnimationFrameTestCases
