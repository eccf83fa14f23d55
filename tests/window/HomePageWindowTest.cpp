// The home page, end to end: the real application and browser, the content server on loopback and
// a data folder as a finished first run leaves it (English speaker learning Spanish, a voice chosen
// for each, the application help already seen). The start page's button leads to the home page of
// the sample course; a topic box, a direction radio and "Play Phrases" then go out as the page's
// own placeholder addresses, put to the browser, so each takes the road a click takes: the browser
// asks the application, the dispatcher queues it and the handler acts.

#include "app/DovrelApp.h"
#include "shell/app/TabNumbers.h"
#include "shell/toolkit/JUCEApp.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TextSearch.h"
#include "tests/window/support/FreshWalk.h"
#include "tests/window/support/PageWalk.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

namespace HomePageWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

/** Whether the tag carries the bare attribute word (" CHECKED", " selected"), in any case. */
bool HasWord(const std::string& tag, const std::string& word)
{
    const std::string lower = Lower(tag) + " ";
    const std::string wanted = Lower(word);
    for (size_t at = lower.find(" " + wanted); at != std::string::npos; at = lower.find(" " + wanted, at + 1))
    {
        const char after = lower[at + 1 + wanted.size()];
        if (after == ' ' || after == '/' || after == '>' || after == '=')
            return true;
    }
    return false;
}

/** The address a box's or radio's click goes to: what its onclick hands checkTopicChange. */
std::string ClickAddress(const std::string& tag)
{
    const std::string call = "checkTopicChange('";
    const size_t at = tag.find(call);
    if (at == std::string::npos)
        return "(none)";
    const size_t start = at + call.size();
    return tag.substr(start, tag.find('\'', start) - start);
}

struct Box
{
    std::string name;
    std::string address;
    bool ticked = false;
};

/** The page's check boxes, in its order. */
std::vector<Box> Boxes(const std::string& page)
{
    std::vector<Box> boxes;
    for (const std::string& tag : Inputs(page))
        if (Attribute(tag, "type") == "checkbox")
            boxes.push_back({Attribute(tag, "name"), ClickAddress(tag), HasWord(tag, "CHECKED")});
    return boxes;
}

std::vector<std::string> Ticked(const std::string& page)
{
    std::vector<std::string> names;
    for (const Box& box : Boxes(page))
        if (box.ticked)
            names.push_back(box.name);
    return names;
}

/** The radio of the direction valued value; its tag, or empty. */
std::string Radio(const std::string& page, const std::string& value)
{
    for (const std::string& tag : Inputs(page))
        if (Attribute(tag, "type") == "radio" && Attribute(tag, "name") == "TranslationMode" &&
            Attribute(tag, "value") == value)
            return tag;
    return {};
}

/** The texts of the module list's selected options, "&nbsp;" taken for a blank and trimmed. */
std::vector<std::string> SelectedOptions(const std::string& page)
{
    std::vector<std::string> texts;
    for (size_t at = page.find("<option"); at != std::string::npos; at = page.find("<option", at + 1))
    {
        const size_t close = page.find('>', at);
        const size_t end = page.find("</option>", close);
        if (close == std::string::npos || end == std::string::npos)
            break;
        if (!HasWord(page.substr(at, close - at), "selected"))
            continue;
        std::string text = page.substr(close + 1, end - close - 1);
        for (size_t nbsp = text.find("&nbsp;"); nbsp != std::string::npos; nbsp = text.find("&nbsp;"))
            text.replace(nbsp, 6, " ");
        const size_t first = text.find_first_not_of(' ');
        const size_t last = text.find_last_not_of(' ');
        texts.push_back(first == std::string::npos ? std::string() : text.substr(first, last - first + 1));
    }
    return texts;
}

/** Whether the page is where "Play Phrases" hands over: headed "Selected Topics", as the
    stand-in play page heads itself and the play page titles its subtitles. */
bool IsHandOverPage(const std::string& page)
{
    return !IsFormOf(page, "home.htm") && (Has(page, "<h1>Selected Topics</h1>") ||
                                           Has(page, "<p id=\"subtitle-title\">\tSelected Topics</p>"));
}

