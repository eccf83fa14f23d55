// Languages and translations: the pair a language change lands on, and where a native language's
// translations come from (nothing for English, the archive on disc, else one download), with the
// failures a user sees in the language asked for.

#include "tests/app/content/ServerContentSupport.h"

#include "core/text/Translate.h"
#include "server/ContentLibrary.h"

#include <initializer_list>

namespace TranslationsTestCases
{

using namespace ContentTest;
using Tesk::Server::HookAnswer;
using Tesk::Server::ReplyWriter;
using Tesk::Server::RequestHead;
using Tesk::Testing::ErrorText;

namespace
{

// The same failure in the three languages the tests ask for. The accented letters are spelled as
// UTF-8 bytes because the texts are compared with narrow strings from ErrorText.
const char* const englishFailure = "There was a problem. Please check your Internet connection. (6)";
const char* const frenchFailure =
    "Il y avait un probl\xC3\xA8me. Veuillez v\xC3\xA9rifier votre connexion Internet. (6)";
const char* const spanishFailure =
    "Hubo un problema. Por favor, comprueba tu conexi\xC3\xB3n a Internet. (6)";
// The literal is split after some escapes because a hex escape takes every hex digit that follows:
// in "\xA9es" the e would join the escape. Before other letters, such as the t of "\xC3\xA9t", no
// split is needed.
const char* const frenchRefusal = "Les traductions envoy\xC3\xA9"
                                  "es par le serveur sont arriv\xC3\xA9"
                                  "es endommag\xC3\xA9"
                                  "es et n'ont pas \xC3\xA9t\xC3\xA9 install\xC3\xA9"
                                  "es. Veuillez r\xC3\xA9"
                                  "essayer plus tard.";

/** The French translation archive the server packs from the fixture, as Base64 text. */
std::string FrenchArchiveText(const std::string& contentFolder)
{
    // A non-empty result from Load counts as failure here, and either failure gives an empty
    // string, so callers that build a fixture from the text assert that it is not empty.
    Tesk::Server::ContentLibrary library;
    Tesk::Server::PackedFile file;
    if (!library.Load(contentFolder).empty() || !library.GetTranslations("French", file))
        return {};
    return file.data;
}

// Adds two shorthands to the app fixture: the count of translation requests so far, which table
// tests compare before and after a call, and a tab name as narrow text.
class TranslationsTest : public ContentAppTest
{
protected:
    std::size_t TranslationRequests() { return RequestsFor("/php/gettranslations.php").size(); }
    std::string Tab(unsigned long index) { return app->tabNames[index].ToStdString(); }
};

} // namespace

// The rows go through the choice in order: the exact pair, a pair with the same native language, a
// pair with the same learning language, then the first pair. Dutch with Italian matches neither
// name in French_Spanish and German_Spanish, so it lands on French_Spanish.
TEST_F(TranslationsTest, ChangingLanguagesLandsOnARegisteredPair)
{
    struct Case
    {
        const char* what;
        // Keys are learning language, underscore, native language. In the third row
        // Italian_English wins although Italian_German is added before it, so the order of adding
        // does not decide that row.
        std::initializer_list<const wchar_t*> pairs;
        const wchar_t* learning;
        const wchar_t* native;
        // What the two arguments hold after the call, which can differ from the app's own pair: in
        // the fourth row they read French and Spanish while the app stays on Spanish and English.
        const char* expectedLearning;
        const char* expectedNative;
        const char* error;        // "(no error)" or the text
        const char* appLearning;  // afterwards
        // Only the row that lands on a native language other than English costs a request; a
        // landing on English needs none.
        std::size_t translations; // requests
    } cases[] = {
        {"a registered pair stays",
         {L"German_English", L"Spanish_English"},
         L"German",
         L"English",
         "German",
         "English",
         "(no error)",
         "German",
         0},
        {"the native language keeps its first pair",
         {L"German_English", L"Italian_English"},
         L"Dutch",
         L"English",
         "German",
         "English",
         "(no error)",
         "German",
         0},
        {"else the learning language keeps its first pair",
         {L"Italian_German", L"Italian_English"},
         L"Italian",
         L"Dutch",
         "Italian",
         "English",
         "(no error)",
         "Italian",
         0},
        {"else the first pair, whose failed translations keep the learning language",
         {L"French_Spanish", L"German_Spanish"},
         L"Dutch",
         L"Italian",
         "French",
         "Spanish",
         spanishFailure,
         "Spanish",
         1},
        {"no pair changes nothing",
         {},
         L"Italian",
         L"English",
         "Italian",
         "English",
         "(no error)",
         "Italian",
         0},
        {"a learning name outside the six is refused",
         {},
         L"../Italian",
         L"English",
         "../Italian",
         "English",
         "Not a course language: ../Italian",
         "Spanish",
         0},
    };
    // Every language ships its translations now: the server refuses them here, so that the case
    // of failed translations still has its failure.
    SetHook(
        [](const RequestHead& head) {
            // A reply without a TranslationsInfo element counts as translations not found, which
            // gives the fourth row its Spanish message.
            return head.uri == "/php/gettranslations.php" ? Canned(Reply([](ReplyWriter&) {})) : HookAnswer();
        });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The pairs belong to the app and outlast a row, so each row starts from an empty set;
        // otherwise an earlier row's pair could be the one chosen.
        Content().GetPairs().RemoveAll();
        for (const wchar_t* key : c.pairs)
            ASSERT_TRUE(Tesk::AddLanguageCombo(Content().GetPairs(), key));
        // No row asks for Spanish or lands on it as the learning language, so finding it
        // afterwards proves that the call left the app's learning language alone.
        app->GetLanguagePair().SetLearningLanguage(L"Spanish");
        const std::size_t before = TranslationRequests();

        // Named strings, not literals, because the call writes the chosen pair back into them:
        // Dutch comes back as German in the second row.
        Tesk::String learning(c.learning);
        Tesk::String native(c.native);
        EXPECT_EQ(ErrorText(Content().ChangeLanguages(learning, native)), c.error);
        EXPECT_EQ(learning.ToStdString(), c.expectedLearning);
        EXPECT_EQ(native.ToStdString(), c.expectedNative);
        EXPECT_EQ(app->GetLanguagePair().GetLearningLanguage().ToStdString(), c.appLearning);
        // Holds for every row: each one lands on English, is refused, or fails to get its
        // translations, and a failure must not switch the native language.
        EXPECT_EQ(app->GetLanguagePair().GetNativeLanguage().ToStdString(), "English");
        EXPECT_EQ(TranslationRequests() - before, c.translations);
    }
}

