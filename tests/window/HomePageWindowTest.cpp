// The home page, end to end: the real application and browser, the content server on loopback and
// a data folder as a finished first run leaves it (English speaker learning Spanish, a voice chosen
// for each, the application help already seen). The start page's button leads to the home page of
// the sample course; a topic box, a direction radio and "Play Phrases" then go out as the page's
// own placeholder addresses, put to the browser, so each takes the road a click takes: the browser
// asks the application, the dispatcher queues it and the handler acts.

#include "app/DovrelApp.h"
#include "core/config/AppConfig.h"
#include "core/util/WellKnownFolders.h"
#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/JUCEBrowsingChild.h"
#include "shell/toolkit/JUCEMainAppWindow.h"
#include "speech/tts/TTS.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

using Fields = std::vector<std::pair<std::string, std::string>>;

/** A page the browser was asked to load, with what its file held then and when it was asked. */
struct Load
{
    std::string address;
    std::string content;
    long long askedAt = 0; // steady clock, nanoseconds: the clock of the page-loaded signal
};

long long SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string Name(const std::string& address)
{
    const size_t slash = address.rfind('/');
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

/** The value of the attribute name in the tag, or "(none)". */
std::string Attribute(const std::string& tag, const std::string& name)
{
    const std::string start = " " + name + "=\"";
    const size_t at = tag.find(start);
    if (at == std::string::npos)
        return "(none)";
    const size_t value = at + start.size();
    return tag.substr(value, tag.find('"', value) - value);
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

/** The page's input tags (without the closing bracket), in its order. */
std::vector<std::string> Inputs(const std::string& page)
{
    std::vector<std::string> tags;
    for (size_t at = page.find("<input "); at != std::string::npos; at = page.find("<input ", at + 1))
        tags.push_back(page.substr(at, page.find('>', at) - at));
    return tags;
}

/** The page's hidden fields, in its order. */
Fields HiddenFields(const std::string& page)
{
    Fields fields;
    for (const std::string& tag : Inputs(page))
        if (Attribute(tag, "type") == "hidden")
            fields.emplace_back(Attribute(tag, "name"), Attribute(tag, "value"));
    return fields;
}

bool IsFormOf(const std::string& page, const std::string& src)
{
    for (const auto& [field, value] : HiddenFields(page))
        if (field == "src")
            return value == src;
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

/** A form field as the browser sends it (application/x-www-form-urlencoded). */
std::string Encoded(const std::string& text)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*')
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else
            out += std::string("%") + hex[c >> 4] + hex[c & 15];
    }
    return out;
}

/** The address the page's form goes to with these fields: its action, its hidden fields in the
    page's order, then the given ones, as the browser builds it for a GET form. */
std::string FormAddress(const std::string& page, const Fields& given)
{
    const std::string actionStart = "<form action=\"";
    const size_t action = page.find(actionStart);
    if (action == std::string::npos)
        return {};
    const size_t actionEnd = page.find('"', action + actionStart.size());
    std::string address = page.substr(action + actionStart.size(), actionEnd - action - actionStart.size());
    Fields fields = HiddenFields(page);
    fields.insert(fields.end(), given.begin(), given.end());
    for (size_t i = 0; i < fields.size(); ++i)
        address += (i == 0 ? "?" : "&") + Encoded(fields[i].first) + "=" + Encoded(fields[i].second);
    return address;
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

/** The diary's records of kind: each the kind line, a time stamp line and a value line. */
int DiaryRecords(const std::string& diary, const std::string& kind)
{
    static const std::regex record(
        "(?:^|\r\n)([A-Za-z]+)\r\n\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}\r\n[^\r\n]*(?=\r\n)");
    int count = 0;
    for (auto it = std::sregex_iterator(diary.begin(), diary.end(), record); it != std::sregex_iterator();
         ++it)
        if ((*it)[1] == kind)
            ++count;
    return count;
}

//==============================================================================
/** The product's application object, recording every local page the browser goes to. */
class HomeApp : public DovrelApp
{
public:
    explicit HomeApp(Outcome& outcome) : steps(outcome) {}
    ~HomeApp() override
    {
        if (shooter.joinable())
            shooter.join();
        if (ended)
            ended();
    }

    void PreInitialise() override
    {
        DovrelApp::PreInitialise();
        steps.Start();
    }

    bool CheckNavigation(const String& url) override
    {
        const long long askedAt = SteadyNow();
        const bool load = DovrelApp::CheckNavigation(url);
        const std::string address = url.ToStdString();
        const std::string file = "file://";
        std::lock_guard<std::mutex> lock(mutex);
        if (load && address.compare(0, file.size(), file) == 0)
        {
            std::string path = address.substr(file.size());
            for (size_t at = path.find("%20"); at != std::string::npos; at = path.find("%20"))
                path.replace(at, 3, " ");
            loads.push_back({address, ReadBytes(path), askedAt});
        }
        return load;
    }

    /** The pages the browser was sent to, in order, the please-wait pages left out. */
    std::vector<Load> Pages()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Load> pages;
        for (const Load& load : loads)
            if (Name(load.address).compare(0, 11, "displaywait") != 0)
                pages.push_back(load);
        return pages;
    }

    size_t LoadCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return loads.size();
    }

    std::string LastPage()
    {
        const std::vector<Load> pages = Pages();
        return pages.empty() ? std::string() : pages.back().content;
    }

    /** Whether the browser has reported the page it was last sent to as loaded, after it was sent
        there (the browser writes each finished load, with the time, to VELNORA_PAGE_SIGNAL). */
    bool LastPageLoaded()
    {
        const std::vector<Load> pages = Pages();
        if (pages.empty())
            return false;
        std::istringstream signal(ReadBytes(std::getenv("VELNORA_PAGE_SIGNAL")));
        long long at = 0;
        std::string url;
        while (signal >> at >> url)
            if (at >= pages.back().askedAt && Name(url) == Name(pages.back().address))
                return true;
        return false;
    }

    bool Showing(const std::string& src)
    {
        const std::vector<Load> pages = Pages();
        return !pages.empty() && IsFormOf(pages.back().content, src) && LastPageLoaded();
    }

    /** Puts an address to the browser, as a click on a link or a submitted form does. */
    void GoTo(const std::string& address)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            sent.push_back(address);
        }
        JUCEApp::GetInstance()->GetMainWindow()->GetBrowserWindow()->GoToUrl(juce::String(address));
    }

    /** Sends the form of the page last shown, with these fields, through its placeholder address. */
    void Send(const Fields& fields) { GoTo(FormAddress(LastPage(), fields)); }

    bool IsWindowShowing() const
    {
        auto* toolkit = JUCEApp::GetInstance();
        return toolkit != nullptr && toolkit->GetMainWindow() != nullptr &&
               toolkit->GetMainWindow()->isShowing();
    }

    /** Which of the four tab buttons are enabled, as "0111". */
    std::string EnabledTabs() const
    {
        std::string state;
        for (int i = 0; i < 4; ++i)
        {
            juce::TextButton* tab = JUCEApp::GetInstance()->GetMainWindow()->GetTabButton(i);
            state += tab != nullptr && tab->isEnabled() ? '1' : '0';
        }
        return state;
    }

    /** The stored value of Application/key (first line), or "(none)". */
    std::string Stored(const wchar_t* key)
    {
        const std::string value = GetConfig()->GetValue(L"Application", key, L"(none)").ToStdString();
        return value.substr(0, value.find_first_of("\r\n"));
    }

    Steps steps;
    std::mutex mutex;
    std::vector<Load> loads;
    std::vector<std::string> sent;
    std::thread shooter; // takes the screenshot off the message thread
    std::atomic<bool> shot{false};
    std::function<void()> ended; // hands on what was recorded, as the application goes
};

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