/** The text of a file, without the NUL a stored list may end in, or "(missing)". */
std::string FileText(const std::string& path)
{
    if (!Exists(path))
        return "(missing)";
    std::string text = ReadBytes(path);
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

/** The diary's records of kind: each the kind line, a time stamp line and a value line, and every
    one of the three ended by CR LF. */
int DiaryRecords(const std::string& diary, const std::string& kind)
{
    std::vector<std::string> lines; // what follows the last CR LF is no line
    for (size_t start = 0, end; (end = diary.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(diary.substr(start, end - start));
    const auto isKind = [](const std::string& line)
    {
        return !line.empty() &&
               std::all_of(line.begin(), line.end(),
                           [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
    };
    int count = 0;
    for (size_t i = 0; i + 2 < lines.size();)
    {
        if (isKind(lines[i]) && HasShape(lines[i + 1], "9999/99/99 99:99:99") &&
            lines[i + 2].find_first_of("\r\n") == std::string::npos)
        {
            count += lines[i] == kind ? 1 : 0;
            i += 3;
        }
        else
            ++i;
    }
    return count;
}

/** What the walk saw, copied out on the message thread as it went. */
struct Seen
{
    std::string startPage;
    std::string firstHome;
    std::string diaryBeforeClick;
    std::string secondHome;
    std::string topicList;
    std::string diaryAfterClick;
    std::string goingPlacesAddress;
    std::string nativeRadioAddress;
    size_t loadsBeforeRadio = 0;
    size_t loadsAfterRadio = 0;
    std::string modeAfterRadio;
    int orderAfterRadio = -1;
    int disabledTabOnHome = -1;
    std::string tabsOnHome;
    std::string playPage;
    int disabledTabAfterPlay = -1;
    std::string tabsAfterPlay;
    int playerMode = -1;
    int orderAfterPlay = -1;
    std::string modeAfterPlay;
    std::string playAddress;
    std::string dataFolder;
    std::string voices; // the stored Spanish and English voices, at the end
};

const char* const expectedTopics[] = {
    "Greetings", "Colours", "Going places", "At the market", "Saying what you want", "Practise All"};

TEST(HomePageWindow, TheStartPageLeadsHomeWhereTopicsDirectionAndPlayTakeEffect)
{
    // The data folder as the first run leaves it: stage 8, the pair, a voice for each language
    // (the engine's first for English) and the application help already seen.
    FinishedWalk walk("velnora-home-page");
    ASSERT_EQ(walk.SetUp(), "");
    const std::string& data = walk.data;
    const CourseVoices& voices = walk.voices;

    Outcome outcome;
    PageWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    Seen seen;
    std::vector<Load> pages;
    juce::int64 loadedAt = 0;
    // Kept beside the other window tests' screenshots, in the folder the tests run in.
    const std::string shotFile = juce::File::getCurrentWorkingDirectory()
                                     .getChildFile("home-page.png")
                                     .getFullPathName()
                                     .toStdString();
    const std::string diary = data + "/HintEventsDiary.txt";

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new PageWalkApp(outcome);
            app->steps.Then("start-up and the window",
                            [&] { return app->IsStarted() && app->IsWindowShowing(); });
            app->steps.Then(
                "the start page", [&] { return app->Showing("startlearning.htm"); },
                [&]
                {
                    seen.dataFolder = app->GetDataFolder().ToStdString();
                    seen.startPage = app->LastPage();
                    app->Send({{"Decision", "Start"}});
                });
            app->steps.Then(
                "the home page", [&] { return app->Showing("home.htm") && app->EnabledTabs() == "0111"; },
                [&]
                {
                    seen.firstHome = app->LastPage();
                    seen.disabledTabOnHome = app->GetDisabledTab();
                    seen.tabsOnHome = app->EnabledTabs();
                    seen.diaryBeforeClick = FileText(diary);
                    for (const Box& box : Boxes(seen.firstHome))
                        if (box.name == "Going places")
                            seen.goingPlacesAddress = box.address;
                    app->GoTo(seen.goingPlacesAddress);
                });
            app->steps.Then(
                "the home page with two ticks",
                [&] { return app->Showing("home.htm") && Ticked(app->LastPage()).size() == 2; },
                [&]
                {
                    seen.secondHome = app->LastPage();
                    seen.topicList =
                        FileText(app->GetListFilePath(L"TopicsSelected_SpanishEnglish1001").ToStdString());
                    seen.diaryAfterClick = FileText(diary);
                    app->TakeScreenshot(shotFile);
                });
            app->steps.Then(
                "the screenshot", [&] { return app->Shot(); },
                [&]
                {
                    seen.nativeRadioAddress = ClickAddress(Radio(seen.secondHome, "Native To Learning"));
                    seen.loadsBeforeRadio = app->LoadCount();
                    app->GoTo(seen.nativeRadioAddress);
                });
            app->steps.Then(
                "the stored direction",
                [&] { return app->Stored(L"TranslationMode") == "Native To Learning"; },
                [&] { loadedAt = juce::Time::currentTimeMillis(); });
            // A page the radio's handler showed would be on its way by now.
            app->steps.Then(
                "a second with no new page",
                [&] { return juce::Time::currentTimeMillis() > loadedAt + 1500; },
                [&]
                {
                    seen.loadsAfterRadio = app->LoadCount();
                    seen.modeAfterRadio = app->Stored(L"TranslationMode");
                    seen.orderAfterRadio = app->GetSpeakingOrder();
                    // The radio stays clicked in the browser, so the form carries its value.
                    const Fields fields = {{"TranslationMode", "Native To Learning"},
                                           {"Decision", "Play Phrases"}};
                    seen.playAddress = FormAddress(app->LastPage(), fields);
                    app->Send(fields);
                });
            app->steps.Then(
                "the play page",
                [&] {
                    return IsHandOverPage(app->LastPage()) && app->LastPageLoaded() &&
                           app->EnabledTabs() == "0000";
                },
                [&]
                {
                    seen.playPage = app->LastPage();
                    seen.disabledTabAfterPlay = app->GetDisabledTab();
                    seen.tabsAfterPlay = app->EnabledTabs();
                    seen.playerMode = app->GetPhrasePlayer().GetMode();
                    seen.orderAfterPlay = app->GetSpeakingOrder();
                    seen.modeAfterPlay = app->Stored(L"TranslationMode");
                    seen.voices = app->Stored(L"SpanishVoice") + " | " + app->Stored(L"EnglishVoice");
                    loadedAt = juce::Time::currentTimeMillis();
                });
            // The user closes the window once the page is up (see FirstRunWindowTest).
            app->steps.Then(
                "the quit", [&] { return juce::Time::currentTimeMillis() > loadedAt + 500; },
                [] { JUCEApp::GetInstance()->systemRequestedQuit(); });
            app->ended = [&] { pages = app->Pages(); };
            return app;
        });

    EXPECT_EQ(code, 0);
    // What the application logged, for the reader of a failure; the home page logs what it left out.
    const std::string log = ErrorLog(data);
    SCOPED_TRACE("the error log:\n" + log);
    for (const char* fault :
         {"No catalogue for the language pair", "The catalogue lists no", "The catalogue does not list",
          "No loaded module", "The home page failed", "No module is loaded to play"})
        EXPECT_FALSE(Has(log, fault)) << fault;
    ASSERT_TRUE(outcome.finished) << outcome.failure << "; the pages shown:" << Walk(pages)
                                  << "\nthe last one:\n"
                                  << (pages.empty() ? std::string() : pages.back().content);
    EXPECT_EQ(seen.dataFolder, data);
    // The chosen voices were taken as they were: no speaker fell back to another.
    EXPECT_EQ(seen.voices, voices.spanishVoice + " | " + voices.englishVoice);

    // The start page's form goes to the home page's handler.
    EXPECT_TRUE(Has(seen.startPage, "<form action=\"http://home.htm/\"")) << seen.startPage;

    // The first home page: the Spanish course's only module, its five topics with the first
    // ticked, no level to change to, the stored direction, and the Speak tab the one disabled.
    const std::string& home = seen.firstHome;
    EXPECT_TRUE(Has(home, "<p id=\"subtitle-text\">Spanish")) << home;
    EXPECT_EQ(SelectedOptions(home), std::vector<std::string>{"1-1: First steps"}) << home;
    const std::vector<Box> boxes = Boxes(home);
    ASSERT_EQ(boxes.size(), std::size(expectedTopics)) << home;
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        EXPECT_EQ(boxes[i].name, expectedTopics[i]);
        EXPECT_EQ(boxes[i].address, "http://topic_placeholder.htm?src=home.htm&Index=" + std::to_string(i));
    }
    EXPECT_EQ(Ticked(home), std::vector<std::string>{"Greetings"}) << home;
    EXPECT_FALSE(Has(home, "Change Level")) << home;
    EXPECT_TRUE(HasWord(Radio(home, "Learning To Native"), "checked")) << home;
    EXPECT_FALSE(HasWord(Radio(home, "Native To Learning"), "checked")) << home;
    EXPECT_EQ(seen.disabledTabOnHome, Tesk::TabNumbers::speakTab);
    EXPECT_EQ(seen.tabsOnHome, "0111");

    // "Going places": two ticks, the selection stored in the module's order, one lesson change
    // in the usage diary, where there was none before.
    EXPECT_EQ(seen.goingPlacesAddress, "http://topic_placeholder.htm?src=home.htm&Index=2");
    EXPECT_EQ(Ticked(seen.secondHome), (std::vector<std::string>{"Greetings", "Going places"}))
        << seen.secondHome;
    EXPECT_EQ(seen.topicList, "0\r\n2\r\n");
    EXPECT_EQ(DiaryRecords(seen.diaryBeforeClick, "LessonChange"), 0) << seen.diaryBeforeClick;
    EXPECT_EQ(DiaryRecords(seen.diaryAfterClick, "LessonChange"), 1) << seen.diaryAfterClick;

    // The "Native To Learning" radio: stored, the speaking order 1, and the page left as it is.
    EXPECT_EQ(seen.nativeRadioAddress, "http://topic_placeholder.htm?src=home.htm&Radio=1");
    EXPECT_EQ(seen.modeAfterRadio, "Native To Learning");
    EXPECT_EQ(seen.orderAfterRadio, 1);
    EXPECT_EQ(seen.loadsAfterRadio, seen.loadsBeforeRadio);

    // "Play Phrases": single-phrase play, every tab disabled, the direction kept, and the
    // hand-over page.
    EXPECT_TRUE(Has(seen.playAddress,
                    "http://play.htm/?src=home.htm&TranslationMode=Native+To+Learning&Decision=Play+Phrases"))
        << seen.playAddress;
    EXPECT_TRUE(IsHandOverPage(seen.playPage)) << seen.playPage;
    EXPECT_EQ(seen.playerMode, PhrasePlayer::singlePhraseMode);
    EXPECT_EQ(seen.disabledTabAfterPlay, Tesk::TabNumbers::allTabs);
    EXPECT_EQ(seen.tabsAfterPlay, "0000");
    EXPECT_EQ(seen.orderAfterPlay, 1);
    EXPECT_EQ(seen.modeAfterPlay, "Native To Learning");

    // The screenshot of the home page with its two ticks, for a reader of the run: the page's
    // colour in the margin beside its blocks shows that the browser painted the page.
    const juce::Image image =
        juce::ImageFileFormat::loadFrom(juce::File::getCurrentWorkingDirectory().getChildFile(shotFile));
    ASSERT_TRUE(image.isValid()) << "no screenshot " << shotFile;
    const juce::Colour margin = image.getPixelAt(4 + 8, 30 + 300);
    EXPECT_EQ(margin, juce::Colour(0xf4, 0xf6, 0xf8))
        << margin.toDisplayString(false) << "; see " << shotFile;
    // The content block, below the subtitle, in the yellow the style sheet takes from the flag
    // of the language learnt: in the frame at its side, where it shows at full strength.
    const juce::Colour block = image.getPixelAt(4 + 23, 30 + 130);
    EXPECT_TRUE(block.getRed() > 200 && block.getGreen() > 200 && block.getBlue() < 120)
        << block.toDisplayString(false) << "; see " << shotFile;
}

} // namespace

} // namespace HomePageWindowTestCases
