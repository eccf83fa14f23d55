// The course-file refresh against the content server: what a reply's "PurchasesInfo" leaves in
// Downloads, what a failed request leaves (nothing), and the busy state the quit check reads while
// the refresh inside the start-up load waits for the server.

#include "tests/app/content/ServerContentSupport.h"

#include "server/ContentLibrary.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Patience.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <future>
#include <random>
#include <utility>

namespace CourseFilesTestCases
{

using namespace ContentTest;
using Tesk::Server::HookAnswer;
using Tesk::Server::ReplyWriter;
using Tesk::Server::RequestHead;
using Tesk::Testing::ErrorText;

namespace
{

/** A module bundle of the sample pair as the server packs it, Base64 on one line. */
std::string SampleModuleData()
{
    return Tesk::Server::ZipAsBase64(
        "Spanish_English_Module7.txt",
        Tesk::Server::MakeTextBundle({{"SpanishEnglish/Help/Module7/a.txt", "hola\n"}}));
}

HookAnswer Reset()
{
    HookAnswer answer;
    answer.kind = HookAnswer::reset;
    return answer;
}

class CourseFilesTest : public ContentAppTest
{
protected:
    void AnswerPurchases(const std::string& body)
    {
        SetHook([body](const RequestHead& head)
                { return head.uri == "/php/purchasesget.php" ? Canned(body) : HookAnswer(); });
    }
};

} // namespace

TEST_F(CourseFilesTest, TheRequestCarriesIdentityDatabaseAndTheCurrentPair)
{
    AnswerPurchases(Reply([](ReplyWriter&) {}));
    app->GetLanguagePair().SetNativeLanguage(L"French");
    ASSERT_EQ(ErrorText(Content().DownloadCourseFiles()), "(no error)");

    const auto requests = RequestsFor("/php/purchasesget.php");
    ASSERT_EQ(requests.size(), 1u);
    std::vector<std::string> names;
    for (const auto& field : requests[0].fields)
        names.push_back(field.first);
    EXPECT_EQ(names, (std::vector<std::string>{"Rg", "ID", "Db", "CompulsoryComboLearning",
                                               "CompulsoryComboNative"}));
    EXPECT_EQ(requests[0].Field("Db"), "live");
    EXPECT_EQ(requests[0].Field("CompulsoryComboLearning"), "Spanish");
    EXPECT_EQ(requests[0].Field("CompulsoryComboNative"), "French");
    EXPECT_FALSE(Content().IsBusy());
}

TEST_F(CourseFilesTest, FileItemsAreStoredWithTheirTerminatorAndUnsafeNamesAreSkipped)
{
    ASSERT_TRUE(std::filesystem::create_directories(InDownloads("a")));
    AnswerPurchases(Reply(
        [](ReplyWriter& reply)
        {
            reply.Open("PurchasesInfo");
            // Not course packages (".dat"), which must be whole archives: stored as they come.
            const std::pair<const char*, const char*> items[] = {
                {"empty.txt", ""},       {"twice.txt", "first"},
                {"a/b.dat", "slash"},    {"a\\c.dat", "backslash"},
                {"..", "parent"},        {".hidden", "dot"},
                {"twice.txt", "second"}, {"caf\xc3\xa9.txt", "\xc3\xa9t\xc3\xa9"}};
            for (const auto& [name, data] : items)
            {
                reply.Open("File");
                reply.Element("Filename", name);
                reply.Element("Data", data);
                reply.Close("File");
            }
            reply.Open("File"); // no Data: nothing to store
            reply.Element("Filename", "nodata.dat");
            reply.Close("File");
            reply.Close("PurchasesInfo");
        }));
    ASSERT_EQ(ErrorText(Content().DownloadCourseFiles()), "(no error)");

    EXPECT_EQ(ReadBytes(InDownloads("empty.txt")), std::string(1, '\0'));
    EXPECT_EQ(ReadBytes(InDownloads("twice.txt")), std::string("second") + '\0');
    EXPECT_EQ(ReadBytes(InDownloads("caf\xc3\xa9.txt")), std::string("\xc3\xa9t\xc3\xa9") + '\0');
    EXPECT_TRUE(FileNames(InDownloads("a")).empty());
    for (const char* skipped : {"a\\c.dat", ".hidden", "nodata.dat"})
        EXPECT_FALSE(Exists(InDownloads(skipped))) << skipped;
    EXPECT_FALSE(Exists(InData("b.dat")));
    EXPECT_NE(ReadLog().find("Server file name refused: a/b.dat"), std::string::npos);
}

TEST_F(CourseFilesTest, AFailingChildStopsTheStoringAndWhatCameBeforeStays)
{
    ASSERT_TRUE(std::filesystem::create_directories(InDownloads("blocked.dat")));
    struct Case
    {
        const char* what;
        std::function<void(ReplyWriter&)> failing;
        const char* error;
    } cases[] = {
        {"a file that cannot be written",
         [](ReplyWriter& reply)
         {
             reply.Open("File");
             reply.Element("Filename", "blocked.dat");
             reply.Element("Data", SampleModuleData()); // whole, so that its write is tried
             reply.Close("File");
         },
         "Couldn't replace file"},
        {"a catalogue the holder refuses",
         [](ReplyWriter& reply)
         { reply.RawLines("<Combo learning=\"Korbish\" native=\"English\">\n<Grades />\n</Combo>\n"); },
         "Not a language pair for a catalogue: Korbish_English"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnswerPurchases(Reply(
            [&c](ReplyWriter& reply)
            {
                reply.Open("PurchasesInfo");
                for (const char* name : {"before.dat", "", "after.dat"})
                {
                    if (*name == '\0')
                    {
                        c.failing(reply);
                        continue;
                    }
                    reply.Open("File");
                    reply.Element("Filename", name);
                    reply.Element("Data", SampleModuleData());
                    reply.Close("File");
                }
                reply.Close("PurchasesInfo");
            }));
        const std::string error = ErrorText(Content().DownloadCourseFiles());
        EXPECT_EQ(error.compare(0, std::strlen(c.error), c.error), 0) << error;
        // A package is stored with its archive; the installation pass is skipped, and what was
        // stored waits for the next one.
        EXPECT_EQ(ReadBytes(InDownloads("before.dat")), SampleModuleData() + '\0');
        EXPECT_EQ(ReadBytes(InDownloads("before.zip")), FromBase64(SampleModuleData()));
        EXPECT_FALSE(Exists(InDownloads("after.dat")));
        EXPECT_FALSE(Exists(InDownloads("after.zip")));
        EXPECT_FALSE(Content().IsBusy());
        std::filesystem::remove(InDownloads("before.dat"));
        std::filesystem::remove(InDownloads("before.zip"));
    }
}

TEST_F(CourseFilesTest, AFailedRequestStoresNothing)
{
    const std::string withFile = Reply(
        [](ReplyWriter& reply)
        {
            reply.Element("ErrorPrefix", "Server busy");
            reply.Open("PurchasesInfo");
            reply.Open("File");
            reply.Element("Filename", "Spanish_English_Module7.dat");
            reply.Element("Data", SampleModuleData());
            reply.Close("File");
            reply.Close("PurchasesInfo");
        });
    struct Case
    {
        const char* what;
        HookAnswer answer;
        const char* error; // its beginning
    } cases[] = {
        {"refused by the server", Canned(withFile), "Server busy"},
        {"connection reset", Reset(), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetHook([&c](const RequestHead&) { return c.answer; });
        const std::string error = ErrorText(Content().DownloadCourseFiles());
        EXPECT_NE(error, "(no error)");
        EXPECT_EQ(error.compare(0, std::strlen(c.error), c.error), 0) << error;
        EXPECT_EQ(FileNames(InData("Downloads")), std::vector<std::string>{});
        EXPECT_FALSE(Content().IsBusy());
    }
}

TEST_F(CourseFilesTest, OnlyCatalogueChildrenUpdateTheCatalogueWriteNoFileAndStillInstall)
{
    Tesk::Server::ContentLibrary library;
    ASSERT_EQ(library.Load(content.Path()), "");
    const std::string combo = library.GetCombo("Spanish", "English");
    ASSERT_FALSE(combo.empty());
    // Stored by an earlier refresh: the pass after this one converts it.
    WriteBytes(InDownloads("Spanish_English_Module7.dat"), SampleModuleData() + '\0');

    AnswerPurchases(Reply(
        [&combo](ReplyWriter& reply)
        {
            reply.Open("PurchasesInfo");
            reply.RawLines(combo);
            reply.Close("PurchasesInfo");
        }));
    ASSERT_EQ(ErrorText(Content().DownloadCourseFiles()), "(no error)");

    EXPECT_EQ(FileNames(InData("Downloads")),
              (std::vector<std::string>{"Spanish_English_Module7.dat", "Spanish_English_Module7.zip"}));
    EXPECT_FALSE(app->GetPurchaseManager().GetCombo(L"Spanish_English").IsNull());
    EXPECT_TRUE(Exists(InData("Spanish_English.xml")));
    EXPECT_FALSE(Content().GetPairs().GetItem(L"Spanish_English").IsNull());
}

TEST_F(CourseFilesTest, AReplyWithoutPurchasesInfoIsASuccessAndTheInstallationStillRuns)
{
    WriteBytes(InDownloads("Spanish_English_Module7.dat"), SampleModuleData() + '\0');
    AnswerPurchases(Reply([](ReplyWriter&) {}));
    ASSERT_EQ(ErrorText(Content().DownloadCourseFiles()), "(no error)");
    EXPECT_TRUE(Exists(InDownloads("Spanish_English_Module7.zip")));
    EXPECT_FALSE(Content().GetPairs().GetItem(L"Spanish_English").IsNull());
}

TEST_F(CourseFilesTest, TheStartUpLoadIsBusyUntilItsNestedRefreshHasEnded)
{
    std::atomic<int> seen{0};
    std::atomic<bool> busyDuring{false};
    std::atomic<bool> quitAllowedDuring{true};
    SetHook(
        [this, &seen, &busyDuring, &quitAllowedDuring](const RequestHead& head)
        {
            if (head.uri == "/php/purchasesget.php")
            {
                busyDuring = Content().IsBusy();
                quitAllowedDuring = app->CanQuit();
                ++seen;
            }
            return Canned(Reply([](ReplyWriter&) {}));
        });
    EXPECT_FALSE(Content().IsBusy());
    ASSERT_EQ(ErrorText(Content().LoadAtStart()), "(no error)");
    EXPECT_EQ(seen.load(), 1);
    EXPECT_TRUE(busyDuring.load());
    EXPECT_FALSE(quitAllowedDuring.load());
    EXPECT_FALSE(Content().IsBusy());
}

namespace
{

/** The text of the message box the application shows, or "" when it shows none. */
std::string ShownBoxText(RecordingImp& imp)
{
    std::string text;
    for (const std::string& call : imp.CallsStartingWith("DisplayTempPage("))
    {
        const std::string page = ReadBytes(call.substr(16, call.size() - 17));
        const size_t at = page.find("<p><br />");
        if (page.find("askbox") != std::string::npos && at != std::string::npos)
            text = page.substr(at + 9, page.find("</p>", at) - at - 9);
    }
    return text;
}

void AnswerShownBox(DovrelApp& app)
{
    EXPECT_FALSE(app.CheckNavigation(L"http://askbox_placeholder.htm/?src=askbox.htm&Decision=OK"));
}

/** Delivers messages until a box is up and answers it; its text, or "" when none came. */
std::string AnswerTheBox(RecordingImp& imp, DovrelApp& app)
{
    std::string text;
    imp.PumpUntil(
        app,
        [&]
        {
            text = ShownBoxText(imp);
            return !text.empty();
        },
        "a message box to be shown");
    if (!text.empty())
        AnswerShownBox(app);
    return text;
}

/** A refresh that answers a box should one come up (a refusal asks the user), so that the case
    fails instead of waiting: the refresh's error text, and the box's text or "". */
std::pair<std::string, std::string> RefreshAnsweringAnyBox(RecordingImp& imp, DovrelApp& app)
{
    auto refresh = std::async(std::launch::async,
                              [&app] { return ErrorText(app.GetContentManager().DownloadCourseFiles()); });
    std::string box;
    EXPECT_TRUE(imp.PumpUntil(
        app,
        [&]
        {
            box = ShownBoxText(imp);
            return !box.empty() || refresh.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        },
        "the refresh to end"));
    if (!box.empty())
        AnswerShownBox(app);
    return {refresh.get(), box};
}

} // namespace

namespace
{

/** An update of the Spanish pack, as Base64, that brings a help text of some 40 kilobytes and,
    when letters are given, a help text of them at random besides. */
std::string HelpUpdatePackage(size_t letters)
{
    std::string help;
    for (int i = 0; i < 1000; ++i)
        help += "A line of the new help text, number " + std::to_string(i) + ".\n";
    std::vector<std::pair<std::string, std::string>> files = {{"SpanishEnglish/Help/New.txt", help}};
    if (letters > 0)
    {
        std::mt19937 random(7);
        std::string words;
        while (words.size() < letters)
            words += static_cast<char>(words.size() % 8 == 7 ? ' ' : 'a' + random() % 26);
        files.emplace_back("SpanishEnglish/Help/Words.txt", words);
    }
    return Tesk::Server::ZipAsBase64("Spanish_English.txt",
                                     SpanishPackBundle() + Tesk::Server::MakeTextBundle(files));
}

} // namespace

TEST_F(CourseFilesTest, ADamagedPackageIsRefusedToldAndTheCourseBeforeItStaysUsable)
{
    // The course as the server first sends it, installed and unpacked.
    ASSERT_EQ(ErrorText(Content().DownloadCourseFiles()), "(no error)");
    ASSERT_EQ(ErrorText(Content().LoadLanguagePack(L"Spanish", L"English")), "(no error)");
    const std::string pack = ReadBytes(InDownloads("Spanish_English.dat"));
    const std::string archive = ReadBytes(InDownloads("Spanish_English.zip"));
    const std::string verbs = ReadBytes(InData("SpanishEnglish/Verbs/Spanish/ar.txt"));
    ASSERT_FALSE(archive.empty());
    ASSERT_FALSE(verbs.empty());
    const std::string good = pack.substr(0, pack.size() - 1); // without its terminator
    // A large package (inflated while it arrives) whose deflated data ends early.
    const std::string update = FromBase64(HelpUpdatePackage(300000));
    juce::ZipFile updateZip(new juce::MemoryInputStream(update.data(), update.size(), false), true);
    std::unique_ptr<juce::InputStream> updateEntry(updateZip.createStreamForEntry(0));
    ASSERT_NE(updateEntry, nullptr);
    juce::MemoryBlock bundleBytes;
    updateEntry->readIntoMemoryBlock(bundleBytes);
    const std::string bundle(static_cast<const char*>(bundleBytes.getData()), bundleBytes.getSize());
    const std::string deflated = TestFiles::DeflatePiece(bundle, true);
    TestFiles::ZipWriter cut;
    cut.AddDeflated("Spanish_English.txt", deflated.substr(0, deflated.size() - 1000),
                    static_cast<std::uint32_t>(bundle.size()), 0);

    const struct
    {
        const char* what;
        std::string data;
    } cases[] = {
        {"not an archive", "bm8gYXJjaGl2ZSBoZXJlIQ=="},
        {"half of one", good.substr(0, good.size() / 2)},
        {"empty", ""},
        // Two megabytes that would unpack to two thousand million bytes, whatever the header says.
        {"the course with two thousand million bytes more", Base64Line(SpanishPackBomb(2000000000))},
        {"the same claiming the course's size",
         Base64Line(SpanishPackBomb(2000000000, SpanishPackBundle().size()))},
        {"a large one whose data ends early", Base64Line(cut.Bytes())},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        imp->ClearCalls();
        AnswerPurchases(Reply(
            [&c](ReplyWriter& reply)
            {
                reply.Open("PurchasesInfo");
                reply.Open("File");
                reply.Element("Filename", "Spanish_English.dat");
                reply.Element("Data", c.data);
                reply.Close("File");
                reply.Close("PurchasesInfo");
            }));
        auto refresh =
            std::async(std::launch::async, [this] { return ErrorText(Content().DownloadCourseFiles()); });
        const std::string box = AnswerTheBox(*imp, *app);
        EXPECT_NE(box.find("damaged"), std::string::npos) << box;
        EXPECT_NE(box.find("Spanish_English.dat"), std::string::npos) << box;
        ASSERT_EQ(refresh.wait_for(Tesk::Testing::Patience()), std::future_status::ready) << "the refresh";
        EXPECT_EQ(refresh.get(), "Damaged course packages refused: Spanish_English.dat");
        EXPECT_NE(ReadLog().find("Course package refused"), std::string::npos);

        EXPECT_EQ(ReadBytes(InDownloads("Spanish_English.dat")), pack);
        EXPECT_EQ(ReadBytes(InDownloads("Spanish_English.zip")), archive);
        EXPECT_EQ(ErrorText(Content().LoadLanguagePack(L"Spanish", L"English")), "(no error)");
        EXPECT_EQ(ReadBytes(InData("SpanishEnglish/Verbs/Spanish/ar.txt")), verbs);
        EXPECT_FALSE(Content().IsBusy());
    }
}

namespace
{

/** A reply with an update of the Spanish pack that brings a help text of some 40 kilobytes, more
    than a disc limited to 8 kB still takes; the box's own page is far smaller. The package itself
    is smaller than that, since the text repeats itself, unless letters are given: a help text of
    them at random, which the package holds at nearly their number. */
std::string HelpUpdateReply(size_t letters = 0)
{
    const std::string update = HelpUpdatePackage(letters);
    return Reply(
        [&update](ReplyWriter& reply)
        {
            reply.Open("PurchasesInfo");
            reply.Open("File");
            reply.Element("Filename", "Spanish_English.dat");
            reply.Element("Data", update);
            reply.Close("File");
            reply.Close("PurchasesInfo");
        });
}

/** What a call that fails for want of room on the disc gave: "no room: " or "other: ", then its
    error text. */
std::string RoomVerdict(Tesk::ErrorInfo* failure)
{
    const bool noRoom = Tesk::IsLackOfRoom(failure);
    return (noRoom ? "no room: " : "other: ") + ErrorText(failure);
}

/** The no-room box's text, as the user reads it. */
void ExpectNoRoomBox(const std::string& box, const std::string& dataFolder)
{
    EXPECT_NE(box.find("could not be updated"), std::string::npos) << box;
    EXPECT_NE(box.find("no room"), std::string::npos) << box;
    EXPECT_NE(box.find("The course you had stays in use"), std::string::npos) << box;
    EXPECT_NE(box.find(dataFolder), std::string::npos) << box;
}

} // namespace

TEST_F(CourseFilesTest, AnUpdateTheDiscHasNoRoomForIsToldAndTheCourseBeforeItStaysUsable)
{
    ASSERT_EQ(ErrorText(Content().DownloadCourseFiles()), "(no error)");
    ASSERT_EQ(ErrorText(Content().LoadLanguagePack(L"Spanish", L"English")), "(no error)");
    const std::string verbs = ReadBytes(InData("SpanishEnglish/Verbs/Spanish/ar.txt"));
    ASSERT_FALSE(verbs.empty());

    AnswerPurchases(HelpUpdateReply());
    ASSERT_EQ(ErrorText(Content().DownloadCourseFiles()), "(no error)");
    const std::string archive = ReadBytes(InDownloads("Spanish_English.zip"));
    imp->ClearCalls();

    std::string box;
    std::string error;
    {
        Tesk::Testing::FileSizeLimit full(8192);
        ASSERT_TRUE(full.IsSet()) << full.Refusal();
        auto load = std::async(std::launch::async, [this]
                               { return RoomVerdict(Content().LoadLanguagePack(L"Spanish", L"English")); });
        box = AnswerTheBox(*imp, *app);
        ASSERT_EQ(load.wait_for(Tesk::Testing::Patience()), std::future_status::ready) << "the language pack";
        error = load.get();
    }
    EXPECT_EQ(error.rfind("no room: ", 0), 0u) << error;
    ExpectNoRoomBox(box, DataFolder());

    // Nothing is lost: the course stays as it was, and the update waits for the room.
    EXPECT_EQ(ReadBytes(InData("SpanishEnglish/Verbs/Spanish/ar.txt")), verbs);
    EXPECT_FALSE(Exists(InData("SpanishEnglish/Help/New.txt")));
    EXPECT_FALSE(Exists(InDownloads("Unpacking")));
    EXPECT_EQ(ReadBytes(InDownloads("Spanish_English.zip")), archive);
    imp->ClearCalls();
    EXPECT_EQ(ErrorText(Content().LoadLanguagePack(L"Spanish", L"English")), "(no error)")
        << "once there is room";
    EXPECT_EQ(ReadBytes(InData("SpanishEnglish/Help/New.txt"))
                  .rfind("A line of the new help text, number 0.\r\n", 0),
              0u);
    EXPECT_EQ(ShownBoxText(*imp), "") << "no box when it fits";
}

TEST_F(CourseFilesTest, AnUpdateTheDiscHasNoRoomToStoreIsToldAndDownloadsKeepsWhatItHeld)
{
    ASSERT_EQ(ErrorText(Content().DownloadCourseFiles()), "(no error)");
    const std::string pack = ReadBytes(InDownloads("Spanish_English.dat"));
    const std::string archive = ReadBytes(InDownloads("Spanish_English.zip"));
    const std::string reply = HelpUpdateReply(16384);
    ASSERT_GT(reply.size(), 16384u) << "the package must be more than the disc takes";
    AnswerPurchases(reply);
    imp->ClearCalls();

    std::string box;
    std::string error;
    {
        Tesk::Testing::FileSizeLimit full(8192);
        ASSERT_TRUE(full.IsSet()) << full.Refusal();
        auto refresh =
            std::async(std::launch::async, [this] { return RoomVerdict(Content().DownloadCourseFiles()); });
        box = AnswerTheBox(*imp, *app);
        ASSERT_EQ(refresh.wait_for(Tesk::Testing::Patience()), std::future_status::ready) << "the refresh";
        error = refresh.get();
    }
    EXPECT_EQ(error.rfind("no room: ", 0), 0u) << error;
    ExpectNoRoomBox(box, DataFolder());

    // The package and its archive are as they were, nothing half-written beside them, and the
    // course they hold installs; once there is room the update is stored, without a box.
    EXPECT_EQ(ReadBytes(InDownloads("Spanish_English.dat")), pack);
    EXPECT_EQ(ReadBytes(InDownloads("Spanish_English.zip")), archive);
    for (const auto& entry : std::filesystem::directory_iterator(InDownloads("")))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    EXPECT_EQ(ErrorText(Content().LoadLanguagePack(L"Spanish", L"English")), "(no error)");
    EXPECT_FALSE(Exists(InData("SpanishEnglish/Help/New.txt")));
    imp->ClearCalls();
    EXPECT_EQ(RefreshAnsweringAnyBox(*imp, *app), std::make_pair(std::string("(no error)"), std::string()))
        << "once there is room";
    EXPECT_EQ(ErrorText(Content().LoadLanguagePack(L"Spanish", L"English")), "(no error)");
    EXPECT_TRUE(Exists(InData("SpanishEnglish/Help/New.txt")));
}

// A start, as the program makes it: the start-up load, whose refresh cannot store a newer update,
// and then the language pack, which cannot unpack the update stored before it either, tell the
// user once.
TEST_F(CourseFilesTest, AStartThatHasNoRoomForTheUpdateTellsItOnce)
{
    AnswerPurchases(HelpUpdateReply());
    ASSERT_EQ(ErrorText(Content().DownloadCourseFiles()), "(no error)");
    AnswerPurchases(HelpUpdateReply(16384));
    imp->ClearCalls();

    Tesk::Testing::FileSizeLimit full(8192);
    ASSERT_TRUE(full.IsSet()) << full.Refusal();
    auto start =
        std::async(std::launch::async,
                   [this]
                   {
                       const std::string load = RoomVerdict(Content().LoadAtStart());
                       return load + " | " + RoomVerdict(Content().LoadLanguagePack(L"Spanish", L"English"));
                   });
    ExpectNoRoomBox(AnswerTheBox(*imp, *app), DataFolder());
    imp->ClearCalls();
    // A second box would hold the start until answered.
    imp->PumpUntil(
        *app,
        [&]
        {
            return start.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
                   !ShownBoxText(*imp).empty();
        },
        "the start to end");
    EXPECT_EQ(ShownBoxText(*imp), "") << "a second box";
    if (!ShownBoxText(*imp).empty())
        AnswerShownBox(*app);
    ASSERT_EQ(start.wait_for(Tesk::Testing::Patience()), std::future_status::ready) << "the start";
    const std::string verdicts = start.get();
    EXPECT_EQ(verdicts.find("other: "), std::string::npos) << verdicts;
}

// The server sends every package at every refresh, most of them unchanged. One that is on disc as
// it comes, beside the archive it decodes to, was checked before that archive was installed and is
// not inflated again; without its archive it is checked as a new one is. A limit that any archive
// is over tells the two apart.
TEST_F(CourseFilesTest, AnUnchangedPackageBesideItsArchiveIsNotCheckedAgainAndOneWithoutItIs)
{
    ASSERT_EQ(ErrorText(Content().DownloadCourseFiles()), "(no error)");
    const std::string pack = ReadBytes(InDownloads("Spanish_English.dat"));
    const std::string archive = ReadBytes(InDownloads("Spanish_English.zip"));
    ASSERT_FALSE(archive.empty());

    Tesk::UnpackLimit nothing;
    nothing.total = nothing.perEntry = 1;
    Content().SetUnpackLimit(nothing);
    EXPECT_EQ(RefreshAnsweringAnyBox(*imp, *app), std::make_pair(std::string("(no error)"), std::string()));
    EXPECT_EQ(ReadLog().find("Course package refused"), std::string::npos) << ReadLog();
    EXPECT_EQ(ReadBytes(InDownloads("Spanish_English.dat")), pack);
    EXPECT_EQ(ReadBytes(InDownloads("Spanish_English.zip")), archive);

    std::filesystem::remove(InDownloads("Spanish_English.zip"));
    auto refresh =
        std::async(std::launch::async, [this] { return ErrorText(Content().DownloadCourseFiles()); });
    const std::string refusal = AnswerTheBox(*imp, *app);
    EXPECT_NE(refusal.find("Spanish_English.dat"), std::string::npos) << refusal;
    ASSERT_EQ(refresh.wait_for(Tesk::Testing::Patience()), std::future_status::ready) << "the refresh";
    EXPECT_EQ(refresh.get(), "Damaged course packages refused: Spanish_English.dat");
    EXPECT_NE(ReadLog().find("Course package refused"), std::string::npos);
    EXPECT_FALSE(Exists(InDownloads("Spanish_English.zip")));
}

// A package's text is taken from the reply's bytes and decoded once: wherever its Data stands in
// its file, and however long it is (here longer than any one read of the connection), the package
// is stored as it came and its archive is the archive it stands for, and both are installed.
TEST_F(CourseFilesTest, APackageArrivesWholeWhereverItsDataStandsInItsFile)
{
    // Random letters, which deflate little, so that the package is hundreds of kilobytes.
    std::mt19937 random(7);
    std::string help;
    while (help.size() < 400000)
        help += help.size() % 64 == 63 ? '\n' : static_cast<char>('a' + random() % 26);
    const std::string name = "Spanish_English_Module7.dat";
    const std::string data = Tesk::Server::ZipAsBase64(
        "Spanish_English_Module7.txt",
        Tesk::Server::MakeTextBundle({{"SpanishEnglish/Help/Module7/a.txt", help}}));
    ASSERT_GT(data.size(), 300000u);

    const std::string head = "<?xml version=\"1.0\"?>\n<Reply>\n<Success>0</Success>\n<PurchasesInfo>\n";
    const std::string tail = "</PurchasesInfo>\n</Reply>\n";
    const struct
    {
        const char* what;
        std::string reply;
    } cases[] = {
        {"as the server writes it", Reply(
                                        [&](ReplyWriter& reply)
                                        {
                                            reply.Open("PurchasesInfo");
                                            reply.Open("File");
                                            reply.Element("Filename", name);
                                            reply.Element("Data", data);
                                            reply.Close("File");
                                            reply.Close("PurchasesInfo");
                                        })},
        {"its data before its name",
         head + "<File>\n<Data>" + data + "</Data>\n<Filename>" + name + "</Filename>\n</File>\n" + tail},
        {"its data on a line of its own, the lines ended in CR LF",
         head + "\t<File>\r\n\t\t<Filename>" + name + "</Filename>\r\n\t\t<Data>\r\n" + data +
             "\r\n\t\t</Data>\r\n\t</File>\r\n" + tail},
        {"a data outside any file beside it", head + "<Data>" + data.substr(0, 1000) +
                                                  "</Data>\n<File>\n<Filename>" + name +
                                                  "</Filename>\n<Data>" + data + "</Data>\n</File>\n" + tail},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const std::string& file : FileNames(InData("Downloads")))
            std::filesystem::remove(InDownloads(file));
        AnswerPurchases(c.reply);
        EXPECT_EQ(RefreshAnsweringAnyBox(*imp, *app),
                  std::make_pair(std::string("(no error)"), std::string()));
        EXPECT_TRUE(ReadBytes(InDownloads(name)) == data + '\0');
        EXPECT_TRUE(ReadBytes(InDownloads("Spanish_English_Module7.zip")) == FromBase64(data));
        EXPECT_EQ(FileNames(InData("Downloads")),
                  (std::vector<std::string>{name, "Spanish_English_Module7.zip"}));
        EXPECT_GE(Content().GetConvertedBundles().Find(L"Spanish_English_Module7.zip"), 0);
    }
}

} // namespace CourseFilesTestCases
