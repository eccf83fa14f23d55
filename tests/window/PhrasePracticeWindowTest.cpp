// Phrase practice, end to end: the real application and browser, the content server on loopback,
// a data folder as a finished first run leaves it (English speaker learning Spanish, a voice for
// each) with the shortest thinking time stored, and short waits. The speech goes to the null sink
// (there is no sound device), whose records say what was spoken, in which voice and how loud. The
// buttons go out as the pages' own placeholder addresses, put to the browser, so each takes the
// road a click takes; Stop in particular is the address the play chain flushes its deferral with.

#include "app/DovrelApp.h"
#include "core/config/AppConfig.h"
#include "core/util/WellKnownFolders.h"
#include "shell/forms/WebFormHandler.h"
#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/JUCEBrowsingChild.h"
#include "shell/toolkit/JUCEMainAppWindow.h"
#include "speech/audio/NullAudioSink.h"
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
#include <mutex>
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

/** The labels of the page's buttons, in its order. */
std::vector<std::string> Buttons(const std::string& page)
{
    std::vector<std::string> labels;
    for (const std::string& tag : Inputs(page))
        if (Attribute(tag, "type") == "submit")
            labels.push_back(Attribute(tag, "value"));
    return labels;
}

bool IsPlayPage(const std::string& page)
{
    return IsFormOf(page, "anysource_placeholder.htm") &&
           Has(page, "<p id=\"subtitle-title\">\tSelected Topics</p>");
}

/** The text heard after "Language: " in the page, or "(none)". It takes the place of a template
    line, so the paragraph's closing tag follows it on the same line. */
std::string Shown(const std::string& page, const std::string& language)
{
    const std::string start = "\t" + language + ": ";
    const size_t at = page.find(start);
    if (at == std::string::npos)
        return "(none)";
    const size_t text = at + start.size();
    std::string shown = page.substr(text, page.find_first_of("\r\n<", text) - text);
    while (!shown.empty() && shown.back() == '\t')
        shown.pop_back();
    return shown;
}

