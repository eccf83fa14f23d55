/*
 * Drives a content manager over a data folder of real files and checks what is on disc afterwards.
 * A course package arrives in Downloads as base64 text in a ".dat"; InstallDownloads decodes it
 * into a ".zip" beside it and registers the pair of a module bundle, and LoadLanguagePack then
 * unpacks a pack's ".zip" into the pair folder and fills the static verb tables. ClearFolder, the
 * third operation, empties a pair folder. Most cases write their files first, run one operation,
 * then compare files, registered pairs, converted archives and refused packages. Cases that expect
 * a pack to load set the app's language pair beforehand.
 */
#include "app/content/ContentManager.h"
#include "course/verbs/VerbPair.h"
#include "server/ContentLibrary.h"
#include "tests/app/content/ContentTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/PeakMemory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace InstallDownloadsTestCases
{

using namespace ContentTest;
using Tesk::Testing::ErrorText;

namespace
{

namespace fs = std::filesystem;

// The one entry is a bundle: a path line, the file's text and an end marker. Several cases store
// these same bytes under another pair's name, such as French_English_Module1.dat, and still expect
// that pair to be registered, so installing goes by the file name and not by the paths inside.
const std::string moduleZip =
    Zip("Spanish_English_Module1001.txt", "SpanishEnglish/Help/Module1001/h.txt\n-- END OF FILE --\n");
// Without a "_Module" part in its name this is a language pack, which is converted but registers
// no pair. Loading it needs the entry to be called Spanish_English.txt; an archive with only
// another entry is an error.
const std::string packZip =
    Zip("Spanish_English.txt", "SpanishEnglish/Verbs/Spanish/v.txt\n-- END OF FILE --\n");

// What every case starts from: unpacked content of two pairs at several depths, their unpacked
// bundles in Downloads, and a file in the data folder itself.
const std::vector<std::string> unpacked = {
    "SpanishEnglish/top.txt",
    "SpanishEnglish/Scripts/Spanish/Module1001/script.txt",
    "SpanishEnglish/Verbs/Spanish/ar.txt",
    "Downloads/Spanish_English.txt",
    "Downloads/Spanish_English_Module1001.txt",
    "FrenchEnglish/Verbs/French/er.txt",
    "Downloads/French_English_Module1.txt",
    "top.txt",
};
// Must stay a subset of the list above, because the table test looks for wiped files only among
// the paths of that list.
const std::vector<std::string> spanishBundles = {"Downloads/Spanish_English.txt",
                                                 "Downloads/Spanish_English_Module1001.txt"};

// One row describes the files put in Downloads before a single pass and everything expected after
// it. Files of the common starting content that are not named as gone must still be there, so a
// row also fails when too much is deleted.
struct InstallCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores. The test body also compares it to choose an extra check, so a renamed row must
    // be renamed there too.
    const char* name;
    std::vector<std::pair<std::string, std::string>> dats; // name, text
    std::vector<std::string> oldZips;                      // archives made before this pass
    // What the pass returns: true in the row that registers a pair, false where archives are
    // converted but nothing is registered.
    bool result;
    std::vector<std::string> pairs;
    // Compared as an ordered list. The names come in byte order, not in the order of the row: in
    // the last row "." sorts before "C", "C" before "S" and "S" before "_", so "__x.zip" is last
    // although its ".dat" is written first.
    std::vector<std::string> converted;
    std::vector<std::string> gone; // of unpacked
};

// Rows copy the archives and lists defined above while the program starts. Within one source file
// such objects are initialised from top to bottom, so this table has to stay below them.
const InstallCase installCases[] = {
    {"NoDatFileDoesNothing", {}, {}, false, {}, {}, {}},
    // The stray "A" is an incomplete last group that the decoder drops: the archive holds exactly
    // the bytes decoded, nothing of the buffer beyond them.
    // The pair folder stays usable: only the next load of the language pack replaces it.
    {"ModuleBundleRegistersItsPairAndDropsItsUnpackedBundles",
     {{"Spanish_English_Module1001.dat", Base64Lines(moduleZip) + "A\r\n"}},
     {},
     true,
     {"Spanish_English"},
     {"Spanish_English_Module1001.zip"},
     spanishBundles},
    {"LanguagePackRegistersNothing",
     {{"Spanish_English.dat", Base64Lines(packZip)}},
     {},
     false,
     {},
     {"Spanish_English.zip"},
     {}},
    {"ArchiveNotMadeInThisPassIsNotUsed",
     {{"Spanish_English.dat", Base64Lines(packZip)}},
     {"French_English_Module1.zip"},
     false,
     {},
     {"Spanish_English.zip"},
     {}},
    // "__x" would name the data folder itself as a pair folder, "._._x" its parent.
    {"HostileNamesRegisterAndDeleteNothing",
     {{"__x.dat", Base64Lines(moduleZip)},
      {"._._x.dat", Base64Lines(moduleZip)},
      {"Configura_tion_x.dat", Base64Lines(moduleZip)},
      {"Spanish_Korbish_Module1.dat", Base64Lines(moduleZip)}},
     {},
     false,
     {},
     {"._._x.zip", "Configura_tion_x.zip", "Spanish_Korbish_Module1.zip", "__x.zip"},
     {}},
};

// The keys come out sorted and not in order of registration: French_English precedes
// Spanish_English even when it was registered by a later pass.
std::vector<std::string> Keys(ContentManager& manager)
{
    std::vector<std::string> keys;
    const auto found = manager.GetPairs().GetKeys();
    for (std::uint64_t i = 0; i < found.GetCount(); ++i)
        keys.push_back(found[i].ToStdString());
    return keys;
}

// Holds the archives of the latest pass only; a second pass that finds just a French bundle
// reports just that one.
std::vector<std::string> Converted(ContentManager& manager)
{
    std::vector<std::string> names;
    for (std::uint64_t i = 0; i < manager.GetConvertedBundles().GetCount(); ++i)
        names.push_back(manager.GetConvertedBundles()[i].ToStdString());
    return names;
}

// Each file's text names its own path, so a later read can tell an untouched file from a replaced
// one. The assertion ends only this helper when a write fails, and the calling test goes on.
void WriteUnpacked()
{
    for (const std::string& path : unpacked)
        ASSERT_TRUE(WriteBytes(InData(path), "unpacked " + path));
}

// Takes the data folder and manager from the common fixture and adds GetParam, which works only in
// tests defined with TEST_P and instantiated with a list of rows.
class InstallDownloadsTable : public ContentFixture, public ::testing::WithParamInterface<InstallCase>
{
};

// The single cases need a fixture without a parameter, since a TEST_F has no row to read.
class InstallDownloads : public ContentFixture
{
};

} // namespace

