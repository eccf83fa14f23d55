// The hint engine: the rule of every kind over a diary fixture (tip, retirement with its files, or
// pass, and the purges), the exact tip texts, the order of the candidates after a tip, and the
// taking and clearing of the prepared tip.

#include "app/metrics/MetricEvent.h"

#include "core/log/ErrorLog.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace HintEngineTestCases
{

using Tesk::Testing::Exists;
using Tesk::Testing::ReadBytes;
using Tesk::Testing::WriteBytes;

namespace
{

using Records = std::vector<std::string>; // "kind|time|value"

// Builds runs of identical records, for rules that count records and do not look at their values.
Records Repeat(int times, const std::string& record)
{
    return Records(static_cast<size_t>(times), record);
}

// Appends the parts in the order given, which becomes the order of the records in the diary file.
Records Join(std::initializer_list<Records> parts)
{
    Records all;
    for (const Records& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

/** One record of kind for each value, all at one time. */
Records Values(const std::string& kind, std::initializer_list<std::string> values)
{
    Records out;
    for (const std::string& value : values)
        out.push_back(kind + "|2026/05/04 10:00:00|" + value);
    return out;
}

// Turns each record into three lines, each ended by CR LF: kind, time, value. "Play|2026/05/05
// 09:00:00|" becomes "Play", the time and an empty line, so an empty value still takes its line.
// Only the first two bars divide, so a value could hold a bar itself, but both bars must be there.
std::string DiaryText(const Records& records)
{
    std::string text;
    for (const std::string& record : records)
    {
        const size_t first = record.find('|');
        const size_t second = record.find('|', first + 1);
        text += record.substr(0, first) + "\r\n" + record.substr(first + 1, second - first - 1) + "\r\n" +
                record.substr(second + 1) + "\r\n";
    }
    return text;
}

// Reads the diary back through the engine's own loader and puts it in the "kind|time|value" form
// again, so what is left after a pass can be compared directly with the Records a test wrote.
Records LoadedDiary()
{
    MetricEvent::Diary diary;
    MetricEvent::LoadDiary(diary);
    Records out;
    for (std::uint64_t i = 0; i < diary.GetCount(); ++i)
    {
        Tesk::String kind;
        // One call gives both parts: the value is returned and kind is filled through the
        // argument, so it must come before kind is used below.
        const Tesk::String value = diary[i]->GetValue(kind);
        out.push_back(kind.ToStdString() + "|" +
                      diary[i]->GetTime().FormatDateTimeSeconds(true).ToStdString() + "|" +
                      value.ToStdString());
    }
    // Comes after the loop, because the entries are read through the diary until then; the strings
    // in out are copies and outlive it.
    MetricEvent::DeleteDiary(diary);
    return out;
}

// Copies the list under the metrics lock, so the comparison runs on a snapshot after the lock is
// released.
std::vector<std::string> Candidates()
{
    MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
    Tesk::CritSectionLock held(shared.MetricSection());
    std::vector<std::string> out;
    for (std::uint64_t i = 0; i < shared.candidateKinds.GetCount(); ++i)
        out.push_back(shared.candidateKinds[i].ToStdString());
    return out;
}

// Replaces the whole list instead of adding to it. The order matters: MakeHint tries the kinds
// from the front.
void SetCandidates(const std::vector<std::string>& kinds)
{
    MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
    Tesk::CritSectionLock held(shared.MetricSection());
    shared.candidateKinds.RemoveAll();
    for (const std::string& kind : kinds)
        shared.candidateKinds.Add(Tesk::String(kind.c_str()));
}

/** The prepared hint's text and kind. */
std::pair<std::string, std::string> Prepared()
{
    // Text and kind are read under one lock, so they belong to the same hint.
    MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
    Tesk::CritSectionLock held(shared.MetricSection());
    return {shared.hintText.ToStdString(), shared.hintKind.ToStdString()};
}

// The exact frame around a tip's body, line ends included. Tests that compare whole tips build
// their expectation with it; the rule table checks only the opening tag and a piece of the text.
std::string Block(const std::string& body)
{
    return "<div id=\"formatable\" class=\"phrase\">\r\n" + body + "\r\n<br />\r\n</div>\r\n";
}

// Ends with its own line breaks, so repeatSentence can be put directly after it when a tip holds
// both.
const std::string readySentences = "You can press the Ready button to immediately move on to the "
                                   "translation, instead of waiting for it.<br />"
                                   "And you can also use the Ready button to immediately move to the next "
                                   "exercise, without waiting.<br /> <br />";
const std::string repeatSentence =
    "The Repeat button can be used in some screens to repeat the previous audio, so "
    "you can practise it as many times as you wish.";

/** Both files in a scratch folder; no application, so a taken hint queues no pass. */
class HintEngineTest : public ::testing::Test
{
protected:
    // The folder is set before the exclusions are loaded, since they are read from it. Each test
    // gets a new scratch folder, so it starts with no exclusions, no diary and no prepared tip.
    void SetUp() override
    {
        ASSERT_TRUE(scratch.IsValid());
        Tesk::SetLogFolder(scratch.Text());
        MetricEvent::SetFolder(scratch.Text());
        MetricEvent::LoadHintExclusions();
        MetricEvent::ClearHint();
    }
    // The metrics are shared by the whole process, so whatever a test leaves in them would reach
    // the next one. The folders are unset here as well, while the scratch folder still exists.
    void TearDown() override
    {
        Tesk::SetLogFolder(Tesk::String());
        MetricEvent::SetFolder(Tesk::String());
        MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
        Tesk::CritSectionLock held(shared.MetricSection());
        shared.excludedKinds.RemoveAll();
        shared.candidateKinds.RemoveAll();
        shared.hintText.Clear();
        shared.hintKind.Clear();
    }

    /** No exclusions and no prepared tip, as in a new run. */
    void Reset()
    {
        // Removing a file that does not exist is no error, so this also works before the first
        // exclusion was written. The file has to go before the load, or the load would bring the
        // old exclusions back.
        std::filesystem::remove(scratch.Path("HintExclusions.txt"));
        MetricEvent::LoadHintExclusions();
        MetricEvent::ClearHint();
    }
    void WriteDiary(const Records& records)
    {
        // Written straight to the file and not recorded through the engine, so a test decides the
        // times and the order itself, even an order that a running program would not produce.
        WriteBytes(scratch.Path("HintEventsDiary.txt"), DiaryText(records));
    }
    std::string Exclusions() const
    {
        // No file and an empty file both read as "", so a case that retires nothing can simply
        // expect the empty text.
        const std::string path = scratch.Path("HintExclusions.txt");
        return Exists(path) ? ReadBytes(path) : std::string();
    }

    Tesk::Testing::ScratchFolder scratch{"velnora-hints"};
};

//==============================================================================
struct RuleCase
{
    const char* what;
    // Tried from the front until one of them gives a tip.
    std::vector<std::string> candidates;
    Records diary;
    // The test uses this only to tell whether a tip is expected; the kind itself is compared
    // through lastTried.
    std::string hintKind;   // the kind whose tip is made; empty when none is
    std::string lastTried;  // the kind left in hintKind
    std::string mark;       // a piece of the tip
    std::string exclusions; // "HintExclusions.txt" afterwards
    // The records left in the file, in order. A kind that was retired or purged has lost its
    // records, and those of other kinds must still be there.
    Records diaryAfter;
};

// Pages 1 to 9 twice: 18 records but nine different pages. As this still gives the tip while
// faqTen retires the kind with ten records, the rule must count different values. These constants
// stand above ruleCases because it copies them when it is initialised, and initialisation runs
// from top to bottom.
const Records faqNine = Join({Values("FAQ", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}),
                              Values("FAQ", {"1", "2", "3", "4", "5", "6", "7", "8", "9"})});
const Records faqTen = Values("FAQ", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
// A record of a kind that is not being tried, added to show that a purge takes only the records of
// its own kind.
const Records other = Values("SpeakingOrder", {""});
// Four plays over two days, an average of 4 / 2 = 2 a day.
const Records playTwoDays =
    Join({Repeat(3, "Play|2026/05/05 09:00:00|"), Repeat(1, "Play|2026/05/06 09:00:00|")});
// The opposite end: 120 / 1 = 120 plays a day, far from short sessions.
const Records playOneDay = Repeat(120, "Play|2026/05/05 09:00:00|");
// The gap between the two records is what varies: 09:00 to 08:00 the next day is 23 hours, less
// than one full day.
const Records lessons23 = {"LessonChange|2026/05/05 09:00:00|", "LessonChange|2026/05/06 08:00:00|"};
// 49 hours hold two full days, so two records make one a day, which is still no reason for the
// tip.
const Records lessons49 = {"LessonChange|2026/05/05 09:00:00|", "LessonChange|2026/05/07 10:00:00|"};
// 72 hours are three full days with the same two records, less than one a day, and the tip
// appears.
const Records lessons72 = {"LessonChange|2026/05/05 09:00:00|", "LessonChange|2026/05/08 09:00:00|"};
// The records of lessons72 the other way round, so the last one is earlier than the first and
// there is no positive span to divide by.
const Records lessonsBackwards = {"LessonChange|2026/05/08 09:00:00|", "LessonChange|2026/05/05 09:00:00|"};

// A tried kind ends in one of three ways. It gives a tip; it is retired, which adds it to the
// exclusions and removes its records; or it passes and the walk goes on. With ten FAQ pages the
// exclusions become "FAQ", only the other record stays, and GetHelp, which has no records, gives
// its tip. Purging is separate: Play and LessonChange can lose their records without being
// retired, with or without a tip. The last kind tried stays in the prepared kind even when no tip
// was made.
const std::vector<RuleCase> ruleCases = {
    {"nine FAQ pages give the FAQ tip", {"FAQ", "GetHelp"}, faqNine, "FAQ", "FAQ", "Faq button", "", faqNine},
    {"ten FAQ pages retire FAQ and the walk goes on",
     {"FAQ", "GetHelp"},
     Join({faqTen, other}),
     "GetHelp",
     "GetHelp",
     "Get Help buttons",
     "FAQ\r\n",
     other},
    {"tabs 1, 2, 3 give the tab tip",
     {"TabChange"},
     Values("TabChange", {"1", "2", "3"}),
     "TabChange",
     "TabChange",
     "function of the tabs",
     "",
     Values("TabChange", {"1", "2", "3"})},
    {"tabs 1 to 4 retire the tab tip",
     {"TabChange"},
     Values("TabChange", {"1", "2", "3", "4"}),
     "",
     "TabChange",
     "",
     "TabChange\r\n",
     {}},
    {"one Account record gives the tip",
     {"Account"},
     Values("Account", {""}),
     "Account",
     "Account",
     "Account Details button",
     "",
     Values("Account", {""})},
    {"two Account records retire it",
     {"Account"},
     Values("Account", {"", ""}),
     "",
     "Account",
     "",
     "Account\r\n",
     {}},
    {"two voices give the voice tip",
     {"VoiceChange"},
     Values("VoiceChange", {"a", "b", "a"}),
     "VoiceChange",
     "VoiceChange",
     "Choose Voices button",
     "",
     Values("VoiceChange", {"a", "b", "a"})},
    {"three voices retire it",
     {"VoiceChange"},
     Values("VoiceChange", {"a", "b", "c"}),
     "",
     "VoiceChange",
     "",
     "VoiceChange\r\n",
     {}},
    {"three speeds give the speed tip",
     {"SpeakingSpeed"},
     Values("SpeakingSpeed", {"1", "2", "3", "3"}),
     "SpeakingSpeed",
     "SpeakingSpeed",
     "Spoken Slower",
     "",
     Values("SpeakingSpeed", {"1", "2", "3", "3"})},
    {"four thinking times retire that tip",
     {"ThinkingTime"},
     Values("ThinkingTime", {"1", "2", "3", "4"}),
     "",
     "ThinkingTime",
     "",
     "ThinkingTime\r\n",
     {}},
    {"plays on two days average 2: the tip, and the plays purged",
     {"Play"},
     Join({playTwoDays, other}),
     "Play",
     "Play",
     "short sessions",
     "",
     other},
    {"120 plays on one day: no tip, still purged",
     {"Play"},
     Join({playOneDay, other}),
     "",
     "Play",
     "",
     "",
     other},
    {"lesson changes 23 hours apart pass and stay",
     {"LessonChange"},
     lessons23,
     "",
     "LessonChange",
     "",
     "",
     lessons23},
    {"49 hours apart: two records in two days, no tip, purged",
     {"LessonChange"},
     lessons49,
     "",
     "LessonChange",
     "",
     "",
     {}},
    {"72 hours apart: the lesson tip, purged",
     {"LessonChange"},
     lessons72,
     "LessonChange",
     "LessonChange",
     "different Velnora app audio lesson",
     "",
     {}},
    {"lesson changes out of order pass",
     {"LessonChange"},
     lessonsBackwards,
     "",
     "LessonChange",
     "",
     "",
     lessonsBackwards},
    {"Ready and Repeat both pressed: no button tip",
     {"ButtonPress"},
     Values("ButtonPress", {"Ready", "Repeat"}),
     "",
     "ButtonPress",
     "",
     "",
     Values("ButtonPress", {"Ready", "Repeat"})},
    {"help used once: no help tip",
     {"GetHelp"},
     Values("GetHelp", {""}),
     "",
     "GetHelp",
     "",
     "",
     Values("GetHelp", {""})},
    {"two speaking-order changes: no order tip",
     {"SpeakingOrder"},
     Values("SpeakingOrder", {"", ""}),
     "",
     "SpeakingOrder",
     "",
     "",
     Values("SpeakingOrder", {"", ""})},
    {"an empty diary: Play and LessonChange pass, the next kind's tip",
     {"LessonChange", "Play", "SpeakingOrder"},
     {},
     "SpeakingOrder",
     "SpeakingOrder",
     "Module and Topic selection screen",
     "",
     {}},
};

TEST_F(HintEngineTest, EachKindsRuleGivesItsTipRetiresItOrPasses)
{
    for (const RuleCase& rule : ruleCases)
    {
        SCOPED_TRACE(rule.what);
        // A kind retired by one case would otherwise stay excluded in the next, and a tip left
        // over could be taken for a new one.
        Reset();
        WriteDiary(rule.diary);
        SetCandidates(rule.candidates);

        MetricEvent::MakeHint();

        const auto [text, kind] = Prepared();
        // Checked for every case, with or without a tip, since the kind is set as soon as it is
        // tried.
        EXPECT_EQ(kind, rule.lastTried);
        if (rule.hintKind.empty())
        {
            EXPECT_EQ(text, "");
        }
        else
        {
            // A match at position 0 makes this a prefix test: the tip must open with the frame,
            // not just contain it.
            EXPECT_EQ(text.rfind("<div id=\"formatable\" class=\"phrase\">\r\n", 0), 0u) << text;
            EXPECT_NE(text.find(rule.mark), std::string::npos) << text;
        }
        EXPECT_EQ(Exclusions(), rule.exclusions);
        // The diary is loaded again from the folder, so this checks what the pass wrote back, not
        // what it held in memory.
        EXPECT_EQ(LoadedDiary(), rule.diaryAfter);
    }
}

TEST_F(HintEngineTest, TipsReadAsWrittenSentenceBySentence)
{
    struct Case
    {
        Records diary;
        std::string kind;
        std::string body;
    };
    // The button tip explains the buttons that were not pressed: two presses of Ready leave only
    // the Repeat sentence, one press of Repeat leaves only the Ready sentences, and an empty diary
    // gives both, Ready first.
    const std::vector<Case> cases = {
        {Values("ButtonPress", {"Ready", "Ready"}), "ButtonPress",
         "Did you know: <br /> <br />" + repeatSentence},
        {Values("ButtonPress", {"Repeat"}), "ButtonPress", "Did you know: <br /> <br />" + readySentences},
        {{}, "ButtonPress", "Did you know: <br /> <br />" + readySentences + repeatSentence},
        {{},
         "VoiceChange",
         "The More tab, Choose Voices button allows you to change the audio voice for both the language you "
         "are "
         "learning and your native language.<br /> <br />Depending on the voices provided with your device "
         "you may "
         "be able to change voices between male and female and different regional accents."},
    };
    for (const Case& tip : cases)
    {
        SCOPED_TRACE(tip.body);
        // Nothing is reset between these cases, so each MakeHint must also replace the untaken tip
        // of the case before.
        WriteDiary(tip.diary);
        SetCandidates({tip.kind});
        MetricEvent::MakeHint();
        EXPECT_EQ(Prepared().first, Block(tip.body));
    }
}

TEST_F(HintEngineTest, TheHintedKindMovesToTheEndOfTheCandidates)
{
    // One FAQ page is too few to retire that kind, so FAQ can still give a tip in the second pass.
    WriteDiary(Values("FAQ", {"1"}));
    SetCandidates({"Play", "TabChange", "FAQ"});

    MetricEvent::MakeHint();
    // Play comes first but has no records and passes, so TabChange gives the tip and goes behind
    // FAQ. Play keeps its place, since a kind that only passes is not moved.
    EXPECT_EQ(Prepared().second, "TabChange");
    EXPECT_EQ(Candidates(), (std::vector<std::string>{"Play", "FAQ", "TabChange"}));

    // The next pass starts after it.
    Tesk::String kind;
    // Takes the tip as the program would before the next one is prepared.
    EXPECT_FALSE(MetricEvent::TakeHint(kind).IsEmpty());
    MetricEvent::MakeHint();
    // Play passes again, and now FAQ stands before TabChange and has its turn. The move to the end
    // is what makes the tips rotate instead of repeating the first kind that qualifies.
    EXPECT_EQ(Prepared().second, "FAQ");
    EXPECT_EQ(Candidates(), (std::vector<std::string>{"Play", "TabChange", "FAQ"}));
}

TEST_F(HintEngineTest, ATipIsHandedOutOnceAndNoneAfterClearing)
{
    SetCandidates({"GetHelp"});
    MetricEvent::MakeHint();
    const std::string prepared = Prepared().first;
    // With an empty text the comparison below would hold even if nothing had ever been prepared.
    ASSERT_FALSE(prepared.empty());

    Tesk::String kind;
    EXPECT_EQ(MetricEvent::TakeHint(kind).ToStdString(), prepared);
    EXPECT_EQ(kind, L"GetHelp");
    // Taking the tip also clears it, so a second call without a new pass gets nothing.
    EXPECT_TRUE(MetricEvent::TakeHint(kind).IsEmpty());

    // The kind is still a candidate after its tip was taken: it went to the end of a list of one.
    // A new tip can therefore be prepared, and this time it is cleared before anyone takes it.
    MetricEvent::MakeHint();
    MetricEvent::ClearHint();
    EXPECT_TRUE(MetricEvent::TakeHint(kind).IsEmpty());
}

TEST_F(HintEngineTest, NoCandidatesPrepareNothing)
{
    SetCandidates({});
    MetricEvent::MakeHint();
    // The kind is empty too, unlike after a pass in which kinds were tried without success, where
    // the last one tried remains.
    EXPECT_EQ(Prepared(), (std::pair<std::string, std::string>{"", ""}));
}

} // namespace

} // namespace HintEngineTestCases
