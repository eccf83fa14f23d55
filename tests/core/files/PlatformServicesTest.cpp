#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/files/ArrivingArchive.h"
#include "core/files/PlatformServices.h"
#include "core/files/ZipEntryReader.h"
#include "tests/core/files/ZipBomb.h"
#include "tests/core/files/ZipWriter.h"
#include "tests/support/Bytes.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ScratchFolder.h"

namespace PlatformServicesTestCases
{

using Tesk::String;
using Tesk::Testing::ErrorText;
using Tesk::Testing::Exists;
using Tesk::Testing::ReadBytes;
using Tesk::Testing::ScratchFolder;
using Tesk::Testing::WriteBytes;
using TestFiles::ZipWriter;

namespace
{

// Every entry below the folder, as "name" for files and "name/" for folders, sorted.
std::vector<std::string> Contents(const std::string& folder)
{
    std::vector<std::string> names;
    const juce::File root(folder);
    for (const auto& entry :
         juce::RangedDirectoryIterator(root, true, "*", juce::File::findFilesAndDirectories))
    {
        std::string name = entry.getFile().getRelativePathFrom(root).toStdString();
        names.push_back(entry.isDirectory() ? name + "/" : name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

/** The check of bytes as a refresh makes it for a package that came in pieces: what an arriving
    archive inflated of them while they came, handed to the check. inflated, when given, is set to
    the number of entries the arrival inflated whole. */
std::string CheckedAsItArrived(const std::string& bytes, const Tesk::UnpackLimit& limit,
                               size_t* inflated = nullptr)
{
    Tesk::ArrivingArchive arriving(limit);
    // Pieces of uneven lengths, so that headers and data fall across them.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 % 7919 + 1)
        arriving.Add(data + at, std::min(piece, bytes.size() - at));
    EXPECT_TRUE(arriving.Holds(bytes.data(), bytes.size()));
    if (inflated != nullptr)
        *inflated = arriving.GetInflated().size();
    return ErrorText(Tesk::CheckZipArchive(bytes.data(), bytes.size(), limit, &arriving.GetInflated()));
}

} // namespace

TEST(CopyFile, CopiesOverAnExistingTargetUnlessAskedNotTo)
{
    ScratchFolder folder;
    WriteBytes(folder.Path("source.txt"), std::string("new\0bytes", 9));
    WriteBytes(folder.Path("target.txt"), "old target, longer than the source");

    EXPECT_TRUE(Tesk::CopyFile(folder.Text("source.txt"), folder.Text("target.txt"), false));
    EXPECT_EQ(ReadBytes(folder.Path("target.txt")), std::string("new\0bytes", 9));

    WriteBytes(folder.Path("kept.txt"), "kept");
    EXPECT_FALSE(Tesk::CopyFile(folder.Text("source.txt"), folder.Text("kept.txt"), true));
    EXPECT_EQ(ReadBytes(folder.Path("kept.txt")), "kept");

    EXPECT_TRUE(Tesk::CopyFile(folder.Text("source.txt"), folder.Text("fresh.txt"), true));
    EXPECT_EQ(ReadBytes(folder.Path("fresh.txt")), std::string("new\0bytes", 9));
}

TEST(CopyFile, FailsWithoutTouchingTheTargetWhenTheSourceIsMissing)
{
    ScratchFolder folder;
    WriteBytes(folder.Path("target.txt"), "as it was");
    EXPECT_FALSE(Tesk::CopyFile(folder.Text("missing.txt"), folder.Text("target.txt"), false));
    EXPECT_EQ(ReadBytes(folder.Path("target.txt")), "as it was");
    EXPECT_FALSE(Tesk::CopyFile(folder.Text("target.txt"), folder.Text("no-folder/target.txt"), false));
}

TEST(CopyFile, AnEmptySourceGivesAnEmptyTarget)
{
    ScratchFolder folder;
    WriteBytes(folder.Path("empty.txt"), "");
    WriteBytes(folder.Path("target.txt"), "old");
    EXPECT_TRUE(Tesk::CopyFile(folder.Text("empty.txt"), folder.Text("target.txt"), false));
    EXPECT_EQ(ReadBytes(folder.Path("target.txt")), "");
}

TEST(DeleteFile, LeavesNothingAtThePath)
{
    ScratchFolder folder;
    WriteBytes(folder.Path("file.txt"), "x");
    ASSERT_EQ(::mkdir(folder.Path("empty-folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.Path("full-folder").c_str(), 0755), 0);
    WriteBytes(folder.Path("full-folder/inside.txt"), "x");
    ASSERT_EQ(::symlink(folder.Path("full-folder").c_str(), folder.Path("link").c_str()), 0);
    ASSERT_EQ(::symlink(folder.Path("gone").c_str(), folder.Path("dangling").c_str()), 0);

    struct Case
    {
        const char* name;
        bool expected;
    } cases[] = {
        {"file.txt", true}, {"never-there.txt", true}, {"empty-folder", true},
        {"link", true},     {"dangling", true},        {"full-folder", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tesk::DeleteFile(folder.Text(c.name)), c.expected);
        struct stat status
        {
        };
        EXPECT_EQ(::lstat(folder.Path(c.name).c_str(), &status) == 0, !c.expected);
    }
    EXPECT_TRUE(Exists(folder.Path("full-folder/inside.txt"))) << "a link goes, not what it points at";
}

TEST(Unzip, UnpacksEveryEntryReplacingFilesThatExist)
{
    ScratchFolder folder;
    ZipWriter zip;
    zip.Add("top.txt", "top");
    zip.Add("sub/", "");
    zip.Add("sub/inner.txt", "inner");
    zip.Add("deeper/made/on/demand.txt", "deep");
    WriteBytes(folder.Path("bundle.zip"), zip.Bytes());
    ASSERT_EQ(::mkdir(folder.Path("out").c_str(), 0755), 0);
    WriteBytes(folder.Path("out/top.txt"), "old version");

    EXPECT_EQ(ErrorText(Tesk::Unzip(folder.Text("bundle.zip"), folder.Text("out"))), "(no error)");
    EXPECT_EQ(ReadBytes(folder.Path("out/top.txt")), "top");
    EXPECT_EQ(ReadBytes(folder.Path("out/sub/inner.txt")), "inner");
    EXPECT_EQ(ReadBytes(folder.Path("out/deeper/made/on/demand.txt")), "deep");
}

TEST(Unzip, RefusesHostileArchivesWholeWritingNothing)
{
    ScratchFolder folder;
    const std::string absolute = folder.Path("absolute.txt");
    struct Case
    {
        const char* what;
        std::string entry;
        std::uint32_t attributes;
        std::string refusal;
    } cases[] = {
        {"climbs out", "../escaped.txt", ZipWriter::regularFile, "Zip entry lies outside the target folder:"},
        {"climbs out midway", "sub/../../escaped.txt", ZipWriter::regularFile,
         "Zip entry lies outside the target folder:"},
        {"climbs out with back-slashes", "..\\escaped.txt", ZipWriter::regularFile,
         "Zip entry lies outside the target folder:"},
        {"absolute path", absolute, ZipWriter::regularFile, "Zip entry has an absolute path:"},
        {"drive path", "C:/escaped.txt", ZipWriter::regularFile, "Zip entry has an absolute path:"},
        {"symbolic link", "link", ZipWriter::symbolicLink, "Zip entry is a symbolic link:"},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string out = folder.Path("out");
        ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);

        // A harmless entry first: refusing the whole archive means it is not written either.
        ZipWriter zip;
        zip.Add("harmless.txt", "fine");
        zip.Add(c.entry, c.attributes == ZipWriter::symbolicLink ? "/etc" : "evil", c.attributes);
        WriteBytes(folder.Path("hostile.zip"), zip.Bytes());

        EXPECT_EQ(ErrorText(Tesk::Unzip(folder.Text("hostile.zip"), String(out.c_str()))),
                  c.refusal + " " + c.entry + " in " + folder.Path("hostile.zip"));
        EXPECT_EQ(Contents(out), std::vector<std::string>{});
        EXPECT_FALSE(Exists(folder.Path("escaped.txt")));
        EXPECT_FALSE(Exists(absolute));
        juce::File(out).deleteRecursively();
    }
}

TEST(Unzip, RefusesAnEntryWhoseNameIsNotUtf8)
{
    // JUCE keeps such a name's bytes as they are, and its path operations on them never reach the
    // target folder: the parent of the path is the path itself, which once ran the unpacking into
    // endless recursion.
    ScratchFolder folder;
    ZipWriter zip;
    zip.Add("fine.txt", "fine");
    zip.Add("txt\x0b.H\xcc"
            "dule7/x.txt",
            "x");
    WriteBytes(folder.Path("named.zip"), zip.Bytes());
    const std::string error = ErrorText(Tesk::Unzip(folder.Text("named.zip"), folder.Text("out")));
    EXPECT_EQ(error.compare(0, 40, "Zip entry has a name that is not UTF-8: "), 0) << error;
    EXPECT_FALSE(Exists(folder.Path("out")));
    const std::string bytes = zip.Bytes();
    EXPECT_NE(ErrorText(Tesk::CheckZipArchive(bytes.data(), bytes.size())), "(no error)");
}

TEST(Unzip, ReportsMissingAndDamagedArchives)
{
    ScratchFolder folder;
    WriteBytes(folder.Path("damaged.zip"), "this is no zip archive at all");
    EXPECT_EQ(ErrorText(Tesk::Unzip(folder.Text("missing.zip"), folder.Text())),
              "Couldn't open to read, file " + folder.Path("missing.zip"));
    EXPECT_EQ(ErrorText(Tesk::Unzip(folder.Text("damaged.zip"), folder.Text())),
              "Couldn't read zip file " + folder.Path("damaged.zip"));

    // A folder to unpack into that cannot be made: the system's reason is kept for the caller.
    ZipWriter archive;
    archive.Add("a.txt", "a");
    WriteBytes(folder.Path("good.zip"), archive.Bytes());
    WriteBytes(folder.Path("file"), "x");
    Tesk::ErrorInfo* refusal = Tesk::Unzip(folder.Text("good.zip"), folder.Text("file/sub"));
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->GetSystemError(), EEXIST) << "a file where the folder above it would be";
    EXPECT_EQ(ErrorText(refusal), "Cannot create directory : " + folder.Path("file/sub"));
}

TEST(CheckZipArchive, TakesOnlyAWholeArchiveThatUnzipWouldUnpack)
{
    ZipWriter stored;
    stored.Add("Spanish_English.txt", "SpanishEnglish/Verbs/Spanish/v.txt\n-- END OF FILE --\n");
    const std::string whole = stored.Bytes();

    // Compressed the way the server packs its archives, so that a cut can fall inside the data.
    juce::MemoryOutputStream packed;
    {
        juce::ZipFile::Builder builder;
        const std::string text(20000, 'a');
        // A date the archive's fields can hold: they count years from 1980.
        builder.addEntry(new juce::MemoryInputStream(text.data(), text.size(), true), 9, "big.txt",
                         juce::Time(2024, 0, 1, 0, 0));
        builder.writeToStream(packed, nullptr);
    }
    const std::string deflated(static_cast<const char*>(packed.getData()), packed.getDataSize());
    std::string cutInData = deflated;
    // The directory at the end kept, the compressed data ended early: the entry cannot be read whole.
    cutInData.erase(40, 30);

    ZipWriter outside;
    outside.Add("../x.txt", "x");
    ZipWriter link;
    link.Add("x.txt", "/etc/passwd", ZipWriter::symbolicLink);

    // One large deflated entry, which the stream inflates in many pieces, so that the count
    // against its declared size runs across them, and what can be wrong with it: only the entry
    // that inflates to exactly its declared size passes, each other one with its own verdict.
    std::string letters;
    for (std::uint32_t i = 0, next = 1; letters.size() < 200000; ++i, next = next * 1103515245u + 12345u)
        letters += static_cast<char>('a' + (next >> 16) % 26);
    const std::string stream = TestFiles::DeflatePiece(letters, true);
    const auto large = [](const std::string& data, std::uint64_t declared)
    {
        ZipWriter zip;
        zip.Add("small.txt", "before it");
        zip.AddDeflated("large.txt", data, static_cast<std::uint32_t>(declared), 0);
        return zip.Bytes();
    };
    std::string noLocalHeader = large(stream, letters.size());
    noLocalHeader[noLocalHeader.find("PK\x03\x04", 4)] = 'Q';

    const struct
    {
        const char* what;
        std::string bytes;
        const char* error; // its beginning; empty for none
    } cases[] = {
        {"stored entries", whole, ""},
        {"deflated entries", deflated, ""},
        {"nothing", "", "Not a whole zip archive: no data"},
        {"the first half", whole.substr(0, whole.size() / 2), "Not a whole zip archive: no entries"},
        {"without its last tenth", whole.substr(0, whole.size() * 9 / 10), "Not a whole zip archive"},
        {"text", "no archive here!\r\n", "Not a whole zip archive: no entries"},
        {"compressed data cut short", cutInData, "Not a whole zip archive"},
        {"an entry outside its folder", outside.Bytes(), "Not a whole zip archive: ../x.txt may not be"},
        {"a symbolic link", link.Bytes(), "Not a whole zip archive: x.txt may not be"},
        {"a large deflated entry", large(stream, letters.size()), ""},
        {"one that holds a byte more than it declares", large(stream, letters.size() - 1),
         "Not a whole zip archive: large.txt holds more than it declares"},
        {"one that holds a byte less", large(stream, letters.size() + 1),
         "Not a whole zip archive: large.txt is cut short"},
        {"one whose compressed data ends early", large(stream.substr(0, stream.size() - 100), letters.size()),
         "Not a whole zip archive: large.txt is cut short"},
        {"one without its local header", noLocalHeader, "Not a whole zip archive: large.txt is cut short"},
    };
    for (const auto& c : cases)
    {
        const std::string error = ErrorText(Tesk::CheckZipArchive(c.bytes.data(), c.bytes.size()));
        if (*c.error == '\0')
            EXPECT_EQ(error, "(no error)") << c.what;
        else
            EXPECT_EQ(error.compare(0, std::strlen(c.error), c.error), 0) << c.what << ": " << error;
        // Inflated while it arrived, the same archive gets the same verdict.
        EXPECT_EQ(CheckedAsItArrived(c.bytes, Tesk::UnpackLimit()), error) << c.what;
    }
    size_t inflated = 0;
    EXPECT_EQ(CheckedAsItArrived(large(stream, letters.size()), Tesk::UnpackLimit(), &inflated),
              "(no error)");
    EXPECT_EQ(inflated, 2u) << "both entries inflated as they arrived";
}

// A deflated entry whose data turns into garbage after a valid start. The inflating stream gives
// nothing of the piece in which its data breaks, so the verdict would depend on the pieces a reader
// asks for: the check, the check of an arriving archive and the unpacking come to one, whether the
// garbage lies within a piece, past whole ones, or right after the declared size. Every such entry
// is refused but one whose data breaks a single byte past its size: the break takes that byte
// along, and the declared bytes are unpacked.
TEST(CheckZipArchive, ADamagedEntryGetsOneVerdictFromEveryReader)
{
    constexpr std::size_t piece = Tesk::ZipEntryReader::pieceBytes;
    std::string letters;
    for (std::uint32_t next = 1; letters.size() < 3 * piece; next = next * 1103515245u + 12345u)
        letters += static_cast<char>('a' + (next >> 16) % 26);
    const char* const more = "Not a whole zip archive: large.txt holds more than it declares";
    const char* const less = "Not a whole zip archive: large.txt is cut short";
    const char* const passes = "(no error)";
    const struct
    {
        std::size_t valid;    // bytes the data gives before its garbage
        std::size_t declared; // bytes the entry declares
        const char* verdict;
    } cases[] = {
        {piece + 1000, piece, more},
        {2 * piece + 5, 2 * piece, more},
        {5 * piece / 2, 2 * piece, more},
        {piece * 3 / 4, piece / 2, more},
        {piece + 7, piece * 3 / 4, more},
        {piece / 2 + 2, piece / 2, more},
        {piece / 2, piece, less},
        {2 * piece - 100, 2 * piece, less},
        {piece / 2, piece / 2 + 1, less},
        {piece / 2, piece / 2, less},
        {piece - 1, piece - 1, less},
        {2 * piece, 2 * piece, less},
        {2 * piece + 5, 2 * piece + 5, less},
        {piece / 2 + 1, piece / 2, passes},
    };
    for (const auto& c : cases)
    {
        // Flushed whole, not finished: the garbage is read as the next block's header.
        const std::string data =
            TestFiles::DeflatePiece(letters.substr(0, c.valid), false) + "\xff\xff\xff\xff";
        ZipWriter zip;
        zip.AddDeflated("large.txt", data, static_cast<std::uint32_t>(c.declared), 0);
        const std::string bytes = zip.Bytes();
        const std::string what =
            "valid " + std::to_string(c.valid) + ", declared " + std::to_string(c.declared);

        EXPECT_EQ(ErrorText(Tesk::CheckZipArchive(bytes.data(), bytes.size())), c.verdict) << what;
        EXPECT_EQ(CheckedAsItArrived(bytes, Tesk::UnpackLimit()), c.verdict) << what;
        ScratchFolder folder;
        WriteBytes(folder.Path("damaged.zip"), bytes);
        const std::string unpacked = ErrorText(Tesk::Unzip(folder.Text("damaged.zip"), folder.Text("out")));
        if (c.verdict == passes)
        {
            EXPECT_EQ(unpacked, passes) << what;
            EXPECT_EQ(ReadBytes(folder.Path("out/large.txt")), letters.substr(0, c.declared)) << what;
        }
        else
        {
            EXPECT_NE(unpacked, passes) << what;
            EXPECT_FALSE(Exists(folder.Path("out/large.txt"))) << what;
        }
    }
}

// What an arriving archive inflated is handed on for exactly the bytes that arrived, and the check
// takes it only for an entry whose stored bytes lie where it was inflated from: it believes the
// sizes it is handed, so they must come from these very bytes.
TEST(ArrivingArchive, HandsOnWhatItInflatedOnlyForTheBytesThatArrivedAndWhereTheyLie)
{
    std::string letters;
    for (std::uint32_t next = 1; letters.size() < 100000; next = next * 1103515245u + 12345u)
        letters += static_cast<char>('a' + (next >> 16) % 26);
    ZipWriter zip;
    zip.Add("small.txt", "before it");
    zip.AddDeflated("large.txt", TestFiles::DeflatePiece(letters, true),
                    static_cast<std::uint32_t>(letters.size()), 0);
    const std::string bytes = zip.Bytes();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());

    Tesk::ArrivingArchive arriving{Tesk::UnpackLimit()};
    arriving.Add(data, bytes.size());
    std::string changed = bytes;
    changed[bytes.size() / 2] ^= 1;
    EXPECT_FALSE(arriving.Holds(changed.data(), changed.size())) << "a byte changed";
    EXPECT_FALSE(arriving.Holds(bytes.data(), bytes.size() - 1)) << "a byte fewer";
    ASSERT_TRUE(arriving.Holds(bytes.data(), bytes.size()));
    const std::vector<Tesk::InflatedEntry> inflated = arriving.GetInflated();
    ASSERT_EQ(inflated.size(), 2u);
    EXPECT_EQ(inflated[1].size, letters.size());
    EXPECT_TRUE(inflated[1].compressed);

    // The deflated data damaged where it lies: taken at the size handed on, it passes; handed on
    // for bytes one place further, it is inflated again and refused.
    std::string damaged = bytes;
    for (std::int64_t i = 0; i < 64; ++i)
        damaged[static_cast<size_t>(inflated[1].start + inflated[1].length / 2 + i)] = '\xff';
    EXPECT_EQ(
        ErrorText(Tesk::CheckZipArchive(damaged.data(), damaged.size(), Tesk::UnpackLimit(), &inflated)),
        "(no error)");
    std::vector<Tesk::InflatedEntry> elsewhere = inflated;
    ++elsewhere[1].start;
    EXPECT_NE(
        ErrorText(Tesk::CheckZipArchive(damaged.data(), damaged.size(), Tesk::UnpackLimit(), &elsewhere)),
        "(no error)");

    // An entry whose local header declares another size than it gives is not handed on (the
    // length of the stream it is read through would differ from the check's).
    std::string otherLocalSize = bytes;
    const size_t secondHeader = otherLocalSize.find("PK\x03\x04", 4);
    ++otherLocalSize[secondHeader + 22];
    Tesk::ArrivingArchive misdeclared{Tesk::UnpackLimit()};
    misdeclared.Add(reinterpret_cast<const unsigned char*>(otherLocalSize.data()), otherLocalSize.size());
    ASSERT_TRUE(misdeclared.Holds(otherLocalSize.data(), otherLocalSize.size()));
    EXPECT_EQ(misdeclared.GetInflated().size(), 1u);

    // One whose arrival never ends, destroyed halfway, stops its inflating and goes.
    {
        Tesk::ArrivingArchive halfway{Tesk::UnpackLimit()};
        halfway.Add(data, bytes.size() / 2);
    }
}

TEST(Unzip, RefusesAnArchiveThatUnpacksToMoreThanItsLimitLeavingTheFolderAsItWas)
{
    const Tesk::UnpackLimit limit{1 << 20, 768 << 10};
    const std::string block(1000, 'a');
    const std::string first = "a harmless first entry, in a folder of its own";
    const struct
    {
        const char* what;
        std::string entry; // the second entry's data: a stored copy of it when not deflated
        std::uint64_t declared;
        bool deflated;
        std::string error;
    } cases[] = {
        {"an entry that claims more than one may hold", std::string(), 0, true,
         "Zip archive unpacks to more than its limit: a.txt in "},
        {"an entry that inflates to far more than it claims", std::string(), 1000, true,
         "Zip entry does not unpack to its declared size: a.txt in "},
        {"entries within their own limit but too much together", std::string(700 << 10, 'b'), 0, false,
         "Zip archive unpacks to more than its limit: a.txt in "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        WriteBytes(folder.Path("out/a.txt"), "the old a");
        WriteBytes(folder.Path("out/keep.txt"), "kept");
        const TestFiles::BombData bomb = TestFiles::MakeBombData("start ", block, 4000);
        ZipWriter zip;
        zip.Add("made/deeper/first.txt", first);
        if (c.deflated)
            zip.AddDeflated("a.txt", bomb.deflated,
                            static_cast<std::uint32_t>(c.declared != 0 ? c.declared : bomb.size), bomb.crc);
        else
        {
            zip.Add("other.txt", c.entry);
            zip.Add("a.txt", c.entry);
        }
        WriteBytes(folder.Path("bomb.zip"), zip.Bytes());

        const std::string error = ErrorText(Tesk::Unzip(folder.Text("bomb.zip"), folder.Text("out"), limit));
        EXPECT_EQ(error.compare(0, c.error.size(), c.error), 0) << error;
        EXPECT_EQ(Contents(folder.Path("out")), (std::vector<std::string>{"a.txt", "keep.txt"}))
            << "no entry, no temporary file and no folder made for them stays";
        EXPECT_TRUE(ReadBytes(folder.Path("out/a.txt")) == "the old a"); // not printed: it may be megabytes
    }

    // Within the limit the same kind of archive unpacks, replacing what was there.
    ScratchFolder folder;
    WriteBytes(folder.Path("out/a.txt"), "the old a");
    const TestFiles::BombData fits = TestFiles::MakeBombData("start ", block, 500);
    ZipWriter zip;
    zip.Add("made/deeper/first.txt", first);
    zip.AddDeflated("a.txt", fits.deflated, static_cast<std::uint32_t>(fits.size), fits.crc);
    WriteBytes(folder.Path("fits.zip"), zip.Bytes());
    EXPECT_EQ(ErrorText(Tesk::Unzip(folder.Text("fits.zip"), folder.Text("out"), limit)), "(no error)");
    EXPECT_TRUE(ReadBytes(folder.Path("out/a.txt")) == "start " + std::string(500 * block.size(), 'a'));
    EXPECT_EQ(ReadBytes(folder.Path("out/made/deeper/first.txt")), first);
    EXPECT_EQ(Contents(folder.Path("out")),
              (std::vector<std::string>{"a.txt", "made/", "made/deeper/", "made/deeper/first.txt"}));
}

TEST(Unzip, WritesNothingThroughAFolderThatIsASymbolicLink)
{
    ScratchFolder folder;
    ASSERT_EQ(::mkdir(folder.Path("elsewhere").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.Path("out").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(folder.Path("elsewhere").c_str(), folder.Path("out/linked").c_str()), 0);
    ZipWriter zip;
    zip.Add("fine.txt", "fine");
    zip.Add("linked/planted.txt", "planted");
    WriteBytes(folder.Path("through.zip"), zip.Bytes());

    const std::string error = ErrorText(Tesk::Unzip(folder.Text("through.zip"), folder.Text("out")));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    EXPECT_EQ(Contents(folder.Path("elsewhere")), std::vector<std::string>{});
    EXPECT_FALSE(Exists(folder.Path("out/fine.txt")));
}

TEST(CheckZipArchive, RefusesAnArchiveThatUnpacksToMoreThanTheLimitWithoutInflatingIt)
{
    // Two thousand million bytes of the block after a line: about two megabytes of archive. Its
    // header claims its true size, or much less; neither gets anywhere near inflating it all,
    // under the default limit or a small one.
    const TestFiles::BombData bomb = TestFiles::MakeBombData("a line\n", std::string(1000000, ' '), 2000);
    const auto archive = [&bomb](std::uint64_t declared)
    {
        ZipWriter zip;
        zip.AddDeflated("big.txt", bomb.deflated, static_cast<std::uint32_t>(declared), bomb.crc);
        return zip.Bytes();
    };
    ZipWriter two;
    two.Add("one.txt", std::string(600 << 10, 'x'));
    two.Add("two.txt", std::string(600 << 10, 'y'));
    const Tesk::UnpackLimit small{1 << 20, 1 << 20};
    const struct
    {
        const char* what;
        std::string bytes;
        Tesk::UnpackLimit limit;
        std::string error;
    } cases[] = {
        {"its true size", archive(bomb.size), Tesk::UnpackLimit(),
         "Not a whole zip archive: big.txt declares more than at most 268435456 bytes in all and 268435456 "
         "in one entry"},
        {"the most a header can claim", archive(0xFFFFFFFFu), Tesk::UnpackLimit(),
         "Not a whole zip archive: big.txt declares more than"},
        {"far less than it holds", archive(7), Tesk::UnpackLimit(),
         "Not a whole zip archive: big.txt holds more than it declares"},
        {"entries that together pass a small limit", two.Bytes(), small,
         "Not a whole zip archive: two.txt declares more than at most 1048576 bytes in all"},
        {"the same entries under the default limit", two.Bytes(), Tesk::UnpackLimit(), ""},
    };
    for (const auto& c : cases)
    {
        const std::string error = ErrorText(Tesk::CheckZipArchive(c.bytes.data(), c.bytes.size(), c.limit));
        if (c.error.empty())
            EXPECT_EQ(error, "(no error)") << c.what;
        else
            EXPECT_EQ(error.compare(0, c.error.size(), c.error), 0) << c.what << ": " << error;
        EXPECT_EQ(CheckedAsItArrived(c.bytes, c.limit), error) << c.what << ", inflated as it arrived";
    }
}

TEST(ReplaceFileUnlessSame, LeavesAFileThatHoldsTheBytesAndReplacesAnyOther)
{
    ScratchFolder folder;
    const std::string bytes(200000, 'q'); // more than one piece of the comparison
    const auto inode = [&folder]()
    {
        struct stat status
        {
        };
        return ::stat(folder.Path("file.zip").c_str(), &status) == 0 ? status.st_ino : 0;
    };
    ASSERT_EQ(ErrorText(Tesk::ReplaceFileUnlessSame(folder.Text("file.zip"), bytes.data(), bytes.size())),
              "(no error)");
    const auto first = inode();
    ASSERT_EQ(ErrorText(Tesk::ReplaceFileUnlessSame(folder.Text("file.zip"), bytes.data(), bytes.size())),
              "(no error)");
    EXPECT_EQ(inode(), first) << "the same bytes are not written again";

    const std::string changedLast = bytes.substr(0, bytes.size() - 1) + "r";
    for (const std::string& other : {changedLast, bytes + "longer", bytes.substr(1)})
    {
        ASSERT_EQ(ErrorText(Tesk::ReplaceFileUnlessSame(folder.Text("file.zip"), other.data(), other.size())),
                  "(no error)");
        EXPECT_EQ(ReadBytes(folder.Path("file.zip")), other);
    }
}

TEST(ReplaceFileByCopy, ATargetThatHoldsTheSameBytesIsNotWrittenAgain)
{
    // The synced copy and the unsynced one of the page templates behave alike while the system
    // runs.
    const struct
    {
        const char* what;
        Tesk::ErrorInfo* (*copy)(const Tesk::String& source, const Tesk::String& target);
    } copies[] = {{"ReplaceFileByCopy", Tesk::ReplaceFileByCopy}, {"RefreshFileCopy", Tesk::RefreshFileCopy}};
    for (const auto& c : copies)
    {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        WriteBytes(folder.Path("source.htm"), "the page");
        ASSERT_EQ(ErrorText(c.copy(folder.Text("source.htm"), folder.Text("copy.htm"))), "(no error)");
        EXPECT_EQ(ReadBytes(folder.Path("copy.htm")), "the page");
        struct stat before
        {
        };
        ASSERT_EQ(::stat(folder.Path("copy.htm").c_str(), &before), 0);

        ASSERT_EQ(ErrorText(c.copy(folder.Text("source.htm"), folder.Text("copy.htm"))), "(no error)");
        struct stat after
        {
        };
        ASSERT_EQ(::stat(folder.Path("copy.htm").c_str(), &after), 0);
        EXPECT_EQ(before.st_ino, after.st_ino) << "a replacement would be a new file";

        WriteBytes(folder.Path("source.htm"), "a changed page");
        ASSERT_EQ(ErrorText(c.copy(folder.Text("source.htm"), folder.Text("copy.htm"))), "(no error)");
        EXPECT_EQ(ReadBytes(folder.Path("copy.htm")), "a changed page");
        EXPECT_NE(ErrorText(c.copy(folder.Text("missing.htm"), folder.Text("copy.htm"))), "(no error)");
        EXPECT_EQ(ReadBytes(folder.Path("copy.htm")), "a changed page");

        // What a power cut may leave of an unsynced copy: an empty file, made whole again.
        WriteBytes(folder.Path("copy.htm"), "");
        ASSERT_EQ(ErrorText(c.copy(folder.Text("source.htm"), folder.Text("copy.htm"))), "(no error)");
        EXPECT_EQ(ReadBytes(folder.Path("copy.htm")), "a changed page");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"copy.htm", "source.htm"})) << "no temporary file stays";
    }
}

} // namespace PlatformServicesTestCases