// Runs one pass per row and checks the result, the registry, the list of archives and every file
// of the starting content.
TEST_P(InstallDownloadsTable, ConvertsRegistersAndWipes)
{
    const InstallCase& c = GetParam();
    WriteUnpacked();
    for (const auto& [name, text] : c.dats)
        ASSERT_TRUE(WriteBytes(InData("Downloads/" + name), text));
    // The older archives hold valid bytes, so a pair registered from one would show that the pass
    // used an archive it had not made itself.
    for (const std::string& name : c.oldZips)
        ASSERT_TRUE(WriteBytes(InData("Downloads/" + name), moduleZip));

    EXPECT_EQ(manager->InstallDownloads(), c.result);
    EXPECT_FALSE(manager->IsBusy());
    EXPECT_EQ(Keys(*manager), c.pairs);
    EXPECT_EQ(Converted(*manager), c.converted);

    // Checks both directions: a path listed as gone must be missing, and each other path must
    // still exist.
    for (const std::string& path : unpacked)
    {
        const bool wiped = std::find(c.gone.begin(), c.gone.end(), path) != c.gone.end();
        EXPECT_EQ(Exists(InData(path)), !wiped) << path;
        if (wiped)
        {
            // Only the file goes; the folder that held it has to remain.
            EXPECT_TRUE(fs::is_directory(fs::path(InData(path)).parent_path())) << path;
        }
    }
    for (const auto& [name, text] : c.dats)
        EXPECT_EQ(ReadBytes(InData("Downloads/" + name)), text) << "the .dat stays: " << name;
    // The name is a plain character pointer, so one side is made a string to compare text and not
    // addresses. This row's base64 ends in a lone "A", which carries 6 bits and so cannot make a
    // byte; the archive must equal the original with nothing added.
    if (c.name == std::string("ModuleBundleRegistersItsPairAndDropsItsUnpackedBundles"))
    {
        EXPECT_EQ(ReadBytes(InData("Downloads/Spanish_English_Module1001.zip")), moduleZip);
    }
}

