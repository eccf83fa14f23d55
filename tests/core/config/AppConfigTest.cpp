/*
 * Checks a configuration store that keeps a value as the first line of a file named
 * section/entry.cfg below a Configuration folder. The tests work from both sides: they set and
 * read values through the store and compare the raw bytes on disk, or plant files by hand and see
 * what the store makes of them. A plain read leaves the disk alone, while a read with a default
 * also writes that default when nothing usable is stored. Calls that can fail return an error
 * object, null on success, which the tests delete themselves. Later tests cover refused names,
 * failed writes, reads during rewriting and leftover temporary files.
 */
#include "core/config/AppConfig.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace AppConfigTestCases
{

namespace
{

using Tesk::AppConfig;
using Tesk::String;
using Tesk::Testing::Exists;
using Tesk::Testing::ReadBytes;
using Tesk::Testing::ScratchFolder;
using Tesk::Testing::WriteBytes;

// Gives each test its own store in a fresh scratch folder, so file counts and contents do not
// depend on other tests.
class AppConfigStore : public ::testing::Test
{
protected:
    AppConfigStore() : config(String(L"VelnoraLanguages"), String(L"Velnora"), scratch.Text()) {}

    // Spells the expected path out by hand instead of asking the store, so that a wrong root in
    // the store shows up as a difference.
    std::string Root() const { return scratch.Path("VelnoraLanguages/Velnora/Configuration"); }
    std::string EntryFile(const std::string& section, const std::string& entry) const
    {
        return Root() + "/" + section + "/" + entry + ".cfg";
    }

    // Counts regular files at any depth and leaves folders out. Temporary files count too, which
    // is how the tests notice one left behind.
    std::size_t FilesBelowRoot() const
    {
        std::size_t count = 0;
        for (const auto& item : std::filesystem::recursive_directory_iterator(Root()))
            count += item.is_regular_file() ? 1 : 0;
        return count;
    }

    // Must stay declared before config: members are built in this order, and the store's
    // constructor needs the scratch path. Destruction runs in reverse, so the store goes first.
    ScratchFolder scratch;
    AppConfig config;
};

TEST_F(AppConfigStore, TheConstructorMakesTheRootTwoLevelsBelowTheDataFolder)
{
    EXPECT_TRUE(std::filesystem::is_directory(Root()));
    EXPECT_EQ(Root(), config.GetRoot().ToStdString());
    EXPECT_EQ(nullptr, config.CheckFolder());
}

TEST_F(AppConfigStore, AFreshReadWritesTheDefaultBack)
{
    EXPECT_EQ(
        "yes",
        config.GetValue(String(L"Application"), String(L"JustInstalled"), String(L"yes")).ToStdString());
    EXPECT_EQ("yes\r\n", ReadBytes(EntryFile("Application", "JustInstalled")));
}

TEST_F(AppConfigStore, APlainReadCreatesNeitherFolderNorFile)
{
    EXPECT_TRUE(config.ReadValue(String(L"UserDetails"), String(L"Name")).IsEmpty());
    EXPECT_FALSE(Exists(Root() + "/UserDetails"));
}

TEST_F(AppConfigStore, SetValueWritesTheValueAndCrLfOnly)
{
    EXPECT_EQ(nullptr,
              config.SetValue(String(L"UserDetails"), String(L"Name"), String(L"Zoë 漢字 \U0001F600")));
    // The file holds UTF-8 whatever the width of wchar_t: ë takes two bytes, each Chinese
    // character three and the emoji four, followed by CR LF.
    EXPECT_EQ("Zo\xC3\xAB \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80\r\n",
              ReadBytes(EntryFile("UserDetails", "Name")));
    EXPECT_EQ(String(L"Zoë 漢字 \U0001F600"), config.ReadValue(String(L"UserDetails"), String(L"Name")));
    EXPECT_EQ(1u, FilesBelowRoot()); // the temporary file became the entry's file
    // A stored value is never overwritten by a read with a default.
    EXPECT_EQ(String(L"Zoë 漢字 \U0001F600"),
              config.GetValue(String(L"UserDetails"), String(L"Name"), String(L"x")));
}

TEST_F(AppConfigStore, AnEmptyValueIsReplacedByTheNextDefault)
{
    struct Case
    {
        const char* name;
        std::string content;
    };
    // In all four cases the first line is empty, even where a second line has text, and that
    // counts as no value.
    const Case cases[] = {
        {"empty value", "\r\n"},
        {"empty file", ""},
        {"empty first line", "\r\nsecond line\r\n"},
        {"lone LF", "\n"},
    };
    std::filesystem::create_directories(Root() + "/Application");
    for (const Case& c : cases)
    {
        WriteBytes(EntryFile("Application", "Speed"), c.content);
        // The plain read has to come first, because the GetValue call below replaces the file's
        // content with the default.
        EXPECT_TRUE(config.ReadValue(String(L"Application"), String(L"Speed")).IsEmpty()) << c.name;
        EXPECT_EQ("5", config.GetValue(String(L"Application"), String(L"Speed"), String(L"5")).ToStdString())
            << c.name;
        EXPECT_EQ("5\r\n", ReadBytes(EntryFile("Application", "Speed"))) << c.name;
    }

    // An empty value stored on purpose gives the same bytes as the first case above, so it does
    // not survive the next read with a non-empty default.
    EXPECT_EQ(nullptr, config.SetValue(String(L"Application"), String(L"Speed"), String()));
    EXPECT_EQ("\r\n", ReadBytes(EntryFile("Application", "Speed")));
    EXPECT_EQ("x", config.GetValue(String(L"Application"), String(L"Speed"), String(L"x")).ToStdString());
    EXPECT_EQ("x\r\n", ReadBytes(EntryFile("Application", "Speed")));
}

TEST_F(AppConfigStore, OnlyTheFirstLineIsTheValue)
{
    // The line break inside the value is written as it stands, but reading stops at it: "a\r\nb"
    // goes in and "a" comes back.
    EXPECT_EQ(nullptr, config.SetValue(String(L"Application"), String(L"Two"), String(L"a\r\nb")));
    EXPECT_EQ("a\r\nb\r\n", ReadBytes(EntryFile("Application", "Two")));
    EXPECT_EQ("a", config.ReadValue(String(L"Application"), String(L"Two")).ToStdString());

    std::filesystem::create_directories(Root() + "/Application");
    // A UTF-8 byte-order mark is not part of the value, and a lone LF ends the line as well as CR
    // LF does.
    WriteBytes(EntryFile("Application", "Marked"), "\xEF\xBB\xBFvalue\nrest");
    EXPECT_EQ("value",
              config.GetValue(String(L"Application"), String(L"Marked"), String(L"d")).ToStdString());
}

TEST_F(AppConfigStore, GetOptionAcceptsOnlyOneOfTheTwoTextsExactly)
{
    const String section(L"Application"), entry(L"JustInstalled");
    const String yes(L"yes"), no(L"no");
    String value;

    // Absent: the default is written and accepted.
    EXPECT_EQ(nullptr, config.GetOption(section, entry, value, yes, no, yes));
    EXPECT_EQ("yes", value.ToStdString());
    EXPECT_EQ("yes\r\n", ReadBytes(EntryFile("Application", "JustInstalled")));

    // "maybe" is neither option; "Yes" differs from "yes" only in case and is refused too.
    for (const wchar_t* stored : {L"maybe", L"Yes"})
    {
        EXPECT_EQ(nullptr, config.SetValue(section, entry, String(stored)));
        Tesk::ErrorInfo* error = config.GetOption(section, entry, value, yes, no, yes);
        ASSERT_NE(nullptr, error);
        EXPECT_EQ("Error reading configuration. In section [Application] entry : JustInstalled. "
                  "Illegal option. Must be yes or no",
                  error->GetMessage().ToStdString());
        delete error;
        EXPECT_EQ(String(stored), value);                            // the value keeps the text read
        EXPECT_EQ(String(stored), config.ReadValue(section, entry)); // and the file is not corrected
    }
}

// Stands in for a store whose lookup fails by throwing an error pointer, so that GetString can be
// tested without any files.
class ThrowingConfig : public Tesk::ConfigBase
{
public:
    String GetValue(const String&, const String&, const String&) override
    {
        throw Tesk::MakeErrorInfo(String(L"Unable to find keyed item in map"));
    }
};

// GetString turns the thrown pointer into its return value, so the caller needs no catch but must
// delete the error. The output string is left as it was.
TEST(ConfigBase, GetStringReturnsAThrownErrorAndLeavesTheValue)
{
    ThrowingConfig config;
    String value(L"before");
    Tesk::ErrorInfo* error = config.GetString(String(L"s"), String(L"e"), value, String(L"d"));
    ASSERT_NE(nullptr, error);
    EXPECT_EQ("Unable to find keyed item in map", error->GetMessage().ToStdString());
    delete error;
    EXPECT_EQ("before", value.ToStdString());
}

TEST_F(AppConfigStore, NamesThatCouldLeaveTheirFolderAreRefused)
{
    String withNul(L"abc");
    withNul[1] = L'\0'; // "a", NUL, "c": a path would end at the NUL
    const String bad[] = {String(),        String(L"."),    String(L".."), String(L"a/b"),
                          String(L"../x"), String(L"a\\b"), withNul};
    const String good(L"Application");
    const std::size_t before = FilesBelowRoot();
    for (const String& name : bad)
    {
        // Tries the bad name once as section and once as entry, with a good name in the other
        // place, as both become parts of the path.
        for (bool asSection : {true, false})
        {
            const String& section = asSection ? name : good;
            const String& entry = asSection ? good : name;
            Tesk::ErrorInfo* error = config.SetValue(section, entry, String(L"v"));
            EXPECT_NE(nullptr, error) << name.ToStdString();
            delete error;
            EXPECT_TRUE(config.ReadValue(section, entry).IsEmpty());
            // A refused name still yields the default here, with no error; the file count after
            // the loop shows that it was not stored.
            EXPECT_EQ("d", config.GetValue(section, entry, String(L"d")).ToStdString());
        }
    }
    // Also catches an entry such as "../x" under Application, which would land in
    // Configuration/x.cfg: outside its section but still below the root.
    EXPECT_EQ(before, FilesBelowRoot());
    EXPECT_FALSE(Exists(scratch.Path("VelnoraLanguages/Velnora/x.cfg")));
}

TEST_F(AppConfigStore, WriteFailuresAreReportedWithThePath)
{
    // A file where the section's folder should be.
    WriteBytes(Root() + "/Blocked", "not a folder");
    Tesk::ErrorInfo* error = config.SetValue(String(L"Blocked"), String(L"Entry"), String(L"v"));
    ASSERT_NE(nullptr, error);
    EXPECT_EQ("Cannot create directory : " + Root() + "/Blocked", error->GetMessage().ToStdString());
    delete error;
    // The default cannot be saved here either, yet the caller gets it and hears nothing of the
    // failure.
    EXPECT_EQ("d", config.GetValue(String(L"Blocked"), String(L"Entry"), String(L"d")).ToStdString());

    // A folder where the entry's file should be.
    std::filesystem::create_directories(EntryFile("Application", "Folder"));
    error = config.SetValue(String(L"Application"), String(L"Folder"), String(L"v"));
    ASSERT_NE(nullptr, error);
    // The end of the message is the system's own text for the error, so this expectation depends
    // on the platform's wording.
    EXPECT_EQ("Couldn't replace file " + EntryFile("Application", "Folder") + ": Is a directory",
              error->GetMessage().ToStdString());
    delete error;
    EXPECT_EQ(1u, FilesBelowRoot()); // only "Blocked": no temporary file is left behind
}

// Two threads read through the store and one reads the raw file while this thread rewrites the
// entry 300 times. A rewrite that emptied the file first could let GetValue take it for unset and
// save the default over the new value.
TEST_F(AppConfigStore, AValueBeingRewrittenIsNeverSeenEmptyNorReplacedByTheDefault)
{
    const String section(L"Application"), entry(L"Voice");
    // A value must exist before the readers start; otherwise GetValue would rightly store DEFAULT
    // and the counters would mean nothing.
    ASSERT_EQ(nullptr, config.SetValue(section, entry, String(L"value-0")));
    const std::string path = EntryFile("Application", "Voice");

    std::atomic<bool> done{false};
    // The threads only count what they see; the expectations are checked on the main thread after
    // the join.
    std::atomic<int> emptyReads{0};
    std::atomic<int> defaultsReturned{0};
    std::atomic<int> incompleteFiles{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back(
            [&]
            {
                while (!done.load())
                {
                    if (config.ReadValue(section, entry).IsEmpty())
                        ++emptyReads;
                    if (config.GetValue(section, entry, String(L"DEFAULT")) == String(L"DEFAULT"))
                        ++defaultsReturned;
                }
            });
    // Someone reading the file behind the store's back (or after a crash) finds a whole value.
    readers.emplace_back(
        [&]
        {
            while (!done.load())
            {
                const std::string content = ReadBytes(path);
                // The shortest whole content is "value-0\r\n", 9 bytes. The size test must stay
                // ahead of substr, since size() - 2 would wrap around on an empty file. A cut-off
                // "value-300" has 9 bytes as well and is caught by its missing CR LF.
                if (content.rfind("value-", 0) != 0 || content.size() < 9 ||
                    content.substr(content.size() - 2) != "\r\n")
                    ++incompleteFiles;
            }
        });
    for (int i = 1; i <= 300; ++i)
    {
        String value(L"value-");
        value << i;
        Tesk::ErrorInfo* error = config.SetValue(section, entry, value);
        // Not an ASSERT: that would return from the test with the threads still joinable, and
        // destroying them would end the whole program.
        EXPECT_EQ(nullptr, error);
        delete error;
    }
    // Has to be set before the joins, as the readers loop until they see it. The joins in turn
    // must finish before the locals that the threads hold by reference go away.
    done = true;
    for (auto& reader : readers)
        reader.join();

    EXPECT_EQ(0, emptyReads.load());
    EXPECT_EQ(0, defaultsReturned.load());
    EXPECT_EQ(0, incompleteFiles.load());
    EXPECT_EQ("value-300\r\n", ReadBytes(path));
    EXPECT_EQ(1u, FilesBelowRoot()); // no temporary file is left behind
}

TEST_F(AppConfigStore, TemporaryFilesThatACrashLeftAreRemovedWhenTheStoreOpens)
{
    std::filesystem::create_directories(Root() + "/Application");
    std::filesystem::create_directories(Root() + "/UserDetails");
    // A leftover is recognised by its full form: an entry name, ".cfg.", digits, ".tmp". The kept
    // names each miss one part, such as the number, the entry name or the ending, and so may be
    // someone's own files.
    const std::string stale[] = {"Application/Voice.cfg.0.tmp", "Application/Voice.cfg.17.tmp",
                                 "UserDetails/Name.cfg.3.tmp"};
    const std::string kept[] = {"Application/Voice.cfg",       "Application/notes.tmp",
                                "Application/Voice.cfg.x.tmp", "Application/Voice.cfg..tmp",
                                "Application/.cfg.1.tmp",      "Application/Voice.cfg.1.tmp.old"};
    for (const std::string& name : stale)
        WriteBytes(Root() + "/" + name, "half");
    for (const std::string& name : kept)
        WriteBytes(Root() + "/" + name, "v\r\n");

    // The fixture's store was opened before these files existed, so a second store on the same
    // folder is needed to run the cleanup.
    AppConfig reopened(String(L"VelnoraLanguages"), String(L"Velnora"), scratch.Text());
    for (const std::string& name : stale)
        EXPECT_FALSE(Exists(Root() + "/" + name)) << name;
    for (const std::string& name : kept)
        EXPECT_EQ("v\r\n", ReadBytes(Root() + "/" + name)) << name;
    EXPECT_EQ("v", reopened.ReadValue(String(L"Application"), String(L"Voice")).ToStdString());
}

TEST(FileTreeConfig, ATrailingSeparatorIsNotDoubled)
{
    ScratchFolder scratch;
    // Unlike AppConfig, this class puts Configuration directly below the folder it is given.
    Tesk::FileTreeConfigImp store(String((scratch.Path() + "/").c_str()));
    EXPECT_EQ(scratch.Path() + "/Configuration", store.GetRoot().ToStdString());
    EXPECT_TRUE(std::filesystem::is_directory(scratch.Path("Configuration")));
    EXPECT_EQ("7", store.GetValue(String(L"S"), String(L"E"), String(L"7")).ToStdString());
    EXPECT_EQ("7\r\n", ReadBytes(scratch.Path("Configuration/S/E.cfg")));
}

TEST(FileTreeConfig, CheckFolderReportsARootThatCannotBeMade)
{
    ScratchFolder scratch;
    WriteBytes(scratch.Path("file"), "x");
    // The parent is a regular file, so no folder can be made below it. Construction still
    // succeeds, and the failure is learned by asking CheckFolder, whose message names the path
    // that blocked it rather than the Configuration folder.
    Tesk::FileTreeConfigImp store(String(scratch.Path("file").c_str()));
    Tesk::ErrorInfo* error = store.CheckFolder();
    ASSERT_NE(nullptr, error);
    EXPECT_EQ("Cannot create directory : " + scratch.Path("file"), error->GetMessage().ToStdString());
    delete error;
}

} // namespace

} // namespace AppConfigTestCases
