// The usage diary: its record format, the reading rules, the rewrites, the exclusions file and the
// candidate list, and records made while a kind is being excluded.

#include "app/metrics/MetricEvent.h"

#include "core/files/LineParsableFile.h"
#include "core/log/ErrorLog.h"
#include "core/util/Random.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SmallDisc.h"
#include "tests/support/TextSearch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace MetricEventTestCases
{

using Tesk::Testing::ReadBytes;
using Tesk::Testing::WriteBytes;

namespace
{

// The order matters as well as the names: the by-name test pairs its values with this list by
// index, and the candidate checks compare against it position by position. Its size of eleven is
// behind the counts used further down: 11 with nothing excluded, 9 with two kinds excluded, 8 with
// three.
const std::vector<std::string> allKinds = {"FAQ",          "VoiceChange", "Account",      "Play",
                                           "LessonChange", "ButtonPress", "TabChange",    "SpeakingSpeed",
                                           "ThinkingTime", "GetHelp",     "SpeakingOrder"};

// Ends every line, the last one too, and turns an empty string into a bare CR LF. Crlf({"Play",
// t1, ""}) is therefore a whole three-line record of a kind without a value, while Crlf({"Play",
// t1}) is a record cut short.
std::string Crlf(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

/** "kind|time|value" for each record of the diary list, in order. */
std::vector<std::string> Describe(const MetricEvent::Diary& diary)
{
    std::vector<std::string> out;
    for (std::uint64_t i = 0; i < diary.GetCount(); ++i)
    {
        Tesk::String kind;
        // GetValue returns the value and fills kind through its parameter, so it has to run as a
        // statement of its own before kind is read below.
        const Tesk::String value = diary[i]->GetValue(kind);
        out.push_back(kind.ToStdString() + "|" +
                      diary[i]->GetTime().FormatDateTimeSeconds(true).ToStdString() + "|" +
                      value.ToStdString());
    }
    return out;
}

/** A Play record for each time line. */
std::string Plays(std::initializer_list<std::string> times)
{
    std::string text;
    // The empty third line is the value line of a Play record. Without it the next "Play" would be
    // read as a value and the records would run into each other.
    for (const std::string& time : times)
        text += Crlf({"Play", time, ""});
    return text;
}

std::vector<std::string> LoadedDiary()
{
    // Goes through the file, so the tests compare what a fresh load sees. Describe copies
    // everything into std::string before DeleteDiary gets the list, so the result does not depend
    // on the records.
    MetricEvent::Diary diary;
    MetricEvent::LoadDiary(diary);
    std::vector<std::string> out = Describe(diary);
    MetricEvent::DeleteDiary(diary);
    return out;
}

std::vector<std::string> Excluded()
{
    // Takes a copy while the metric section is held. The lock lasts until the function returns, so
    // callers compare a list that no other thread can change under them.
    MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
    Tesk::CritSectionLock held(shared.MetricSection());
    std::vector<std::string> out;
    for (std::uint64_t i = 0; i < shared.excludedKinds.GetCount(); ++i)
        out.push_back(shared.excludedKinds[i].ToStdString());
    return out;
}

std::vector<std::string> Candidates()
{
    // Keeps the list's own order, because the place of the front kind is part of what the tests
    // check; sorting here would hide it.
    MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
    Tesk::CritSectionLock held(shared.MetricSection());
    std::vector<std::string> out;
    for (std::uint64_t i = 0; i < shared.candidateKinds.GetCount(); ++i)
        out.push_back(shared.candidateKinds[i].ToStdString());
    return out;
}

/** The kinds of allKinds that are not in excluded, in the fixed order. */
std::vector<std::string> KindsWithout(const std::vector<std::string>& excluded)
{
    std::vector<std::string> out;
    // A name in excluded that is no kind has no effect, since the loop runs over allKinds.
    // KindsWithout({"Play", "FAQ"}) starts VoiceChange, Account, LessonChange and has nine
    // entries.
    for (const std::string& kind : allKinds)
        if (std::find(excluded.begin(), excluded.end(), kind) == excluded.end())
            out.push_back(kind);
    return out;
}

/** Whether candidates are the kinds in fixed order with at most one of them moved to the front. */
bool IsFixedOrderWithOneInFront(std::vector<std::string> candidates, const std::vector<std::string>& fixed)
{
    // Also guards the front() call below, which needs at least one element.
    if (candidates.empty())
        return fixed.empty();
    // Takes the front candidate out of both lists and requires the remainders to be equal. With
    // fixed A, B, C the candidates C, A, B leave A, B on both sides and pass; C, B, A leaves B, A
    // against A, B and fails. The unmoved order A, B, C passes too, as does any single kind moved
    // to the front.
    std::vector<std::string> rest = fixed;
    auto front = std::find(rest.begin(), rest.end(), candidates.front());
    if (front == rest.end())
        return false;
    rest.erase(front);
    candidates.erase(candidates.begin());
    return candidates == rest;
}

/** Both files in a scratch folder of their own, with empty lists. */
class MetricEventTest : public ::testing::Test
{
protected:
    // The folder is set before the load, because the load looks for the exclusions file there. The
    // metrics state is shared by the whole process, so this load also gives the test its starting
    // lists: no exclusions and all eleven candidates.
    void SetUp() override
    {
        ASSERT_TRUE(scratch.IsValid());
        MetricEvent::SetFolder(scratch.Text());
        MetricEvent::LoadHintExclusions(); // no file yet: nothing excluded
    }
    // The log and metrics folders are turned away from the scratch folder while it still exists;
    // it is a member and is destroyed after this runs. The shared lists outlive the fixture, so
    // they are emptied by hand, under their section, or the next test would start with this one's
    // exclusions.
    void TearDown() override
    {
        Tesk::SetLogFolder(Tesk::String());
        MetricEvent::SetFolder(Tesk::String());
        MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
        Tesk::CritSectionLock held(shared.MetricSection());
        shared.excludedKinds.RemoveAll();
        shared.candidateKinds.RemoveAll();
    }

    std::string DiaryPath() const { return scratch.Path("HintEventsDiary.txt"); }
    std::string ExclusionsPath() const { return scratch.Path("HintExclusions.txt"); }

    // GoogleTest builds a new fixture object for each test, so each one gets its own folder and no
    // diary is left over from another.
    Tesk::Testing::ScratchFolder scratch{"velnora-metrics"};
};

// Both times are already in the form that FormatDateTimeSeconds(true) gives, so a record written
// with them reads back as the same text and can be compared as a string. All the fields of each
// differ in value, which makes swapped fields visible.
const std::string t1 = "2024/03/05 14:07:09";
const std::string t2 = "2026/12/31 23:59:58";

//==============================================================================
TEST_F(MetricEventTest, RecordAppendsThreeCrLfLinesWithTheLocalTimeToTheSecond)
{
    // The FAQ record is kept in a variable so that its own time can be asked for afterwards. The
    // Play record is a temporary, so its time can be had from the file alone.
    const FAQMetric faq(3);
    faq.Record();
    PlayMetric().Record();

    const std::string bytes = ReadBytes(DiaryPath());
    const std::string stamp = faq.GetTime().FormatDateTimeSeconds(true).ToStdString();
    EXPECT_TRUE(Tesk::Testing::HasShape(stamp, "9999/99/99 99:99:99")) << stamp;
    // Keeps substr below from throwing on a short file. With a 19-character stamp this asks for 42
    // bytes, and the Play stamp starts at 5 + 21 + 3 + 6 = 35.
    ASSERT_GE(bytes.size(), 2 * (stamp.size() + 2));
    // Play's stamp is taken from the file itself, because the second may have changed between the
    // two records. The comparison below thus checks the lines around it and that nothing follows.
    const std::string playStamp = bytes.substr(Crlf({"FAQ", stamp, "3", "Play"}).size(), stamp.size());
    EXPECT_EQ(bytes, Crlf({"FAQ", stamp, "3", "Play", playStamp, ""}));
}

TEST_F(MetricEventTest, EachKindRecordedByNameKeepsTheValueItsShapeTakes)
{
    // The value shapes, kind by kind in the fixed order: a number keeps the int at the start of
    // the text, a text all of it, a value-less kind nothing.
    const std::vector<std::string> values = {"12", "12 x", "", "", "", "12 x", "12", "12", "12", "", ""};
    // The loop below indexes values by the position of the kind, so the two lists must have the
    // same length.
    ASSERT_EQ(values.size(), allKinds.size());
    for (const std::string& kind : allKinds)
        EXPECT_TRUE(MetricEvent::RecordNow(Tesk::String(kind.c_str()), L"12 x")) << kind;
    EXPECT_FALSE(MetricEvent::RecordNow(L"faq", L"12 x")) << "names are compared exactly";

    const std::vector<std::string> loaded = LoadedDiary();
    ASSERT_EQ(loaded.size(), allKinds.size());
    for (size_t i = 0; i < loaded.size(); ++i)
    {
        // The separator is part of the comparison, so a longer kind that merely starts with the
        // expected name does not pass.
        EXPECT_EQ(loaded[i].substr(0, allKinds[i].size() + 1), allKinds[i] + "|");
        // The text after the last bar is the value, since none of the expected values holds a bar.
        // The time in the middle is left out because it comes from the clock.
        EXPECT_EQ(loaded[i].substr(loaded[i].rfind('|') + 1), values[i]) << allKinds[i];
    }
}

TEST_F(MetricEventTest, SaveDiaryWritesTheRecordFormatWithoutAMarkAndLeavesOutExcludedKinds)
{
    // Play must be excluded in memory before the save: SaveDiary is given four records below and
    // the file is to hold three of them.
    ASSERT_TRUE(WriteBytes(ExclusionsPath(), Crlf({"Play"})));
    MetricEvent::LoadHintExclusions();

    MetricEvent::Diary diary;
    diary.Append(new FAQMetric(Tesk::String(t1.c_str()), L"3"));
    diary.Append(new PlayMetric(Tesk::String(t1.c_str()), L""));
    diary.Append(new VoiceChangeMetric(Tesk::String(t2.c_str()), L"Anna \u00e9"));
    diary.Append(new TabChangeMetric(Tesk::String(t2.c_str()), L"-4"));
    MetricEvent::SaveDiary(diary);
    MetricEvent::DeleteDiary(diary);

    // Reads the raw bytes, so a byte-order mark at the start would show. The accented letter is
    // expected as its two UTF-8 bytes, and the values given as the texts "3" and "-4" come out as
    // the same numbers.
    EXPECT_EQ(ReadBytes(DiaryPath()),
              Crlf({"FAQ", t1, "3", "VoiceChange", t2, "Anna \xc3\xa9", "TabChange", t2, "-4"}));

    // A record of an excluded kind leaves the diary as it was.
    const std::string before = ReadBytes(DiaryPath());
    PlayMetric().Record();
    EXPECT_EQ(ReadBytes(DiaryPath()), before);
}

// One diary for the reader: name is printed on failure, bytes is the exact file content, and
// records is the expected result in the form that Describe gives.
struct ReaderCase
{
    const char* name;
    std::string bytes;
    std::vector<std::string> records;
};

TEST_F(MetricEventTest, TheReaderFollowsItsRulesOnBrokenDiaries)
{
    const std::string faq3 = "FAQ|" + t1 + "|3";
    // An empty kind line and an unknown kind are treated differently. The empty one ends the
    // reading, so the whole Play record after it is lost; the unknown one costs its own three
    // lines and the FAQ after it is still read. Bad fields do not drop a record: "abc" becomes 0,
    // "-12x" becomes -12, and a text that is no time becomes 2000/01/01 00:00:00. A record without
    // its value line is dropped.
    const ReaderCase cases[] = {
        {"whole records", Crlf({"FAQ", t1, "3", "Play", t2, ""}), {faq3, "Play|" + t2 + "|"}},
        {"cut last record", Crlf({"FAQ", t1, "3", "Play", t2}), {faq3}},
        {"empty first line", Crlf({"", "FAQ", t1, "3"}), {}},
        {"empty kind line ends it", Crlf({"FAQ", t1, "3", "", t2, "", "Play", t2, ""}), {faq3}},
        {"unknown kind passed over", Crlf({"Nonsense", t2, "x", "FAQ", t1, "3"}), {faq3}},
        {"letters for a number",
         Crlf({"TabChange", t1, "abc", "SpeakingSpeed", t1, "-12x"}),
         {"TabChange|" + t1 + "|0", "SpeakingSpeed|" + t1 + "|-12"}},
        {"not a time",
         Crlf({"Play", "not a date at all", "", "FAQ", "soon", "1"}),
         {"Play|2000/01/01 00:00:00|", "FAQ|2000/01/01 00:00:00|1"}},
        {"date only", Crlf({"GetHelp", "2024/03/05", ""}), {"GetHelp|2024/03/05 00:00:00|"}},
        {"text payload kept as it is",
         Crlf({"ButtonPress", t1, " Ready  "}),
         {"ButtonPress|" + t1 + "| Ready  "}},
        {"byte-order mark", "\xEF\xBB\xBF" + Crlf({"FAQ", t1, "3"}), {faq3}},
        {"empty file", "", {}},
    };
    for (const ReaderCase& c : cases)
    {
        ASSERT_TRUE(WriteBytes(DiaryPath(), c.bytes));
        EXPECT_EQ(LoadedDiary(), c.records) << c.name;
    }

    // Unlike the empty file in the table, there is no file to open here; both give an empty list.
    std::filesystem::remove(DiaryPath());
    EXPECT_TRUE(LoadedDiary().empty()) << "missing diary";
}

TEST_F(MetricEventTest, TheFileLoadReadsOddLinesAsTheLineReaderDoes)
{
    // The load splits the file and reads times and numbers in place; DiaryFromLines over the
    // lines of LineParsableFile is the reference for every rule it repeats.
    const std::string odd[] = {
        // line ends: lone LF, lone CR, and CR LF mixed, an empty value between them
        "FAQ\n" + t1 + "\r7\r\nPlay\r\n" + t2 + "\n\nTabChange\r" + t1 + "\r\n2",
        // the compact forms and cut forms of a time, other separators, letters in a field
        Plays({"20240305140709", "202403051407", "20240305", "2024-03-05T14:07:09", "2024/3/5 14:07:09",
               "2024/03/05 14:07", "2024/03/05 14:07:0", "2024/03/05 14:07:09 and more", "20240305140709x",
               "2024/0x/05 1a:07:09", "2024", "2024/13/40 25:61:61", "1999 not a time", "12/03/2024"}),
        // numbers: signs, white space, clamping, digits after letters
        Crlf({"FAQ",          t1, "+12",         "FAQ",           t1, " \t-7 pages",
              "FAQ",          t1, "99999999999", "FAQ",           t1, "-2147483648",
              "FAQ",          t1, "-2147483649", "FAQ",           t1, "2147483647",
              "FAQ",          t1, "- 3",         "FAQ",           t1, "x3",
              "ThinkingTime", t1, "0042",        "SpeakingSpeed", t1, "",
              "TabChange",    t1, "3.5"}),
        // kinds: case, blanks around, a prefix; text values with blanks and other scripts
        Crlf({"faq",
              t1,
              "1",
              " Play",
              t1,
              "",
              "FAQx",
              t1,
              "1",
              "FA",
              t1,
              "1",
              "VoiceChange",
              t1,
              " Anna \xc3\xa9 \xe6\x97\xa5",
              "ButtonPress",
              t1,
              "",
              "Account",
              t1,
              "ignored",
              "GetHelp",
              t2,
              "",
              "SpeakingOrder",
              t2,
              "",
              "LessonChange",
              t2,
              ""}),
        // a NUL byte ends the text; the record it cuts is dropped
        std::string("FAQ\r\n") + t1 + "\r\n5\r\nPlay\r\n" + t1 + std::string("\0\r\n\r\n", 5) + "FAQ\r\n" +
            t1 + "\r\n6\r\n",
    };
    for (const std::string& bytes : odd)
    {
        ASSERT_TRUE(WriteBytes(DiaryPath(), bytes));
        Tesk::LineParsableFile file(Tesk::String(DiaryPath().c_str()));
        // Open returns an error object, so a null pointer means that the file was opened.
        ASSERT_EQ(file.Open(), nullptr);
        Tesk::NonSortableVArray<Tesk::String> lines;
        Tesk::String line;
        Tesk::ErrorInfo* error = nullptr;
        // A return of 0 ends the reading. The lines come without their line ends, which is the
        // form DiaryFromLines takes.
        while (file.GetNextLine(line, error) != 0)
            lines.Add(line);
        // Both the error from the loop and the one Close returns belong to the caller. Either may
        // be null, which delete accepts.
        delete error;
        delete file.Close();
        MetricEvent::Diary reference;
        MetricEvent::DiaryFromLines(lines, reference);
        const std::vector<std::string> expected = Describe(reference);
        MetricEvent::DeleteDiary(reference);
        // Two empty lists would be equal and prove nothing, so each odd text must give at least
        // one record.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(LoadedDiary(), expected) << bytes;
    }
}

TEST_F(MetricEventTest, RemoveKindFromDiaryKeepsTheOtherRecordsInOrder)
{
    // Play stands first, in the middle and last, so a removal that skips a neighbour or stops
    // early would show. The two FAQ records differ in time and number, which shows their order.
    const std::string diary =
        Crlf({"Play", t1, "", "FAQ", t1, "1", "Play", t2, "", "FAQ", t2, "2", "Play", t2, ""});
    ASSERT_TRUE(WriteBytes(DiaryPath(), diary));
    MetricEvent::RemoveKindFromDiary(L"Play");
    EXPECT_EQ(ReadBytes(DiaryPath()), Crlf({"FAQ", t1, "1", "FAQ", t2, "2"}));

    // Case matters: "faq" is no kind of these records.
    MetricEvent::RemoveKindFromDiary(L"faq");
    EXPECT_EQ(ReadBytes(DiaryPath()), Crlf({"FAQ", t1, "1", "FAQ", t2, "2"}));
}

TEST_F(MetricEventTest, RemoveKindFromDiaryLeavesADiaryThatCannotBeReadAlone)
{
    // A failed load gives an empty list, just as an empty diary does. A removal that wrote such a
    // list back would wipe the records, and this test holds RemoveKindFromDiary to leaving the
    // file alone in that case.
    const std::string diary = Crlf({"Play", t1, "", "FAQ", t1, "1"});
    ASSERT_TRUE(WriteBytes(DiaryPath(), diary));
    ASSERT_EQ(::chmod(scratch.Path().c_str(), 0777), 0);
    // For an ordinary user mode 0 shuts out even the owner. Root reads whatever the mode says, so
    // there the file stays root's with 0600 and the child changes to another user who may not read
    // it.
    ASSERT_EQ(::chmod(DiaryPath().c_str(), geteuid() == 0 ? 0600 : 0), 0);

    // The removal runs in a child that cannot read the file but may replace it (the folder is
    // open to all): root's child gives up root, which would read any file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports through exit codes, because a failed ASSERT here would only return from
    // the test body and let the child run on through the remaining tests. _exit leaves out the
    // exit handlers and buffered output inherited from the parent.
    if (child == 0)
    {
        if (geteuid() == 0 && setuid(65534) != 0)
            _exit(2);
        MetricEvent::Diary loaded;
        MetricEvent::LoadDiary(loaded);
        if (loaded.GetCount() != 0)
            _exit(3); // the file was readable after all: the test would prove nothing
        MetricEvent::RemoveKindFromDiary(L"Play");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to look at, so this comes before WEXITSTATUS.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // Gives the parent its read access back where the mode was 0; otherwise the comparison below
    // would fail for the wrong reason.
    ASSERT_EQ(::chmod(DiaryPath().c_str(), 0600), 0);
    EXPECT_EQ(ReadBytes(DiaryPath()), diary);
}

//==============================================================================
TEST_F(MetricEventTest, ExclusionsAreSortedAndTheNineOthersAreCandidatesWithOneMaybeInFront)
{
    ASSERT_TRUE(WriteBytes(ExclusionsPath(), Crlf({"Play", "FAQ"})));
    const std::vector<std::string> nine = KindsWithout({"Play", "FAQ"});
    bool moved = false;
    for (unsigned int seed = 1; seed <= 40; ++seed)
    {
        // Fixed seeds make the draws in LoadHintExclusions repeatable. Forty loads in a row also
        // show that a load replaces the lists: the exclusions stay at two names and the candidates
        // at nine.
        Tesk::SeedRandom(seed);
        MetricEvent::LoadHintExclusions();
        EXPECT_EQ(Excluded(), (std::vector<std::string>{"FAQ", "Play"}));
        const std::vector<std::string> candidates = Candidates();
        ASSERT_EQ(candidates.size(), 9u);
        EXPECT_TRUE(IsFixedOrderWithOneInFront(candidates, nine)) << "seed " << seed;
        // A single draw may leave the fixed order as it is, so one seed proves nothing; at least
        // one of the forty must move a kind.
        moved = moved || candidates != nine;
    }
    EXPECT_TRUE(moved) << "the front kind is drawn at random";

    // A line that names no kind stays in the list and is written back.
    ASSERT_TRUE(WriteBytes(ExclusionsPath(), Crlf({"Play", "Whatever"})));
    MetricEvent::LoadHintExclusions();
    EXPECT_EQ(Excluded(), (std::vector<std::string>{"Play", "Whatever"}));
    MetricEvent::SaveHintExclusions();
    EXPECT_EQ(ReadBytes(ExclusionsPath()), Crlf({"Play", "Whatever"}));

    // The load without a file must also clear "Play" and "Whatever", which are still in memory
    // from the step before.
    std::filesystem::remove(ExclusionsPath());
    MetricEvent::LoadHintExclusions();
    EXPECT_TRUE(Excluded().empty());
    EXPECT_TRUE(IsFixedOrderWithOneInFront(Candidates(), allKinds));
}

TEST_F(MetricEventTest, WithTenKindsExcludedTheLastIsTheOnlyCandidateAndNoNumberIsDrawn)
{
    std::vector<std::string> ten = KindsWithout({"GetHelp"});
    std::string file;
    for (const std::string& kind : ten)
        file += kind + "\r\n";
    ASSERT_TRUE(WriteBytes(ExclusionsPath(), file));

    // Finds out whether the load draws a number. The first draw after seed 12345 is noted, the
    // generator is seeded alike again, and the draw after the load must be the same. Had the load
    // drawn one itself, this would be the second number of the sequence.
    Tesk::SeedRandom(12345);
    const unsigned int first = Tesk::Random(1000000);
    Tesk::SeedRandom(12345);
    MetricEvent::LoadHintExclusions();
    EXPECT_EQ(Candidates(), (std::vector<std::string>{"GetHelp"}));
    EXPECT_EQ(Tesk::Random(1000000), first);
}

TEST_F(MetricEventTest, AddHintExclusionWritesTheFileDropsTheCandidateAndTheRecords)
{
    ASSERT_TRUE(WriteBytes(ExclusionsPath(), Crlf({"Play", "FAQ"})));
    MetricEvent::LoadHintExclusions();
    ASSERT_TRUE(WriteBytes(DiaryPath(), Crlf({"TabChange", t1, "2", "GetHelp", t1, "", "TabChange", t2, "4",
                                              "ButtonPress", t2, "Ready"})));

    MetricEvent::AddHintExclusion(L"TabChange");

    // The file held Play before FAQ. It now has them in sorted order, so the whole list from
    // memory was written and the new name was not just added at the end.
    EXPECT_EQ(ReadBytes(ExclusionsPath()), Crlf({"FAQ", "Play", "TabChange"}));
    EXPECT_EQ(Excluded(), (std::vector<std::string>{"FAQ", "Play", "TabChange"}));
    const std::vector<std::string> candidates = Candidates();
    EXPECT_EQ(candidates.size(), 8u);
    // This also holds if TabChange was the kind drawn to the front: once it is dropped, the other
    // eight stand in plain fixed order.
    EXPECT_TRUE(IsFixedOrderWithOneInFront(candidates, KindsWithout({"Play", "FAQ", "TabChange"})));
    EXPECT_EQ(ReadBytes(DiaryPath()), Crlf({"GetHelp", t1, "", "ButtonPress", t2, "Ready"}));

    // The exclusion covers later records too, so the diary must stay as the removal left it.
    TabChangeMetric(1).Record();
    EXPECT_EQ(ReadBytes(DiaryPath()), Crlf({"GetHelp", t1, "", "ButtonPress", t2, "Ready"}));
}

TEST_F(MetricEventTest, AddHintExclusionOfAKindAlreadyExcludedRewritesNeitherFile)
{
    ASSERT_TRUE(WriteBytes(ExclusionsPath(), Crlf({"TabChange"})));
    MetricEvent::LoadHintExclusions();
    // Files that differ from what a rewrite would make show whether either was written.
    const std::string exclusions = Crlf({"TabChange", "Marker"});
    const std::string diary = Crlf({"TabChange", t1, "2", "Nonsense", t1, ""});
    // Written after the load, so that memory and disc differ. A rewrite from memory would lose
    // "Marker" from the exclusions; a rewrite of the diary would lose the TabChange record, and
    // the unknown kind with it.
    ASSERT_TRUE(WriteBytes(ExclusionsPath(), exclusions));
    ASSERT_TRUE(WriteBytes(DiaryPath(), diary));

    MetricEvent::AddHintExclusion(L"TabChange");

    EXPECT_EQ(ReadBytes(ExclusionsPath()), exclusions);
    EXPECT_EQ(ReadBytes(DiaryPath()), diary);
    EXPECT_EQ(Excluded(), (std::vector<std::string>{"TabChange"}));
}

TEST_F(MetricEventTest, AddHintExclusionIgnoresANameThatIsNoKindAndLogsIt)
{
    ASSERT_TRUE(std::filesystem::create_directory(scratch.Path("log")));
    Tesk::SetLogFolder(scratch.Text("log"));
    const std::string diary = Crlf({"Play", t1, ""});
    ASSERT_TRUE(WriteBytes(DiaryPath(), diary));

    // A path, a wrong case, an empty name, and two real kinds joined by a line break. The last
    // would become two valid lines if it were written to the exclusions file as it is.
    for (const wchar_t* name : {L"../Play", L"play", L"", L"Play\r\nFAQ"})
        MetricEvent::AddHintExclusion(name);

    EXPECT_FALSE(Tesk::Testing::Exists(ExclusionsPath()));
    EXPECT_TRUE(Excluded().empty());
    EXPECT_EQ(Candidates().size(), 11u);
    EXPECT_EQ(ReadBytes(DiaryPath()), diary);
    std::string log;
    // Gathers whatever files are in the folder, so the test does not depend on the log's file
    // name.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path("log")))
        log += ReadBytes(entry.path().string());
    EXPECT_NE(log.find("Hint exclusion ignored, no such kind: ../Play"), std::string::npos) << log;
}

TEST_F(MetricEventTest, FilesNotMadeYetAreNoErrorButFilesThatCannotBeReadAreLogged)
{
    // A data folder that never excluded a kind, nor recorded anything: nothing to log.
    ASSERT_TRUE(std::filesystem::create_directory(scratch.Path("log")));
    Tesk::SetLogFolder(scratch.Text("log"));
    const auto log = [&]
    {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.Path("log")))
            text += ReadBytes(entry.path().string());
        return text;
    };
    MetricEvent::LoadHintExclusions();
    EXPECT_TRUE(LoadedDiary().empty());
    EXPECT_EQ(log(), "");
    EXPECT_EQ(Candidates().size(), 11u);

    // Folders where the files should be: there, and unreadable.
    ASSERT_TRUE(std::filesystem::create_directory(ExclusionsPath()));
    ASSERT_TRUE(std::filesystem::create_directory(DiaryPath()));
    MetricEvent::LoadHintExclusions();
    EXPECT_TRUE(LoadedDiary().empty());
    EXPECT_NE(log().find("HintExclusions.txt"), std::string::npos) << log();
    EXPECT_NE(log().find("HintEventsDiary.txt"), std::string::npos) << log();
}

TEST_F(MetricEventTest, TakeFirstCallFlagIsTrueOnceAndClearHintEmptiesTheHint)
{
    // The flag belongs to the process and an earlier call may have taken it, so the test puts it
    // back first.
    MetricEvent::RestoreFirstCallFlag();
    EXPECT_TRUE(MetricEvent::TakeFirstCallFlag());
    EXPECT_FALSE(MetricEvent::TakeFirstCallFlag());
    EXPECT_FALSE(MetricEvent::TakeFirstCallFlag());

    // The section is held for setting the two fields and given back at the end of the block,
    // before ClearHint is called.
    MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
    {
        Tesk::CritSectionLock held(shared.MetricSection());
        shared.hintText = L"<p>Tip</p>";
        shared.hintKind = L"FAQ";
    }
    MetricEvent::ClearHint();
    Tesk::CritSectionLock held(shared.MetricSection());
    EXPECT_TRUE(shared.hintText.IsEmpty());
    EXPECT_EQ(shared.hintKind, L"FAQ"); // without a text nothing is handed out
}

TEST_F(MetricEventTest, RecordsFromManyThreadsWhileAKindIsExcludedLoseNoneOfTheOthers)
{
    constexpr int threads = 4;
    constexpr int perThread = 40;
    std::vector<std::thread> recorders;
    for (int t = 0; t < threads; ++t)
        recorders.emplace_back(
            [t]
            {
                for (int i = 0; i < perThread; ++i)
                {
                    // The number holds both the thread and the step: 2017 is step 17 of thread 2.
                    // The check below takes it apart again with / 1000 and % 1000, which works
                    // because perThread is below 1000.
                    FAQMetric(t * 1000 + i).Record();
                    TabChangeMetric(1 + i % 4).Record();
                    ButtonPressMetric(L"Ready").Record();
                }
            });
    std::thread excluder(
        []
        {
            // The pause lets the exclusion fall among the recordings, but the result does not hang
            // on it. TabChange records made before it are removed from the diary and later ones
            // are not written, so the count is 0 either way.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            MetricEvent::AddHintExclusion(L"TabChange");
        });
    for (std::thread& recorder : recorders)
        recorder.join();
    excluder.join();

    MetricEvent::Diary diary;
    MetricEvent::LoadDiary(diary);
    int faq = 0, buttons = 0, tabs = 0;
    // Starts at -1 so that step 0 of each thread counts as an advance.
    std::vector<int> lastPage(threads, -1);
    bool inOrder = true;
    for (std::uint64_t i = 0; i < diary.GetCount(); ++i)
    {
        const Tesk::String kind = diary[i]->GetTypeName();
        if (kind == L"FAQ")
        {
            ++faq;
            // The cast is right because the type name has just been found to be FAQ.
            const int page = static_cast<const FAQMetric*>(diary[i])->GetNumber();
            inOrder = inOrder && page % 1000 > lastPage[page / 1000];
            lastPage[page / 1000] = page % 1000;
        }
        buttons += kind == L"ButtonPress" ? 1 : 0;
        tabs += kind == L"TabChange" ? 1 : 0;
    }
    MetricEvent::DeleteDiary(diary);
    EXPECT_EQ(faq, threads * perThread);
    EXPECT_EQ(buttons, threads * perThread);
    EXPECT_EQ(tabs, 0);
    EXPECT_TRUE(inOrder) << "each thread's records keep their order";
}

} // namespace

TEST_F(MetricEventTest, OnAFullDiscTheDiaryAndTheExclusionsStayAsTheyWere)
{
    Tesk::Testing::SmallDisc disc;
    // Mounting a small disc may be refused where the tests run; the test is then skipped with the
    // reason instead of failing.
    if (!disc.IsMounted())
        GTEST_SKIP() << disc.Refusal();
    MetricEvent::SetFolder(Tesk::String(disc.Path().c_str()));
    const std::string diaryPath = disc.Path("HintEventsDiary.txt");
    const std::string exclusionsPath = disc.Path("HintExclusions.txt");
    const std::string diaryBefore = Crlf({"FAQ", t1, "3", "Play", t2, ""});
    ASSERT_TRUE(WriteBytes(diaryPath, diaryBefore));
    ASSERT_TRUE(WriteBytes(exclusionsPath, Crlf({"Play"})));
    MetricEvent::LoadHintExclusions();
    // The disc is filled after both files are written and the exclusions loaded, since those steps
    // need room themselves.
    ASSERT_TRUE(disc.Fill());

    // Longer than what is there, so that none of it fits.
    MetricEvent::Diary diary;
    // Each record takes 5 + 21 + 3 = 29 bytes, so 200 of them make 5800 against the 58 bytes
    // already in the diary.
    for (int i = 0; i < 200; ++i)
        diary.Append(new FAQMetric(Tesk::String(t1.c_str()), L"3"));
    MetricEvent::SaveDiary(diary);
    MetricEvent::DeleteDiary(diary);
    {
        MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
        Tesk::CritSectionLock held(shared.MetricSection());
        // Adds the names straight to the list, because AddHintExclusion would write files of its
        // own. Play is there already, so twelve lines would be written in place of one.
        for (const std::string& kind : allKinds)
            shared.excludedKinds.Add(Tesk::String(kind.c_str()));
    }
    MetricEvent::SaveHintExclusions();

    // A save that emptied the old file before writing the new one would leave it short or empty
    // here.
    EXPECT_EQ(ReadBytes(diaryPath), diaryBefore);
    EXPECT_EQ(ReadBytes(exclusionsPath), Crlf({"Play"}));
}

} // namespace MetricEventTestCases
