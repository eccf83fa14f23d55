// A new user's whole road, end to end: the real application and browser, the project's content
// server on loopback and a fresh data folder. Each case is one start of the program: the first
// run from the native-language page to the start page, and on from there. Every button goes out
// as its page's own placeholder address, put to the browser, so each takes the road a click
// takes; the tabs are clicked on the window's own buttons, and the program ends at the window's
// close. Speech goes to the null sink (there is no sound device), whose records say what was
// spoken and in which voice.
//
// The speakers: an English speaker learning Spanish goes on to the home page, a lesson, phrase
// practice and the More page; a German speaker sees the first run in German, from the
// translations the server sends at the title step; a Spanish speaker learning English reaches
// the home page of that course, in Spanish; an English speaker learning German hears a lesson of
// the German course; a French speaker learning English reaches the home page of that course, in
// French; and an English speaker who has taken all five courses from English switches between
// them on the More page.

#include "app/DovrelApp.h"
#include "lessons/course/CourseManager.h"
#include "server/ContentLibrary.h"
#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/JUCEMainAppWindow.h"
#include "speech/audio/NullAudioSink.h"
#include "speech/tts/TTS.h"
#include "tests/support/Bytes.h"
#include "tests/window/support/FreshWalk.h"
#include "tests/window/support/LaidOutLines.h"
#include "tests/window/support/PageWalk.h"
#include "tests/window/support/SpokenPages.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace WholeRoadWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

// The window's tab buttons, left to right.
constexpr int courseButton = 2;
constexpr int moreButton = 3;

void ClickTab(int button)
{
    JUCEApp::GetInstance()->GetMainWindow()->GetTabButton(button)->triggerClick();
}

//==============================================================================
// Reading pages

/** The values of the page's submit buttons, inputs and button elements alike, in its order. */
std::vector<std::string> SubmitValues(const std::string& page)
{
    std::vector<std::pair<size_t, std::string>> found;
    for (size_t at = page.find("<input "); at != std::string::npos; at = page.find("<input ", at + 1))
    {
        const std::string tag = page.substr(at, page.find('>', at) - at);
        if (Attribute(tag, "type") == "submit")
            found.emplace_back(at, Attribute(tag, "value"));
    }
    for (size_t at = page.find("<button "); at != std::string::npos; at = page.find("<button ", at + 1))
    {
        const std::string tag = page.substr(at, page.find('>', at) - at);
        if (Attribute(tag, "type") == "submit")
            found.emplace_back(at, Attribute(tag, "value"));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> values;
    for (const auto& [at, value] : found)
        values.push_back(value);
    return values;
}

bool HasButton(const std::string& page, const std::string& value)
{
    const std::vector<std::string> values = SubmitValues(page);
    return std::find(values.begin(), values.end(), value) != values.end();
}

/** The text with the entities the pages' escaping writes turned back. */
std::string Unescaped(std::string text)
{
    const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"},  {"&gt;", ">"},   {"&quot;", "\""},
                                                            {"&#39;", "'"}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::char_traits<char>::length(entity), character);
    return text;
}

struct Option
{
    std::string value;
    std::string text;
};

/** The options of the page's select name, in its order. */
std::vector<Option> Options(const std::string& page, const std::string& name)
{
    std::vector<Option> options;
    const size_t select = page.find("<select name=\"" + name + "\"");
    if (select == std::string::npos)
        return options;
    const size_t end = page.find("</select>", select);
    for (size_t at = page.find("<option", select); at != std::string::npos && at < end;
         at = page.find("<option", at + 1))
    {
        const size_t close = page.find('>', at);
        const size_t text = page.find("</option>", close);
        options.push_back({Attribute(page.substr(at, close - at), "value"),
                           Unescaped(page.substr(close + 1, text - close - 1))});
    }
    return options;
}

std::string CountryText(const std::vector<Option>& countries, const std::string& code)
{
    for (const Option& country : countries)
        if (country.value == code)
            return country.text;
    return "(none)";
}

/** The address a home page box's or radio's click goes to: what its onclick hands on. */
std::string ClickAddress(const std::string& tag)
{
    const std::string call = "checkTopicChange('";
    const size_t at = tag.find(call);
    if (at == std::string::npos)
        return "(none)";
    const size_t start = at + call.size();
    return tag.substr(start, tag.find('\'', start) - start);
}

/** The names of the page's check boxes, ticked or all. */
std::vector<std::string> Boxes(const std::string& page, bool tickedOnly)
{
    std::vector<std::string> names;
    for (const std::string& tag : Inputs(page))
        if (Attribute(tag, "type") == "checkbox" &&
            (!tickedOnly || Has(tag, " CHECKED") || Has(tag, " checked")))
            names.push_back(Attribute(tag, "name"));
    return names;
}

/** The tag of the page's input named name (and valued value, when given), or empty. */
std::string InputTag(const std::string& page, const std::string& name, const std::string& value = {})
{
    for (const std::string& tag : Inputs(page))
        if (Attribute(tag, "name") == name && (value.empty() || Attribute(tag, "value") == value))
            return tag;
    return {};
}

/** A stored list's text, without the NUL it may end in. */
std::string WithoutNuls(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

/** The names of the files in the data folder's ResStrings, sorted, one a line. */
std::string ResStrings()
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(AppDataFolder() + "/ResStrings", ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += name + "\n";
    return text;
}

bool IsHomePage(const std::string& page)
{
    return IsFormOf(page, "home.htm");
}

/** A help page of the help manager (the application help here). */
bool IsHelpPage(const std::string& page)
{
    return IsFormOf(page, "anysource_placeholder.htm") && Has(page, "<div class=\"button-block\">");
}

bool IsSettingsPage(const std::string& page)
{
    return IsFormOf(page, "course.htm") && Has(page, "name=\"Minutes\"") &&
           Has(page, "value=\"Course Index\"");
}

bool IsCourseIndex(const std::string& page)
{
    return Has(page, "http://coursehandler_placeholder.htm?Decision=Goto&Module=");
}

/** The address of the index's link whose text begins with "n. " + title, or empty. */
std::string LinkTo(const std::string& page, const std::string& title)
{
    const size_t text = page.find(". " + title + " </a>");
    if (text == std::string::npos)
        return {};
    const size_t href = page.rfind("<a href=\"", text);
    if (href == std::string::npos)
        return {};
    const size_t start = href + 9;
    return page.substr(start, page.find('"', start) - start);
}

/** The first lesson page of the topic "Colours", the course's first with an explanation to
    animate ("Greetings" goes straight to its course help). */
bool IsFirstLessonPage(const std::string& page)
{
    return IsFormOf(page, "course.htm") && Has(page, "value=\"Start\"") && Has(page, "<h2>") &&
           Has(page, "<span>Colours</span>");
}

bool IsHelpSlide(const std::string& page)
{
    return IsFormOf(page, "course.htm") && Has(page, "value=\"Continue\"") && Has(page, "class=\"slide-up\"");
}

bool IsFrame(const Load& load)
{
    return Name(load.address).compare(0, 7, "Animate") == 0;
}

std::vector<Load> Frames(const std::vector<Load>& pages)
{
    std::vector<Load> frames;
    for (const Load& load : pages)
        if (IsFrame(load))
            frames.push_back(load);
    return frames;
}

bool IsMorePage(const std::string& page)
{
    return IsFormOf(page, "customise.htm");
}

//==============================================================================
// Probes: scripts the walk fits into the data folder's copies of the lesson templates, which
// report what the browser shows through PageWalkApp::probeAddress.

/** The help slide's report: whether the explanation's last line of text lies inside the slide,
    where it can be seen (a slide cut to a fixed height hides what lies below its edge). */
const std::string slideProbe = R"(<script>
(function () {
	var slide = document.querySelector("div.slide-up");
	var last = null;
	if (slide) {
		var walker = document.createTreeWalker(slide, NodeFilter.SHOW_TEXT);
		for (var node = walker.nextNode(); node; node = walker.nextNode())
			if (node.textContent.trim() !== "")
				last = node;
	}
	var seen = 0;
	if (last) {
		var range = document.createRange();
		range.selectNodeContents(last);
		var line = range.getBoundingClientRect();
		var box = slide.getBoundingClientRect();
		seen = line.height > 0 && line.bottom <= box.bottom + 1 && slide.scrollHeight <= slide.clientHeight + 1 ? 1 : 0;
	}
	window.location.href = "http://probe_placeholder.htm/?slide&seen=" + seen +
		"&last=" + encodeURIComponent(last ? last.textContent.trim().slice(-40) : "");
})();
</script>
)";

/** Each lesson frame's report: where it opened (its scroll position), after the reader scrolled
    to the foot of the first one. */
const char* const frameProbe = R"(<script>
(function () {
	var opened = window.pageYOffset;
	var scrolled = window.sessionStorage.getItem("probe-scrolled") !== null;
	if (!scrolled) {
		window.sessionStorage.setItem("probe-scrolled", "yes");
		window.scrollTo(0, document.documentElement.scrollHeight);
	}
	window.location.href = "http://probe_placeholder.htm/?frame&scrolled=" + (scrolled ? 1 : 0) + "&y=" + opened +
		"&most=" + (document.documentElement.scrollHeight - window.innerHeight);
})();
</script>
)";

