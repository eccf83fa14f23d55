/*
 * Drives the application through its pages as a user would and records what the browser was sent
 * to. CheckNavigation is where data comes in: it stores each accepted file page with its content
 * and time, and takes probe reports aside. The queued steps poll those records, wait until the
 * last page is both the expected one and loaded, and answer by sending its form, which leads to
 * the next page. One mutex guards the loads, probes and sent addresses. The free functions read
 * pages as plain text and prepare the configuration files a walk starts from.
 */
#include "tests/window/support/PageWalk.h"

#include "core/config/AppConfig.h"
#include "core/util/WellKnownFolders.h"
#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/JUCEBrowsingChild.h"
#include "shell/toolkit/JUCEMainAppWindow.h"
#include "speech/tts/TTS.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace Tesk::Testing
{

// Load times are compared with the times in the page signal file, so both have to come from the
// same clock, in nanoseconds.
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

std::string Attribute(const std::string& tag, const std::string& name)
{
    // The leading space keeps "name" from matching inside a longer attribute such as "filename".
    // Only double-quoted values are found.
    const std::string start = " " + name + "=\"";
    const size_t at = tag.find(start);
    if (at == std::string::npos)
        return "(none)";
    const size_t value = at + start.size();
    return tag.substr(value, tag.find('"', value) - value);
}

std::vector<std::string> Inputs(const std::string& page)
{
    std::vector<std::string> tags;
    // Each tag is kept without its closing bracket, which is enough for Attribute.
    for (size_t at = page.find("<input "); at != std::string::npos; at = page.find("<input ", at + 1))
        tags.push_back(page.substr(at, page.find('>', at) - at));
    return tags;
}

Fields HiddenFields(const std::string& page)
{
    // Page order and duplicates are kept, as FormAddress sends them on in this order; HiddenValue
    // takes the first of a name.
    Fields fields;
    for (const std::string& tag : Inputs(page))
        if (Attribute(tag, "type") == "hidden")
            fields.emplace_back(Attribute(tag, "name"), Attribute(tag, "value"));
    return fields;
}

std::string HiddenValue(const std::string& page, const std::string& name)
{
    for (const auto& [field, value] : HiddenFields(page))
        if (field == name)
            return value;
    return "(none)";
}

bool IsFormOf(const std::string& page, const std::string& src)
{
    return HiddenValue(page, "src") == src;
}

std::vector<std::string> Buttons(const std::string& page)
{
    std::vector<std::string> labels;
    for (const std::string& tag : Inputs(page))
        if (Attribute(tag, "type") == "submit")
            labels.push_back(Attribute(tag, "value"));
    return labels;
}

// Encodes as a browser does for a form: "a b&c" becomes "a+b%26c". Text goes byte by byte, so a
// character of two bytes gives two escapes.
std::string Encoded(const std::string& text)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would be out of range for isalnum and would index before
    // the start of hex.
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

std::string FormAddress(const std::string& page, const Fields& given)
{
    // Only the first form of the page is used.
    const size_t form = page.find("<form ");
    if (form == std::string::npos)
        return {};
    std::string address = Attribute(page.substr(form, page.find('>', form) - form), "action");
    if (address == "(none)")
        return {};
    // A bare host gets its path, as the browser gives it one ("http://askbox_placeholder.htm").
    const std::string scheme = "http://";
    if (address.compare(0, scheme.size(), scheme) == 0 &&
        address.find('/', scheme.size()) == std::string::npos)
        address += '/';
    // Only the form's own fields go: a page may hold further forms (the FAQ index has two).
    const size_t end = page.find("</form>", form);
    Fields fields =
        HiddenFields(page.substr(form, end == std::string::npos ? std::string::npos : end - form));
    // The given fields follow the hidden ones. A name that is in both is sent twice, not replaced.
    fields.insert(fields.end(), given.begin(), given.end());
    for (size_t i = 0; i < fields.size(); ++i)
        address += (i == 0 ? "?" : "&") + Encoded(fields[i].first) + "=" + Encoded(fields[i].second);
    return address;
}

std::string Walk(const std::vector<Load>& pages)
{
    std::string walk;
    for (const Load& page : pages)
        walk += "\n  " + page.address;
    return walk;
}

std::string WalkFailure(const Outcome& outcome, const std::vector<Load>& pages)
{
    // The empty case is tested because back() on an empty vector is undefined.
    return outcome.failure + "; the pages shown:" + Walk(pages) + "\nthe last one:\n" +
           (pages.empty() ? std::string() : pages.back().content);
}

bool IsPhrasePlayPage(const std::string& page)
{
    return IsFormOf(page, "anysource_placeholder.htm") &&
           Has(page, "<p id=\"subtitle-title\">\tSelected Topics</p>");
}

//==============================================================================
PageWalkApp::PageWalkApp(Outcome& outcome, bool shortWaitsWanted)
    : steps(outcome), shortWaits(shortWaitsWanted)
{
}

PageWalkApp::~PageWalkApp()
{
    // Destroying a thread that is still joinable would terminate the program, and the screenshot
    // thread uses this object. So it is waited for before ended is told.
    if (shooter.joinable())
        shooter.join();
    if (ended)
        ended();
}

void PageWalkApp::PreInitialise()
{
    DovrelApp::PreInitialise();
    if (shortWaits)
        SetShortWaits();
    // Started last, so that the steps begin with the base's preparation done and the waits already
    // set.
    steps.Start();
}

bool PageWalkApp::CheckNavigation(const String& url)
{
    // Taken before the base handles the address, so that the page's loaded signal cannot carry an
    // earlier time than the request.
    const long long askedAt = SteadyNow();
    const std::string asked = url.ToStdString();
    if (asked.compare(0, std::char_traits<char>::length(probeAddress), probeAddress) == 0)
    {
        // A report is kept without the probe address in front, and the refusal leaves the browser
        // on the page that sent it.
        std::lock_guard<std::mutex> lock(mutex);
        probes.push_back(asked.substr(std::char_traits<char>::length(probeAddress)));
        return false;
    }
    const bool load = DovrelApp::CheckNavigation(url);
    const std::string address = url.ToStdString();
    const std::string file = "file://";
    std::lock_guard<std::mutex> lock(mutex);
    if (load && address.compare(0, file.size(), file) == 0)
    {
        // The address has its spaces escaped while the file name has real ones. The content is
        // read now, so a file rewritten later does not change what this load recorded.
        std::string path = address.substr(file.size());
        for (size_t at = path.find("%20"); at != std::string::npos; at = path.find("%20"))
            path.replace(at, 3, " ");
        loads.push_back({address, ReadBytes(path), askedAt});
    }
    return load;
}

namespace
{

/** Whether the address is of a please-wait page, which the walks look past. */
bool IsPleaseWait(const std::string& address)
{
    // Compares the first 11 characters of the file name, the length of "displaywait", so whatever
    // follows them does not matter.
    const size_t slash = address.rfind('/');
    return address.compare(slash == std::string::npos ? 0 : slash + 1, 11, "displaywait") == 0;
}

} // namespace

// The steps ask after the last page many times a second, while a walk may have sent the browser
// to a few hundred: these look at it in place rather than copying every page's content.
std::vector<Load> PageWalkApp::Pages()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Load> pages;
    for (const Load& load : loads)
        if (!IsPleaseWait(load.address))
            pages.push_back(load);
    return pages;
}