/** Writes Application/key as the configuration store keeps it. */
void Store(const std::string& configFolder, const std::string& key, const std::string& value)
{
    const std::filesystem::path file = std::filesystem::path(configFolder) / "Application" / (key + ".cfg");
    std::filesystem::create_directories(file.parent_path());
    WriteBytes(file.string(), value + "\r\n");
}

const char* const expectedTopics[] = {
    "Greetings", "Colours", "Going places", "At the market", "Saying what you want", "Practise All"};

TEST(HomePageWindow, TheStartPageLeadsHomeWhereTopicsDirectionAndPlayTakeEffect)
{
    ServerTest::LocalServer server;
    ASSERT_EQ(server.failure, "");
    const ScratchFolder scratch("velnora-home-page");
    ASSERT_TRUE(scratch.IsValid());
    // The settings of this run, taken back when it ends, so that no later test of the process
    // meets a data folder or signal file that has gone.
    struct Environment
    {
        Environment(const ScratchFolder& scratch, const std::string& host)
        {
            ::setenv("XDG_CONFIG_HOME", scratch.Path("config").c_str(), 1);
            ::setenv("VELNORA_SERVER_HOST", host.c_str(), 1);
            ::setenv("VELNORA_AUDIO", "none", 1); // there is no sound device
            ::setenv("VELNORA_PAGE_SIGNAL", scratch.Path("loaded-pages.txt").c_str(), 1);
        }
        ~Environment()
        {
            for (const char* name : {"XDG_CONFIG_HOME", "VELNORA_SERVER_HOST", "VELNORA_PAGE_SIGNAL"})
                ::unsetenv(name);
        }
    } const environment(scratch, server.Host().ToStdString());

    // The data folder as the first run leaves it: stage 8, the pair, a voice for each language
    // (the engine's first for English) and the application help already seen.
    const std::string data = GetPreferencesFolder(windowTestAppName).ToStdString();
    const std::string config =
        data + "/VelnoraLanguages/" + String(windowTestAppName).ToStdString() + "/Configuration";
    const TTSImpInterface::VoiceList englishVoices = TTS::GetVoiceList(L"English");
    ASSERT_GT(englishVoices.GetCount(), 0u) << "no English voice installed";
    const String spanishVoice(L"Spain,Spanish (Spain)");
    ASSERT_GE(TTS::GetVoiceList(L"Spanish").Find(spanishVoice), 0) << "no such Spanish voice";
    const std::string englishVoice = englishVoices[0].GetVoiceName().ToStdString();
    Store(config, "Opening Screen", "8");
    Store(config, "Native", "English");
    Store(config, "Learning", "Spanish");
    Store(config, "SpanishVoice", spanishVoice.ToStdString());
    Store(config, "EnglishVoice", englishVoice);
    Store(config, "JustInstalled", "no");

    Outcome outcome;
    HomeApp* app = nullptr; // deleted by the toolkit when the application ends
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
            app = new HomeApp(outcome);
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
                    app->shooter = std::thread(
                        [&]
                        {
                            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // painted
                            const std::string window = FindWindow(app->GetAppName().ToStdString(), 700, 950);
                            if (!window.empty())
                                Screenshot(window, shotFile);
                            app->shot = true;
                        });
                });
            app->steps.Then(
                "the screenshot", [&] { return app->shot.load(); },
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
    std::string log;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(data + "/ErrLogs", ignored))
        log += ReadBytes(entry.path().string());
    log.erase(std::remove(log.begin(), log.end(), '\0'), log.end());
    SCOPED_TRACE("the error log:\n" + log);
    for (const char* fault :
         {"No catalogue for the language pair", "The catalogue lists no", "The catalogue does not list",
          "No loaded module", "The home page failed", "No module is loaded to play"})
        EXPECT_FALSE(Has(log, fault)) << fault;
    std::string walk;
    for (const Load& page : pages)
        walk += "\n  " + page.address;
    ASSERT_TRUE(outcome.finished) << outcome.failure << "; the pages shown:" << walk << "\nthe last one:\n"
                                  << (pages.empty() ? std::string() : pages.back().content);
    EXPECT_EQ(seen.dataFolder, data);
    // The chosen voices were taken as they were: no speaker fell back to another.
    EXPECT_EQ(seen.voices, spanishVoice.ToStdString() + " | " + englishVoice);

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
    EXPECT_EQ(seen.disabledTabOnHome, DovrelApp::speakTab);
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
    EXPECT_EQ(seen.disabledTabAfterPlay, DovrelApp::allTabs);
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
    // of the language learnt.
    const juce::Colour block = image.getPixelAt(4 + 40, 30 + 130);
    EXPECT_TRUE(block.getRed() > 200 && block.getGreen() > 200 && block.getBlue() < 120)
        << block.toDisplayString(false) << "; see " << shotFile;
}

} // namespace