TEST_F(TranslationsTest, ALearningLanguageChangeAloneRewritesTheStyleSheetWithoutARequest)
{
    const std::string before = ReadBytes(InPages("styles.css"));
    Tesk::String learning(L"Italian");
    Tesk::String native(L"English");
    ASSERT_EQ(ErrorText(Content().ChangeLanguages(learning, native)), "(no error)");
    EXPECT_EQ(app->GetLanguagePair().GetLearningLanguage().ToStdString(), "Italian");
    // Compared inside EXPECT_TRUE with a short message, since EXPECT_NE would print both style
    // sheets in full on a failure.
    EXPECT_TRUE(ReadBytes(InPages("styles.css")) != before) << "styles.css unchanged";
    EXPECT_EQ(TranslationRequests(), 0u);
}

// A name without translations fails before the disc or the server is touched, and the message is
// in English even though the app's native language is French at that moment.
TEST_F(TranslationsTest, EnglishAndNamesOutsideTheSixNeedNoFileAndNoRequest)
{
    struct Case
    {
        const wchar_t* language;
        const char* error;
        const char* native; // afterwards
    } cases[] = {
        {L"English", "(no error)", "English"},
        {L"Korbish", englishFailure, "French"},
        {L"../French", englishFailure, "French"},
        {L"", englishFailure, "French"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Tesk::String(c.language).ToStdString());
        // Set again for each row, because the English row changes it; a refused name must leave
        // French in place.
        app->GetLanguagePair().SetNativeLanguage(L"French");
        // A French name to start from. The last rows fail and leave it, so the English call after
        // the loop has something to replace with "Speak".
        app->tabNames[0] = L"Parler";
        EXPECT_EQ(ErrorText(Content().DownloadTranslations(c.language)), c.error);
        EXPECT_EQ(app->GetLanguagePair().GetNativeLanguage().ToStdString(), c.native);
        EXPECT_EQ(FileNames(InData("Downloads")), std::vector<std::string>{});
        EXPECT_FALSE(Exists(InData("ResStrings")));
        EXPECT_EQ(TranslationRequests(), 0u);
    }
    // English sets the tab names again, untranslated.
    ASSERT_EQ(ErrorText(Content().DownloadTranslations(L"English")), "(no error)");
    EXPECT_EQ(Tab(0), "Speak");
}

