/*
 * Tests how ContentManager::SplitTextBundle cuts one text bundle into files. An entry is a path
 * line, then text lines, then an end line; the call gets the bundle, the folder that paths start
 * from, and the folder they must stay inside. Each test builds its bundle in a scratch folder of
 * its own and compares error text and resulting files byte for byte. A table covers formats and
 * refused paths, and separate tests cover replacing files, failures halfway, memory use and a
 * missing bundle.
 */
#include "app/content/ContentManager.h"

#include "tests/support/Bytes.h"
#include "tests/support/ErrorText.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>

namespace TextBundleTestCases
{

using Tesk::Testing::ErrorText;
using Tesk::Testing::Exists;
using Tesk::Testing::ReadBytes;
using Tesk::Testing::ScratchFolder;
using Tesk::Testing::WriteBytes;

namespace
{

// Both strings must be defined above the table of cases: objects in one source file are
// initialised in the order they are written, and the rows are built from these two.
const std::string end = "-- END OF FILE --\r\n";
// A file that received at least one line ends in a single NUL, while an entry without lines gives
// a file of no bytes. The count and character form is needed because a string made from the
// literal "\0" would be empty.
const std::string nul(1, '\0');

// Files and error are checked independently, so a row can expect both: entries completed before
// the refused one stay on disc.
struct BundleCase
{
    const char* name;
    std::string bundle;
    // Below the scratch folder: the file's expected bytes.
    std::map<std::string, std::string> files;
    // A part of the error text; empty for none.
    std::string error;
    // Paths below the scratch folder that must not exist afterwards.
    std::vector<std::string> absent = {};
};

// Every case splits into the scratch folder, confined to its pair folder "P"; "outside" is a
// folder beside P with one file, and P/link a symbolic link to it.
const BundleCase cases[] = {
    {"TwoEntriesWriteTwoFilesWithTheirFolders",
     "P/a/one.txt\r\nfirst\r\nsecond\r\n" + end + "P/b/c/two.txt\r\nonly\r\n" + end,
     {{"P/a/one.txt", "first\r\nsecond\r\n" + nul}, {"P/b/c/two.txt", "only\r\n" + nul}},
     ""},
    {"MarkerInsideALineEndsTheEntry",
     "P/m.txt\r\nkept\r\nbefore -- END OF FILE -- after\r\nP/n.txt\r\nnext\r\n" + end,
     {{"P/m.txt", "kept\r\n" + nul}, {"P/n.txt", "next\r\n" + nul}},
     ""},
    {"BackslashesSeparateWithoutASlash",
     "P\\sub\\c.txt\r\nback\r\n" + end,
     {{"P/sub/c.txt", "back\r\n" + nul}},
     ""},
    {"WithASlashOnlySlashesSeparate",
     "P/a/b\\c.txt\r\nmixed\r\n" + end,
     {{"P/a/b\\c.txt", "mixed\r\n" + nul}},
     "",
     {"P/a/b"}},
    {"EmptyLineInsideAnEntryIsKept",
     "P/e.txt\r\none\r\n\r\ntwo\r\n" + end,
     {{"P/e.txt", "one\r\n\r\ntwo\r\n" + nul}},
     ""},
    {"EndLineRightAfterThePathGivesAnEmptyFile", "P/zero.txt\r\n" + end, {{"P/zero.txt", ""}}, ""},
    {"TextIsWrittenAsUtf8",
     "\xEF\xBB\xBF"
     "P/u.txt\r\nma\xC3\xB1"
     "ana\r\n" +
         end,
     {{"P/u.txt", "ma\xC3\xB1"
                  "ana\r\n" +
                      nul}},
     ""},
    {"LeadingSeparatorStaysInsideTheTarget",
     "/P/lead.txt\r\nx\r\n" + end,
     {{"P/lead.txt", "x\r\n" + nul}},
     ""},
    {"BundleEndingInsideAnEntryWritesItsLines", "P/t.txt\r\nA\r\nB", {{"P/t.txt", "A\r\nB\r\n" + nul}}, ""},
    {"DotDotPartIsRefused",
     "P/ok.txt\r\nstays\r\n" + end + "P/../escaped.txt\r\nno\r\n" + end,
     {{"P/ok.txt", "stays\r\n" + nul}},
     "leaves its folder",
     {"escaped.txt"}},
    {"DotDotBetweenBackslashesIsRefused",
     "P\\..\\..\\escaped.txt\r\nno\r\n" + end,
     {},
     "leaves its folder",
     {}},
    {"PathOutsideTheConfinedFolderIsRefused", "Q/other.txt\r\nno\r\n" + end, {}, "outside its folder", {"Q"}},
    {"ThePairFolderItselfIsNoFile", "P\r\nno\r\n" + end, {}, "outside its folder", {}},
    {"PathThroughALinkIsRefused",
     "P/link/planted.txt\r\nno\r\n" + end,
     {{"outside/keep.txt", "keep"}},
     "symbolic link",
     {"outside/planted.txt"}},
    // Folders checked for one entry are not checked again for the next; a link beside them is.
    {"LinkBesideFoldersAnEarlierEntryUsedIsRefused",
     "P/a/one.txt\r\nx\r\n" + end + "P/a/two.txt\r\ny\r\n" + end + "P/link/planted.txt\r\nno\r\n" + end,
     {{"P/a/one.txt", "x\r\n" + nul}, {"P/a/two.txt", "y\r\n" + nul}},
     "symbolic link",
     {"outside/planted.txt"}},
    {"EmptyPathLineStopsWithTheOpenError", "\r\nno\r\n" + end, {}, "Couldn't open to write", {}},
    // A line is held whole while it is read: one that could be the whole bundle is refused.
    {"ALineLongerThanTheLongestStopsTheSplit",
     "P/ok.txt\r\nfine\r\n" + end + "P/long.txt\r\n" + std::string((1 << 20) + 1, 'L') + "\r\n" + end,
     {{"P/ok.txt", "fine\r\n" + nul}},
     "Line too long in file",
     {}},
};

// Each row gets a new scratch folder, so files and links left by one case cannot affect another.
class SplitTextBundleTable : public ::testing::TestWithParam<BundleCase>
{
};

} // namespace

TEST_P(SplitTextBundleTable, WritesWhatTheBundleHolds)
{
    const BundleCase& c = GetParam();
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.IsValid());
    // This file lies outside P but can be reached through P/link, so a split that followed the
    // link would leave its planted file beside it.
    ASSERT_TRUE(WriteBytes(scratch.Path("outside/keep.txt"), "keep"));
    // P must exist before the link can be created inside it.
    std::filesystem::create_directories(scratch.Path("P"));
    std::filesystem::create_directory_symlink(scratch.Path("outside"), scratch.Path("P/link"));
    ASSERT_TRUE(WriteBytes(scratch.Path("Downloads/bundle.txt"), c.bundle));