std::vector<std::string> ProbesOf(PageWalkApp& app, const std::string& kind)
{
    std::vector<std::string> reports;
    for (const std::string& report : app.Probes())
        if (report.compare(0, kind.size() + 1, kind + "&") == 0)
            reports.push_back(report);
    return reports;
}

/** The text a reader sees on a page: its tags gone, blanks run together, lower-cased. */
std::string SeenText(const std::string& page)
{
    std::string text;
    bool inTag = false;
    for (char c : page)
    {
        if (c == '<')
            inTag = true;
        else if (c == '>')
        {
            inTag = false;
            c = ' ';
        }
        if (inTag)
            continue;
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (blank && (text.empty() || text.back() == ' '))
            continue;
        text += blank ? ' ' : lower;
    }
    return text;
}

/** Whether a frame's text shows the article its course's filter mends ("a orange"). */
bool ShowsUnfiltered(const std::string& page)
{
    return (" " + SeenText(page)).find(" a orange ") != std::string::npos;
}

//==============================================================================
// The first run

/** What a speaker presses on the first run's pages, and the texts the pages show in their
    language. */
struct Speaker
{
    const char* native;          // the native-language page's button
    const char* learning;        // the learning-language page's button
    const char* learningHeading; // of each first-run page, in the native language
    const char* titleHeading;
    const char* personalHeading;
    const char* termsHeading;
    const char* footer;
    const char* continueLabel;     // the label of the title, personal and terms pages' "Continue"
    const char* refused = nullptr; // a learning-page button first pressed for a pair without a course
};

const Speaker englishSpeaker = {"English",
                                "Learn Spanish",
                                "<h1>Which language would you like to learn?</h1>",
                                "<h1>Welcome to Velnora</h1>",
                                "<h1>About you</h1>",
                                "<h1>Terms of use</h1>",
                                "Info and help at: www.velnora.example",
                                ">Continue</button>"};

const Speaker germanSpeaker = {"Deutsch",
                               "Spanisch lernen",
                               "<h1>Welche Sprache m\xc3\xb6"
                               "chten Sie lernen?</h1>",
                               "<h1>Willkommen bei Velnora</h1>",
                               "<h1>\xc3\x9c"
                               "ber Sie</h1>",
                               "<h1>Nutzungsbedingungen</h1>",
                               "Infos und Hilfe unter: www.velnora.example",
                               ">Weiter</button>"};

const Speaker spanishSpeaker = {"Espa\xc3\xb1ol",
                                "Aprender ingl\xc3\xa9s",
                                "<h1>\xc2\xbfQu\xc3\xa9 idioma quieres aprender?</h1>",
                                "<h1>Te damos la bienvenida a Velnora</h1>",
                                "<h1>Sobre ti</h1>",
                                "<h1>Condiciones de uso</h1>",
                                "Informaci\xc3\xb3n y ayuda en: www.velnora.example",
                                ">Continuar</button>"};

/** The first run's pages as they were shown, with what the data folder held at the personal page. */
struct FirstRun
{
    std::string native;
    std::string refusal; // the learning page that came back for a pair without a course
    std::string stageAtRefusal;
    std::string learning;
    std::string title;
    std::string personal;
    std::string terms;
    std::string start;
    std::string stageAtStart;
    std::string resStringsAtTitle; // the files in the data folder's ResStrings then
    std::string resStringsAtPersonal;
    std::vector<std::string> sent;
};

/** Before the learning page's own choice: the button of a pair without a course, pressed, and
    the learning page that comes back. */
void ThenRefusedOnTheLearningPage(PageWalkApp& app, const Speaker& speaker, FirstRun& seen)
{
    app.steps.Then(
        "the native-language page", [&app] { return app.Showing("native.htm"); },
        [&app, &speaker, &seen]
        {
            seen.native = app.LastPage();
            seen.sent.push_back(app.Send({{"Decision", speaker.native}}));
        });
    app.steps.Then(
        "the learning-language page", [&app] { return app.Showing("learning.htm"); },
        [&app, &speaker]
        {
            app.MarkPages();
            app.Send({{"Decision", speaker.refused}});
        });
    app.ThenNewPage(
        "the learning page again, saying there is no course",
        [](const std::string& page) { return IsFormOf(page, "learning.htm"); },
        [&app, &seen]
        {
            seen.refusal = app.LastPage();
            seen.stageAtRefusal = app.Stored(L"Opening Screen");
        });
}

/** The steps from the native-language page to the start page. */
void ThenThroughTheFirstRun(PageWalkApp& app, const Speaker& speaker, FirstRun& seen)
{
    app.steps.Then("start-up and the window", [&app] { return app.IsStarted() && app.IsWindowShowing(); });
    if (speaker.refused != nullptr)
        ThenRefusedOnTheLearningPage(app, speaker, seen);
    const struct
    {
        const char* what;
        const char* src;
        std::string& kept;
        Fields fields;
    } pages[] = {
        {"the native-language page", "native.htm", seen.native, {{"Decision", speaker.native}}},
        {"the learning-language page", "learning.htm", seen.learning, {{"Decision", speaker.learning}}},
        {"the title page", "title.htm", seen.title, {{"Decision", "Continue"}}},
        {"the personal-details page",
         "personal.htm",
         seen.personal,
         {{"Name", "Ana"},
          {"Gender", "Female"},
          {"Country", "ES"},
          {"AgeGroup", "25"},
          {"OptIn", "n"},
          {"Decision", "Continue"}}},
        {"the terms page", "tandc.htm", seen.terms, {{"Accept T&C", "yes"}, {"Decision", "Continue"}}},
    };
    for (const auto& page : pages)
    {
        if (speaker.refused != nullptr && &page.kept == &seen.native)
            continue; // walked already, before the refusal
        app.steps.Then(
            page.what, [&app, src = std::string(page.src)] { return app.Showing(src); },
            [&app, &kept = page.kept, fields = page.fields, &seen]
            {
                kept = app.LastPage();
                if (&kept == &seen.title)
                    seen.resStringsAtTitle = ResStrings();
                if (&kept == &seen.personal)
                    seen.resStringsAtPersonal = ResStrings();
                seen.sent.push_back(app.Send(fields));
            });
    }
    app.steps.Then(
        "the start page", [&app] { return app.Showing("startlearning.htm"); },
        [&app, &seen]
        {
            seen.start = app.LastPage();
            seen.stageAtStart = app.Stored(L"Opening Screen");
        });
}

/** The checks every speaker's first run shares: each page's form, its fields and its language. */
void CheckFirstRun(const FirstRun& seen, const Speaker& speaker)
{
    // The native-language page: every language's question and button, whoever reads it.
    EXPECT_TRUE(Has(seen.native, "<form action=\"http://learning.htm/\"")) << seen.native;
    for (const char* language : {"Nederlands", "English", "Deutsch", "Italiano", "Espa\xc3\xb1ol"})
        EXPECT_TRUE(HasButton(seen.native, language)) << language << "\n" << seen.native;
    EXPECT_TRUE(Has(seen.native, "<p lang=\"de\">Welche Sprache sprechen Sie?")) << seen.native;

    // Each later page: its form's next page, its buttons and its texts in the native language.
    const struct
    {
        const std::string& page;
        const char* action;
        const char* heading;
        const char* button;
    } pages[] = {{seen.learning, "http://title.htm/", speaker.learningHeading, speaker.learning},
                 {seen.title, "http://personal.htm/", speaker.titleHeading, "Continue"},
                 {seen.personal, "http://tandc.htm/", speaker.personalHeading, "Continue"},
                 {seen.terms, "http://home.htm/", speaker.termsHeading, "Continue"}};
    for (const auto& page : pages)
    {
        SCOPED_TRACE(page.heading);
        EXPECT_TRUE(Has(page.page, std::string("<form action=\"") + page.action + "\"")) << page.page;
        EXPECT_TRUE(Has(page.page, page.heading)) << page.page;
        EXPECT_TRUE(HasButton(page.page, page.button)) << page.page;
        EXPECT_TRUE(Has(page.page, speaker.footer)) << page.page;
        EXPECT_TRUE(Has(page.page, "href=\"styles.css")) << page.page;
    }
    for (const std::string* page : {&seen.title, &seen.personal, &seen.terms})
        EXPECT_TRUE(Has(*page, speaker.continueLabel)) << *page;

    // The personal page of the first run: Customising "no", its fields, one country list.
    EXPECT_EQ(HiddenValue(seen.personal, "Customising"), "no") << seen.personal;
    for (const char* field : {"name=\"Name\"", "name=\"Gender\"", "name=\"AgeGroup\"", "name=\"OptIn\""})
        EXPECT_TRUE(Has(seen.personal, field)) << field;
    const std::string marker = "<select name=\"Country\"";
    ASSERT_NE(seen.personal.find(marker), std::string::npos) << seen.personal;
    EXPECT_EQ(seen.personal.find(marker, seen.personal.find(marker) + 1), std::string::npos)
        << "two country lists";
    EXPECT_EQ(Options(seen.personal, "Country").size(), 248u) << seen.personal;

    // The terms page: the box to tick.
    EXPECT_TRUE(Has(seen.terms, "name=\"Accept T&C\"")) << seen.terms;

    // The start page: its form to the home page, the first run finished.
    EXPECT_TRUE(Has(seen.start, "<form action=\"http://home.htm/\"")) << seen.start;
    EXPECT_TRUE(HasButton(seen.start, "Start")) << seen.start;
    EXPECT_EQ(seen.stageAtStart, "8");
    ASSERT_EQ(seen.sent.size(), 5u);
    EXPECT_EQ(seen.sent[0], "http://learning.htm/?src=native.htm&Decision=" + Encoded(speaker.native));
    EXPECT_EQ(seen.sent[4], "http://home.htm/?src=tandc.htm&Accept+T%26C=yes&Decision=Continue");
}