// Without this generator the rows would be numbered; with it a failure reads like
// Passes/InstallDownloadsTable.ConvertsRegistersAndWipes/NoDatFileDoesNothing.
INSTANTIATE_TEST_SUITE_P(Passes, InstallDownloadsTable, ::testing::ValuesIn(installCases),
                         [](const ::testing::TestParamInfo<InstallCase>& param) { return param.param.name; });

// Registered pairs last from one pass to the next in the same manager, and wiping covers all of
// them and not just the pairs of the current pass.
TEST_F(InstallDownloads, SecondPassDropsTheUnpackedBundlesOfEveryRegisteredPair)
{
    ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English_Module1001.dat"), Base64Lines(moduleZip)));
    EXPECT_TRUE(manager->InstallDownloads());

    // The second pass brings only another pair's bundle; the first pair's go again too.
    fs::remove(InData("Downloads/Spanish_English_Module1001.dat"));
    ASSERT_TRUE(WriteBytes(InData("Downloads/French_English_Module1.dat"), Base64Lines(moduleZip)));
    // Written after the first pass, so that whatever is missing at the end was removed by the
    // second.
    WriteUnpacked();
    EXPECT_TRUE(manager->InstallDownloads());
    EXPECT_EQ(Keys(*manager), (std::vector<std::string>{"French_English", "Spanish_English"}));
    EXPECT_EQ(Converted(*manager), std::vector<std::string>{"French_English_Module1.zip"});
    // "Downloads/" has 10 characters, so the comparison gives 0 for exactly the three unpacked
    // bundles, which must be gone. "top.txt" and the files in the pair folders give another value
    // and must stay.
    for (const std::string& path : unpacked)
        EXPECT_EQ(Exists(InData(path)), path.compare(0, 10, "Downloads/") != 0) << path;
}

// An archive already on disc may be kept only if it equals the decoded bytes in length and in
// content; each of the two wrong archives here passes one half of that test.
TEST_F(InstallDownloads, ArchiveOnDiscIsReplacedUnlessItHoldsTheDecodedBytes)
{
    ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English_Module1001.dat"), Base64Lines(moduleZip)));
    ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English.dat"), Base64Lines(packZip)));
    std::string flipped = moduleZip;
    // Flips a single bit in the middle, so a check of the size alone would take this archive for
    // the right one.
    flipped[flipped.size() / 2] ^= 0x20; // the same length, one byte different
    ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English_Module1001.zip"), flipped));
    // Starts with all the right bytes and goes on after them, so comparing only as many bytes as
    // were decoded would miss the difference.
    ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English.zip"), packZip + "longer"));

    EXPECT_TRUE(manager->InstallDownloads());
    EXPECT_EQ(ReadBytes(InData("Downloads/Spanish_English_Module1001.zip")), moduleZip);
    EXPECT_EQ(ReadBytes(InData("Downloads/Spanish_English.zip")), packZip);

    // Holding the same bytes, it is still one of this pass's archives.
    EXPECT_TRUE(manager->InstallDownloads());
    // The ".dat" files stayed after the first pass, so the second decodes them again and finds
    // equal archives. They must still be reported as converted, or an unchanged course would drop
    // out of the list.
    EXPECT_EQ(Converted(*manager),
              (std::vector<std::string>{"Spanish_English.zip", "Spanish_English_Module1001.zip"}));
    EXPECT_EQ(ReadBytes(InData("Downloads/Spanish_English_Module1001.zip")), moduleZip);
}

TEST_F(InstallDownloads, ReadFailureEndsTheScanAndIsLogged)
{
    // Listed in name order: the middle one cannot be read, so the last is not converted.
    ASSERT_TRUE(WriteBytes(InData("Downloads/French_English_Module1.dat"), Base64Lines(moduleZip)));
    // A link to a missing file appears in the folder listing but cannot be opened, which gives a
    // read failure whatever rights the test runs with.
    fs::create_symlink(InData("nowhere.dat"), InData("Downloads/German_English_Module1.dat"));
    ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English_Module1001.dat"), Base64Lines(moduleZip)));

    // The French bundle was converted before the failure, so the pass still registers its pair and
    // returns true.
    EXPECT_TRUE(manager->InstallDownloads());
    EXPECT_EQ(Converted(*manager), std::vector<std::string>{"French_English_Module1.zip"});
    EXPECT_EQ(Keys(*manager), std::vector<std::string>{"French_English"});
    EXPECT_FALSE(Exists(InData("Downloads/Spanish_English_Module1001.zip")));
    EXPECT_NE(ReadLog().find("German_English_Module1.dat"), std::string::npos) << ReadLog();
}