    // The second argument is the folder that entry paths start from, the third the one they may
    // not leave. "P/a/one.txt" passes, while "Q/other.txt" lies in the first folder but not in the
    // second.
    const std::string error = ErrorText(ContentManager::SplitTextBundle(scratch.Text("Downloads/bundle.txt"),
                                                                        scratch.Text(), scratch.Text("P")));

    // Only a part of the message is compared, as the full text may hold the path of the scratch
    // folder, which differs between runs.
    if (c.error.empty())
        EXPECT_EQ(error, "(no error)");
    else
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    for (const auto& [path, bytes] : c.files)
    {
        // Stops here if the file is missing, or if a folder stands in its place, before its bytes
        // are read.
        ASSERT_TRUE(std::filesystem::is_regular_file(scratch.Path(path))) << path;
        EXPECT_EQ(ReadBytes(scratch.Path(path)), bytes) << path;
    }
    // Catches what an error text alone would not: a file written before the refusal, or a folder
    // made from a backslash that belongs to the file name, as with P/a/b.
    for (const std::string& path : c.absent)
        EXPECT_FALSE(Exists(scratch.Path(path))) << path;
}

INSTANTIATE_TEST_SUITE_P(Bundles, SplitTextBundleTable, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<BundleCase>& param) { return param.param.name; });

TEST(SplitTextBundle, ReplacesAnExistingFileAndRefusesToWriteThroughALinkedFile)
{
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.IsValid());
    // The old text is longer than the new one, so a file overwritten from the start without being
    // cut would keep a tail of it and fail the byte comparison.
    ASSERT_TRUE(WriteBytes(scratch.Path("P/r.txt"), "an older and much longer text"));
    ASSERT_TRUE(WriteBytes(scratch.Path("target.txt"), "untouched"));
    std::filesystem::create_symlink(scratch.Path("target.txt"), scratch.Path("P/linked.txt"));

    ASSERT_TRUE(WriteBytes(scratch.Path("b1.txt"), "P/r.txt\r\nnew\r\n" + end));
    EXPECT_EQ(
        ErrorText(ContentManager::SplitTextBundle(scratch.Text("b1.txt"), scratch.Text(), scratch.Text("P"))),
        "(no error)");
    EXPECT_EQ(ReadBytes(scratch.Path("P/r.txt")), "new\r\n" + nul);

    // A link in the last place is followed by an open for writing just as one in a folder is.
    ASSERT_TRUE(WriteBytes(scratch.Path("b2.txt"), "P/linked.txt\r\nplanted\r\n" + end));
    // Here the folder P is in order and the last part of the path is itself the link, so checking
    // the folders alone would not be enough. The link's target must keep its text.
    const std::string error =
        ErrorText(ContentManager::SplitTextBundle(scratch.Text("b2.txt"), scratch.Text(), scratch.Text("P")));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(scratch.Path("target.txt")), "untouched");
}