/** What the first Start of a new user's course went through before home. */
struct FirstStart
{
    std::string justInstalled; // "JustInstalled" as the Start went
    std::string voicesAsked;   // the box that asks for the voices
    std::string firstVoicePage;
    std::string secondVoicePage;
    std::vector<std::string> voicesSent;
    ShownPage appHelp;
    std::string leaveAddress;
};

/** From the start page's Start to the home page, as a new user's course begins: the first run
    checked that voices are installed but chose none, so a box asks for them and the voice page
    follows, the learning language's first; its alternate button leads to the native language's
    page, whose "Done Choosing" goes on to the application help of a new installation, and leaving
    the help goes home. voices holds the voice to choose for each language. A walk that fitted a
    probe into the help waits for its report before it leaves the help: leaving is a navigation,
    which would take the place of the probe's own were that still on its way. */
void ThenFromStartToHome(PageWalkApp& app, const std::string& config,
                         std::vector<std::pair<std::string, std::string>> voices, FirstStart& seen,
                         bool helpProbed = false)
{
    app.steps.Then(
        "the start page's Start", [] { return true; },
        [&app, &seen, config]
        {
            seen.justInstalled = StoredEntry(config, "Application", "JustInstalled");
            app.MarkPages();
            app.Send({{"Decision", "Start"}});
        });
    app.ThenNewPage(
        "the box asking for voices", [](const std::string& page) { return IsFormOf(page, "askbox.htm"); },
        [&app, &seen]
        {
            seen.voicesAsked = app.LastPage();
            app.Send({{"Decision", "OK"}});
        });
    const auto isVoicePage = [](const std::string& page) { return IsFormOf(page, "voices.htm"); };
    const auto choose = [&app, &seen, voices](bool last)
    {
        const std::string page = app.LastPage();
        const std::string language = HiddenValue(page, "language");
        std::string voice = "(none)";
        for (const auto& [name, chosen] : voices)
            if (name == language)
                voice = chosen;
        const std::vector<std::string> buttons = Buttons(page);
        const std::string decision = buttons.empty() ? "(none)" : last ? buttons.back() : buttons.front();
        seen.voicesSent.push_back(app.Send({{"voices", voice}, {"Decision", decision}}));
    };
    app.ThenNewPage("the learning language's voice page", isVoicePage,
                    [&app, &seen, choose]
                    {
                        seen.firstVoicePage = app.LastPage();
                        choose(false);
                    });
    app.ThenNewPage("the native language's voice page", isVoicePage,
                    [&app, &seen, choose]
                    {
                        seen.secondVoicePage = app.LastPage();
                        choose(true);
                    });
    app.ThenNewPage(
        "the application help", IsHelpPage,
        [&app, &seen]
        {
            seen.appHelp = app.Current();
            const std::vector<std::string> buttons = Buttons(seen.appHelp.page);
            // As the browser sends it: the label without the page's escaping ("Quitter l'aide").
            seen.leaveAddress =
                app.Send({{"Decision", buttons.empty() ? "(none)" : Unescaped(buttons.back())}});
        },
        [&app, helpProbed] { return !helpProbed || !LineReports(app.Probes(), "help").empty(); });
}

/** How one start of the program on a walk ended: the program's exit code, the walk's outcome, the
    window's close, the pages loaded, what the probes reported and the error log left behind. */
struct Ended
{
    int code = -1;
    Outcome outcome;
    std::shared_ptr<Closing> closing;
    std::vector<Load> pages;
    std::vector<std::string> probes;
    std::string log;
};

/** Starts the program on the walk's data folder, takes the steps that steps adds, then closes the
    window; how that ended. */
Ended WalkToTheClose(const FreshWalk& walk, const std::function<void(PageWalkApp&)>& steps)
{
    Ended ended;
    ended.code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            auto* app = new PageWalkApp(ended.outcome, true); // deleted by the toolkit when it ends
            steps(*app);
            ended.closing = ThenCloseTheWindow(*app);
            app->ended = [&ended, app]
            {
                ended.pages = app->Pages();
                ended.probes = app->Probes();
            };
            return app;
        });
    ended.log = ErrorLog(walk.data);
    return ended;
}

/** The checks of the program's end at the window's close. */
void CheckClosed(const Ended& ended)
{
    EXPECT_EQ(ended.code, 0);
    ASSERT_EQ(ended.outcome.failure, "") << WalkFailure(ended.outcome, ended.pages);
    ASSERT_NE(ended.closing, nullptr) << "the walk never began";
    EXPECT_TRUE(ended.closing->pressed) << Walk(ended.pages);
    EXPECT_FALSE(ended.closing->stillOpen) << "the window stayed open after its close";
}

//==============================================================================
/** What the English speaker's walk saw after the first run. */
struct Road
{
    bool helpProbeFitted = false;
    std::vector<std::string> helpReports;
    ShownPage home;
    std::string tickAddress;
    std::string homeTicked;
    std::string radioAddress;
    std::string storedTopics;
    ShownPage settings;
    std::string index;
    bool probesFitted = false;
    std::string lessonLink;
    std::string firstLesson;
    std::string topicsAfterIndex; // the stored topic list once the index's link was followed
    std::string slide;
    std::string slideReport;
    size_t spokenAtLesson = 0;
    std::vector<Load> frames;
    std::vector<std::string> frameReports;
    std::vector<Load> lessonFrames; // every frame up to the one with the filtered sentence
    std::vector<Spoken> lessonSpoken;
    std::string quitAddress;
    std::string homeAfterLesson;
    bool lessonEnded = false;
    ShownPage playPage;
    std::string playAddress;
    size_t spokenAtPlay = 0;
    std::vector<Spoken> phrase;
    std::string heard;
    std::string homeAfterStop;
    ShownPage more;
};