/** A shown text as it is spoken: without the gender and number marks the page may keep. */
std::string AsSpoken(std::string text)
{
    for (const char* mark : {" (M)", " (F)", " (S)", " (P)", " (PL!)"})
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.erase(at, std::char_traits<char>::length(mark));
    return text;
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

/** An utterance as the null sink recorded it, in plain text for the reader of a failure. */
struct Spoken
{
    std::string text;
    std::string identifier;
    int volume = 0;
};

std::vector<Spoken> SpokenSince(size_t first)
{
    std::vector<Spoken> spoken;
    const std::vector<UtteranceRecord> records = NullAudioSink::GetRecords();
    for (size_t i = first; i < records.size(); ++i)
        spoken.push_back(
            {records[i].text.ToStdString(), records[i].identifier.ToStdString(), records[i].volume});
    return spoken;
}

std::string Describe(const std::vector<Spoken>& spoken)
{
    std::string text;
    for (const Spoken& s : spoken)
        text += "\n  \"" + s.text + "\" in " + s.identifier + " at " + std::to_string(s.volume);
    return text.empty() ? "\n  (nothing)" : text;
}

//==============================================================================
/** The product's application object, with short waits, recording every local page the browser
    goes to. */
class PracticeApp : public DovrelApp
{
public:
    explicit PracticeApp(Outcome& outcome) : steps(outcome) {}
    ~PracticeApp() override
    {
        if (shooter.joinable())
            shooter.join();
        if (ended)
            ended();
    }

    void PreInitialise() override
    {
        DovrelApp::PreInitialise();
        SetShortWaits();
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
        JUCEApp::GetInstance()->GetMainWindow()->GetBrowserWindow()->GoToUrl(juce::String(address));
    }

    /** Sends the form of the page last shown, with these fields, through its placeholder address;
        the address sent. */
    std::string Send(const Fields& fields)
    {
        const std::string address = FormAddress(LastPage(), fields);
        GoTo(address);
        return address;
    }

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

    int ThinkingTime()
    {
        int thinking = 0;
        GetPhrasePlayer().GetRateAndThinkingTime(thinking);
        return thinking;
    }

    Steps steps;
    std::mutex mutex;
    std::vector<Load> loads;
    std::thread shooter; // takes the screenshot off the message thread
    std::atomic<bool> shot{false};
    std::function<void()> ended; // hands on what was recorded, as the application goes
};

/** What the walk saw, copied out on the message thread as it went. */
struct Seen
{
    int thinkingTime = -1;
    bool shortWaits = false;
    std::string playPage;       // after "Play Phrases"
    size_t spokenBefore = 0;    // the sink's records before "Play"
    size_t pagesBeforePlay = 0; // pages shown before "Play"
    std::vector<Spoken> single; // spoken for "Play"
    std::string heardPage;      // the page once the phrase is done
    bool deferringAfterSingle = true;
    size_t spokenBeforeContinuous = 0;
    size_t pagesBeforeContinuous = 0;
    std::string continuousPage; // the page showing the first text of continuous play
    std::string stopAddress;
    std::string chainStopAddress;
    bool deferringAtStop = false;
    bool idleAtStop = true;
    std::vector<Spoken> beforeStop;
    std::vector<Spoken> afterStop; // everything continuous play spoke, a while after the stop
    bool deferringAfterStop = true;
    bool idleAfterStop = false;
    std::string tabsAfterStop;
    std::string lastPage;
};

/** Writes section/key as the configuration store keeps it. */
void Store(const std::string& configFolder, const std::string& section, const std::string& key,
           const std::string& value)
{
    const std::filesystem::path file = std::filesystem::path(configFolder) / section / (key + ".cfg");
    std::filesystem::create_directories(file.parent_path());
    WriteBytes(file.string(), value + "\r\n");
}

TEST(PhrasePracticeWindow, PlaySpeaksBothLanguagesAndStopInAPauseEndsContinuousPlay)
{
    ServerTest::LocalServer server;
    ASSERT_EQ(server.failure, "");
    const ScratchFolder scratch("velnora-phrase-practice");
    ASSERT_TRUE(scratch.IsValid());
    // The settings of this run, taken back when it ends, so that no later test of the process
    // meets a data folder or signal file that has gone.
    struct Environment
    {
        Environment(const ScratchFolder& scratch, const std::string& host)
        {
            ::setenv("XDG_CONFIG_HOME", scratch.Path("config").c_str(), 1);
            ::setenv("VELNORA_SERVER_HOST", host.c_str(), 1);
            ::setenv("VELNORA_AUDIO", "none", 1); // the null sink, which records what is spoken
            ::setenv("VELNORA_PAGE_SIGNAL", scratch.Path("loaded-pages.txt").c_str(), 1);
        }
        ~Environment()
        {
            for (const char* name : {"XDG_CONFIG_HOME", "VELNORA_SERVER_HOST", "VELNORA_PAGE_SIGNAL"})
                ::unsetenv(name);
        }
    } const environment(scratch, server.Host().ToStdString());

    // The data folder as the first run leaves it, the direction the stored default (Spanish
    // first), and the thinking time at its least.
    const std::string data = GetPreferencesFolder(windowTestAppName).ToStdString();
    const std::string config =
        data + "/VelnoraLanguages/" + String(windowTestAppName).ToStdString() + "/Configuration";
    const TTSImpInterface::VoiceList englishVoices = TTS::GetVoiceList(L"English");
    ASSERT_GT(englishVoices.GetCount(), 0u) << "no English voice installed";
    const TTSImpInterface::VoiceList spanishVoices = TTS::GetVoiceList(L"Spanish");
    const String spanishVoice(L"Spain,Spanish (Spain)");
    const int spanishAt = spanishVoices.Find(spanishVoice);
    ASSERT_GE(spanishAt, 0) << "no such Spanish voice";
    const std::string spanishIdentifier =
        spanishVoices[static_cast<unsigned long>(spanishAt)].identifier.ToStdString();
    const std::string englishIdentifier = englishVoices[0].identifier.ToStdString();
    Store(config, "Application", "Opening Screen", "8");
    Store(config, "Application", "Native", "English");
    Store(config, "Application", "Learning", "Spanish");
    Store(config, "Application", "SpanishVoice", spanishVoice.ToStdString());
    Store(config, "Application", "EnglishVoice", englishVoices[0].GetVoiceName().ToStdString());
    Store(config, "Application", "JustInstalled", "no");
    Store(config, "UserDetails", "ThinkingTime", "250");

    Outcome outcome;
    PracticeApp* app = nullptr; // deleted by the toolkit when the application ends
    Seen seen;
    std::vector<Load> pages;
    juce::int64 stoppedAt = 0;
    // Kept beside the other window tests' screenshots, in the folder the tests run in.
    const std::string shotFile = juce::File::getCurrentWorkingDirectory()
                                     .getChildFile("phrase-practice.png")
                                     .getFullPathName()
                                     .toStdString();

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new PracticeApp(outcome);
            app->steps.Then("start-up and the window",
                            [&] { return app->IsStarted() && app->IsWindowShowing(); });
            app->steps.Then(
                "the start page", [&] { return app->Showing("startlearning.htm"); },
                [&] {
                    app->Send({{"Decision", "Start"}});
                });
            app->steps.Then(
                "the home page", [&] { return app->Showing("home.htm") && app->EnabledTabs() == "0111"; },
                [&]
                {
                    seen.thinkingTime = app->ThinkingTime();
                    seen.shortWaits = app->GetShortWaits();
                    app->Send({{"TranslationMode", "Learning To Native"}, {"Decision", "Play Phrases"}});
                });
            app->steps.Then(
                "the play page",
                [&] {
                    return IsPlayPage(app->LastPage()) && app->LastPageLoaded() &&
                           app->EnabledTabs() == "0000";
                },
                [&]
                {
                    seen.playPage = app->LastPage();
                    seen.spokenBefore = NullAudioSink::GetRecords().size();
                    seen.pagesBeforePlay = app->Pages().size();
                    app->Send({{"Decision", "Play"}});
                });
            app->steps.Then(
                "the phrase spoken and shown",
                [&]
                {
                    return NullAudioSink::GetRecords().size() >= seen.spokenBefore + 2 &&
                           app->GetPhrasePlayer().IsIdle() && Shown(app->LastPage(), "English") != "(none)" &&
                           app->LastPageLoaded();
                },
                [&]
                {
                    seen.single = SpokenSince(seen.spokenBefore);
                    seen.heardPage = app->LastPage();
                    seen.deferringAfterSingle = WebFormHandler::IsDeferring();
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
                [&] {
                    app->Send({{"Decision", "Stop"}});
                });
            app->steps.Then(
                "the home page again",
                [&] { return app->Showing("home.htm") && app->EnabledTabs() == "0111"; },
                [&]
                {
                    seen.spokenBeforeContinuous = NullAudioSink::GetRecords().size();
                    seen.pagesBeforeContinuous = app->Pages().size();
                    app->Send({{"TranslationMode", "Learning To Native"}, {"Decision", "Continuous Play"}});
                });
            // The page gets the Spanish text once it is spoken, just before the thinking pause
            // (at least 250 ms, for a word or two with nothing taken off): Stop goes then.
            app->steps.Then(
                "the first text of continuous play",
                [&]
                {
                    return app->Pages().size() > seen.pagesBeforeContinuous && IsPlayPage(app->LastPage()) &&
                           Shown(app->LastPage(), "Spanish") != "(none)";
                },
                [&]
                {
                    seen.continuousPage = app->LastPage();
                    seen.deferringAtStop = WebFormHandler::IsDeferring();
                    seen.idleAtStop = app->GetPhrasePlayer().IsIdle();
                    seen.beforeStop = SpokenSince(seen.spokenBeforeContinuous);
                    seen.chainStopAddress = PhrasePlayer::GetStopAddress().ToStdString();
                    seen.stopAddress = app->Send({{"Decision", "Stop"}});
                });
            app->steps.Then(
                "the home page after the stop",
                [&] { return app->Showing("home.htm") && app->EnabledTabs() == "0111"; },
                [&] { stoppedAt = juce::Time::currentTimeMillis(); });
            // Longer than the rest of the pause and the next utterance, were they still to come.
            app->steps.Then(
                "three seconds after the stop",
                [&] { return juce::Time::currentTimeMillis() > stoppedAt + 3000; },
                [&]
                {
                    seen.afterStop = SpokenSince(seen.spokenBeforeContinuous);
                    seen.deferringAfterStop = WebFormHandler::IsDeferring();
                    seen.idleAfterStop = app->GetPhrasePlayer().IsIdle();
                    seen.tabsAfterStop = app->EnabledTabs();
                    seen.lastPage = app->LastPage();
                    JUCEApp::GetInstance()->systemRequestedQuit();
                });
            app->ended = [&] { pages = app->Pages(); };
            return app;
        });

    EXPECT_EQ(code, 0);
    // What the application logged, for the reader of a failure.
    std::string log;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(data + "/ErrLogs", ignored))
        log += ReadBytes(entry.path().string());
    log.erase(std::remove(log.begin(), log.end(), '\0'), log.end());
    SCOPED_TRACE("the error log:\n" + log);
    for (const char* fault :
         {"Phrase player: no topic to play", "the topic generated no sentence", "no speaker for a language",
          "a chain is running", "No module is loaded to play"})
        EXPECT_FALSE(Has(log, fault)) << fault;
    std::string walk;
    for (const Load& page : pages)
        walk += "\n  " + page.address;
    ASSERT_TRUE(outcome.finished) << outcome.failure
                                  << "; spoken:" << Describe(SpokenSince(seen.spokenBefore))
                                  << "\nthe pages shown:" << walk << "\nthe last one:\n"
                                  << (pages.empty() ? std::string() : pages.back().content);
    EXPECT_EQ(seen.thinkingTime, 250);
    EXPECT_TRUE(seen.shortWaits);

    // "Play Phrases": the play page of single phrases at the least thinking time, headed by the
    // selected topics, its first button "Play".
    const std::vector<std::string> buttons = Buttons(seen.playPage);
    EXPECT_EQ(buttons, (std::vector<std::string>{"Play", "Repeat", "Stop", "Get Help", "Spoken Slower",
                                                 "Spoken Faster", "More Thinking Time"}))
        << seen.playPage;
    EXPECT_TRUE(Has(seen.playPage, "Greetings")) << seen.playPage;
    EXPECT_TRUE(Has(seen.playPage, "- Listen to phrase -")) << seen.playPage;

    // "Play": each sentence of the phrase ("Greetings" has two: its "Speak" closes the first),
    // the Spanish in the Spanish voice at full volume, then the English in the English voice at
    // 75, and nothing more.
    ASSERT_GE(seen.single.size(), 2u) << Describe(seen.single);
    ASSERT_EQ(seen.single.size() % 2, 0u) << Describe(seen.single);
    std::vector<std::string> spanishSpoken;
    std::vector<std::string> englishSpoken;
    for (size_t i = 0; i < seen.single.size(); i += 2)
    {
        EXPECT_EQ(seen.single[i].identifier, spanishIdentifier) << Describe(seen.single);
        EXPECT_EQ(seen.single[i].volume, 100) << Describe(seen.single);
        EXPECT_EQ(seen.single[i + 1].identifier, englishIdentifier) << Describe(seen.single);
        EXPECT_EQ(seen.single[i + 1].volume, 75) << Describe(seen.single);
        spanishSpoken.push_back(seen.single[i].text);
        englishSpoken.push_back(seen.single[i + 1].text);
    }
    EXPECT_FALSE(seen.deferringAfterSingle);

    // The pages of the phrase: for each sentence, its Spanish shown alone once spoken, then its
    // English beside it, followed by the mark of more to come but for the last, whose page has
    // "Play" again. Each text changes once, so repeated pages (a rebuild) count once.
    std::vector<std::string> spanishAlone;
    std::vector<std::string> englishShown;
    for (size_t i = seen.pagesBeforePlay; i < pages.size(); ++i)
    {
        const std::string& page = pages[i].content;
        const std::string spanish = Shown(page, "Spanish");
        const std::string english = Shown(page, "English");
        if (spanish != "(none)" && english == "(none)" &&
            (spanishAlone.empty() || spanishAlone.back() != AsSpoken(spanish)))
            spanishAlone.push_back(AsSpoken(spanish));
        if (english != "(none)" && (englishShown.empty() || englishShown.back() != english))
            englishShown.push_back(english);
        if (page == seen.heardPage)
            break;
    }
    EXPECT_EQ(spanishAlone, spanishSpoken) << walk;
    std::vector<std::string> englishExpected = englishSpoken;
    for (size_t i = 0; i + 1 < englishExpected.size(); ++i)
        englishExpected[i] += " _ _ _ _ ";
    EXPECT_EQ(englishShown, englishExpected) << walk;
    EXPECT_EQ(AsSpoken(Shown(seen.heardPage, "Spanish")), spanishSpoken.back()) << seen.heardPage;
    EXPECT_EQ(Shown(seen.heardPage, "English"), englishSpoken.back()) << seen.heardPage;
    EXPECT_LT(seen.heardPage.find("\tSpanish: "), seen.heardPage.find("\tEnglish: "));
    const std::vector<std::string> heardButtons = Buttons(seen.heardPage);
    ASSERT_FALSE(heardButtons.empty()) << seen.heardPage;
    EXPECT_EQ(heardButtons[0], "Play") << seen.heardPage;

    // "Continuous Play", then "Stop" in the thinking pause: the stop is the chain's flush address,
    // sent while the chain ran and deferred; nothing is spoken after the Spanish, the home page
    // is back and the deferral over.
    EXPECT_EQ(seen.stopAddress, seen.chainStopAddress);
    EXPECT_EQ(seen.stopAddress, "http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Stop");
    EXPECT_FALSE(Has(seen.continuousPage, "value=\"Repeat\"")) << seen.continuousPage;
    EXPECT_TRUE(seen.deferringAtStop);
    EXPECT_FALSE(seen.idleAtStop);
    ASSERT_EQ(seen.beforeStop.size(), 1u) << Describe(seen.beforeStop);
    EXPECT_EQ(seen.beforeStop[0].identifier, spanishIdentifier);
    EXPECT_EQ(AsSpoken(Shown(seen.continuousPage, "Spanish")), seen.beforeStop[0].text);
    EXPECT_EQ(seen.afterStop.size(), seen.beforeStop.size()) << Describe(seen.afterStop);
    EXPECT_FALSE(seen.deferringAfterStop);
    EXPECT_TRUE(seen.idleAfterStop);
    EXPECT_EQ(seen.tabsAfterStop, "0111");
    EXPECT_TRUE(IsFormOf(seen.lastPage, "home.htm")) << seen.lastPage;

    // The screenshot of the play page with the phrase heard, for a reader of the run.
    const juce::Image image =
        juce::ImageFileFormat::loadFrom(juce::File::getCurrentWorkingDirectory().getChildFile(shotFile));
    ASSERT_TRUE(image.isValid()) << "no screenshot " << shotFile;
    // The page's colour in the margin shows that the browser painted the page; the block of the
    // texts heard, below the one topic's lines, is in the yellow of the language learnt.
    const juce::Colour margin = image.getPixelAt(4 + 8, 30 + 300);
    EXPECT_EQ(margin, juce::Colour(0xf4, 0xf6, 0xf8))
        << margin.toDisplayString(false) << "; see " << shotFile;
    const juce::Colour block = image.getPixelAt(4 + 40, 30 + 230);
    EXPECT_TRUE(block.getRed() > 200 && block.getGreen() > 200 && block.getBlue() < 120)
        << block.toDisplayString(false) << "; see " << shotFile;
}

} // namespace