// A package that does not decode to a usable archive is deleted, logged and listed as refused,
// while the archive from an earlier install stays and can still be loaded.
TEST_F(InstallDownloads, ADamagedPackageGoesAndTheArchiveBeforeItStays)
{
    const std::string text = Base64Lines(packZip);
    // Half of the text still decodes to bytes, but a zip keeps its directory at the end, so the
    // cut archive has lost it. The empty file covers a package with no bytes at all.
    const struct
    {
        const char* what;
        std::string dat;
    } cases[] = {
        {"text that is no archive", "no archive here!\r\n"},
        {"half an archive", text.substr(0, text.size() / 2)},
        {"nothing", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English.zip"), packZip));
        ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English.dat"), c.dat));
        // Listed after the damaged one: still installed.
        ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English_Module1001.dat"), Base64Lines(moduleZip)));

        // True because of the module bundle: unlike a read failure, a refused package does not end
        // the scan.
        EXPECT_TRUE(manager->InstallDownloads());
        EXPECT_EQ(Converted(*manager), std::vector<std::string>{"Spanish_English_Module1001.zip"});
        // Good packages keep their ".dat" after a pass; a refused one must lose it, or each start
        // would refuse it again.
        EXPECT_FALSE(Exists(InData("Downloads/Spanish_English.dat"))) << "installed again at every start";
        EXPECT_EQ(ReadBytes(InData("Downloads/Spanish_English.zip")), packZip);
        ASSERT_EQ(manager->GetRefusedPackages().GetCount(), 1u);
        EXPECT_EQ(manager->GetRefusedPackages()[0].ToStdString(), "Spanish_English.dat");
        EXPECT_NE(ReadLog().find("Course package refused, the earlier one stays: Spanish_English.dat"),
                  std::string::npos)
            << ReadLog();

        // The pair is set before loading, and the load then shows that the kept archive is whole
        // enough to be unpacked.
        app->GetLanguagePair().SetLearningLanguage(L"Spanish");
        app->GetLanguagePair().SetNativeLanguage(L"English");
        // The verb tables of this small pack may not load; its files are what counts here.
        delete manager->LoadLanguagePack(L"Spanish", L"English");
        EXPECT_TRUE(Exists(InData("SpanishEnglish/Verbs/Spanish/v.txt")));
        // A new manager for the next case, so that nothing held by the old object carries over.
        manager = std::make_unique<ContentManager>(app->GetContentParts());
    }
}

// A small archive that unpacks to about 2,000,000,000 bytes must be refused both as a new package
// and as an archive already on disc, with little memory used and the installed course unchanged.
TEST_F(InstallDownloads, ACoursePackageThatUnpacksToTwoGigabytesIsRefusedWithoutTheMemoryOrTheDisc)
{
    // The Spanish course's own pack with two thousand million bytes more in its bundle, as an
    // earlier version stored it: its ".dat" and the archive made from it both in Downloads, so
    // that every start would install it again.
    app->GetLanguagePair().SetLearningLanguage(L"Spanish");
    app->GetLanguagePair().SetNativeLanguage(L"English");
    const std::string bundle = SpanishPackBundle();
    ASSERT_FALSE(bundle.empty());
    // Two ways to describe the same oversized entry: with its real size, which can be refused from
    // the header, or with the size of the normal bundle, where the excess shows only while
    // unpacking.
    const struct
    {
        const char* what;
        std::uint64_t declared;
    } cases[] = {
        {"declaring its true size", 0},
        {"declaring the course's own size", bundle.size()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteUnpacked();
        const std::string before = ReadBytes(InData("SpanishEnglish/Verbs/Spanish/ar.txt"));
        const std::string bomb = SpanishPackBomb(2000000000, c.declared);
        // Below 4 MiB, so the file itself is small and only its unpacked size can be the reason
        // for refusing it.
        ASSERT_LT(bomb.size(), std::size_t(4) << 20);
        ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English.dat"), Base64Lines(bomb) + '\0'));
        ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English.zip"), bomb));
        ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English_Module1001.dat"), Base64Lines(moduleZip)));

        // Starts after the archive has been built and written, so that the memory used for
        // preparing it is not counted.
        Tesk::Testing::PeakMemoryGrowth growth;
        if (!growth.IsAvailable())
            GTEST_SKIP() << "the peak resident memory cannot be measured here";
        // The module bundle beside it is still installed, which makes the result true.
        EXPECT_TRUE(manager->InstallDownloads());
        ASSERT_EQ(manager->GetRefusedPackages().GetCount(), 1u);
        EXPECT_EQ(manager->GetRefusedPackages()[0].ToStdString(), "Spanish_English.dat");
        EXPECT_FALSE(Exists(InData("Downloads/Spanish_English.dat"))) << "installed again at every start";
        EXPECT_EQ(Converted(*manager), std::vector<std::string>{"Spanish_English_Module1001.zip"});

        // The archive the earlier version made is refused too, and the course before stays.
        const std::string error = ErrorText(manager->LoadLanguagePack(L"Spanish", L"English"));
        // Either message is accepted, for the limit or for the declared size, but it must stand at
        // the start of the error and name the bundle.
        EXPECT_TRUE(error.find("Zip archive unpacks to more than its limit: Spanish_English.txt") == 0 ||
                    error.find("Zip entry does not unpack to its declared size: Spanish_English.txt") == 0)
            << error;
        EXPECT_EQ(ReadBytes(InData("SpanishEnglish/Verbs/Spanish/ar.txt")), before);
        EXPECT_FALSE(fs::exists(InData("Downloads/Unpacking")));
        EXPECT_FALSE(Exists(InData("Downloads/Spanish_English.zip"))) << "refused again at every start";
        // 100 MiB is 104,857,600 bytes, about a twentieth of what holding the unpacked text would
        // take.
        EXPECT_LT(growth.Bytes(), std::uint64_t(100) << 20);
        manager = std::make_unique<ContentManager>(app->GetContentParts());
    }
}

// The same package is refused under a limit of 200,000 bytes and accepted under the default, which
// shows that the limit decides and not the content.
TEST_F(InstallDownloads, TheUnpackLimitIsASettingThatEveryPackageIsCheckedAgainst)
{
    // A package of a course whose text is larger than the limit set here, smaller than the default.
    const std::string big =
        Zip("Spanish_English.txt",
            "SpanishEnglish/Verbs/Spanish/v.txt\n" + std::string(300000, 'v') + "\n-- END OF FILE --\n");
    ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English.dat"), Base64Lines(big)));
    // The bundle holds 300,000 letters besides its path and marker, so it is over this limit.
    manager->SetUnpackLimit(Tesk::UnpackLimit{200000, 200000});
    EXPECT_FALSE(manager->InstallDownloads());
    // The count is what proves the refusal: a language pack makes the pass return false even when
    // it is accepted.
    EXPECT_EQ(manager->GetRefusedPackages().GetCount(), 1u);
    EXPECT_FALSE(Exists(InData("Downloads/Spanish_English.zip")));

    // Written again because a refused package is deleted. The new manager below has the default
    // limit, not the one set on the old object.
    ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English.dat"), Base64Lines(big)));
    manager = std::make_unique<ContentManager>(app->GetContentParts());
    EXPECT_FALSE(manager->InstallDownloads());
    EXPECT_EQ(manager->GetRefusedPackages().GetCount(), 0u);
    EXPECT_EQ(ReadBytes(InData("Downloads/Spanish_English.zip")), big);
}

// Both files end in ".tmp", but only the one named after an archive is removed. This happens even
// in a pass that finds no ".dat" at all.
TEST_F(InstallDownloads, WhatAKilledReplacementLeftIsClearedAway)
{
    ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English.zip.3.tmp"), "half"));
    ASSERT_TRUE(WriteBytes(InData("Downloads/notes.tmp"), "not ours"));
    EXPECT_FALSE(manager->InstallDownloads());
    EXPECT_FALSE(Exists(InData("Downloads/Spanish_English.zip.3.tmp")));
    EXPECT_TRUE(Exists(InData("Downloads/notes.tmp")));
}

//==============================================================================
// Clearing a pair folder

class ClearFolder : public ContentFixture
{
};

// Clearing removes files, hidden ones included, and keeps the tree of folders, even those that
// were empty before. A path with or without a final slash is accepted.
TEST_F(ClearFolder, RemovesEveryFileAtEveryDepthAndKeepsTheFolders)
{
    EXPECT_EQ(ErrorText(manager->ClearFolder(Tesk::String(InData("SpanishEnglish").c_str()))), "(no error)")
        << "a missing folder is no error";

    WriteUnpacked();
    ASSERT_TRUE(WriteBytes(InData("SpanishEnglish/Help/Module1001/.hidden"), "h"));
    fs::create_directories(InData("SpanishEnglish/Empty/Deeper"));
    EXPECT_EQ(ErrorText(manager->ClearFolder(Tesk::String(InData("SpanishEnglish/").c_str()))), "(no error)");
    EXPECT_FALSE(manager->IsBusy());

    // The listing has no fixed order, so it is sorted before comparing. Folders get a final "/",
    // so a file left behind would stand out in the list.
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(InData("SpanishEnglish")))
        left.push_back(fs::relative(entry.path(), InData("SpanishEnglish")).string() +
                       (entry.is_directory() ? "/" : ""));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Empty/", "Empty/Deeper/", "Help/", "Help/Module1001/",
                                              "Scripts/", "Scripts/Spanish/", "Scripts/Spanish/Module1001/",
                                              "Verbs/", "Verbs/Spanish/"}));
    EXPECT_TRUE(Exists(InData("FrenchEnglish/Verbs/French/er.txt")));
    EXPECT_TRUE(Exists(InData("Downloads/Spanish_English.txt")));
}