TEST(WholeRoadWindow, AnEnglishSpeakerGoesFromTheFirstPageToALessonPhrasePracticeAndTheClose)
{
    FreshWalk walk("velnora-whole-road");
    ASSERT_EQ(walk.SetUp(), "");
    const CourseVoices voices = FindCourseVoices();
    ASSERT_EQ(voices.failure, "");
    FirstStart start;

    FirstRun firstRun;
    Road seen;
    const Fields nativeFirst = {{"TranslationMode", "Native To Learning"}, {"Decision", "Play Phrases"}};

    const auto steps = [&](PageWalkApp& app)
    {
        ThenThroughTheFirstRun(app, englishSpeaker, firstRun);
        // The application help that the first Start leads to reports how its lines are laid.
        app.steps.Then(
            "the help's probe fitted", [] { return true; },
            [&] { seen.helpProbeFitted = FitProbe("help_English.htm", LineProbe("help")); });
        ThenFromStartToHome(app, walk.config,
                            {{"Spanish", voices.spanishVoice}, {"English", voices.englishVoice}}, start,
                            true);
        app.ThenNewPage(
            "the home page", IsHomePage,
            [&]
            {
                seen.home = app.Current();
                seen.helpReports = LineReports(app.Probes(), "help");
                seen.tickAddress = ClickAddress(InputTag(seen.home.page, "Going places"));
                app.GoTo(seen.tickAddress);
            },
            [&] { return app.EnabledTabs() == "0111"; });
        app.ThenNewPage(
            "the home page with two topics ticked", IsHomePage,
            [&]
            {
                seen.homeTicked = app.LastPage();
                seen.storedTopics = WithoutNuls(
                    ReadBytes(app.GetListFilePath(L"TopicsSelected_SpanishEnglish1001").ToStdString()));
                seen.radioAddress =
                    ClickAddress(InputTag(seen.homeTicked, "TranslationMode", "Native To Learning"));
                app.GoTo(seen.radioAddress);
            },
            [&] { return Boxes(app.LastPage(), true).size() == 2; });
        app.steps.Then(
            "the direction stored", [&] { return app.Stored(L"TranslationMode") == "Native To Learning"; },
            [&]
            {
                app.MarkPages();
                ClickTab(courseButton);
            });
        app.ThenNewPage("the course settings page", IsSettingsPage,
                        [&]
                        {
                            seen.settings = app.Current();
                            const std::string alarm =
                                Attribute(InputTag(seen.settings.page, "AlarmTime"), "value");
                            app.Send({{"Minutes", "15"}, {"AlarmTime", alarm}, {"Decision", "Course Index"}});
                        });
        app.ThenNewPage("the course index", IsCourseIndex,
                        [&]
                        {
                            seen.index = app.LastPage();
                            seen.lessonLink = LinkTo(seen.index, "Colours");
                            // The lesson's pages are made from these templates when it starts.
                            seen.probesFitted = FitProbe("course_skeleton2_English.htm", slideProbe) &&
                                                FitProbe("course_skeleton3_English.htm", frameProbe);
                            app.GoTo(seen.lessonLink);
                        });
        app.ThenNewPage("the first lesson page", IsFirstLessonPage,
                        [&]
                        {
                            seen.firstLesson = app.LastPage();
                            seen.topicsAfterIndex = WithoutNuls(ReadBytes(
                                app.GetListFilePath(L"TopicsSelected_SpanishEnglish1001").ToStdString()));
                            app.Send({{"Decision", "Start"}});
                        });
        // The course's first lesson: its help slide, then its frames.
        app.ThenNewPage(
            "the first lesson's help slide and its report", IsHelpSlide,
            [&]
            {
                seen.slide = app.LastPage();
                seen.slideReport = ProbesOf(app, "slide").back();
                seen.spokenAtLesson = NullAudioSink::GetRecords().size();
                app.Send({{"Decision", "Continue"}});
            },
            [&] { return !ProbesOf(app, "slide").empty(); });
        app.steps.Then(
            "the lesson's first frames, spoken",
            [&]
            {
                return Frames(app.NewPages()).size() >= 3 && SpokenSince(seen.spokenAtLesson).size() >= 2 &&
                       app.LastPageLoaded();
            },
            [&]
            {
                seen.frames = Frames(app.NewPages());
                seen.lessonSpoken = SpokenSince(seen.spokenAtLesson);
            });
        // On until a frame opened after the reader's scroll, and the explanation has shown
        // and spoken a whole sentence of the topic (or one with the colour whose article the
        // course's filter mends: which sentences a lesson takes varies).
        app.steps.Then(
            "a frame after the reader's scroll, and a whole sentence explained",
            [&]
            {
                // Asked every 20 ms while the frames pile up: the cheap parts first, and the
                // frames' texts only until one of them answers.
                bool afterScroll = false;
                for (const std::string& report : ProbesOf(app, "frame"))
                    afterScroll = afterScroll || ProbeValue(report, "scrolled") == "1";
                if (!afterScroll || !app.LastPageLoaded())
                    return false;
                for (const Spoken& spoken : SpokenSince(seen.spokenAtLesson))
                    if (spoken.text.size() > 8 && spoken.text.back() == '.')
                        return true;
                for (const Load& frame : Frames(app.NewPages()))
                    if (Has(SeenText(frame.content), "orange "))
                        return true;
                return false;
            },
            [&]
            {
                seen.frameReports = ProbesOf(app, "frame");
                seen.lessonFrames = Frames(app.NewPages());
                seen.lessonSpoken = SpokenSince(seen.spokenAtLesson);
                app.MarkPages();
                seen.quitAddress = app.Send({{"Decision", "Quit"}});
            });
        app.ThenNewPage(
            "home after the lesson", IsHomePage,
            [&]
            {
                seen.homeAfterLesson = app.LastPage();
                seen.lessonEnded = app.GetCourseManager().GetAnimationFinished().IsSet();
                seen.playAddress = app.Send(nativeFirst);
            },
            [&] { return app.EnabledTabs() == "0111"; });
        app.ThenNewPage(
            "the phrase play page", IsPhrasePlayPage,
            [&]
            {
                seen.playPage = app.Current();
                seen.spokenAtPlay = NullAudioSink::GetRecords().size();
                app.Send({{"Decision", "Play"}});
            },
            [&] { return app.EnabledTabs() == "0000"; });
        app.steps.Then(
            "the phrase spoken and shown",
            [&]
            {
                return NullAudioSink::GetRecords().size() >= seen.spokenAtPlay + 2 &&
                       app.GetPhrasePlayer().IsIdle() && Shown(app.LastPage(), "Spanish") != "(none)" &&
                       app.LastPageLoaded();
            },
            [&]
            {
                seen.phrase = SpokenSince(seen.spokenAtPlay);
                seen.heard = app.LastPage();
                app.MarkPages();
                app.Send({{"Decision", "Stop"}});
            });
        app.ThenNewPage(
            "home after the stop", IsHomePage,
            [&]
            {
                seen.homeAfterStop = app.LastPage();
                ClickTab(moreButton);
            },
            [&] { return app.EnabledTabs() == "0111"; });
        app.ThenNewPage("the More tab's page", IsMorePage, [&] { seen.more = app.Current(); });
    };
    const Ended ended = WalkToTheClose(walk, steps);
    const std::string& log = ended.log;
    SCOPED_TRACE("the error log:\n" + log);
    std::string reports;
    for (const std::string& report : ended.probes)
        reports += "\n  " + report;
    SCOPED_TRACE("the probes' reports:" + reports);
    ASSERT_NO_FATAL_FAILURE(CheckClosed(ended)) << "spoken:" << Describe(SpokenSince(0));
    CheckFirstRun(firstRun, englishSpeaker);
    EXPECT_EQ(StoredEntry(walk.config, "Application", "Native"), "English");
    EXPECT_EQ(StoredEntry(walk.config, "Application", "Learning"), "Spanish");
    for (const char* fault : {"No catalogue for the language pair", "The home page failed",
                              "No module is loaded to play", "the topic generated no sentence", "Animation"})
        EXPECT_FALSE(Has(log, fault)) << fault;

    // The personal page lists the countries by their English names.
    const std::vector<Option> countries = Options(firstRun.personal, "Country");
    EXPECT_EQ(CountryText(countries, "ES"), "Spain");
    EXPECT_EQ(CountryText(countries, "DE"), "Germany");

    // The first Start of the course: the box asking for both voices, the Spanish voice page,
    // its "English" button to the English one, whose "Done Choosing" opens the application help
    // of a new installation; each chosen voice stored, the help left for home.
    EXPECT_NE(start.justInstalled, "no");
    EXPECT_TRUE(Has(start.voicesAsked,
                    "Please select a speaking voice for Spanish. Please select a speaking voice for English"))
        << start.voicesAsked;
    EXPECT_EQ(HiddenValue(start.firstVoicePage, "language"), "Spanish") << start.firstVoicePage;
    EXPECT_TRUE(Has(start.firstVoicePage, "<h1>Choose a voice</h1>")) << start.firstVoicePage;
    EXPECT_TRUE(Has(start.firstVoicePage, "<option value=\"" + voices.spanishVoice + "\""))
        << start.firstVoicePage;
    EXPECT_TRUE(Has(start.firstVoicePage, "<h2 id=\"voice-language\">Voices in Spanish</h2>"))
        << start.firstVoicePage;
    EXPECT_EQ(Buttons(start.firstVoicePage),
              (std::vector<std::string>{"Voices in English", "Test Choice", "Done Choosing"}));
    EXPECT_EQ(HiddenValue(start.secondVoicePage, "language"), "English") << start.secondVoicePage;
    ASSERT_EQ(start.voicesSent.size(), 2u);
    EXPECT_TRUE(Has(start.voicesSent[1], "&Decision=Done+Choosing")) << start.voicesSent[1];
    EXPECT_EQ(StoredEntry(walk.config, "Application", "SpanishVoice"), voices.spanishVoice);
    EXPECT_EQ(StoredEntry(walk.config, "Application", "EnglishVoice"), voices.englishVoice);
    EXPECT_EQ(Buttons(start.appHelp.page), (std::vector<std::string>{"Next App Help", "Leave Help"}))
        << start.appHelp.page;
    EXPECT_TRUE(Has(start.leaveAddress, "&Decision=Leave+Help")) << start.leaveAddress;
    EXPECT_EQ(StoredEntry(walk.config, "Application", "JustInstalled"), "no");
    // The help's lines are laid out whole in the box they are shown in.
    ASSERT_TRUE(seen.helpProbeFitted);
    ASSERT_FALSE(seen.helpReports.empty()) << "the application help reported nothing";
    for (const std::string& report : seen.helpReports)
        CheckLaidOutLines(report);

    // Home: the Spanish course's first module, its topics with the first ticked, the stored
    // direction learning first; the tick and the radio each go to their handler.
    const std::string& home = seen.home.page;
    EXPECT_TRUE(Has(home, "<p id=\"subtitle-text\">Spanish")) << home;
    EXPECT_TRUE(Has(home, "1-1: First steps")) << home;
    EXPECT_EQ(Boxes(home, false),
              (std::vector<std::string>{"Greetings", "Colours", "Going places", "At the market",
                                        "Saying what you want", "Practise All"}))
        << home;
    EXPECT_EQ(Boxes(home, true), std::vector<std::string>{"Greetings"}) << home;
    EXPECT_EQ(seen.home.tabs, "0111");
    EXPECT_TRUE(Has(home, "value=\"Play Phrases\"")) << home;
    EXPECT_EQ(seen.tickAddress, "http://topic_placeholder.htm?src=home.htm&Index=2");
    EXPECT_EQ(Boxes(seen.homeTicked, true), (std::vector<std::string>{"Greetings", "Going places"}));
    EXPECT_EQ(seen.storedTopics, "0\r\n2\r\n");
    EXPECT_NE(seen.radioAddress, "(none)") << seen.homeTicked;

    // The Course tab: the settings page, its tab current; the course index lists the topics,
    // the link of "Colours" gives its first lesson page, whose Start shows the help slide over the
    // lesson page, then the lesson's frames, each a new page, spoken in both languages; Quit ends
    // the lesson and goes home.
    for (const char* button : {"Start", "Practise", "Course Index", "Later"})
        EXPECT_TRUE(Has(seen.settings.page, std::string("value=\"") + button + "\"")) << button;
    EXPECT_EQ(seen.settings.tabs, "1101");
    for (const char* topic : {"Greetings", "Colours", "Going places"})
        EXPECT_FALSE(LinkTo(seen.index, topic).empty()) << topic << "\n" << seen.index;
    EXPECT_EQ(seen.lessonLink,
              "http://coursehandler_placeholder.htm?Decision=Goto&Module=1001&TopicIndex=1&src=course.htm");
    EXPECT_TRUE(Has(seen.firstLesson, "<span>Topic 2:</span>")) << seen.firstLesson;
    EXPECT_TRUE(Has(seen.slide, "class=\"slide-up\"")) << seen.slide;
    ASSERT_TRUE(seen.probesFitted);
    // The whole explanation is there to read: its last line lies inside the slide.
    EXPECT_EQ(ProbeValue(seen.slideReport, "seen"), "1") << seen.slideReport;
    // Every frame opens where the reader left the one before: once the reader has scrolled, none
    // opens at the top.
    bool scrolled = false;
    for (const std::string& report : seen.frameReports)
    {
        if (ProbeValue(report, "scrolled") != "1")
            continue;
        scrolled = true;
        EXPECT_NE(ProbeValue(report, "y"), "0") << report;
        EXPECT_NE(ProbeValue(report, "most"), "0") << "the frame cannot be scrolled: " << report;
    }
    EXPECT_TRUE(scrolled);
    // The lesson shows and speaks its sentences as the course's filters write them.
    for (const Load& frame : seen.lessonFrames)
        EXPECT_FALSE(ShowsUnfiltered(frame.content)) << SeenText(frame.content);
    for (const Spoken& spoken : seen.lessonSpoken)
        EXPECT_FALSE(ShowsUnfiltered(spoken.text)) << spoken.text;
    // The topics ticked on the home page are the learner's still, course index or not: the
    // list a restart reads.
    EXPECT_EQ(seen.topicsAfterIndex, "0\r\n2\r\n");
    EXPECT_EQ(WithoutNuls(ReadBytes(walk.data + "/TopicsSelectedxSpanishEnglish1001.cfg")), "0\r\n2\r\n");
    ASSERT_GE(seen.frames.size(), 3u);
    for (size_t i = 1; i < seen.frames.size(); ++i)
        EXPECT_NE(seen.frames[i].content, seen.frames[i - 1].content) << Walk(seen.frames);
    EXPECT_TRUE(Has(seen.frames[0].content, "The words used in this topic:")) << seen.frames[0].content;
    ASSERT_GE(seen.lessonSpoken.size(), 2u);
    EXPECT_NE(seen.lessonSpoken[0].identifier, seen.lessonSpoken[1].identifier)
        << Describe(seen.lessonSpoken);
    EXPECT_EQ(seen.quitAddress, "http://coursehandler_placeholder.htm/?src=course.htm&Decision=Quit");
    EXPECT_TRUE(seen.lessonEnded);
    EXPECT_TRUE(IsHomePage(seen.homeAfterLesson));
    EXPECT_EQ(Boxes(seen.homeAfterLesson, true), (std::vector<std::string>{"Greetings", "Going places"}));

    // "Play Phrases", native first: the play page of the two topics; "Play" speaks the English,
    // then the Spanish, each in its own voice, and shows both as the subtitle.
    EXPECT_EQ(seen.playAddress,
              "http://play.htm/?src=home.htm&TranslationMode=Native+To+Learning&Decision=Play+Phrases");
    EXPECT_EQ(seen.playPage.tabs, "0000");
    const std::vector<std::string> playButtons = Buttons(seen.playPage.page);
    ASSERT_FALSE(playButtons.empty()) << seen.playPage.page;
    EXPECT_EQ(playButtons[0], "Play");
    EXPECT_TRUE(Has(seen.playPage.page, "Greetings")) << seen.playPage.page;
    EXPECT_TRUE(Has(seen.playPage.page, "Going places")) << seen.playPage.page;
    ASSERT_GE(seen.phrase.size(), 2u) << Describe(seen.phrase);
    ASSERT_EQ(seen.phrase.size() % 2, 0u) << Describe(seen.phrase);
    const Spoken& english = seen.phrase[seen.phrase.size() - 2];
    const Spoken& spanish = seen.phrase.back();
    EXPECT_NE(english.identifier, spanish.identifier) << Describe(seen.phrase);
    EXPECT_EQ(Shown(seen.heard, "English"), english.text) << seen.heard;
    EXPECT_EQ(AsSpoken(Shown(seen.heard, "Spanish")), spanish.text) << seen.heard;
    EXPECT_LT(seen.heard.find("\tEnglish: "), seen.heard.find("\tSpanish: ")) << seen.heard;
    EXPECT_TRUE(IsHomePage(seen.homeAfterStop));

    // More: its buttons, its tab current.
    EXPECT_EQ(Buttons(seen.more.page),
              (std::vector<std::string>{"Learn Another Language", "App Help", "FAQs", "Choose Voices",
                                        "Account Details", "Report Bad Translation"}))
        << seen.more.page;
    EXPECT_EQ(seen.more.tabs, "1110");
}

