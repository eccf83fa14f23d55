#pragma once

// A walk through the product's pages in the real application: the application object records
// every local page the browser is sent to, and the test fills in forms by putting their
// placeholder addresses to the browser, as a pressed button does. Beside it, the page readers
// and the data-folder set-up the walks share.

#include "app/DovrelApp.h"
#include "tests/window/support/WindowHarness.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Tesk::Testing
{

class ScratchFolder;

using Fields = std::vector<std::pair<std::string, std::string>>;

/** A page the browser was asked to load, with what its file held then and when it was asked. */
struct Load
{
    std::string address;
    std::string content;
    long long askedAt = 0; // steady clock, nanoseconds: the clock of the page-loaded signal
};

//==============================================================================
// Reading pages

/** The steady clock now, in nanoseconds, as the browser stamps its page-loaded signal. */
long long SteadyNow();

/** The last part of an address, after its last "/". */
std::string Name(const std::string& address);

bool Has(const std::string& text, const std::string& part);

/** The value of the attribute name in the tag, or "(none)". */
std::string Attribute(const std::string& tag, const std::string& name);

/** The page's input tags (without the closing bracket), in its order. */
std::vector<std::string> Inputs(const std::string& page);

/** The page's hidden fields, in its order. */
Fields HiddenFields(const std::string& page);

/** The value of the page's hidden field name, or "(none)". */
std::string HiddenValue(const std::string& page, const std::string& name);

/** Whether the page is a form whose source is src. */
bool IsFormOf(const std::string& page, const std::string& src);

/** The labels of the page's submit buttons, in its order. */
std::vector<std::string> Buttons(const std::string& page);

/** A form field as the browser sends it (application/x-www-form-urlencoded). */
std::string Encoded(const std::string& text);

/** The address the page's first form goes to with these fields: its action, its own hidden fields
    in the page's order, then the given ones (the filled-in fields and the pressed button), as the
    browser builds it for a GET form. Empty when the page has no form. */
std::string FormAddress(const std::string& page, const Fields& given);

/** The pages' addresses, one an indented line, for the reader of a failure. */
std::string Walk(const std::vector<Load>& pages);

/** Why a walk did not finish, for its test's failure: the step that failed, the pages' addresses
    and the last page's content. */
std::string WalkFailure(const Outcome& outcome, const std::vector<Load>& pages);

/** The phrase player's play page of the selected topics. */
bool IsPhrasePlayPage(const std::string& page);

using PageTest = std::function<bool(const std::string&)>;

/** A page as a step found it, with the tab buttons enabled then (as "0111"). */
struct ShownPage
{
    std::string page;
    std::string tabs;
};

//==============================================================================
/** The product's application object, recording every local page the browser goes to. Its steps
    start once the application has initialised. */
class PageWalkApp : public DovrelApp
{
public:
    /** With short waits, the application's waits are shortened before the steps start. */
    explicit PageWalkApp(Outcome& outcome, bool shortWaits = false);
    ~PageWalkApp() override;

    void PreInitialise() override;
    bool CheckNavigation(const String& url) override;

    /** The pages the browser was sent to, in order, the please-wait pages left out. */
    std::vector<Load> Pages();

    /** How many local pages the browser was sent to, the please-wait pages included. */
    size_t LoadCount();

    /** The content of the page last sent to, or empty. */
    std::string LastPage();

    /** Whether the browser has reported the page it was last sent to as loaded, after it was sent
        there (the browser writes each finished load, with the time, to VELNORA_PAGE_SIGNAL). */
    bool LastPageLoaded();

    /** Whether the page last sent to is a form whose source is src and has loaded. */
    bool Showing(const std::string& src);

    /** The page last sent to and the tab buttons enabled now. */
    ShownPage Current();

    /** Counts the pages sent to so far: ShowsNew and NewPages look past them. */
    void MarkPages();
    /** Whether a page was sent to after the last MarkPages, and the last one satisfies is and has
        loaded. */
    bool ShowsNew(const PageTest& is);
    /** The pages sent to after the last MarkPages. */
    std::vector<Load> NewPages();

    /** The walk's first two steps: the application started with its window showing, then the
        start page, where before runs (when given) and "Start" is pressed. */
    void ThenPastStartPage(std::function<void()> before = {});
    /** A step that waits for a new page that satisfies is (and for also, when given), then marks
        the pages and runs act: the press in act leads to the page the next such step waits for. */
    void ThenNewPage(std::string what, PageTest is, std::function<void()> act,
                     std::function<bool()> also = {});

    /** A step that waits for the screenshot of what (TakeScreenshot in the step before), then
        marks the pages and runs act, as ThenNewPage does. */
    void ThenPhotographed(const std::string& what, std::function<void()> act);

    /** Puts an address to the browser, as a click on a link or a submitted form does. */
    void GoTo(const std::string& address);

    /** Sends the form of the page last shown, with these fields, through its placeholder address;
        the address sent. */
    std::string Send(const Fields& fields);

    /** The addresses put to the browser, in order. */
    std::vector<std::string> Sent();

    /** What the pages' test probes reported, in order: the query of each navigation to
        probeAddress, which never loads (a page the test fitted with a script reports what the
        browser shows that way, and stays as it is). */
    std::vector<std::string> Probes();
    static constexpr const char* probeAddress = "http://probe_placeholder.htm/?";

    bool IsWindowShowing() const;

    /** Which of the four tab buttons are enabled, as "0111". */
    std::string EnabledTabs() const;

    /** The stored value of Application/key (first line), through the application's store: a key
        not yet stored is stored as "(none)", so use StoredEntry for one that may be absent. */
    std::string Stored(const wchar_t* key);

    /** Takes a screenshot of the main window into file, off the message thread, once the page
        has had half a second to paint; Shot() tells when it is done (or failed). A walk may take
        one after another, each once the one before is done. */
    void TakeScreenshot(const std::string& file);
    bool Shot() const { return shot.load(); }

    Steps steps;
    std::function<void()> ended; // hands on what was recorded, as the application goes

private:
    /** How many pages were sent to, the please-wait pages left out. */
    size_t PageCount();
    /** The page last sent to, the please-wait pages left out; an empty address when none was. */
    Load LastLoad();

    const bool shortWaits;
    std::mutex mutex;
    std::vector<Load> loads;
    std::vector<std::string> sent;
    std::vector<std::string> probes;
    size_t marked = 0;
    std::thread shooter;
    std::atomic<bool> shot{false};
};

//==============================================================================
// The data folder

/** The settings of a walk, taken back when it ends, so that no later test of the process meets
    a data folder or signal file that has gone: the scratch folder's "config" as the
    configuration home, the content server's host, the null audio sink (there is no sound
    device; it records what is spoken) and the page-loaded signal file in the scratch folder. */
class WalkEnvironment
{
public:
    WalkEnvironment(const ScratchFolder& scratch, const std::string& serverHost);
    ~WalkEnvironment();
    WalkEnvironment(const WalkEnvironment&) = delete;
    WalkEnvironment& operator=(const WalkEnvironment&) = delete;
};

/** The application's data folder under the current configuration home. */
std::string AppDataFolder();

/** The configuration store's folder inside the data folder. */
std::string ConfigFolder();

/** Writes section/key as the configuration store keeps it. */
void Store(const std::string& configFolder, const std::string& section, const std::string& key,
           const std::string& value);

/** The voices a finished first run chose: the engine's first English voice and Spain's Spanish. */
struct CourseVoices
{
    std::string failure; // empty when both are installed
    std::string englishVoice;
    std::string spanishVoice;
    std::string englishIdentifier;
    std::string spanishIdentifier;
};

CourseVoices FindCourseVoices();

/** Stores what a finished first run leaves: stage 8, an English speaker learning Spanish and a
    voice for each. "JustInstalled" is left to the test. */
void StoreFinishedFirstRun(const std::string& configFolder, const CourseVoices& voices);

/** The first line of section/key as the configuration store keeps it, read without the store
    (which would store a default for a missing key), or "(missing)". */
std::string StoredEntry(const std::string& configFolder, const std::string& section, const std::string& key);

/** The text of every error log in the data folder, without NULs. */
std::string ErrorLog(const std::string& dataFolder);

} // namespace Tesk::Testing