TEST(SplitTextBundle, AFileCutShortLeavesTheEarlierOneWholeAndTheDiscsRefusalIsTold)
{
    // A file larger than the disc still takes (the bundle itself is on disc already), and a line
    // longer than a bundle may hold: neither leaves a part of the new file in the earlier one's place.
    struct Case
    {
        const char* name;
        // 200000 stays below the longest line allowed, 1 << 20 or 1048576 characters, so only the
        // size limit stops the first case; 1200000 exceeds it without any limit on the disc.
        size_t lineLength;
        std::uint64_t room; // 0: no limit
        bool lackOfRoom;
    } splits[] = {
        {"no room on the disc", 200000, 100000, true},
        {"a line over a megabyte", 1200000, 0, false},
    };
    for (const Case& c : splits)
    {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        ASSERT_TRUE(scratch.IsValid());
        ASSERT_TRUE(WriteBytes(scratch.Path("P/r.txt"), "the earlier text"));
        // The bundle is written before the limit is set, as it would not fit under it either. The
        // short line "first" comes ahead of the long one, so the split already has text for the
        // new file when it fails.
        ASSERT_TRUE(WriteBytes(scratch.Path("bundle.txt"),
                               "P/r.txt\r\nfirst\r\n" + std::string(c.lineLength, 'l') + "\r\n" + end));

        Tesk::ErrorInfo* error = nullptr;
        {
            // The limit lasts only as long as this block, so the checks after it run without one.
            // With a room of 0 the optional stays empty and nothing is limited.
            std::optional<Tesk::Testing::FileSizeLimit> full;
            if (c.room > 0)
            {
                full.emplace(c.room);
                ASSERT_TRUE(full->IsSet()) << full->Refusal();
            }
            error = ContentManager::SplitTextBundle(scratch.Text("bundle.txt"), scratch.Text(),
                                                    scratch.Text("P"));
        }
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(Tesk::IsLackOfRoom(error), c.lackOfRoom) << "the caller can tell the user why";
        // The message names the file at fault: the one being written when the disc has no room,
        // the bundle when its line is too long.
        EXPECT_NE(ErrorText(error).find(c.lackOfRoom ? scratch.Path("P/r.txt") : scratch.Path("bundle.txt")),
                  std::string::npos);
        EXPECT_EQ(ReadBytes(scratch.Path("P/r.txt")), "the earlier text");
        // Counts the entries of P; exactly one means that r.txt is alone and no partly written
        // file was left next to it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path("P")),
                                std::filesystem::directory_iterator()),
                  1)
            << "nothing left beside it";
    }
}

TEST(SplitTextBundle, ALargeBundleIsSplitWithoutHoldingIt)
{
    // Twenty megabytes of lines in one entry: read whole, as wide characters, it would take four
    // times that and more.
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.IsValid());
    // 98 characters and the line end make 100 bytes, and 200000 such lines make 20000000 bytes.
    const std::string line = std::string(98, 'w') + "\r\n";
    const size_t lines = 200000;
    {
        // The inner block frees this string before the measurement begins, so the test does not
        // itself hold the bundle during the split.
        std::string bundle = "P/big.txt\r\n";
        bundle.reserve(bundle.size() + line.size() * lines + end.size());
        for (size_t i = 0; i < lines; ++i)
            bundle += line;
        bundle += end;
        ASSERT_TRUE(WriteBytes(scratch.Path("big-bundle.txt"), bundle));
    }

    Tesk::Testing::PeakMemoryGrowth growth;
    if (!growth.IsAvailable())
        GTEST_SKIP() << "the peak resident memory cannot be measured here";
    EXPECT_EQ(ErrorText(ContentManager::SplitTextBundle(scratch.Text("big-bundle.txt"), scratch.Text(),
                                                        scratch.Text("P"))),
              "(no error)");
    // The bound is 16777216 bytes, less than the 20000000 of the bundle, so even holding it once
    // as plain bytes would fail.
    EXPECT_LT(growth.Bytes(), std::uint64_t(16) << 20);
    // The one extra byte is the NUL at the end of the file, which gives 20000001 in all.
    EXPECT_EQ(std::filesystem::file_size(scratch.Path("P/big.txt")), line.size() * lines + 1);
}

TEST(SplitTextBundle, MissingBundleGivesTheOpenError)
{
    // The bundle is missing and the scratch folder serves as both folders, so no path check can be
    // the reason for the error.
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.IsValid());
    const std::string error =
        ErrorText(ContentManager::SplitTextBundle(scratch.Text("none.txt"), scratch.Text(), scratch.Text()));
    EXPECT_NE(error.find("Couldn't open to read"), std::string::npos) << error;
}

} // namespace TextBundleTestCases