//==============================================================================
/** The translations requests the content server heard, by the language they asked for. */
std::vector<std::string> TranslationsAsked(ServerTest::LocalServer& server)
{
    std::vector<std::string> languages;
    for (const Server::ServerRequest& request : server.server.GetRequests())
        if (Has(request.uri, "/php/gettranslations.php"))
            languages.push_back(request.Field("Language"));
    return languages;
}

/** The texts a translated first-run page must not show: the English of its template or map. */
void CheckNoEnglish(const std::string& page)
{
    for (const char* english : {"Info and help at", "Which language would you like", "Welcome to Velnora",
                                "About you", "Terms of use", ">Continue</button>", "Your name"})
        EXPECT_FALSE(Has(page, english)) << english << "\n" << page;
}

/** The learning languages the content server's catalogues teach to speakers of native, by their
    English names, sorted. */
std::vector<std::string> CatalogueLanguagesFor(const std::string& native)
{
    std::vector<std::string> languages;
    std::error_code ignored;
    const std::string suffix = "_" + native + ".xml";
    for (const auto& entry :
         std::filesystem::directory_iterator(ServerTest::ContentFolder() + "/catalogue", ignored))
    {
        const std::string name = entry.path().filename().string();
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            languages.push_back(name.substr(0, name.size() - suffix.size()));
    }
    std::sort(languages.begin(), languages.end());
    return languages;
}