// Links inside a pair folder are removed as links: clearing must not follow one into another
// pair's folder and delete there.
TEST_F(ClearFolder, RemovesLinksAndLeavesTheirTargets)
{
    ASSERT_TRUE(WriteBytes(InData("FrenchEnglish/kept.txt"), "kept"));
    ASSERT_TRUE(WriteBytes(InData("SpanishEnglish/Verbs/own.txt"), "own"));
    fs::create_directory_symlink(InData("FrenchEnglish"), InData("SpanishEnglish/Verbs/folderLink"));
    fs::create_symlink(InData("FrenchEnglish/kept.txt"), InData("SpanishEnglish/fileLink.txt"));
    fs::create_symlink(InData("nowhere"), InData("SpanishEnglish/dangling"));

    EXPECT_EQ(ErrorText(manager->ClearFolder(Tesk::String(InData("SpanishEnglish").c_str()))), "(no error)");
    EXPECT_EQ(ReadBytes(InData("FrenchEnglish/kept.txt")), "kept");
    // Asks about the link itself. A plain existence check follows links and would call the
    // dangling one missing even if it had not been removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(InData("SpanishEnglish/Verbs/folderLink"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(InData("SpanishEnglish/fileLink.txt"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(InData("SpanishEnglish/dangling"))));
    EXPECT_FALSE(Exists(InData("SpanishEnglish/Verbs/own.txt")));
}