size_t PageWalkApp::PageCount()
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<size_t>(std::count_if(loads.begin(), loads.end(),
                                             [](const Load& load) { return !IsPleaseWait(load.address); }));
}

Load PageWalkApp::LastLoad()
{
    std::lock_guard<std::mutex> lock(mutex);
    for (auto load = loads.rbegin(); load != loads.rend(); ++load)
        if (!IsPleaseWait(load->address))
            return *load;
    // An empty address tells callers that no page has been recorded yet.
    return {};
}

size_t PageWalkApp::LoadCount()
{
    std::lock_guard<std::mutex> lock(mutex);
    return loads.size();
}

std::string PageWalkApp::LastPage()
{
    return LastLoad().content;
}

bool PageWalkApp::LastPageLoaded()
{
    const Load last = LastLoad();
    if (last.address.empty())
        return false;
    // The file is read anew on each call, as pairs of a time and an address. If the page was asked
    // for at 5000, an entry of 4000 with the same name belongs to an earlier showing and does not
    // count. Only file names are compared, so the folders may be written differently.
    std::istringstream signal(ReadBytes(std::getenv("VELNORA_PAGE_SIGNAL")));
    long long at = 0;
    std::string url;
    while (signal >> at >> url)
        if (at >= last.askedAt && Name(url) == Name(last.address))
            return true;
    return false;
}

bool PageWalkApp::Showing(const std::string& src)
{
    const Load last = LastLoad();
    return !last.address.empty() && IsFormOf(last.content, src) && LastPageLoaded();
}

ShownPage PageWalkApp::Current()
{
    return {LastPage(), EnabledTabs()};
}