TEST(WholeRoadWindow, AGermanSpeakerIsNeverLedToAPairWithoutACourseAndSeesTheFirstRunInGerman)
{
    FreshWalk walk("velnora-whole-road-german");
    ASSERT_EQ(walk.SetUp(), "");

    // Spanish is taught to English speakers only: the German speaker who presses it is told so,
    // and goes on with a language the server does teach German speakers, when there is one.
    const std::vector<std::string> offered = CatalogueLanguagesFor("German");
    ASSERT_EQ(std::find(offered.begin(), offered.end(), "Spanish"), offered.end());
    const std::pair<const char*, const char*> germanLabels[] = {{"Dutch", "Niederl\xc3\xa4ndisch lernen"},
                                                                {"English", "Englisch lernen"},
                                                                {"French", "Franz\xc3\xb6sisch lernen"},
                                                                {"Italian", "Italienisch lernen"}};
    Speaker speaker = germanSpeaker;
    speaker.refused = "Spanisch lernen";
    speaker.learning = nullptr;
    std::string learning;
    for (const auto& [language, label] : germanLabels)
        if (speaker.learning == nullptr &&
            std::find(offered.begin(), offered.end(), language) != offered.end())
        {
            speaker.learning = label;
            learning = language;
        }

    FirstRun firstRun;

    const auto steps = [&](PageWalkApp& app)
    {
        if (speaker.learning != nullptr)
            ThenThroughTheFirstRun(app, speaker, firstRun);
        else
        {
            app.steps.Then("start-up and the window",
                           [&] { return app.IsStarted() && app.IsWindowShowing(); });
            ThenRefusedOnTheLearningPage(app, speaker, firstRun);
        }
    };
    const Ended ended = WalkToTheClose(walk, steps);
    const std::string& log = ended.log;
    SCOPED_TRACE("the error log:\n" + log);
    ASSERT_NO_FATAL_FAILURE(CheckClosed(ended));

    // The refusal, on the spot and in German: the learning page again, its note shown, the
    // pressed language disabled, the stage still the learning page's, no pair stored.
    const std::string& refusal = firstRun.refusal;
    EXPECT_TRUE(Has(refusal, "<div id=\"nocourse\">")) << refusal;
    EXPECT_TRUE(Has(refusal, "gibt es noch keinen Kurs f\xc3\xbcr diese Sprache")) << refusal;
    EXPECT_TRUE(Has(refusal, "disabled=\"disabled\" value=\"Spanisch lernen\"")) << refusal;
    EXPECT_EQ(firstRun.stageAtRefusal, "1");
    CheckNoEnglish(refusal);
    if (speaker.learning == nullptr)
    {
        EXPECT_NE(StoredEntry(walk.config, "Application", "Learning"), "Spanish");
        GTEST_SKIP() << "the content server teaches German speakers no language yet: the walk ends at the "
                        "refusal";
    }

    CheckFirstRun(firstRun, speaker);
    for (const std::string* page :
         {&firstRun.learning, &firstRun.title, &firstRun.personal, &firstRun.terms, &firstRun.start})
        CheckNoEnglish(*page);
    EXPECT_EQ(StoredEntry(walk.config, "Application", "Native"), "German");
    EXPECT_EQ(StoredEntry(walk.config, "Application", "Learning"), learning);

    // The translations came from the server once, at the title step: none before the title page
    // was left, the server's two files in the data folder by the personal page.
    EXPECT_EQ(TranslationsAsked(*walk.server), std::vector<std::string>{"German"});
    EXPECT_EQ(firstRun.resStringsAtTitle, "");
    EXPECT_EQ(firstRun.resStringsAtPersonal, "German.txt\nGerman_html.txt\n");
    const std::string shipped = ServerTest::ContentFolder() + "/translations/German/ResStrings/";
    // They arrive as the bundle writes text files: Windows line ends and a closing NUL.
    const auto lines = [](std::string text)
    {
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return WithoutNuls(text);
    };
    for (const char* file : {"German.txt", "German_html.txt"})
        EXPECT_EQ(lines(ReadBytes(walk.data + "/ResStrings/" + file)), lines(ReadBytes(shipped + file)))
            << file;

    // The personal page's countries: every one, by its German name from those files, in the
    // order of their code units (so the names that begin with a letter beyond ASCII come last).
    const std::vector<Option> countries = Options(firstRun.personal, "Country");
    ASSERT_EQ(countries.size(), 248u);
    EXPECT_EQ(CountryText(countries, "DE"), "Deutschland");
    EXPECT_EQ(CountryText(countries, "ES"), "Spanien");
    EXPECT_EQ(CountryText(countries, "AT"), "\xc3\x96sterreich");
    EXPECT_EQ(CountryText(countries, "EG"), "\xc3\x84gypten");
    for (size_t i = 1; i < countries.size(); ++i)
        EXPECT_LT(countries[i - 1].text, countries[i].text) << i;
    EXPECT_EQ(countries.front().text.compare(0, 1, "A"), 0) << countries.front().text;
    EXPECT_EQ(static_cast<unsigned char>(countries.back().text[0]) >= 0x80, true) << countries.back().text;
}

//==============================================================================
struct SpanishHome
{
    ShownPage home;
};

TEST(WholeRoadWindow, ASpanishSpeakerChoosesEnglishAndReachesTheHomePageOfThatCourseInSpanish)
{
    FreshWalk walk("velnora-whole-road-spanish");
    ASSERT_EQ(walk.SetUp(), "");
    const CourseVoices voices = FindCourseVoices();
    ASSERT_EQ(voices.failure, "");
    FirstStart start;

    FirstRun firstRun;
    SpanishHome seen;

    const auto steps = [&](PageWalkApp& app)
    {
        ThenThroughTheFirstRun(app, spanishSpeaker, firstRun);
        ThenFromStartToHome(app, walk.config,
                            {{"English", voices.englishVoice}, {"Spanish", voices.spanishVoice}}, start);
        app.ThenNewPage(
            "the home page", IsHomePage, [&] { seen.home = app.Current(); },
            [&] { return app.EnabledTabs() == "0111"; });
    };
    const Ended ended = WalkToTheClose(walk, steps);
    const std::string& log = ended.log;
    SCOPED_TRACE("the error log:\n" + log);
    ASSERT_NO_FATAL_FAILURE(CheckClosed(ended));
    CheckFirstRun(firstRun, spanishSpeaker);
    for (const std::string* page :
         {&firstRun.learning, &firstRun.title, &firstRun.personal, &firstRun.terms, &firstRun.start})
        CheckNoEnglish(*page);
    EXPECT_EQ(CountryText(Options(firstRun.personal, "Country"), "ES"), "Espa\xc3\xb1"
                                                                        "a");
    EXPECT_EQ(TranslationsAsked(*walk.server), std::vector<std::string>{"Spanish"});

    // The normal start kept the pair: a Spanish speaker learning English.
    EXPECT_EQ(StoredEntry(walk.config, "Application", "Native"), "Spanish");
    EXPECT_EQ(StoredEntry(walk.config, "Application", "Learning"), "English");
    for (const char* fault : {"No catalogue for the language pair", "The catalogue lists no",
                              "The catalogue does not list", "No loaded module", "The home page failed"})
        EXPECT_FALSE(Has(log, fault)) << fault;

    // The first Start in Spanish: the box asking for the voices, the voice pages, the
    // application help left by its last button.
    EXPECT_TRUE(
        Has(start.voicesAsked, "Elige una voz para el ingl\xc3\xa9s. Elige una voz para el espa\xc3\xb1ol."))
        << start.voicesAsked;
    EXPECT_EQ(HiddenValue(start.firstVoicePage, "language"), "English") << start.firstVoicePage;
    EXPECT_TRUE(Has(start.firstVoicePage, "<h1>Elige una voz</h1>")) << start.firstVoicePage;
    EXPECT_EQ(HiddenValue(start.secondVoicePage, "language"), "Spanish") << start.secondVoicePage;
    // Ana gave Spain as her country: the Spanish voice offered first is Spain's; the English
    // voices of one country are told apart by their variants, in Spanish.
    EXPECT_TRUE(Has(start.secondVoicePage, "<option value=\"Spain,Spanish (Spain)\" selected>"))
        << start.secondVoicePage;
    EXPECT_TRUE(Has(start.secondVoicePage, ">Espa\xc3\xb1ol (Espa\xc3\xb1"
                                           "a)</option>"))
        << start.secondVoicePage;
    EXPECT_TRUE(Has(start.firstVoicePage, ">Ingl\xc3\xa9s (Reino Unido, Escocia)</option>"))
        << start.firstVoicePage;
    ASSERT_EQ(start.voicesSent.size(), 2u);
    EXPECT_TRUE(Has(start.voicesSent[1], "&Decision=Terminar+elecci%C3%B3n")) << start.voicesSent[1];
    EXPECT_EQ(StoredEntry(walk.config, "Application", "EnglishVoice"), voices.englishVoice);
    EXPECT_EQ(StoredEntry(walk.config, "Application", "SpanishVoice"), voices.spanishVoice);
    EXPECT_TRUE(Has(start.leaveAddress, "Decision=Salir+de+la+ayuda")) << start.appHelp.page;
    CheckNoEnglish(start.appHelp.page);
    // The voices by their language and region in Spanish, the engine's English names left out;
    // each page says whose voices it lists.
    for (const std::string* page : {&start.firstVoicePage, &start.secondVoicePage})
    {
        CheckNoEnglish(*page);
        for (const char* english : {"english", "spanish", "great britain", "latin america", "(spain)"})
            EXPECT_FALSE(Has(SeenText(*page), english)) << english << "\n" << SeenText(*page);
    }
    EXPECT_TRUE(Has(start.firstVoicePage, "<h2 id=\"voice-language\">Voces en ingl\xc3\xa9s</h2>"))
        << start.firstVoicePage;

    // The home page of the English_Spanish course: the catalogue's Spanish titles, English named
    // in Spanish as the language learnt, the buttons in Spanish, no English title left.
    const std::string& home = seen.home.page;
    // The level is titled like its grade: named once.
    EXPECT_TRUE(Has(home, "<h3>Principiantes, nivel 1</h3>")) << home;
    EXPECT_TRUE(Has(home, "1-1: Primeros pasos&nbsp;")) << home;
    const std::vector<std::string> topics = Boxes(home, false);
    for (const char* topic : {"Saludos", "Colores", "Lugares", "En el mercado", "Decir lo que quieres"})
        EXPECT_NE(std::find(topics.begin(), topics.end(), topic), topics.end()) << topic << "\n" << home;
    EXPECT_EQ(Boxes(home, true), std::vector<std::string>{"Saludos"}) << home;
    for (const char* english : {"First steps", "Greetings", "Going places", "Beginners", "Play Phrases"})
        EXPECT_FALSE(Has(home, english)) << english << "\n" << home;
    EXPECT_TRUE(Has(home, "Ingl\xc3\xa9s => Espa\xc3\xb1ol")) << home;
    CheckNoEnglish(home);
    EXPECT_TRUE(Has(home, "Reproducir frases")) << home;
    EXPECT_EQ(seen.home.tabs, "0111");
}