// Clearing deletes whole trees, so it accepts only the absolute path of a known pair folder in the
// data folder, or a folder below it that is reached without links.
TEST_F(ClearFolder, RefusesEveryFolderButAPairFolderAndItsFolders)
{
    WriteUnpacked();
    fs::create_directories(InData("Outside"));
    ASSERT_TRUE(WriteBytes(InData("Outside/kept.txt"), "kept"));
    fs::create_directory_symlink(InData("Outside"), InData("GermanEnglish"));
    fs::create_directory_symlink(InData("Outside"), InData("SpanishEnglish/Scripts/linked"));

    // Paths with dot parts are refused as written: "SpanishEnglish/./Scripts" would lead to an
    // allowed folder, and "SpanishEnglish/../Downloads" to a forbidden one. Others name one
    // language, an unknown language, a pair with a letter too many, a relative path or nothing.
    const std::vector<std::string> refused = {
        DataFolder(),
        DataFolder() + "/",
        InData("Downloads"),
        InData("Spanish"),
        InData("SpanishKorbish"),
        InData("EnglishEnglishX"),
        InData("SpanishEnglish/../Downloads"),
        InData("SpanishEnglish/./Scripts"),
        InData("SpanishEnglish/../../x"),
        InData("Outside"),
        InData("GermanEnglish"),                 // the pair folder is a link
        InData("SpanishEnglish/Scripts/linked"), // a folder through a link
        "SpanishEnglish",
        "/tmp",
        "",
    };
    for (const std::string& folder : refused)
    {
        const std::string error = ErrorText(manager->ClearFolder(Tesk::String(folder.c_str())));
        EXPECT_NE(error, "(no error)") << folder;
    }
    // A refusal must not leave the manager busy.
    EXPECT_FALSE(manager->IsBusy());
    for (const std::string& path : unpacked)
        EXPECT_TRUE(Exists(InData(path))) << path;
    // Two of the refused paths lead to this file through a link, so it would be lost if either
    // were followed.
    EXPECT_EQ(ReadBytes(InData("Outside/kept.txt")), "kept");
}