TEST_F(TranslationsTest, AnArchiveOnDiscInstallsWithoutARequest)
{
    const std::string archive = FromBase64(FrenchArchiveText(content.Path()));
    ASSERT_FALSE(archive.empty());
    // The archive is looked up in the downloads folder under the language's name with .zip, and
    // holds the decoded bytes, not the Base64 text the server sends.
    WriteBytes(InDownloads("French.zip"), archive);

    ASSERT_EQ(ErrorText(Content().DownloadTranslations(L"French")), "(no error)");
    EXPECT_EQ(TranslationRequests(), 0u);
    EXPECT_EQ(app->GetLanguagePair().GetNativeLanguage().ToStdString(), "French");
    EXPECT_TRUE(Exists(InData("ResStrings/French.txt")));
    EXPECT_TRUE(Exists(InData("ResStrings/French_html.txt")));
    EXPECT_EQ(Tesk::Translate(L"Next Sentence").ToStdString(), "Phrase suivante");
    EXPECT_EQ(Tab(0), "Parler");
}

TEST_F(TranslationsTest, ADamagedArchiveIsDownloadedOnceAndInstalledAgain)
{
    // The file exists but cannot be unpacked, so the call goes on to the server: one request, the
    // reply saved, and the fresh archive installed in the same call.
    WriteBytes(InDownloads("French.zip"), "not an archive");

    ASSERT_EQ(ErrorText(Content().DownloadTranslations(L"French")), "(no error)");
    const auto requests = RequestsFor("/php/gettranslations.php");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Field("Language"), "French");
    EXPECT_EQ(requests[0].Field("Db"), "live");
    // The reply is kept as Base64 text with one zero byte at its end. The byte is added as a char,
    // because appending the literal "\0" would add nothing.
    EXPECT_EQ(ReadBytes(InDownloads("French.dat")), FrenchArchiveText(content.Path()) + '\0');
    EXPECT_EQ(ReadBytes(InDownloads("French.zip")), FromBase64(FrenchArchiveText(content.Path())));
    EXPECT_TRUE(Exists(InData("ResStrings/French.txt")));
    EXPECT_EQ(app->GetLanguagePair().GetNativeLanguage().ToStdString(), "French");
    EXPECT_EQ(Tesk::Translate(L"Help").ToStdString(), "Aide");
}