//==============================================================================
// The other courses: German learnt by an English speaker, English by a French speaker, and the
// switch between the five courses an English speaker can have.

/** The name ("Region,Voice") and identifier of the engine's first voice for a language. */
struct EngineVoice
{
    std::string name;
    std::string identifier;
};

EngineVoice FirstVoice(const wchar_t* language)
{
    const TTSImpInterface::VoiceList voices = TTS::GetVoiceList(language);
    if (voices.GetCount() == 0)
        return {};
    return {voices[0].GetVoiceName().ToStdString(), voices[0].identifier.ToStdString()};
}

/** The words of a text, lower-cased and without the marks around them. */
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : text + " ")
    {
        if (c == ' ' || c == '.' || c == ',' || c == '!' || c == '?' || c == ':')
        {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        }
        else
            word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return words;
}

const Speaker englishSpeakerOfGerman = {"English",
                                        "Learn German",
                                        englishSpeaker.learningHeading,
                                        englishSpeaker.titleHeading,
                                        englishSpeaker.personalHeading,
                                        englishSpeaker.termsHeading,
                                        englishSpeaker.footer,
                                        englishSpeaker.continueLabel};

const Speaker frenchSpeaker = {"Fran\xc3\xa7"
                               "ais",
                               "Anglais",
                               "<h1>Quelle langue voulez-vous apprendre ?</h1>",
                               "<h1>Bienvenue dans Velnora</h1>",
                               "<h1>\xc3\x80 propos de vous</h1>",
                               "<h1>Conditions d'utilisation</h1>",
                               "Infos et aide sur : www.velnora.example",
                               ">Continuer</button>"};

struct GermanLesson
{
    ShownPage home;
    std::string index;
    size_t spokenAtLesson = 0;
    std::vector<Load> frames;
    std::vector<Spoken> lessonSpoken;
};

TEST(WholeRoadWindow, AnEnglishSpeakerChoosesGermanAndHearsALessonOfTheGermanCourse)
{
    FreshWalk walk("velnora-whole-road-german-course");
    ASSERT_EQ(walk.SetUp(), "");
    const EngineVoice german = FirstVoice(L"German");
    const EngineVoice english = FirstVoice(L"English");
    ASSERT_FALSE(german.name.empty()) << "no German voice installed";
    ASSERT_FALSE(english.name.empty()) << "no English voice installed";
    FirstStart start;

    FirstRun firstRun;
    GermanLesson seen;

    const auto steps = [&](PageWalkApp& app)
    {
        ThenThroughTheFirstRun(app, englishSpeakerOfGerman, firstRun);
        ThenFromStartToHome(app, walk.config, {{"German", german.name}, {"English", english.name}}, start);
        app.ThenNewPage(
            "the home page", IsHomePage,
            [&]
            {
                seen.home = app.Current();
                app.MarkPages();
                ClickTab(courseButton);
            },
            [&] { return app.EnabledTabs() == "0111"; });
        app.ThenNewPage("the course settings page", IsSettingsPage,
                        [&]
                        {
                            const std::string alarm =
                                Attribute(InputTag(app.LastPage(), "AlarmTime"), "value");
                            app.Send({{"Minutes", "15"}, {"AlarmTime", alarm}, {"Decision", "Course Index"}});
                        });
        app.ThenNewPage("the course index", IsCourseIndex,
                        [&]
                        {
                            seen.index = app.LastPage();
                            app.GoTo(LinkTo(seen.index, "Colours"));
                        });
        app.ThenNewPage("the first lesson page", IsFirstLessonPage,
                        [&] {
                            app.Send({{"Decision", "Start"}});
                        });
        app.ThenNewPage("the lesson's help slide", IsHelpSlide,
                        [&]
                        {
                            seen.spokenAtLesson = NullAudioSink::GetRecords().size();
                            app.Send({{"Decision", "Continue"}});
                        });
        app.steps.Then(
            "the lesson's first frames, spoken in both voices",
            [&]
            {
                const std::vector<Spoken> spoken = SpokenSince(seen.spokenAtLesson);
                const auto in = [&spoken](const std::string& identifier)
                {
                    return std::any_of(spoken.begin(), spoken.end(),
                                       [&](const Spoken& s) { return s.identifier == identifier; });
                };
                return Frames(app.NewPages()).size() >= 3 && in(german.identifier) &&
                       in(english.identifier) && app.LastPageLoaded();
            },
            [&]
            {
                seen.frames = Frames(app.NewPages());
                seen.lessonSpoken = SpokenSince(seen.spokenAtLesson);
                app.MarkPages();
                app.Send({{"Decision", "Quit"}});
            });
        app.ThenNewPage(
            "home after the lesson", IsHomePage, [] {}, [&] { return app.EnabledTabs() == "0111"; });
    };
    const Ended ended = WalkToTheClose(walk, steps);
    const std::string& log = ended.log;
    SCOPED_TRACE("the error log:\n" + log);
    ASSERT_NO_FATAL_FAILURE(CheckClosed(ended)) << "spoken:" << Describe(SpokenSince(0));
    CheckFirstRun(firstRun, englishSpeakerOfGerman);
    EXPECT_EQ(StoredEntry(walk.config, "Application", "Native"), "English");
    EXPECT_EQ(StoredEntry(walk.config, "Application", "Learning"), "German");
    EXPECT_EQ(StoredEntry(walk.config, "Application", "GermanVoice"), german.name);
    EXPECT_EQ(StoredEntry(walk.config, "Application", "EnglishVoice"), english.name);
    for (const char* fault :
         {"No catalogue for the language pair", "The home page failed", "No loaded module",
          "the topic generated no sentence", "Unable to find keyed item"})
        EXPECT_FALSE(Has(log, fault)) << fault;

    // The first Start asked for the German voice first.
    EXPECT_TRUE(Has(start.voicesAsked, "Please select a speaking voice for German")) << start.voicesAsked;
    EXPECT_EQ(HiddenValue(start.firstVoicePage, "language"), "German") << start.firstVoicePage;
    EXPECT_TRUE(Has(start.firstVoicePage, "<option value=\"" + german.name + "\"")) << start.firstVoicePage;

    // Home: the German course's first module and its topics, in English.
    const std::string& home = seen.home.page;
    EXPECT_TRUE(Has(home, "<p id=\"subtitle-text\">German")) << home;
    EXPECT_TRUE(Has(home, "1-1: First steps")) << home;
    EXPECT_EQ(Boxes(home, false),
              (std::vector<std::string>{"Greetings", "Colours", "Going places", "At the market",
                                        "Saying what you want", "Practise All"}))
        << home;
    for (const char* topic : {"Greetings", "Colours", "Going places", "At the market"})
        EXPECT_FALSE(LinkTo(seen.index, topic).empty()) << topic << "\n" << seen.index;

    // The lesson of "Colours": its frames, each a new page, and what was heard in the German
    // voice is German of the topic, what was heard in the English voice English.
    ASSERT_GE(seen.frames.size(), 3u);
    const std::set<std::string> germanWords = {
        "ich",   "habe",   "du",     "hast",  "er",        "hat",      "einen",     "eine",
        "ein",   "roten",  "rote",   "rotes", "schwarzen", "schwarze", "schwarzes", "weißen",
        "weiße", "weißes", "grünen", "grüne", "grünes",    "blauen",   "blaue",     "blaues",
        "rosa",  "stuhl",  "tasche", "buch",  "auto",      "farben"};
    int germanHeard = 0;
    for (const Spoken& spoken : seen.lessonSpoken)
    {
        if (spoken.identifier != german.identifier)
            continue;
        ++germanHeard;
        for (const std::string& word : Words(spoken.text))
            EXPECT_EQ(germanWords.count(word), 1u) << word << " in \"" << spoken.text << "\"";
    }
    EXPECT_GT(germanHeard, 0) << Describe(seen.lessonSpoken);
}

struct FrenchHome
{
    bool helpProbeFitted = false;
    std::vector<std::string> helpReports;
    ShownPage home;
};