// Please-wait pages are not in this count, so one of them coming up does not pass for a new page
// in ShowsNew.
void PageWalkApp::MarkPages()
{
    marked = PageCount();
}

bool PageWalkApp::ShowsNew(const PageTest& is)
{
    // The cheap count comes first; the page test and the signal file are reached only once
    // something new was recorded.
    return PageCount() > marked && is(LastPage()) && LastPageLoaded();
}

std::vector<Load> PageWalkApp::NewPages()
{
    std::vector<Load> pages = Pages();
    // The smaller of the two numbers keeps the erased range inside the vector. With 3 marked and 5
    // recorded, the last two remain.
    pages.erase(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(std::min(marked, pages.size())));
    return pages;
}

void PageWalkApp::ThenPastStartPage(std::function<void()> before)
{
    // Two steps, because there is no page to answer before the window is up.
    steps.Then("start-up and the window", [this] { return IsStarted() && IsWindowShowing(); });
    steps.Then(
        "the start page", [this] { return Showing("startlearning.htm"); },
        [this, before]
        {
            // Runs while the start page still shows, before its form is sent.
            if (before)
                before();
            Send({{"Decision", "Start"}});
        });
}

void PageWalkApp::ThenNewPage(std::string what, PageTest is, std::function<void()> act,
                              std::function<bool()> also)
{
    // Steps chain through the mark: the condition waits for a page recorded since the last mark,
    // and the action marks again before it acts. Were act to run first, a page it brought up at
    // once would count as old and the next step would wait in vain.
    steps.Then(
        std::move(what), [this, is, also] { return ShowsNew(is) && (!also || also()); },
        [this, act]
        {
            MarkPages();
            act();
        });
}

void PageWalkApp::ThenPhotographed(const std::string& what, std::function<void()> act)
{
    // Follows a step whose action called TakeScreenshot; moving on earlier could put the next page
    // into the picture.
    steps.Then(
        what + ", photographed", [this] { return Shot(); },
        [this, act]
        {
            MarkPages();
            act();
        });
}

void PageWalkApp::GoTo(const std::string& address)
{
    {
        // The lock ends before the browser is sent off, since the navigation leads to
        // CheckNavigation, which takes the same mutex; held across the call, it could block
        // itself.
        std::lock_guard<std::mutex> lock(mutex);
        sent.push_back(address);
    }
    JUCEApp::GetInstance()->GetMainWindow()->GetBrowserWindow()->GoToUrl(juce::String(address));
}

std::string PageWalkApp::Send(const Fields& fields)
{
    // The fields go with the hidden ones of the page now showing, so a Send is meant for the
    // moment a step has found that page loaded.
    const std::string address = FormAddress(LastPage(), fields);
    GoTo(address);
    return address;
}

std::vector<std::string> PageWalkApp::Sent()
{
    std::lock_guard<std::mutex> lock(mutex);
    return sent;
}

std::vector<std::string> PageWalkApp::Probes()
{
    std::lock_guard<std::mutex> lock(mutex);
    return probes;
}

bool PageWalkApp::IsWindowShowing() const
{
    auto* toolkit = JUCEApp::GetInstance();
    // Steps ask this from start-up on, when neither the toolkit nor its window need exist yet.
    return toolkit != nullptr && toolkit->GetMainWindow() != nullptr && toolkit->GetMainWindow()->isShowing();
}

std::string PageWalkApp::EnabledTabs() const
{
    std::string state;
    // One character for each tab from the left index up: "1100" means that the first two can be
    // used. A missing tab counts as disabled.
    for (int i = 0; i < 4; ++i)
    {
        juce::TextButton* tab = JUCEApp::GetInstance()->GetMainWindow()->GetTabButton(i);
        state += tab != nullptr && tab->isEnabled() ? '1' : '0';
    }
    return state;
}

std::string PageWalkApp::Stored(const wchar_t* key)
{
    const std::string value = GetConfig()->GetValue(L"Application", key, L"(none)").ToStdString();
    // Entries end in a line break, as Store writes them, which a comparison should not see.
    return value.substr(0, value.find_first_of("\r\n"));
}

void PageWalkApp::TakeScreenshot(const std::string& file)
{
    // A walk may take several: the one before has been waited for (Shot) by then.
    if (shooter.joinable())
        shooter.join();
    // Cleared before the thread starts; cleared afterwards, it could wipe out the thread's own
    // true.
    shot = false;
    shooter = std::thread(
        [this, file]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // painted
            std::error_code ignored;
            const std::string window = FindWindow(GetAppName().ToStdString(), 700, 950);
            if (!window.empty())
                Screenshot(window, file);
            else
                std::filesystem::remove(file, ignored); // no older run's picture in its place
            // Set even when no window was found, so the waiting step goes on and the absent file
            // shows the failure.
            shot = true;
        });
}

