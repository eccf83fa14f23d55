// The pages the application makes, read by a speaker of each of the five translated languages:
// with that language's translations installed from the project's content server, none of them
// shows a text of the program's own English that the language translates otherwise.

#include "app/DovrelApp.h"

#include "core/text/Translate.h"
#include "tests/app/StartedApp.h"
#include "tests/content/support/ContentChecks.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/speech/ScriptedBridge.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace NativeLanguagePagesTestCases
{

using namespace AppTest;

namespace
{

/** The entries of a translation file: text to translation. */
std::map<std::string, std::string> ReadEntries(const std::string& path)
{
    std::map<std::string, std::string> entries;
    std::istringstream lines(ReadBytes(path));
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t open = line.find('"');
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        const size_t second = close == std::string::npos ? close : line.find('"', close + 1);
        const size_t end = second == std::string::npos ? second : line.find('"', second + 1);
        if (end != std::string::npos)
            entries.emplace(line.substr(open + 1, close - open - 1),
                            line.substr(second + 1, end - second - 1));
    }
    return entries;
}

size_t Words(const std::string& text)
{
    std::istringstream in(text);
    size_t count = 0;
    for (std::string word; in >> word;)
        ++count;
    return count;
}

/** What a reader of the page sees: the text between its tags, the values of its buttons, blanks
    run together. */
std::string Visible(const std::string& page)
{
    std::string text;
    size_t from = 0;
    for (size_t open = page.find('<'); open != std::string::npos; open = page.find('<', from))
    {
        text += page.substr(from, open - from) + " ";
        const size_t close = page.find('>', open);
        if (close == std::string::npos)
            return text;
        const std::string tag = page.substr(open, close - open);
        if ((tag.find("type=\"submit\"") != std::string::npos || tag.rfind("<button", 0) == 0) &&
            tag.find("value=\"") != std::string::npos)
        {
            const size_t value = tag.find("value=\"") + 7;
            text += tag.substr(value, tag.find('"', value) - value) + " ";
        }
        from = close + 1;
    }
    std::string plain;
    for (char c : text + page.substr(from))
        if (!(std::isspace(static_cast<unsigned char>(c)) && (plain.empty() || plain.back() == ' ')))
            plain += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
    return plain;
}

/** The English texts found in text, each where it stands as whole words. */
std::vector<std::string> EnglishIn(const std::string& text, const std::set<std::string>& english)
{
    std::vector<std::string> found;
    const auto isWordPart = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (const std::string& phrase : english)
        for (size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + 1))
        {
            const size_t end = at + phrase.size();
            if ((at == 0 || !isWordPart(text[at - 1])) && (end >= text.size() || !isWordPart(text[end])))
            {
                found.push_back(phrase);
                break;
            }
        }
    return found;
}

/** A started application against the content server, with a voice for every language. */
class NativeLanguagePages : public StartedAppTest
{
protected:
    void BeforeStart() override
    {
        ASSERT_EQ(local.failure, "");
        // Voices named as the speech engine names them, in English.
        const std::pair<const char*, const char*> voices[] = {
            {"en-GB", "English (Great Britain)"}, {"es-ES", "Spanish (Spain)"}, {"de-DE", "German"},
            {"fr-FR", "French (France)"},         {"it-IT", "Italian"},         {"nl-NL", "Dutch"}};
        for (const auto& [code, name] : voices)
            bridge.answers[code] = std::string("\"v/") + code + "," + name + "\"";
    }
    std::string ServerHost() override { return local.Host().ToStdString(); }
    void TearDown() override
    {
        // The translations are the process's: the tests after this one read English.
        Tesk::UseTranslations(nullptr);
        StartedAppTest::TearDown();
    }

    /** The page last displayed, once the messages that display it are delivered. */
    std::string LastShown()
    {
        imp->Deliver(*app);
        const auto calls = imp->CallsStartingWith("DisplayTempPage(");
        return calls.empty() ? std::string() : ReadBytes(calls.back().substr(16, calls.back().size() - 17));
    }

    ServerTest::LocalServer local;
    SpeechTest::ScriptedBridge bridge;
};

TEST_F(NativeLanguagePages, NoPageShowsEnglishTheReadersLanguageTranslates)
{
    const std::string reference = VELNORA_TEST_DATA "/../content/reference/";
    const std::map<std::string, std::string> inventory = [&]
    {
        std::map<std::string, std::string> both = ReadEntries(reference + "English.txt");
        for (const auto& entry : ReadEntries(reference + "English_html.txt"))
            both.insert(entry);
        return both;
    }();
    ASSERT_FALSE(inventory.empty());

    for (const char* language : Tesk::Testing::translatedLanguages)
    {
        SCOPED_TRACE(language);
        const std::string folder =
            VELNORA_TEST_DATA "/../../server/content/translations/" + std::string(language) + "/ResStrings/";
        std::map<std::string, std::string> translated = ReadEntries(folder + language + ".txt");
        for (const auto& entry : ReadEntries(folder + language + "_html.txt"))
            translated.insert(entry);
        // The program's English that this language says otherwise: texts of two words or more,
        // and the names of the languages, which a page easily leaves untranslated.
        std::set<std::string> english;
        for (const auto& [text, same] : inventory)
        {
            const auto found = translated.find(text);
            const std::string trimmed = text.substr(0, text.find_last_not_of(" :") + 1);
            if (found != translated.end() && found->second != text && Words(trimmed) >= 2)
                english.insert(trimmed);
        }
        for (const char* name : {"Dutch", "English", "French", "German", "Italian", "Spanish"})
            english.insert(name);

        const Tesk::String native(language);
        const Tesk::String learning(native == L"Spanish" ? L"English" : L"Spanish");
        ASSERT_EQ(Tesk::Testing::ErrorText(app->GetContentManager().DownloadTranslations(native)),
                  "(no error)");
        app->GetLanguagePair().SetLearningLanguage(learning);

        std::map<std::string, std::string> pages;
        app->GetNavigator().ShowCustomisePage();
        pages["the More page"] = LastShown();
        app->GetNavigator().ShowHomePage();
        pages["the home page"] = LastShown();
        app->GetVoiceManager().ShowVoiceChoicePage(learning, native, 3, true);
        pages["the voice page"] = LastShown();
        app->GetHelpManager().ShowHelp(0, 0);
        pages["the application help"] = LastShown();
        for (const auto& [what, page] : pages)
        {
            ASSERT_FALSE(page.empty()) << what;
            EXPECT_EQ(EnglishIn(Visible(page), english), std::vector<std::string>{}) << what << ":\n"
                                                                                     << Visible(page);
        }
    }
}

} // namespace

} // namespace NativeLanguagePagesTestCases