//==============================================================================
// The language pack

class LoadLanguagePack : public ContentFixture
{
};

// Takes the real Spanish pack from the server's content through the whole path: ".dat" to archive,
// archive to pair folder, verb files to tables.
TEST_F(LoadLanguagePack, PutsVerbsAndIncludesInPlaceAndFillsTheVerbTables)
{
    Tesk::Server::ContentLibrary library;
    ASSERT_EQ(library.Load(std::string(VELNORA_TEST_DATA) + "/../../server/content"), "");
    const auto& files = library.GetCourseFiles("Spanish", "English");
    ASSERT_FALSE(files.empty());
    // The first file has to be the language pack, because its data is stored under that name in
    // the next step.
    ASSERT_EQ(files[0].fileName, "Spanish_English.dat");
    ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English.dat"), files[0].data));
    ASSERT_FALSE(manager->InstallDownloads()); // a language pack registers no pair
    app->GetLanguagePair().SetLearningLanguage(L"Spanish");
    app->GetLanguagePair().SetNativeLanguage(L"English");

    EXPECT_EQ(ErrorText(manager->LoadLanguagePack(L"Spanish", L"English")), "(no error)");
    EXPECT_TRUE(Exists(InData("SpanishEnglish/Verbs/Spanish/ar.txt")));
    EXPECT_TRUE(Exists(InData("SpanishEnglish/Verbs/English/regular.txt")));
    EXPECT_TRUE(Exists(InData("SpanishEnglish/Scripts/Spanish/SpanishIncludes/common.txt")));
    EXPECT_FALSE(Exists(InData("SpanishEnglish/Scripts/Spanish/Module1001/script.txt")))
        << "a module's script comes with its own bundle";
    // The tables are static and shared by the whole process, so the counts are kept for
    // comparison: a second load that added to them would give larger numbers.
    const std::uint64_t learningVerbs = Tesk::VerbPair::learningVerbs.GetCount();
    const std::uint64_t nativeVerbs = Tesk::VerbPair::nativeVerbs.GetCount();
    EXPECT_GT(learningVerbs, 0u);
    EXPECT_GT(nativeVerbs, 0u);

    // A second load empties the tables first.
    EXPECT_EQ(ErrorText(manager->LoadLanguagePack(L"Spanish", L"English")), "(no error)");
    EXPECT_EQ(Tesk::VerbPair::learningVerbs.GetCount(), learningVerbs);
    EXPECT_EQ(Tesk::VerbPair::nativeVerbs.GetCount(), nativeVerbs);
}

// Covers a load with no archive, a bundle path outside the pair's own folder, and a language name
// that is really a path. The second archive has the right entry name, so only the path inside the
// bundle can be at fault.
TEST_F(LoadLanguagePack, MissingArchiveAndForeignNamesAreErrors)
{
    EXPECT_NE(ErrorText(manager->LoadLanguagePack(L"Spanish", L"English")), "(no error)");
    // A pack whose bundle writes into another pair's folder is refused by the splitter.
    ASSERT_TRUE(
        WriteBytes(InData("Downloads/Spanish_English.zip"),
                   Zip("Spanish_English.txt", "FrenchEnglish/Verbs/French/x.txt\nno\n-- END OF FILE --\n")));
    const std::string error = ErrorText(manager->LoadLanguagePack(L"Spanish", L"English"));
    EXPECT_NE(error.find("outside"), std::string::npos) << error;
    EXPECT_FALSE(Exists(InData("FrenchEnglish/Verbs/French/x.txt")));
    EXPECT_NE(ErrorText(manager->LoadLanguagePack(L"..", L"English")), "(no error)");
}