//==============================================================================
WalkEnvironment::WalkEnvironment(const ScratchFolder& scratch, const std::string& serverHost)
{
    ::setenv("XDG_CONFIG_HOME", scratch.Path("config").c_str(), 1);
    ::setenv("VELNORA_SERVER_HOST", serverHost.c_str(), 1);
    ::setenv("VELNORA_AUDIO", "none", 1);
    ::setenv("VELNORA_PAGE_SIGNAL", scratch.Path("loaded-pages.txt").c_str(), 1);
}

// Removes the variables so that what runs later in this process does not use this walk's folder or
// server.
WalkEnvironment::~WalkEnvironment()
{
    for (const char* name : {"XDG_CONFIG_HOME", "VELNORA_SERVER_HOST", "VELNORA_PAGE_SIGNAL"})
        ::unsetenv(name);
}

// The folder depends on the environment at the time of the call, so a walk asks for it only once
// its WalkEnvironment exists.
std::string AppDataFolder()
{
    return GetPreferencesFolder(WindowTestAppName()).ToStdString();
}

std::string ConfigFolder()
{
    return AppDataFolder() + "/VelnoraLanguages/" + String(WindowTestAppName()).ToStdString() +
           "/Configuration";
}

void Store(const std::string& configFolder, const std::string& section, const std::string& key,
           const std::string& value)
{
    // One file holds one entry: "Native" in "Application" becomes Application/Native.cfg, its
    // value followed by a line break that StoredEntry cuts off again.
    const std::filesystem::path file = std::filesystem::path(configFolder) / section / (key + ".cfg");
    std::filesystem::create_directories(file.parent_path());
    WriteBytes(file.string(), value + "\r\n");
}

CourseVoices FindCourseVoices()
{
    CourseVoices voices;
    const TTSImpInterface::VoiceList englishVoices = TTS::GetVoiceList(L"English");
    if (englishVoices.GetCount() == 0)
    {
        voices.failure = "no English voice installed";
        return voices;
    }
    const TTSImpInterface::VoiceList spanishVoices = TTS::GetVoiceList(L"Spanish");
    const String spanishVoice(L"Spain,Spanish (Spain)");
    // For English the first voice will do, but Spanish needs this exact name; Find gives a
    // negative place when it is not installed.
    const int spanishAt = spanishVoices.Find(spanishVoice);
    if (spanishAt < 0)
    {
        voices.failure = "no such Spanish voice";
        return voices;
    }
    voices.englishVoice = englishVoices[0].GetVoiceName().ToStdString();
    voices.englishIdentifier = englishVoices[0].identifier.ToStdString();
    voices.spanishVoice = spanishVoice.ToStdString();
    voices.spanishIdentifier = spanishVoices[static_cast<unsigned long>(spanishAt)].identifier.ToStdString();
    return voices;
}

// The voices must have been found without failure, as their names are stored unchecked.
void StoreFinishedFirstRun(const std::string& configFolder, const CourseVoices& voices)
{
    Store(configFolder, "Application", "Opening Screen", "8");
    Store(configFolder, "Application", "Native", "English");
    Store(configFolder, "Application", "Learning", "Spanish");
    Store(configFolder, "Application", "SpanishVoice", voices.spanishVoice);
    Store(configFolder, "Application", "EnglishVoice", voices.englishVoice);
}

std::string StoredEntry(const std::string& configFolder, const std::string& section, const std::string& key)
{
    const std::string file = configFolder + "/" + section + "/" + key + ".cfg";
    if (!Exists(file))
        return "(missing)";
    const std::string text = ReadBytes(file);
    return text.substr(0, text.find_first_of("\r\n"));
}

std::string ErrorLog(const std::string& dataFolder)
{
    std::string log;
    std::error_code ignored;
    // Without an ErrLogs folder the iterator is at its end at once and the log stays empty. The
    // files come in no particular order.
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder + "/ErrLogs", ignored))
        log += ReadBytes(entry.path().string());
    // Without the zero bytes, ASCII text stored two bytes to a character can be searched as plain
    // text: a, 0, b, 0 becomes "ab".
    log.erase(std::remove(log.begin(), log.end(), '\0'), log.end());
    return log;
}

} // namespace Tesk::Testing
