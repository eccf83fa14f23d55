/*
 * Tests a content server at three depths. The ContentServerTest fixture sends requests with a
 * client to a running local server; OfflineServer and DefaultServer hand requests to the server's
 * code without sockets; the library and store tests use ContentLibrary and StateStore directly.
 * Served bundles are judged by their text, which Unpack recovers from the Base64 archive. Replies
 * carry a code in their Success element, where 0 means accepted, and the refusal tests tell causes
 * apart by that code. Tests of allowances pass in their own clock, so time moves only when a test
 * moves it and nothing has to wait.
 */
#include "core/xml/XMLText.h"
#include "server/ContentLibrary.h"
#include "server/PeerAllowances.h"
#include "server/ReportGate.h"
#include "server/RequestHandling.h"
#include "server/StateStore.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/ErrorText.h"

#include <Poco/Base64Decoder.h>
#include <Poco/StreamCopier.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace ContentServerTestCases
{

using namespace ServerTest;
using Tesk::SafeItem;
using Tesk::SimpleSoap;
using Tesk::String;
using Tesk::Testing::ErrorText;

namespace
{

/** The text bundle inside a Base64 archive of one entry, and the entry's name. */
std::string Unpack(const std::string& base64, std::string& entryName)
{
    // Undoes the two layers in turn: Base64 text to zip bytes, then the archive's first entry to
    // its text. Only that entry is read. An archive without entries gives an empty string and
    // leaves entryName as the caller had it.
    std::istringstream text(base64);
    Poco::Base64Decoder decoder(text);
    std::string zipped;
    Poco::StreamCopier::copyToString(decoder, zipped);
    std::istringstream archive(zipped);
    Poco::Zip::ZipArchive zip(archive);
    if (zip.headerBegin() == zip.headerEnd())
        return {};
    entryName = zip.headerBegin()->first;
    // Reading the archive's headers has moved the first stream and may have left it at its end, so
    // the entry is read from a fresh stream over the same bytes. The header found above tells the
    // zip stream where the entry lies.
    std::istringstream again(zipped);
    Poco::Zip::ZipInputStream entry(again, zip.headerBegin()->second);
    std::string content;
    Poco::StreamCopier::copyToString(entry, content);
    return content;
}

// Starts a local server and a client for each test, because GoogleTest builds a new fixture object
// per test. What one test stores is therefore held by its own LocalServer object, and a test that
// needs stored details has to send them itself first.
class ContentServerTest : public ::testing::Test
{
protected:
    // A fatal assertion in SetUp makes GoogleTest skip the test body, so a server that did not
    // start is reported once with its reason instead of as a series of failed requests.
    void SetUp() override { ASSERT_EQ(local.failure, ""); }

    // Must stay declared before client: members are built in declaration order, and client's
    // initializer calls local.Host(). Destruction runs the other way, so the client goes before
    // the server it talks to.
    LocalServer local;
    QueueClient client{local.Host()};
    // Passed to each Send and read afterwards through its top tag. Tags belong to the reply just
    // received, so the tests look them up again after each Send instead of keeping pointers across
    // calls.
    SafeItem<SimpleSoap> request;
};

} // namespace

// Asks for both directions of five language pairs and checks the reply from the outside in: the
// Combo's attributes, the two bundle names, then the paths and texts inside the unpacked bundles.
TEST_F(ContentServerTest, PurchasesGetAnswersThePairsComboAndItsBundles)
{
    // A course for learning English is its native language's script: each script serves both
    // pairs, and the topic help is in the pair's native language.
    struct Case
    {
        // The two languages are wide strings because they are sent as request fields; the members
        // below are narrow because they are compared with unpacked text.
        const wchar_t* learning;
        const wchar_t* native;
        std::string script;    // the language of the script and of its include folder
        std::string verbFile;  // one of the script language's verb files
        std::string helpTitle; // of the first topic, in the native language
    };
    // The rows come in twos that share script and verbFile and differ in helpTitle. German from
    // English and English from German both expect the German script and present.txt, but the first
    // expects its help headed in English and the second in German. The escaped bytes in that title
    // are UTF-8, which is how the bundle text is compared.
    const Case cases[] = {
        {L"Spanish", L"English", "Spanish", "ar.txt", "<h2>Greetings</h2>"},
        {L"English", L"Spanish", "Spanish", "ar.txt", "<h2>Saludos</h2>"},
        {L"German", L"English", "German", "present.txt", "<h2>Greetings</h2>"},
        {L"English", L"German", "German", "present.txt", "<h2>Begr\xc3\xbc\xc3\x9fungen</h2>"},
        {L"Dutch", L"English", "Dutch", "present.txt", "<h2>Greetings</h2>"},
        {L"English", L"Dutch", "Dutch", "present.txt", "<h2>Begroetingen</h2>"},
        {L"French", L"English", "French", "present.txt", "<h2>Greetings</h2>"},
        {L"English", L"French", "French", "present.txt", "<h2>Salutations</h2>"},
        {L"Italian", L"English", "Italian", "are.txt", "<h2>Greetings</h2>"},
        {L"English", L"Italian", "Italian", "are.txt", "<h2>Saluti</h2>"},
    };
    for (const Case& c : cases)
    {
        const std::string learning = String(c.learning).ToStdString();
        const std::string native = String(c.native).ToStdString();
        // The two spellings are not interchangeable. For English learnt from Dutch, the bundle is
        // English_Dutch.dat while the paths inside it start with EnglishDutch/.
        const std::string base = learning + "_" + native; // bundle names
        const std::string folder = learning + native;     // the first part of every bundle path
        SCOPED_TRACE(base);
        ASSERT_EQ(ErrorText(client.Send(L"php/purchasesget.php",
                                        {{L"Rg", L""},
                                         {L"ID", L""},
                                         {L"Db", L"live"},
                                         {L"CompulsoryComboLearning", c.learning},
                                         {L"CompulsoryComboNative", c.native}},
                                        request)),
                  "(no error)");
        const Tesk::XMLTag* info = request->top->FindChild(L"PurchasesInfo", nullptr);
        ASSERT_NE(info, nullptr);
        const Tesk::XMLTag* combo = info->FindChild(L"Combo", nullptr);
        ASSERT_NE(combo, nullptr);
        // Fatal, because the next two lines index the attributes by position: the learning
        // language has to come first and the native one second.
        ASSERT_GE(combo->attributes.GetCount(), 2u);
        EXPECT_EQ(combo->attributes[0].value.ToStdString(), learning);
        EXPECT_EQ(combo->attributes[1].value.ToStdString(), native);

        std::map<std::string, std::string> bundles;
        // Anything under PurchasesInfo that is not the Combo is taken for a bundle with a Filename
        // and a Data child. Collecting them by name makes the checks below independent of the
        // order in which the server lists them.
        for (std::uint64_t i = 0; i < info->children.GetCount(); ++i)
        {
            const Tesk::XMLTag* item = info->children[i];
            if (item->name == L"Combo")
                continue;
            const std::string name = item->FindChild(L"Filename", nullptr)->text.ToStdString();
            std::string entry;
            // Unpack also fills entry, so this line has to run before the entry's name is checked.
            bundles[name] = Unpack(item->FindChild(L"Data", nullptr)->text.ToStdString(), entry);
            // The last four characters are the .dat extension: Spanish_English_Module1001.dat must
            // hold an entry named Spanish_English_Module1001.txt.
            EXPECT_EQ(entry, name.substr(0, name.size() - 4) + ".txt");
        }
        // Only the count is checked here. The names are checked indirectly: operator[] below
        // inserts an empty string for a name that was not served, and the searches in that text
        // then fail.
        ASSERT_EQ(bundles.size(), 2u);
        // Both references stay valid even if the second lookup inserts an element, since a
        // std::map does not move its elements. The rfind with position 0 further down is a "starts
        // with" test, so the script has to be the very first file in the module's bundle.
        const std::string& module = bundles[base + "_Module1001.dat"];
        const std::string& pack = bundles[base + ".dat"];
        // Paths are relative to the data folder; the module's script goes with its module only.
        EXPECT_EQ(module.rfind(folder + "/Scripts/" + c.script + "/Module1001/script.txt\n", 0), 0u);
        EXPECT_NE(module.find("\n-- END OF FILE --\n"), std::string::npos);
        // A path counts only when it fills a whole line, hence the line break on both sides. For
        // English learnt from German the first topic needs GermanEnglish's mirror,
        // EnglishGerman/Help/Module1001/Topic1/, with help.txt, German.txt and English.txt: both
        // languages' files are needed in either direction.
        for (int topic = 1; topic <= 5; ++topic)
            for (const std::string& file :
                 {std::string("help.txt"), c.script + ".txt", std::string("English.txt")})
                EXPECT_NE(module.find("\n" + folder + "/Help/Module1001/Topic" + std::to_string(topic) + "/" +
                                      file + "\n"),
                          std::string::npos)
                    << topic << " " << file;
        EXPECT_NE(module.find(c.helpTitle), std::string::npos);
        // The other half of the split: the language pack may not mention the module at all, so
        // that module content is not delivered twice.
        EXPECT_EQ(pack.find("Module1001"), std::string::npos);
        // The pack must bring the verb files of both languages and the script language's shared
        // include file. English verbs are expected in both directions, whichever language is being
        // learnt.
        for (const std::string& file :
             {"/Verbs/" + c.script + "/" + c.verbFile + "\n", std::string("/Verbs/English/regular.txt\n"),
              "/Scripts/" + c.script + "/" + c.script + "Includes/common.txt\n"})
            EXPECT_NE(pack.find(folder + file), std::string::npos) << file;
    }
}

// Compares the shipped content folder with what a ContentLibrary makes of it, in three steps: the
// list of pair folders, the equality of mirrored courses, and the agreement between each catalogue
// and the bundles served for it. A new course must be added to the expected list here and needs
// its mirrored folder too.
TEST_F(ContentServerTest, EveryShippedCourseHasItsCatalogueAndEveryCatalogueModuleItsBundle)
{
    // A library of the test's own, loaded from the same folder, lets the test ask for pairs and
    // files directly instead of sending a request for each.
    Tesk::Server::ContentLibrary library;
    ASSERT_EQ(library.Load(ContentFolder()), "");
    std::vector<std::string> pairs;
    for (const auto& entry : std::filesystem::directory_iterator(ContentFolder() + "/courses"))
        pairs.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no specified order, so the names are sorted before
    // being compared with the alphabetical list.
    std::sort(pairs.begin(), pairs.end());
    // Every course language is taught from English, and English from each of them.
    EXPECT_EQ(pairs,
              (std::vector<std::string>{"DutchEnglish", "EnglishDutch", "EnglishFrench", "EnglishGerman",
                                        "EnglishItalian", "EnglishSpanish", "FrenchEnglish", "GermanEnglish",
                                        "ItalianEnglish", "SpanishEnglish"}));
    // A course for learning English is the other language's course itself: its scripts and
    // verbs are copies that must not drift apart.
    for (const std::string& pair : pairs)
    {
        // Only pairs that begin with English are treated as copies. "English" has seven letters,
        // so EnglishDutch gives substr(7) = "Dutch" and the sample folder DutchEnglish.
        if (pair.compare(0, 7, "English") != 0)
            continue;
        const std::string sample = ContentFolder() + "/courses/" + pair.substr(7) + "English";
        const std::string copy = ContentFolder() + "/courses/" + pair;
        for (const char* part : {"Scripts", "Verbs"})
            for (const auto& entry : std::filesystem::recursive_directory_iterator(sample + "/" + part))
                if (entry.is_regular_file())
                {
                    // The path below the course folder, such as one starting with Scripts/ or
                    // Verbs/, names the same file in the copy. generic_string keeps forward
                    // slashes on any platform.
                    const std::string relative =
                        std::filesystem::relative(entry.path(), sample).generic_string();
                    // Both files are opened in binary mode, so a difference in line endings alone
                    // also counts as drift.
                    std::ifstream a(entry.path(), std::ios::binary);
                    std::ifstream b(copy + "/" + relative, std::ios::binary);
                    std::ostringstream left;
                    std::ostringstream right;
                    left << a.rdbuf();
                    right << b.rdbuf();
                    // b.good() tells whether the copy could be opened, because reading through
                    // rdbuf() does not touch the stream's own state. Without it an empty sample
                    // file would match a missing copy, as both texts would be empty.
                    EXPECT_TRUE(b.good() && left.str() == right.str()) << pair << ": " << relative;
                }
    }

    // Goes through every ordered pair, a language with itself included, so that HasPair is checked
    // for refusing a pair without a folder as well as for accepting one that has it.
    for (const std::string& language : Tesk::Server::CourseLanguages())
        for (const std::string& other : Tesk::Server::CourseLanguages())
        {
            const bool course = std::filesystem::exists(ContentFolder() + "/courses/" + language + other);
            EXPECT_EQ(library.HasPair(language, other), course) << language << "_" << other;
            if (!library.HasPair(language, other))
                continue;
            std::set<std::string> served;
            for (const Tesk::Server::PackedFile& file : library.GetCourseFiles(language, other))
                served.insert(file.fileName);
            EXPECT_EQ(served.count(language + "_" + other + ".dat"), 1u) << "the language pack";
            // Each module the catalogue lists must come with a bundle, or the home page offers a
            // module that never loads.
            const std::string combo = library.GetCombo(language, other);
            // The catalogue is searched as plain text. The marker is 14 characters long, so for
            // modulenumber="1001" found at 100 the number starts at 114, the closing quote is at
            // 118, and the length is 118 - 100 - 14 = 4. A change in the attribute's spelling or
            // quoting in the catalogue makes this loop find nothing.
            const std::string marker = "modulenumber=\"";
            int modules = 0;
            for (std::size_t at = combo.find(marker); at != std::string::npos;
                 at = combo.find(marker, at + 1))
            {
                const std::string number = combo.substr(
                    at + marker.size(), combo.find('"', at + marker.size()) - at - marker.size());
                EXPECT_EQ(served.count(language + "_" + other + "_Module" + number + ".dat"), 1u) << number;
                ++modules;
            }
            // Guards the loop above: a catalogue in which no module was found would otherwise pass
            // without a single bundle having been checked.
            EXPECT_GE(modules, 1) << language << "_" << other;
            EXPECT_NE(combo.find("learning=\"" + language + "\" native=\"" + other + "\""),
                      std::string::npos);
        }
}

// Sends a pair and reads back two lists that answer different questions. LearningLanguages depends
// on the native language sent, NativeLanguages on the learning language sent.
TEST_F(ContentServerTest, PurchasesQueryListsWhatIsOfferedOnEitherSide)
{
    // Each pair answers for its own side: an English speaker is offered every other language,
    // and English is taught to the speakers of every other language; any other language is
    // learnt from English only.
    const std::vector<std::string> others = {"Dutch", "French", "German", "Italian", "Spanish"};
    // For Spanish and English the first list is what an English speaker can learn, five languages,
    // and the second is where Spanish is taught from, English alone. Swapping the two languages
    // swaps the lists. The order matters as well, since whole vectors are compared: the server has
    // to list them alphabetically, as here.
    const struct
    {
        const wchar_t* learning;
        const wchar_t* native;
        std::vector<std::string> learningOffered; // what can be learnt from the native language
        std::vector<std::string> nativeOffered;   // from which languages the learning one is taught
    } cases[] = {
        {L"Spanish", L"English", others, {"English"}},
        {L"English", L"Spanish", {"English"}, others},
        {L"German", L"English", others, {"English"}},
        {L"English", L"Dutch", {"English"}, others},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(String(c.learning).ToStdString() + "_" + String(c.native).ToStdString());
        ASSERT_EQ(ErrorText(client.Send(L"php/purchasesquery.php",
                                        {{L"Rg", L""},
                                         {L"ID", L""},
                                         {L"Db", L"live"},
                                         {L"Learning", c.learning},
                                         {L"Native", c.native}},
                                        request)),
                  "(no error)");
        const struct
        {
            const wchar_t* name;
            // A reference into the current case, which outlives this array, so the expected lists
            // are not copied.
            const std::vector<std::string>& expected;
        } lists[] = {{L"LearningLanguages", c.learningOffered}, {L"NativeLanguages", c.nativeOffered}};
        for (const auto& list : lists)
        {
            const Tesk::XMLTag* found = request->top->FindChild(list.name, nullptr);
            ASSERT_NE(found, nullptr);
            std::vector<std::string> languages;
            for (std::uint64_t i = 0; i < found->children.GetCount(); ++i)
            {
                EXPECT_EQ(found->children[i]->name.ToStdString(), "Language");
                languages.push_back(found->children[i]->text.ToStdString());
            }
            EXPECT_EQ(languages, list.expected) << String(list.name).ToStdString();
        }
    }
}

// Follows one record through its life: stored under an address and a device, read back whole,
// asked for with the wrong or no device, then read again after refused writes to the same address.
TEST_F(ContentServerTest, PersonalDetailsReadBackOnlyForTheSameEmailAndDevice)
{
    // Letters outside ASCII in the name and the address show that text survives the way from the
    // client to the store and back, and that such an address still finds its record.
    const String name(L"Zo\u00eb M\u00fcller-\u00c5s");
    ASSERT_EQ(ErrorText(client.Send(L"php/personal.php",
                                    {{L"Email", L"\u00e9@x.example"},
                                     {L"DeviceID", L"dev-1"},
                                     {L"Db", L"live"},
                                     {L"Name", name},
                                     {L"Gender", L"Female"},
                                     {L"Country", L"DE"},
                                     {L"AgeGroup", L"25"},
                                     {L"OptIn", L"y"}},
                                    request)),
              "(no error)");

    ASSERT_EQ(ErrorText(client.Send(
                  L"php/read_username.php",
                  {{L"Email", L"\u00e9@x.example"}, {L"DeviceID", L"dev-1"}, {L"Db", L"live"}}, request)),
              "(no error)");
    EXPECT_EQ(Child(request, L"Name"), name.ToStdString());
    EXPECT_EQ(Child(request, L"Gender"), "Female");
    EXPECT_EQ(Child(request, L"Country"), "DE");
    EXPECT_EQ(Child(request, L"AgeGroup"), "25");
    EXPECT_EQ(Child(request, L"OptIn"), "y");

    // Another device, or the address alone without its device, reads nothing.
    ASSERT_EQ(ErrorText(client.Send(
                  L"php/read_username.php",
                  {{L"Email", L"\u00e9@x.example"}, {L"DeviceID", L"dev-2"}, {L"Db", L"live"}}, request)),
              "(no error)");
    // "(missing)" is what Child gives when the reply has no such element. It differs from an empty
    // string, which stands for a value that was stored empty.
    EXPECT_EQ(Child(request, L"Name"), "(missing)");
    // Here the DeviceID field is left out altogether, while the loop below sends it empty. Neither
    // may reach the record of dev-1.
    ASSERT_EQ(ErrorText(client.Send(L"php/read_username.php",
                                    {{L"Email", L"\u00e9@x.example"}, {L"Db", L"live"}}, request)),
              "(no error)");
    EXPECT_EQ(Child(request, L"Name"), "(missing)");

    // Without a device there is no pair: such details are neither kept nor answered, so that
    // installations sending the same address (or none) never share them.
    for (const wchar_t* email : {L"\u00e9@x.example", L""})
    {
        // Writing without a device is refused with code 1, the same code a problem report without
        // text gets. An empty address makes no difference to that.
        ASSERT_EQ(ErrorText(client.Send(L"php/personal.php",
                                        {{L"Email", email},
                                         {L"DeviceID", L""},
                                         {L"Db", L"live"},
                                         {L"Name", L"Someone else"},
                                         {L"OptIn", L"n"}},
                                        request)),
                  "Soap error:  1");
        ASSERT_EQ(ErrorText(client.Send(L"php/read_username.php",
                                        {{L"Email", email}, {L"DeviceID", L""}, {L"Db", L"live"}}, request)),
                  "(no error)");
        // Reading without a device is not an error to the client: the reply reports success and
        // simply has none of the details' elements. Unlike the write above, it must not turn into
        // a refusal.
        EXPECT_EQ(Child(request, L"Success"), "0");
        for (const wchar_t* tag : {L"Name", L"Gender", L"Country", L"AgeGroup", L"OptIn"})
            EXPECT_EQ(Child(request, tag), "(missing)");
    }
    // The pair's own details are still there.
    ASSERT_EQ(ErrorText(client.Send(
                  L"php/read_username.php",
                  {{L"Email", L"\u00e9@x.example"}, {L"DeviceID", L"dev-1"}, {L"Db", L"live"}}, request)),
              "(no error)");
    EXPECT_EQ(Child(request, L"Name"), name.ToStdString());
}

// The same text, with its quote, semicolon and comment marks, is used as address, device and name.
// It serves as both key and value, so the read succeeds only if the statements take it as data
// when they store it and when they look it up.
TEST_F(ContentServerTest, AnSqlInjectionIsStoredAsText)
{
    const String hostile(L"'; DROP TABLE users; --");
    ASSERT_EQ(ErrorText(client.Send(L"php/personal.php",
                                    {{L"Email", hostile},
                                     {L"DeviceID", hostile},
                                     {L"Db", L"live"},
                                     {L"Name", hostile},
                                     {L"Gender", L""},
                                     {L"Country", L""},
                                     {L"AgeGroup", L""},
                                     {L"OptIn", L"n"}},
                                    request)),
              "(no error)");
    ASSERT_EQ(
        ErrorText(client.Send(L"php/read_username.php",
                              {{L"Email", hostile}, {L"DeviceID", hostile}, {L"Db", L"live"}}, request)),
        "(no error)");
    EXPECT_EQ(Child(request, L"Name"), hostile.ToStdString());
    EXPECT_EQ(Child(request, L"Gender"), ""); // stored empty, answered empty: the client's default applies
}

// Sends the identical report twice and expects two rows: reports are not merged, even when all
// their fields agree.
TEST_F(ContentServerTest, ProblemReportsAreAppended)
{
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(ErrorText(client.Send(L"php/problemreport.php",
                                        {{L"Email", L"a@b.example"},
                                         {L"Db", L"live"},
                                         {L"Original", L"Hola <b>"},
                                         {L"Correct", L"Hola\nmundo"}},
                                        request)),
                  "(no error)");
    // The count is taken from the running server's own store, since the endpoints used here offer
    // no way to read reports back.
    EXPECT_EQ(local.server.GetStore().CountReports(), 2);
}

// Separates the causes by code: 8 for an unknown endpoint, 2 for a name that is not a course
// language, 3 for a course language without translations, and 9 for a value that cannot be stored.
// A name that looks like a path gets the same code 2 as a made-up one, so it is refused as a
// language before any folder matters.
TEST_F(ContentServerTest, FailuresAreWellFormedRepliesWithTheirCode)
{
    // The initializer_list members refer to arrays that live as long as cases only because the
    // struct is an aggregate initialized in place. Giving it a constructor would leave the lists
    // dangling by the time the loop reads them.
    const struct
    {
        const wchar_t* endpoint;
        std::initializer_list<std::pair<const wchar_t*, String>> fields;
        const char* expected;
    } cases[] = {
        {L"php/nothing.php", {{L"Db", L"live"}}, "Soap error:  8"},
        {L"php/purchasesget.php",
         {{L"CompulsoryComboLearning", L"Korbish"}, {L"CompulsoryComboNative", L"English"}},
         "Soap error:  2"},
        {L"php/purchasesquery.php",
         {{L"Learning", L"../Spanish"}, {L"Native", L"English"}},
         "Soap error:  2"},
        {L"php/gettranslations.php", {{L"Language", L"English"}}, "Soap error:  3"},
        {L"php/gettranslations.php", {{L"Language", L"../../etc"}}, "Soap error:  2"},
        {L"php/personal.php",
         {{L"Email", L"a@b.example"}, {L"DeviceID", L"d"}, {L"Name", String(std::string(101, 'n').c_str())}},
         "Soap error:  9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorText(client.Send(c.endpoint, c.fields, request)), c.expected)
            << String(c.endpoint).ToStdString();
    // The refused value was not stored.
    ASSERT_EQ(ErrorText(client.Send(L"php/read_username.php",
                                    {{L"Email", L"a@b.example"}, {L"DeviceID", L"d"}}, request)),
              "(no error)");
    // Uses the address and device of the last case, whose name of 101 characters was one over the
    // limit. The name is not cut to fit: nothing of it is found.
    EXPECT_EQ(Child(request, L"Name"), "(missing)");
}

// Checks both ends of the round trip: first the raw text of the reply, which shows how the server
// escapes, then the text after XMLChildText has resolved the references, which must equal what was
// sent.
TEST_F(ContentServerTest, MarkupAndLineBreaksInDetailsAreStoredAsGivenAndComeBackEscapedOnTheirLine)
{
    const String name(L"Ann <b> & \"x\" 'y'");
    const String country(L"<!-- x\ny -->");
    ASSERT_EQ(ErrorText(client.Send(L"php/personal.php",
                                    {{L"Email", L"a@b.example"},
                                     {L"DeviceID", L"d"},
                                     {L"Db", L"live"},
                                     {L"Name", name},
                                     {L"Gender", L" Male "},
                                     {L"Country", country},
                                     {L"AgeGroup", L"25"},
                                     {L"OptIn", L"n"}},
                                    request)),
              "(no error)");
    ASSERT_EQ(
        ErrorText(client.Send(L"php/read_username.php",
                              {{L"Email", L"a@b.example"}, {L"DeviceID", L"d"}, {L"Db", L"live"}}, request)),
        "(no error)");
    // The client's reader hands texts over as they came: the character references are the
    // server's, each value on its own line, nothing taken for a comment.
    EXPECT_EQ(Child(request, L"Name"), "Ann &lt;b&gt; &amp; \"x\" 'y'");
    // The exclamation mark is written as a reference so that no comment opening appears, and the
    // line break as &#10; so that the value stays on one line. In the next value only the outer
    // spaces become &#32;, since those are the ones a reader could trim; the spaces inside this
    // one stay as they are.
    EXPECT_EQ(Child(request, L"Country"), "&lt;&#33;-- x&#10;y --&gt;");
    EXPECT_EQ(Child(request, L"Gender"), "&#32;Male&#32;");
    EXPECT_EQ(Child(request, L"AgeGroup"), "25");
    // Resolves the references and compares with the original strings, so " Male " has to come back
    // with both its spaces.
    for (const auto& [tag, expected] : {std::pair<const wchar_t*, String>{L"Name", name},
                                        {L"Country", country},
                                        {L"Gender", String(L" Male ")}})
        EXPECT_EQ(Tesk::XMLChildText(request->top->FindChild(tag, nullptr)).ToStdString(),
                  expected.ToStdString())
            << String(tag).ToStdString();
}

// Builds requests by hand and runs ParseForm and HandleRequest on them, which makes the HTTP
// status visible, as well as bodies the client would not send.
TEST(ContentServerRequests, BrokenBodiesAndOtherMethodsAreRefusedWithoutSockets)
{
    Tesk::Testing::ScratchFolder state;
    Tesk::Server::ContentLibrary library;
    ASSERT_EQ(library.Load(ContentFolder()), "");
    Tesk::Server::StateStore store;
    ASSERT_EQ(store.Open(state.Path()), "");

    // Method, headers and body have to be set before ParseForm runs, since it works from them, and
    // HandleRequest has to come after it, since it answers from the parsed request.
    auto answer = [&](const char* method, const char* contentType, std::string body)
    {
        Tesk::Server::ServerRequest request;
        request.method = method;
        request.uri = "/php/read_username.php";
        request.headers = {{"Content-Type", contentType}};
        request.body = std::move(body);
        Tesk::Server::ParseForm(request);
        return Tesk::Server::HandleRequest(request, library, store);
    };
    // A minimal body for the boundary "b": each delimiter is the boundary with two dashes in
    // front, and the last one has two more behind. The same body is used with the boundary given
    // plain and quoted, and both must parse.
    const std::string plain = "--b\r\nContent-Disposition: form-data; name=\"Email\"\r\n\r\nx\r\n--b--\r\n";
    EXPECT_EQ(answer("POST", "multipart/form-data; boundary=b", plain).status, 200);
    EXPECT_EQ(answer("POST", "multipart/form-data; boundary=\"b\"", plain).status, 200);
    // The body opens a part but has neither a blank line after its headers nor a closing
    // delimiter. It is answered with status 400 and code 1.
    const Tesk::Server::ServerReply broken =
        answer("POST", "multipart/form-data; boundary=b", "--b\r\nnonsense");
    EXPECT_EQ(broken.status, 400);
    EXPECT_NE(broken.body.find("<Success>1</Success>"), std::string::npos);
    EXPECT_EQ(answer("POST", "text/plain", "Email=x").status, 400);
    // The body is valid here, so the method alone causes the 405.
    EXPECT_EQ(answer("GET", "multipart/form-data; boundary=b", plain).status, 405);
    // Even a refusal starts with the XML declaration and the Reply element, so a client can parse
    // it and read the code like that of any other reply.
    EXPECT_EQ(broken.body.rfind("<?xml version=\"1.0\"?>\n<Reply>\n", 0), 0u);
}

// Uses a small content folder made for the test, so the exact text of the bundle can be compared.
TEST(ContentServerLibrary, TranslationsPackTheirFolderUnderTheLanguagesName)
{
    Tesk::Testing::ScratchFolder content;
    // Two folders are made, but only one is named after a course language. Korbish exists on disk
    // and still must not be served.
    std::filesystem::create_directories(content.Path("translations/French/ResStrings"));
    std::filesystem::create_directories(content.Path("translations/Korbish"));
    // The sample begins with a UTF-8 byte order mark and mixes both kinds of line ending. The
    // temporary stream is closed at the end of the statement, so the text is on disk before Load
    // runs.
    std::ofstream(content.Path("translations/French/ResStrings/strings.txt"), std::ios::binary)
        << "\xEF\xBB\xBFHello\tBonjour\r\nNo\tNon\n";
    Tesk::Server::ContentLibrary library;
    ASSERT_EQ(library.Load(content.Path()), "");
    Tesk::Server::PackedFile file;
    EXPECT_FALSE(library.GetTranslations("Korbish", file));
    ASSERT_TRUE(library.GetTranslations("French", file));
    EXPECT_EQ(file.fileName, "French.dat");
    // The Base64 text has to be one unbroken line.
    EXPECT_EQ(file.data.find('\n'), std::string::npos);
    std::string entry;
    // The path in the bundle starts below the language's folder, the byte order mark is gone and
    // \r\n has become \n. The language's name appears only in the names of the bundle and its
    // entry.
    EXPECT_EQ(Unpack(file.data, entry),
              "ResStrings/strings.txt\nHello\tBonjour\nNo\tNon\n-- END OF FILE --\n");
    EXPECT_EQ(entry, "French.txt");
}

namespace
{

// Repeats whole strings, so a character of several bytes is never cut: "\xC3\xA9" taken 100 times
// is 200 bytes but 100 characters.
std::string Repeat(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

/** A request for endpoint with fields, as ParseForm leaves it, answered without sockets. */
struct OfflineServer
{
    OfflineServer()
    {
        library.Load(ContentFolder());
        store.Open(state.Path());
    }

    /** The reply's body; the first field of a name is the one read. */
    std::string Answer(const char* endpoint, std::vector<std::pair<std::string, std::string>> fields,
                       Tesk::Server::ReportGate* gate = nullptr,
                       Tesk::Server::PeerAllowances* peers = nullptr, const std::string& peer = {})
    {
        Tesk::Server::ServerRequest request;
        request.method = "POST";
        request.uri = endpoint;
        // The fields are put in place directly, without ParseForm, so bytes such as a NUL or
        // broken UTF-8 reach the handler exactly as the test wrote them.
        request.fields = std::move(fields);
        request.peer = peer;
        return Tesk::Server::HandleRequest(request, library, store, gate, peers).body;
    }

    // Declared before store, so that the store, destroyed first, is closed while its folder object
    // still exists.
    Tesk::Testing::ScratchFolder state;
    Tesk::Server::ContentLibrary library;
    Tesk::Server::StateStore store;
};

} // namespace

// Sends one questionable value per case and checks that the refusal names the field and the
// reason, TooLong or NotText. Lengths are tried on both sides of the limit: 100 and 101 for a
// name, 4096 and 4097 for a report's text.
TEST(ContentServerRequests, AFieldThatCannotBeStoredIsRefusedByNameWithWhy)
{
    OfflineServer server;
    // Values with a NUL inside are built with an explicit length, because a plain literal would
    // end at the NUL: std::string("An\0n", 4) keeps all four bytes. In "Ann \xC3\x28" the first
    // byte announces a second one that 0x28 cannot be.
    const struct
    {
        const char* endpoint;
        const char* field;
        std::string value;
        const char* problem; // empty: stored
    } cases[] = {
        {"/php/personal.php", "Name", std::string(100, 'n'), ""},
        {"/php/personal.php", "Name", Repeat("\xC3\xA9", 100), ""}, // characters are counted, not bytes
        {"/php/personal.php", "Name", "Zo\xC3\xAB \xF0\x9F\x98\x80 <b>", ""},
        {"/php/personal.php", "Name", std::string(101, 'n'), "TooLong"},
        {"/php/personal.php", "Name", std::string("An\0n", 4), "NotText"},
        {"/php/personal.php", "Name", "Ann \xC3\x28", "NotText"},
        {"/php/personal.php", "Name", "\xED\xA0\x80", "NotText"},         // a surrogate
        {"/php/personal.php", "Country", "\xC0\xAF", "NotText"},          // a longer form than needed
        {"/php/personal.php", "AgeGroup", "\xF4\x90\x80\x80", "NotText"}, // past the last code point
        {"/php/personal.php", "Email", std::string(321, 'e'), "TooLong"},
        {"/php/problemreport.php", "Original", std::string(4096, 'o'), ""},
        {"/php/problemreport.php", "Correct", std::string(4097, 'c'), "TooLong"},
        {"/php/problemreport.php", "DeviceID", std::string("d\0", 2), "NotText"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.endpoint) + " " + c.field + " " + std::to_string(c.value.size()));
        // The field under test goes first because the first field of a name is the one read. When
        // the case is Email or DeviceID, the usual value behind it is then ignored, and the other
        // cases still get a valid address and device.
        const std::string body =
            server.Answer(c.endpoint, {{c.field, c.value}, {"Email", "a@b.example"}, {"DeviceID", "d"}});
        if (*c.problem == '\0')
            EXPECT_NE(body.find("<Success>0</Success>"), std::string::npos) << body;
        else
            EXPECT_NE(body.find("<Success>9</Success>\n\t<Field>" + std::string(c.field) +
                                "</Field>\n\t<Problem>" + c.problem + "</Problem>"),
                      std::string::npos)
                << body;
    }
}

// Walks one device through its allowance on a hand-moved clock: three reports pass at once, the
// fourth is refused with code 10, and one more is earned per 60 seconds.
TEST(ContentServerRequests, ProblemReportsOfOneDeviceAreLimitedInRate)
{
    OfflineServer server;
    Tesk::Server::ReportGate::Clock::time_point now{};
    Tesk::Server::ReportGate::Limits limits;
    limits.burst = 3;
    limits.interval = std::chrono::seconds(60);
    limits.devices = 2;
    // The clock reads now by reference, so adding to now is all it takes to let time pass for the
    // gate.
    Tesk::Server::ReportGate gate(limits, [&now] { return now; });
    auto report = [&](const char* device)
    {
        const std::string body = server.Answer(
            "/php/problemreport.php",
            {{"Email", "a@b.example"}, {"DeviceID", device}, {"Original", "o"}, {"Correct", "c"}}, &gate);
        // 9 is the length of "<Success>", so start points at the first digit of the code.
        const std::size_t start = body.find("<Success>") + 9;
        return body.substr(start, body.find("</Success>") - start);
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(report("one"), "0") << i;
    EXPECT_EQ(report("one"), "10");
    EXPECT_EQ(report("two"), "0") << "another device has its own allowance";
    // At 59 seconds nothing is earned yet. The refused attempt does not postpone the next
    // allowance either: one second later a report passes, and just one.
    now += std::chrono::seconds(59);
    EXPECT_EQ(report("one"), "10");
    now += std::chrono::seconds(1);
    EXPECT_EQ(report("one"), "0");
    EXPECT_EQ(report("one"), "10");
    // A full table forgets the device heard from longest ago ("two") rather than refusing every
    // device it does not hold; the one it still holds stays limited.
    EXPECT_EQ(report("three"), "0") << "a device the full table does not hold";
    EXPECT_EQ(report("one"), "10") << "the device heard from lately is still held";
    // Counts accepted reports only: four from "one" (three at the start, one after a minute), one
    // from "two" and one from "three".
    EXPECT_EQ(server.store.CountReports(), 6);
}

// Every request comes from a new device, so the gate per device has nothing to object to and only
// the allowance of the address can refuse. Reports and details draw on the same bytes.
TEST(ContentServerRequests, WhatOneAddressMayStoreIsBoundedHoweverManyDevicesItMakesUp)
{
    OfflineServer server;
    Tesk::Server::PeerAllowances::Clock::time_point now{};
    Tesk::Server::ReportGate gate(Tesk::Server::ReportGate::Limits(), [&now] { return now; });
    // 3000 bytes a minute: two reports of about 1330 bytes and details of about 280; identities
    // to spare.
    Tesk::Server::PeerAllowances peers({1000, 3000, 100}, [&now] { return now; });
    int made = 0;
    // Each call sends the fields of both endpoints, so one helper serves both. By the sizes given
    // above, a request is charged for what its own endpoint stores: a report for Original and
    // Correct, details for Name and Gender.
    auto store = [&](const char* endpoint, const char* peer)
    {
        const std::string invented = "device-" + std::to_string(++made);
        const std::string body = server.Answer(endpoint,
                                               {{"Email", invented + "@x.example"},
                                                {"DeviceID", invented},
                                                {"Name", std::string(100, 'n')},
                                                {"Gender", std::string(50, 'g')},
                                                {"Original", std::string(1200, 'o')},
                                                {"Correct", "c"}},
                                               &gate, &peers, peer);
        const std::size_t start = body.find("<Success>") + 9;
        return body.substr(start, body.find("</Success>") - start);
    };
    // Of 3000 bytes, two reports leave about 340. That is too little for a third at 1330 but
    // enough for details at 280; the 60 then left refuse the next details.
    EXPECT_EQ(store("/php/problemreport.php", "127.0.0.1"), "0");
    EXPECT_EQ(store("/php/problemreport.php", "127.0.0.1"), "0");
    EXPECT_EQ(store("/php/problemreport.php", "127.0.0.1"), "10") << "a new device from the same address";
    EXPECT_EQ(store("/php/personal.php", "127.0.0.1"), "0") << "details are smaller";
    EXPECT_EQ(store("/php/personal.php", "127.0.0.1"), "10") << "but taken from the same allowance";
    EXPECT_EQ(store("/php/problemreport.php", "127.0.0.2"), "0") << "another address has its own";
    EXPECT_EQ(store("/php/personal.php", "127.0.0.2"), "0");
    // Half a minute earns 1500 bytes. With the 60 left over that makes about 1560, enough for one
    // more report of 1330.
    now += std::chrono::seconds(30); // half of what the address may store a minute
    EXPECT_EQ(store("/php/problemreport.php", "127.0.0.1"), "0");
    EXPECT_EQ(server.store.CountReports(), 4);
}

namespace
{

/** A content server with the default limits, on a clock that stands still (so that no allowance
    is earned back while a test runs), answering requests from a peer address without sockets. */
struct DefaultServer
{
    DefaultServer()
    {
        options.contentFolder = ContentFolder();
        options.stateFolder = state.Path("state");
        // Always returns the same instant, so anything used up stays used up for as long as this
        // object lives.
        options.clock = [] { return std::chrono::steady_clock::time_point{}; };
        failure = server.Prepare(options);
    }

    /** The reply's "Success". */
    std::string Answer(const std::string& peer, const std::string& endpoint,
                       std::initializer_list<std::pair<std::string, std::string>> fields)
    {
        // Feeds the bytes of a full HTTP request to a new reader, so unlike OfflineServer this
        // path includes the parsing of the request. The peer has to be set by hand because there
        // is no connection to take it from.
        Tesk::Server::RequestReader reader;
        reader.GetRequest().peer = peer;
        const std::string wire = FormPost(endpoint, fields);
        reader.Feed(wire.data(), wire.size());
        const std::string body = server.Serve(reader).bytes;
        const std::size_t start = body.find("<Success>");
        // A reply without a Success element is returned whole. It then differs from any expected
        // code, and the failure message shows what came instead.
        return start == std::string::npos ? body
                                          : body.substr(start + 9, body.find("</Success>") - start - 9);
    }

    // Declared before server, so the server is destroyed first, while its state folder object
    // still exists.
    Tesk::Testing::ScratchFolder state{"velnora-server"};
    Tesk::Server::ServerOptions options;
    Tesk::Server::ContentServer server;
    std::string failure;
};

} // namespace

// Guards the defaults from below: tightening a limit until it refuses ordinary use by many clients
// behind one address makes this test fail. It sends 640 rewrites, 320 new records and 320 reports
// per case, all at one instant.
TEST(ContentServerRequests, AnHonestBurstFromOneAddressIsAnsweredInFullUnderTheDefaults)
{
    // 32 clients behind one front: each writes its own details 20 times, then 10 other users of
    // its device write theirs, then it sends 10 reports, with its device or as the program sends
    // them, without one.
    const struct
    {
        const char* what;
        bool device;
        std::size_t textSize;
    } cases[] = {
        {"reports with a device, the longest the server takes", true, Tesk::Server::maximumReportTextSize},
        {"reports as the program sends them, of a sentence", false, 40},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new server for each case, since on a stopped clock the first case's use of the
        // allowances would otherwise count against the second.
        DefaultServer local;
        ASSERT_EQ(local.failure, "");
        const std::string peer = "127.0.0.1";
        auto details = [&](const std::string& email, const std::string& device)
        {
            return local.Answer(peer, "/php/personal.php",
                                {{"Email", email},
                                 {"DeviceID", device},
                                 {"Name", "Ann Example"},
                                 {"Gender", "F"},
                                 {"Country", "NL"},
                                 {"AgeGroup", "3"},
                                 {"OptIn", "1"}});
        };
        int answered = 0;
        // Rewrites 32 records 20 times each. Only the first write of a record adds a new address
        // and device, so 640 writes introduce 32 pairs.
        for (int client = 0; client < 32; ++client)
            for (int time = 0; time < 20; ++time)
                answered += details("user" + std::to_string(client) + "@school.example",
                                    "device-" + std::to_string(client)) == "0";
        EXPECT_EQ(answered, 640) << "one record written again and again";
        answered = 0;
        for (int client = 0; client < 32; ++client)
            for (int user = 0; user < 10; ++user)
                answered +=
                    details("user" + std::to_string(client) + "-" + std::to_string(user) + "@school.example",
                            "device-" + std::to_string(client)) == "0";
        EXPECT_EQ(answered, 320) << "distinct records";
        answered = 0;
        // In the second case all 320 reports carry an empty DeviceID. They must all be taken, so
        // they cannot be held to the allowance of one single device.
        for (int client = 0; client < 32; ++client)
            for (int report = 0; report < 10; ++report)
                answered += local.Answer(peer, "/php/problemreport.php",
                                         {{"Email", "user" + std::to_string(client) + "@school.example"},
                                          {"DeviceID", c.device ? "device-" + std::to_string(client) : ""},
                                          {"Original", std::string(c.textSize, 'o')},
                                          {"Correct", std::string(c.textSize, 'c')}}) == "0";
        EXPECT_EQ(answered, 320) << "reports";
        EXPECT_EQ(local.server.GetStore().CountReports(), 320);
    }
}

// Guards the defaults from above, and checks that reaching the limit on new devices does not shut
// out a device already known.
TEST(ContentServerRequests, InventedDevicesFromOneAddressStayBoundedAndTheDevicesItHadAreStillServed)
{
    DefaultServer local;
    ASSERT_EQ(local.failure, "");
    auto report = [&](const std::string& peer, const std::string& device)
    {
        return local.Answer(peer, "/php/problemreport.php",
                            {{"Email", device + "@x.example"},
                             {"DeviceID", device},
                             {"Original", std::string(Tesk::Server::maximumReportTextSize, 'o')},
                             {"Correct", "c"}});
    };
    auto details = [&](const std::string& peer, const std::string& device)
    {
        return local.Answer(peer, "/php/personal.php",
                            {{"Email", device + "@x.example"}, {"DeviceID", device}, {"Name", "n"}});
    };
    // Introduces "real" before the flood. This uses up one of the address's new identities, which
    // is why one is subtracted from the expected count below.
    ASSERT_EQ(details("127.0.0.1", "real"), "0");
    // Reports and details, each under a device made up for it: what the address may introduce in a
    // minute is stored, and nothing more.
    int stored = 0;
    // Even turns send a report and odd turns send details, so both kinds draw on the same number
    // of new identities. With a limit of 100, say, 99 of these 1000 requests would be stored. The
    // exact count also requires that the longest reports do not use up the address's bytes first.
    for (int i = 0; i < 1000; ++i)
    {
        const std::string invented = "invented-" + std::to_string(i);
        stored += (i % 2 == 0 ? report("127.0.0.1", invented) : details("127.0.0.1", invented)) == "0";
    }
    EXPECT_EQ(stored, static_cast<int>(local.options.peerNewIdentities) - 1) << "the real device was one";
    EXPECT_EQ(report("127.0.0.1", "one-more"), "10");
    // Only details were stored for "real" so far, and still its report is taken: being known
    // through one kind of request counts for the other.
    EXPECT_EQ(report("127.0.0.1", "real"), "0") << "a device the store knows, from the same address";
    EXPECT_EQ(details("127.0.0.1", "real"), "0");
    EXPECT_EQ(report("127.0.0.2", "elsewhere"), "0") << "another address";
}

// One of the two texts is enough for a report. Texts sent empty count as not sent, and an address
// or device does not make up for them.
TEST(ContentServerRequests, AProblemReportWithoutTextIsRefusedAsAMissingField)
{
    OfflineServer server;
    const struct
    {
        std::vector<std::pair<std::string, std::string>> fields;
        const char* success;
    } cases[] = {
        {{}, "1"},
        {{{"Email", "a@b.example"}, {"DeviceID", "d"}, {"Db", "live"}}, "1"},
        {{{"Email", "a@b.example"}, {"Original", ""}, {"Correct", ""}}, "1"},
        {{{"Original", "Hola"}}, "0"},
        {{{"Correct", "Hello"}}, "0"},
    };
    int stored = 0;
    for (const auto& c : cases)
    {
        const std::string body = server.Answer("/php/problemreport.php", c.fields);
        EXPECT_NE(body.find(std::string("<Success>") + c.success + "</Success>"), std::string::npos)
            << c.fields.size() << " fields: " << body;
        // Adds one for each case expected to succeed, so the final count, 2 for these cases, shows
        // that refused reports left nothing in the store.
        stored += *c.success == '0';
    }
    EXPECT_EQ(server.store.CountReports(), stored);
}

// Sets limits that an exact number of rows fills to the last byte, so that a single byte more or
// less decides each outcome.
TEST(ContentServerStore, AFullStoreTakesNothingNewOfTheKindButAPairMayReplaceItsDetails)
{
    using Tesk::Server::StateStore;
    Tesk::Testing::ScratchFolder state;
    const std::string text(300, 't');
    const std::string shorter(200, 't');
    const std::string empty;
    StateStore::Limits limits;
    // RowSize takes pointers to a row's texts, four for a report and seven for details, in the
    // order of the columns. The values must match what is stored below, or the limits no longer
    // fall exactly on a row's end.
    limits.reportBytes = 3 * StateStore::RowSize({&empty, &empty, &text, &text});
    limits.detailsBytes = 2 * StateStore::RowSize({&text, &text, &text, &empty, &empty, &empty, &empty});
    {
        // The block closes this store at its end, which frees the folder for the second store
        // below.
        StateStore store;
        ASSERT_EQ(store.Open(state.Path(), limits), "");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(store.AddReport("", "", text, text), StateStore::Outcome::stored) << i;
        EXPECT_EQ(store.AddReport("", "", "o", "c"), StateStore::Outcome::full);
        EXPECT_EQ(store.CountReports(), 3);
        // Overwriting the first two of 300 characters gives different devices of equal length, so
        // the two rows have the same size and together fill the limit exactly.
        for (const char* device : {"d1", "d2"})
            EXPECT_EQ(
                store.StoreDetails(text, std::string(text).replace(0, 2, device), {text, "", "", "", ""}),
                StateStore::Outcome::stored)
                << device;
        const std::string third = std::string(text).replace(0, 2, "d3");
        // All the details are empty here, but the address and device alone need room, and none is
        // left for a new pair.
        EXPECT_EQ(store.StoreDetails(text, third, {"", "", "", "", ""}), StateStore::Outcome::full);
        const std::string first = std::string(text).replace(0, 2, "d1");
        // Replacing 300 characters with 200 frees 100 bytes, and the next call takes exactly those
        // back. A replacement is thus measured by its difference from the old row; 301 characters
        // would pass the limit by one byte and are refused.
        EXPECT_EQ(store.StoreDetails(text, first, {shorter, "", "", "", ""}), StateStore::Outcome::stored)
            << "a pair replaces its details with less";
        EXPECT_EQ(store.StoreDetails(text, first, {text, "", "", "", ""}), StateStore::Outcome::stored)
            << "and with as much as they held before";
        EXPECT_EQ(store.StoreDetails(text, first, {text + "x", "", "", "", ""}), StateStore::Outcome::full);
    }
    // What the file holds counts when it opens again.
    StateStore again;
    ASSERT_EQ(again.Open(state.Path(), limits), "");
    EXPECT_EQ(again.AddReport("", "", "o", "c"), StateStore::Outcome::full);
    // A new pair with nothing but two short keys is still refused, which shows that the bytes were
    // counted from the file and that the refused replacement left the full rows in place.
    EXPECT_EQ(again.StoreDetails("e", "d4", {}), StateStore::Outcome::full);
    // The limits come from the call to Open and not from the file, so opening the same store again
    // with twice the room lets a report in.
    limits.reportBytes *= 2;
    ASSERT_EQ(again.Open(state.Path(), limits), "");
    EXPECT_EQ(again.AddReport("", "", "o", "c"), StateStore::Outcome::stored);
}

// One folder with an unusable number must neither fail the whole load nor go unnoticed: Load still
// returns no error, reports the folder by name through its callback, and serves the other module.
TEST(ContentServerLibrary, AModuleFolderWhoseNumberIsTooLargeIsPassedOverWithANote)
{
    Tesk::Testing::ScratchFolder content;
    // The eleven digits are more than a 32-bit integer can hold.
    std::filesystem::create_directories(content.Path("courses/SpanishEnglish/Help/Module99999999999"));
    std::filesystem::create_directories(content.Path("courses/SpanishEnglish/Help/Module1001"));
    std::ofstream(content.Path("courses/SpanishEnglish/Help/Module99999999999/help.txt")) << "far\n";
    std::ofstream(content.Path("courses/SpanishEnglish/Help/Module1001/help.txt")) << "near\n";
    std::vector<std::string> notes;
    Tesk::Server::ContentLibrary library;
    ASSERT_EQ(library.Load(content.Path(), [&notes](const std::string& line) { notes.push_back(line); }), "");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("Module99999999999"), std::string::npos) << notes[0];
    std::set<std::string> served;
    for (const Tesk::Server::PackedFile& file : library.GetCourseFiles("Spanish", "English"))
        served.insert(file.fileName);
    EXPECT_EQ(served, (std::set<std::string>{"Spanish_English.dat", "Spanish_English_Module1001.dat"}));
}

// Places links at each level, from a single file up to a whole course folder, next to one real
// file, and expects that only real files are served. A link's target does not matter: even
// again.txt, which points to a file inside the folder, is left out.
TEST(ContentServerLibrary, OnlyRegularFilesInsideTheFolderAreServedAndNoLinkIsFollowed)
{
    Tesk::Testing::ScratchFolder outside;
    std::ofstream(outside.Path("secret.txt")) << "outside secret\n";
    std::filesystem::create_directories(outside.Path("folder"));
    std::ofstream(outside.Path("folder/hidden.txt")) << "outside folder\n";

    Tesk::Testing::ScratchFolder content;
    const std::string verbs = content.Path("courses/SpanishEnglish/Verbs/Spanish");
    std::filesystem::create_directories(verbs);
    std::ofstream(verbs + "/ar.txt") << "inside\n";
    // These overloads throw if a link cannot be made, so the test fails instead of passing with no
    // links to look at.
    std::filesystem::create_symlink(outside.Path("secret.txt"), verbs + "/out.txt");
    std::filesystem::create_symlink(verbs + "/ar.txt", verbs + "/again.txt");
    std::filesystem::create_directory_symlink(outside.Path("folder"), verbs + "/linked");
    std::filesystem::create_directories(content.Path("translations/French/ResStrings"));
    std::ofstream(content.Path("translations/French/ResStrings/a.txt")) << "bonjour\n";
    std::filesystem::create_symlink(outside.Path("secret.txt"),
                                    content.Path("translations/French/ResStrings/b.txt"));
    // A whole language folder and, below, a whole course folder are links. Neither may count as
    // content, though the second leads to a real course in the same content folder.
    std::filesystem::create_directory_symlink(outside.Path("folder"), content.Path("translations/German"));
    std::filesystem::create_directory_symlink(content.Path("courses/SpanishEnglish"),
                                              content.Path("courses/EnglishSpanish"));

    Tesk::Server::ContentLibrary library;
    ASSERT_EQ(library.Load(content.Path()), "");
    const auto& files = library.GetCourseFiles("Spanish", "English");
    // Fatal, because files[0] is read next. The only bundle is the language pack, as this course
    // has no module.
    ASSERT_EQ(files.size(), 1u);
    std::string entry;
    // Comparing the whole text, not searching it, proves that none of the three links in this
    // folder added a file.
    EXPECT_EQ(Unpack(files[0].data, entry),
              "SpanishEnglish/Verbs/Spanish/ar.txt\ninside\n-- END OF FILE --\n");
    EXPECT_TRUE(library.GetCourseFiles("English", "Spanish").empty());
    Tesk::Server::PackedFile translations;
    ASSERT_TRUE(library.GetTranslations("French", translations));
    EXPECT_EQ(Unpack(translations.data, entry), "ResStrings/a.txt\nbonjour\n-- END OF FILE --\n");
    EXPECT_FALSE(library.GetTranslations("German", translations));
}

// Opens the same folder with two stores, expects the second to be refused while the first lives,
// and then lets it take over with the data intact.
TEST(ContentServerStore, AStateFolderServesOneStoreAtATime)
{
    Tesk::Testing::ScratchFolder state;
    // Held by pointer so that reset() can end the first store in the middle of the test, which
    // releases the folder.
    auto first = std::make_unique<Tesk::Server::StateStore>();
    ASSERT_EQ(first->Open(state.Path()), "");
    ASSERT_EQ(first->StoreDetails("a@b.example", "d", {"Ann", "", "", "", "n"}),
              Tesk::Server::StateStore::Outcome::stored);
    Tesk::Server::StateStore second;
    EXPECT_NE(second.Open(state.Path()), "") << "while the first holds it";
    first.reset();
    // The same object is opened again, so a refused Open must leave a store that can be tried once
    // more.
    ASSERT_EQ(second.Open(state.Path()), "");
    Tesk::Server::PersonalDetails details;
    ASSERT_TRUE(second.ReadDetails("a@b.example", "d", details));
    EXPECT_EQ(details.name, "Ann");
}

} // namespace ContentServerTestCases