TEST(WholeRoadWindow, AFrenchSpeakerChoosesEnglishAndReachesTheHomePageOfThatCourseInFrench)
{
    FreshWalk walk("velnora-whole-road-french");
    ASSERT_EQ(walk.SetUp(), "");
    const EngineVoice french = FirstVoice(L"French");
    const EngineVoice english = FirstVoice(L"English");
    ASSERT_FALSE(french.name.empty()) << "no French voice installed";
    ASSERT_FALSE(english.name.empty()) << "no English voice installed";
    FirstStart start;

    FirstRun firstRun;
    FrenchHome seen;

    const auto steps = [&](PageWalkApp& app)
    {
        ThenThroughTheFirstRun(app, frenchSpeaker, firstRun);
        app.steps.Then(
            "the help's probe fitted", [] { return true; },
            [&] { seen.helpProbeFitted = FitProbe("help_French.htm", LineProbe("help")); });
        ThenFromStartToHome(app, walk.config, {{"English", english.name}, {"French", french.name}}, start,
                            true);
        app.ThenNewPage(
            "the home page", IsHomePage,
            [&]
            {
                seen.home = app.Current();
                seen.helpReports = LineReports(app.Probes(), "help");
            },
            [&] { return app.EnabledTabs() == "0111"; });
    };
    const Ended ended = WalkToTheClose(walk, steps);
    const std::string& log = ended.log;
    SCOPED_TRACE("the error log:\n" + log);
    ASSERT_NO_FATAL_FAILURE(CheckClosed(ended));
    CheckFirstRun(firstRun, frenchSpeaker);
    for (const std::string* page :
         {&firstRun.learning, &firstRun.title, &firstRun.personal, &firstRun.terms, &firstRun.start})
        CheckNoEnglish(*page);
    EXPECT_EQ(TranslationsAsked(*walk.server), std::vector<std::string>{"French"});
    EXPECT_EQ(StoredEntry(walk.config, "Application", "Native"), "French");
    EXPECT_EQ(StoredEntry(walk.config, "Application", "Learning"), "English");
    for (const char* fault : {"No catalogue for the language pair", "The catalogue lists no",
                              "The catalogue does not list", "No loaded module", "The home page failed"})
        EXPECT_FALSE(Has(log, fault)) << fault;

    // The first Start in French: the box asking for the voices, English first.
    EXPECT_TRUE(Has(start.voicesAsked, "Veuillez choisir une voix pour")) << start.voicesAsked;
    EXPECT_EQ(HiddenValue(start.firstVoicePage, "language"), "English") << start.firstVoicePage;
    EXPECT_TRUE(Has(start.firstVoicePage, "<h1>Choisissez une voix</h1>")) << start.firstVoicePage;
    EXPECT_EQ(HiddenValue(start.secondVoicePage, "language"), "French") << start.secondVoicePage;
    EXPECT_TRUE(Has(start.secondVoicePage, "<option value=\"" + french.name + "\"")) << start.secondVoicePage;
    EXPECT_EQ(StoredEntry(walk.config, "Application", "EnglishVoice"), english.name);
    EXPECT_EQ(StoredEntry(walk.config, "Application", "FrenchVoice"), french.name);
    CheckNoEnglish(start.appHelp.page);
    ASSERT_TRUE(seen.helpProbeFitted);
    ASSERT_FALSE(seen.helpReports.empty()) << "the application help reported nothing";
    for (const std::string& report : seen.helpReports)
        CheckLaidOutLines(report);

    // The home page of the English_French course: the catalogue's French titles, English named
    // in French as the language learnt, the buttons in French, no English title left.
    const std::string& home = seen.home.page;
    // The level is titled as its grade is named: once.
    EXPECT_TRUE(Has(home, "<h3>D\xc3\xa9"
                          "butants, niveau 1</h3>"))
        << home;
    EXPECT_TRUE(Has(home, "1-1: Premiers pas&nbsp;")) << home;
    const std::vector<std::string> topics = Boxes(home, false);
    for (const char* topic :
         {"Salutations", "Couleurs", "En ville", "Au march\xc3\xa9", "Dire ce que l&#39;on veut"})
        EXPECT_NE(std::find(topics.begin(), topics.end(), topic), topics.end()) << topic << "\n" << home;
    EXPECT_EQ(Boxes(home, true), std::vector<std::string>{"Salutations"}) << home;
    for (const char* englishText : {"First steps", "Greetings", "Going places", "Beginners", "Play Phrases"})
        EXPECT_FALSE(Has(home, englishText)) << englishText << "\n" << home;
    EXPECT_TRUE(Has(home, "nglais")) << home;
    EXPECT_TRUE(Has(home, "\xc3\x89"
                          "couter les phrases"))
        << home;
    EXPECT_EQ(seen.home.tabs, "0111");
}

struct Switching
{
    ShownPage more;
    std::string switchPage;
    ShownPage home;
};

TEST(WholeRoadWindow, AnEnglishSpeakersMorePageSwitchesBetweenTheFiveCoursesFromEnglish)
{
    FreshWalk walk("velnora-whole-road-switch");
    ASSERT_EQ(walk.SetUp(), "");
    const CourseVoices voices = FindCourseVoices();
    ASSERT_EQ(voices.failure, "");
    StoreFinishedFirstRun(walk.config, voices);
    Store(walk.config, "Application", "JustInstalled", "no");

    // Every course taught from English downloaded before, and a voice chosen for each language,
    // as an English speaker who took all five leaves them.
    Server::ContentLibrary library;
    ASSERT_EQ(library.Load(ServerTest::ContentFolder()), "");
    const std::vector<std::string> offered = {"Dutch", "French", "German", "Italian", "Spanish"};
    std::filesystem::create_directories(walk.data + "/Downloads");
    for (const std::string& language : offered)
    {
        const std::vector<Server::PackedFile>& files = library.GetCourseFiles(language, "English");
        ASSERT_FALSE(files.empty()) << language;
        for (const Server::PackedFile& file : files)
            WriteBytes(walk.data + "/Downloads/" + file.fileName, file.data);
        const EngineVoice voice = FirstVoice(String(language.c_str()).CStr());
        ASSERT_FALSE(voice.name.empty()) << "no " << language << " voice installed";
        if (language != "Spanish")
            Store(walk.config, "Application", language + "Voice", voice.name);
    }

    Switching seen;

    const auto steps = [&](PageWalkApp& app)
    {
        app.steps.Then("start-up and the window", [&] { return app.IsStarted() && app.IsWindowShowing(); });
        app.steps.Then(
            "the start page", [&] { return app.Showing("startlearning.htm"); },
            [&] {
                app.Send({{"Decision", "Start"}});
            });
        app.ThenNewPage(
            "the home page of the Spanish course", IsHomePage,
            [&]
            {
                app.MarkPages();
                ClickTab(moreButton);
            },
            [&] { return app.EnabledTabs() == "0111"; });
        app.ThenNewPage("the More page", IsMorePage,
                        [&]
                        {
                            seen.more = app.Current();
                            app.Send({{"Decision", "Switch Languages"}});
                        });
        app.ThenNewPage(
            "the language-switch page",
            [](const std::string& page) { return Has(page, "name=\"languages\""); },
            [&]
            {
                seen.switchPage = app.LastPage();
                app.Send({{"languages", "German_English"}, {"Decision", "Switch"}});
            });
        app.ThenNewPage(
            "the home page of the German course",
            [](const std::string& page)
            { return IsHomePage(page) && Has(page, "<p id=\"subtitle-text\">German"); },
            [&] { seen.home = app.Current(); });
    };
    const Ended ended = WalkToTheClose(walk, steps);
    const std::string& log = ended.log;
    SCOPED_TRACE("the error log:\n" + log);
    ASSERT_NO_FATAL_FAILURE(CheckClosed(ended));

    // The More page offers the switch, and the switch page each of the five courses, the one in
    // use chosen.
    EXPECT_EQ(Buttons(seen.more.page).front(), "Switch Languages") << seen.more.page;
    const std::vector<Option> options = Options(seen.switchPage, "languages");
    std::vector<std::string> values;
    for (const Option& option : options)
        values.push_back(option.value);
    EXPECT_EQ(values, (std::vector<std::string>{"Dutch_English", "French_English", "German_English",
                                                "Italian_English", "Spanish_English"}))
        << seen.switchPage;
    for (const Option& option : options)
        EXPECT_EQ(option.text,
                  option.value.substr(0, option.value.find('_')) + " for people who speak English");
    EXPECT_TRUE(Has(seen.switchPage, "<option value=\"Spanish_English\" selected>")) << seen.switchPage;

    // Switched: the German course's home page.
    EXPECT_EQ(StoredEntry(walk.config, "Application", "Learning"), "German");
    EXPECT_EQ(StoredEntry(walk.config, "Application", "Native"), "English");
    EXPECT_TRUE(Has(seen.home.page, "1-1: First steps")) << seen.home.page;
    EXPECT_EQ(Boxes(seen.home.page, true), std::vector<std::string>{"Greetings"}) << seen.home.page;
}

} // namespace

} // namespace WholeRoadWindowTestCases