// The reply must hold exactly the file name and the data, and the name must be a plain one. Each
// other shape costs one request, leaves no file behind and is reported in French, though the app
// stays in English.
TEST_F(TranslationsTest, AReplyOfAnotherShapeIsNotFoundInTheLanguageAsked)
{
    const std::string data = FrenchArchiveText(content.Path());
    ASSERT_FALSE(data.empty());
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> children; // of "TranslationsInfo"
        // Tells a reply with no TranslationsInfo at all from one whose element is merely empty.
        bool withInfo;
    } cases[] = {
        {"three children", {{"Filename", "French.dat"}, {"Data", data}, {"Extra", "x"}}, true},
        {"one child", {{"Data", data}}, true},
        {"a path for a name", {{"Filename", "../French.dat"}, {"Data", data}}, true},
        {"a hidden name", {{"Filename", ".French.dat"}, {"Data", data}}, true},
        {"no TranslationsInfo", {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string body = Reply(
            [&c](ReplyWriter& reply)
            {
                if (!c.withInfo)
                    return;
                reply.Open("TranslationsInfo");
                for (const auto& [name, text] : c.children)
                    reply.Element(name, text);
                reply.Close("TranslationsInfo");
            });
        // The hook copies the body, because it stays installed after this pass of the loop has
        // destroyed the local string.
        SetHook([body](const RequestHead&) { return Canned(body); });
        const std::size_t before = TranslationRequests();

        EXPECT_EQ(ErrorText(Content().DownloadTranslations(L"French")), frenchFailure);
        EXPECT_EQ(TranslationRequests() - before, 1u);
        EXPECT_EQ(app->GetLanguagePair().GetNativeLanguage().ToStdString(), "English");
        EXPECT_EQ(FileNames(InData("Downloads")), std::vector<std::string>{});
        // Where "../French.dat" would land if it were joined to the downloads folder without a
        // check.
        EXPECT_FALSE(Exists(InData("French.dat")));
        EXPECT_FALSE(Exists(InData("ResStrings")));
    }
    EXPECT_NE(ReadLog().find("Translations not found"), std::string::npos);
}

TEST_F(TranslationsTest, ARefusedPackageIsToldAsSuchNotAsAConnectionFailure)
{
    // The archive on disc is damaged, so the server is asked; what it sends fails in its own way.
    const std::string good = FromBase64(FrenchArchiveText(content.Path()));
    // The second row cuts these bytes in half and encodes them again, so its Base64 is valid and
    // only the archive is broken: a ZIP keeps its directory at the end.
    ASSERT_FALSE(good.empty());
    const auto reply = [](const std::string& data)
    {
        return Canned(Reply(
            [&data](ReplyWriter& writer)
            {
                writer.Open("TranslationsInfo");
                writer.Element("Filename", "French.dat");
                writer.Element("Data", data);
                writer.Close("TranslationsInfo");
            }));
    };
    HookAnswer reset;
    reset.kind = HookAnswer::reset;
    const struct
    {
        const char* what;
        HookAnswer answer;
        const char* text;
        // An empty text is found in any log, so the reset row asks nothing of it.
        const char* logged;
        bool stored; // the archive was whole and within the limit
    } cases[] = {
        {"no archive at all", reply("bm8gYXJjaGl2ZSBoZXJlIQ=="), frenchRefusal,
         "Translations package refused: French.dat", false},
        {"half an archive", reply(Base64Line(good.substr(0, good.size() / 2))), frenchRefusal,
         "Translations package refused: French.dat", false},
        {"more than the unpack limit, set low here",
         reply(Base64Line(
             TestFiles::BombArchive("French.txt", "ResStrings/x.txt\n", std::string(1000, ' '), 2000))),
         frenchRefusal, "declares more than", false},
        {"a whole archive whose bundle leaves its folder",
         reply(Base64Line(Zip("French.txt", "SpanishEnglish/x.txt\nno\n-- END OF FILE --\n"))), frenchRefusal,
         "outside its folder", true},
        {"the connection reset", reset, frenchFailure, "", false},
    };
    // Both limits become 1,048,576. This has to come before the loop, since the third row is
    // refused only for declaring more than the limit.
    Content().SetUnpackLimit(Tesk::UnpackLimit{1 << 20, 1 << 20});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Put back for every row, because a row that stores its package replaces this file.
        WriteBytes(InDownloads("French.zip"), "damaged on disc");
        // The fourth row leaves this file behind and the fifth expects none. Removing a file that
        // does not exist is no error.
        std::filesystem::remove(InDownloads("French.dat"));
        const HookAnswer given = c.answer;
        SetHook([given](const RequestHead&) { return given; });

        EXPECT_EQ(ErrorText(Content().DownloadTranslations(L"French")), c.text);
        EXPECT_EQ(app->GetLanguagePair().GetNativeLanguage().ToStdString(), "English");
        EXPECT_NE(ReadLog().find(c.logged), std::string::npos) << ReadLog();
        // An archive is stored before its bundle is checked, so the fourth row replaces both files
        // in the downloads folder and still installs nothing; the other rows leave the damaged
        // file as it was.
        EXPECT_EQ(ReadBytes(InDownloads("French.zip")) != "damaged on disc", c.stored);
        EXPECT_EQ(Exists(InDownloads("French.dat")), c.stored);
        EXPECT_FALSE(Exists(InData("ResStrings/French.txt")));
        // The path named inside the fourth row's bundle, which must not be written.
        EXPECT_FALSE(Exists(InData("SpanishEnglish/x.txt")));
    }
}

} // namespace TranslationsTestCases
