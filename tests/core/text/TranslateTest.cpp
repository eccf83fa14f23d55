#include "core/text/Translate.h"

#include "core/log/ErrorLog.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace TranslateTestCases
{

using Tesk::String;

namespace
{

using Dictionary = Tesk::Map<String, String>;

const String dataFolder(VELNORA_TEST_DATA "/translations/");

std::string T(const wchar_t* english)
{
    return Tesk::Translate(String(english)).ToStdString();
}

// The current dictionary is process-wide: every test starts and ends without one.
class TranslateTest : public ::testing::Test
{
protected:
    void SetUp() override { Tesk::UseTranslations(nullptr); }
    void TearDown() override { Tesk::UseTranslations(nullptr); }
};

TEST_F(TranslateTest, WithoutADictionaryEveryTextStaysEnglish)
{
    EXPECT_EQ(T(L"Yes"), "Yes");
    EXPECT_EQ(T(L""), "");
}

struct Entry
{
    const wchar_t* english;
    const char* shown;
};

// first.txt holds one line for each rule of the format.
const Entry firstFileEntries[] = {
    {L"Yes", "Oui"},              // two words
    {L"Good morning", "Bonjour"}, // two quoted texts
    {L"Good", "Good"},            // three words map the first to itself, and win over a later entry
    {L"Empty text", ""},          // an empty pair of quotes is an empty translation
    {L"Alone", "Alone"},          // one word
    {L"No", "Non"},               // a tab separates words too
    {L"Caf\u00e9 au lait", "Milchkaffee"},
    {L"Three words", "Three words"},   // a quoted text and two words: three words
    {L"yes", "yes"},                   // exact, case-sensitive look-up
    {L"Unknown text", "Unknown text"}, // a text without entry is shown unchanged
    {L"Good morning ", "Good morning "},
};

TEST_F(TranslateTest, ReadsTheTranslationFileFormat)
{
    Dictionary dictionary;
    Tesk::LoadTranslations(dataFolder + L"first.txt", &dictionary);

    for (const Entry& e : firstFileEntries)
        EXPECT_EQ(T(e.english), e.shown) << String(e.english).ToStdString();

    // Blank lines and lines of blanks add nothing; "Yes" and "Good" are there once each.
    EXPECT_EQ(dictionary.GetCount(), 8u);
}

TEST_F(TranslateTest, TheFirstFileLoadedIntoADictionaryWins)
{
    Dictionary dictionary;
    Tesk::LoadTranslations(dataFolder + L"first.txt", &dictionary);
    Tesk::LoadTranslations(dataFolder + L"second.txt", &dictionary); // byte-order mark, CR LF and CR

    EXPECT_EQ(T(L"Yes"), "Oui");
    EXPECT_EQ(T(L"Thank you"), "Merci");
    EXPECT_EQ(T(L"Please wait"), "Veuillez patienter");
    EXPECT_EQ(T(L"Good morning"), "Bonjour");
}

TEST_F(TranslateTest, AFileThatCannotBeOpenedIsLoggedAndChangesNothing)
{
    const Tesk::Testing::ScratchFolder logFolder("velnora-translate-log");
    Tesk::SetLogFolder(logFolder.Text());

    Dictionary dictionary;
    Tesk::LoadTranslations(dataFolder + L"second.txt", &dictionary);
    const String missing = dataFolder + L"no such file.txt";
    Tesk::LoadTranslations(missing, &dictionary);
    Tesk::SetLogFolder(String());

    EXPECT_EQ(T(L"Yes"), "Ja");
    EXPECT_EQ(dictionary.GetCount(), 3u);

    // The record lands in the file of the current third of the year.
    std::string log;
    for (const char* name : {"1.log", "2.log", "3.log"})
        log += Tesk::Testing::ReadBytes(logFolder.Path(name));
    EXPECT_NE(log.find(" Couldn't open to read, file " + missing.ToStdString() + "\r\n"), std::string::npos)
        << log;
}

TEST_F(TranslateTest, AnEmptiedDictionaryTakesEffectWhenPublished)
{
    Dictionary dictionary;
    Tesk::LoadTranslations(dataFolder + L"second.txt", &dictionary);

    // The owner's changes reach Translate only when it hands the dictionary over again.
    dictionary.RemoveAll();
    EXPECT_EQ(T(L"Yes"), "Ja");
    Tesk::UseTranslations(&dictionary);
    EXPECT_EQ(T(L"Yes"), "Yes");
}

TEST_F(TranslateTest, ReloadingWhileOtherThreadsTranslateIsSafe)
{
    // Readers translate while the dictionary is published again and again from one map that
    // the loader empties and refills in between; each reader must always see a whole
    // dictionary, and a replaced one must live until its last reader lets go (the sanitizers
    // catch a use after free or a race).
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back(
            [&]
            {
                const String yes(L"Yes");
                do
                {
                    std::string shown = Tesk::Translate(yes).ToStdString();
                    if (shown != "Yes" && shown != "Oui" && shown != "Ja")
                        ++wrong;
                } while (!done.load());
            });

    Dictionary dictionary;
    for (int i = 0; i < 300; ++i)
    {
        dictionary.RemoveAll();
        if (i % 3 == 2)
            Tesk::UseTranslations(&dictionary);
        else
            Tesk::LoadTranslations(dataFolder + (i % 3 == 0 ? L"first.txt" : L"second.txt"), &dictionary);
    }
    done = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace

} // namespace TranslateTestCases