// The new pack's files take the place of the old ones, while folders such as Module1001 are kept,
// empty, in the new pair folder.
TEST_F(LoadLanguagePack, ANewPackReplacesThePairFolderWhichKeepsItsFolders)
{
    app->GetLanguagePair().SetLearningLanguage(L"Spanish");
    app->GetLanguagePair().SetNativeLanguage(L"English");
    WriteUnpacked();
    ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English.zip"), packZip));

    delete manager->LoadLanguagePack(L"Spanish", L"English"); // its small verb tables aside
    EXPECT_TRUE(Exists(InData("SpanishEnglish/Verbs/Spanish/v.txt")));
    // The old files went with the old folder; its folders stay, which tell the installed modules.
    EXPECT_FALSE(Exists(InData("SpanishEnglish/Scripts/Spanish/Module1001/script.txt")));
    EXPECT_FALSE(Exists(InData("SpanishEnglish/Verbs/Spanish/ar.txt")));
    EXPECT_TRUE(fs::is_directory(InData("SpanishEnglish/Scripts/Spanish/Module1001")));
    EXPECT_TRUE(Exists(InData("FrenchEnglish/Verbs/French/er.txt")));
    EXPECT_FALSE(fs::exists(InData("Downloads/Unpacking"))) << "nothing of the work is left";
}

// Loading is all or nothing: whatever goes wrong with the archive, the pair folder keeps its old
// files and gains none of the new.
TEST_F(LoadLanguagePack, APackThatFailsLeavesThePairFolderAsItWas)
{
    app->GetLanguagePair().SetLearningLanguage(L"Spanish");
    app->GetLanguagePair().SetNativeLanguage(L"English");
    WriteUnpacked();
    const std::string before = ReadBytes(InData("SpanishEnglish/Verbs/Spanish/ar.txt"));
    // Rows that leave out the last value get false, meaning that the archive stays in Downloads.
    const struct
    {
        const char* what;
        std::string zip;
        bool removed = false; // it cannot be unpacked whatever is tried again
    } cases[] = {
        {"a bundle that leaves its folder",
         Zip("Spanish_English.txt", "SpanishEnglish/Verbs/Spanish/v.txt\nv\n-- END OF FILE --\n"
                                    "FrenchEnglish/x.txt\nno\n-- END OF FILE --\n")},
        {"no bundle", Zip("Other.txt", "SpanishEnglish/Verbs/Spanish/v.txt\n-- END OF FILE --\n")},
        {"a damaged archive", packZip.substr(0, packZip.size() / 2), true},
        // Refused under the limit set below, before a byte of it is unpacked.
        {"an archive over the unpack limit",
         Zip("Spanish_English.txt",
             "SpanishEnglish/Verbs/Spanish/v.txt\n" + std::string(300000, 'v') + "\n-- END OF FILE --\n"),
         true},
        {"an archive whose entry holds more than it declares",
         TestFiles::BombArchive("Spanish_English.txt", "SpanishEnglish/Verbs/Spanish/v.txt\n",
                                std::string(1000, 'v'), 1000, 100),
         true},
    };
    // Set once for all rows. The small bundles are far below 200,000 bytes and fail for their own
    // reasons; only the one with 300,000 letters is over it.
    manager->SetUnpackLimit(Tesk::UnpackLimit{200000, 200000});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English.zip"), c.zip));
        EXPECT_NE(ErrorText(manager->LoadLanguagePack(L"Spanish", L"English")), "(no error)");
        for (const std::string& path : unpacked)
            EXPECT_TRUE(Exists(InData(path))) << path;
        EXPECT_EQ(ReadBytes(InData("SpanishEnglish/Verbs/Spanish/ar.txt")), before);
        // The first row's bundle lists this valid file before the path that leaves the folder, so
        // its absence shows that nothing written before the error reaches the pair folder.
        EXPECT_FALSE(Exists(InData("SpanishEnglish/Verbs/Spanish/v.txt")));
        EXPECT_FALSE(Exists(InData("FrenchEnglish/x.txt")));
        EXPECT_FALSE(fs::exists(InData("Downloads/Unpacking")));
        // An archive that can be unpacked but has the wrong content stays; one that is damaged,
        // over the limit or false about its size is deleted.
        EXPECT_EQ(Exists(InData("Downloads/Spanish_English.zip")), !c.removed);
    }
}

} // namespace InstallDownloadsTestCases
