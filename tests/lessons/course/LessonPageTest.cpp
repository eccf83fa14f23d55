// The lesson page builder over the modules of tests/data/lessons/page/: the recorded frames of a
// small topic, the sentence selection, the dictionaries and fixed words, the page edits, and a
// rebuild while the old lesson's animation is still running.

#include "core/log/ErrorLog.h"
#include "core/util/Random.h"
#include "course/model/ChoiceElement.h"
#include "course/verbs/VerbPair.h"
#include "lessons/animation/AnimationSequence.h"
#include "tests/lessons/animation/AnimationTestSupport.h"
#include "tests/lessons/course/LessonWordsSupport.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace LessonPageTestCases
{

namespace
{

using CourseTest::FakeCourseHost;
using Tesk::String;

/** The recording side of a headless application that can claim full-screen mode. */
class ScreenImp : public FormTest::RecordingImp
{
public:
    bool IsFullScreen() override { return fullScreen; }
    std::atomic<bool> fullScreen{false};
};

/** The recording animation host, whose first native-language question of an armed run blocks its
    task (outside the sequence's lock) until released. */
class GatedHost : public AnimationTest::RecordingHost
{
public:
    String GetNativeLanguage() override
    {
        std::unique_lock<std::mutex> hold(gateMutex);
        if (armed)
        {
            armed = false;
            blocked = true;
            gateChanged.notify_all();
            gateChanged.wait(hold, [this] { return released; });
        }
        return L"English";
    }
    void Arm()
    {
        std::lock_guard<std::mutex> hold(gateMutex);
        armed = true;
        released = false;
        blocked = false;
    }
    bool WaitBlocked()
    {
        std::unique_lock<std::mutex> hold(gateMutex);
        return gateChanged.wait_for(hold, Tesk::Testing::Patience(), [this] { return blocked; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> hold(gateMutex);
        released = true;
        gateChanged.notify_all();
    }

private:
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool armed = false;
    bool blocked = false;
    bool released = true;
};

std::string Division(const String& page, const char* id)
{
    const std::string text = page.ToStdString();
    const std::size_t at = text.find(std::string("<div id=\"") + id + "\"");
    if (at == std::string::npos)
        return "(none)";
    const std::size_t open = text.find('>', at) + 1;
    return text.substr(open, text.find("</div>", open) - open);
}

/** One line per frame: kind, pause, the title when it changed, and what it speaks. */
std::vector<std::string> Describe(const AnimationSequence& sequence)
{
    std::vector<std::string> lines;
    std::string title;
    for (std::uint64_t i = 0; i < sequence.GetFrameCount(); ++i)
    {
        const AnimationFrame* frame = sequence.GetFrame(i);
        std::string line = "frame";
        if (dynamic_cast<const SkipFrame*>(frame) != nullptr)
            line = "skip";
        else if (dynamic_cast<const PauseFrame*>(frame) != nullptr)
            line = "pause";
        else if (dynamic_cast<const ConversationFrame*>(frame) != nullptr)
            line = "conversation";
        line += " " + std::to_string(frame->pauseAfterMs);
        const std::string now = Division(frame->pageText, "fixed-title");
        if (now != title && now != "(none)")
            line += " [" + now + "]";
        title = now;
        if (!frame->spokenText.IsEmpty() && frame->muteText.IsEmpty())
            line += " " + frame->spokenText.ToStdString() + "/" + frame->spokenLanguage.ToStdString();
        lines.push_back(line);
    }
    return lines;
}

class LessonPageTest : public CourseTest::LessonWordsTest
{
protected:
    void SetUp() override
    {
        FormTest::DataFolder();
        imp = new ScreenImp();
        app = std::make_unique<FormTest::TestApplication>(imp);
        ASSERT_TRUE(app->DoInitialise());
        ASSERT_EQ(Compile("page/spanish.txt", spanish), "(no error)");
        ASSERT_EQ(Compile("page/german.txt", german), "(no error)");
        host.lessonPageTail = String(
            FormTest::ReadBytes(std::string(VELNORA_TEST_DATA) + "/lessons/page/lesson_page.htm").c_str());
        ASSERT_FALSE(host.lessonPageTail.IsEmpty());
    }

    void TearDown() override { app.reset(); }

    static std::string Compile(const char* name, Tesk::Module& module)
    {
        const std::string path = std::string(VELNORA_TEST_DATA "/lessons/") + name;
        Tesk::ScriptParser parser;
        return Tesk::Testing::ErrorText(parser.ParseScript(String(path.c_str()), &module));
    }

    /** Builds the lesson of topicIndex (0-based); German is the native language with
        separateNative. */
    const AnimationSequence& Build(int topicIndex, bool separateNative = false)
    {
        host.native = separateNative ? L"German" : L"English";
        Select(topicIndex, separateNative);
        course.ShowLessonPage();
        EXPECT_NE(course.GetAnimation(), nullptr);
        return *course.GetAnimation();
    }

    /** The sentences spoken in the learning language by the two practice sections, in order:
        the first practice's questions, then the second practice's answers. */
    static std::vector<std::string> Practised(const AnimationSequence& sequence)
    {
        std::vector<std::string> said;
        bool practice = false;
        for (std::uint64_t i = 0; i < sequence.GetFrameCount(); ++i)
        {
            const AnimationFrame* frame = sequence.GetFrame(i);
            const std::string title = Division(frame->pageText, "fixed-title");
            practice = title.find("Now try to translate") != std::string::npos;
            if (practice && dynamic_cast<const PauseFrame*>(frame) == nullptr && !frame->spokenText.IsEmpty())
                said.push_back(frame->spokenText.ToStdString());
        }
        return said;
    }

    ScreenImp* imp = nullptr; // owned by the application
    std::unique_ptr<FormTest::TestApplication> app;
};

//==============================================================================
TEST_F(LessonPageTest, SamplingTakesEachPairAtMostOnceAndAtMostEight)
{
    struct Case
    {
        int count;
        const char* order;
    } const cases[] = {
        {0, ""},
        {1, "0 "},
        {5, "0 2 4 1 3 "},
        {8, "0 2 4 6 1 3 5 7 "},
        {9, "0 2 4 6 8 1 3 5 "},
        {16, "0 2 4 6 8 10 12 14 "},
        {24, "0 3 6 9 12 15 18 21 "},
    };
    for (const Case& c : cases)
    {
        CourseManager::WordPairList pairs;
        for (int i = 0; i < c.count; ++i)
            pairs.Add(CourseManager::WordPair(String(std::to_string(i).c_str()), String(L"n")));
        CourseManager::SampleSentencePairs(pairs);
        std::string order;
        for (std::uint64_t i = 0; i < pairs.GetCount(); ++i)
            order += pairs[i].first.ToStdString() + " ";
        EXPECT_EQ(order, c.order) << c.count << " pairs";
    }
}

/** The section headings in frame order, each as its colour and text. */
std::vector<std::string> Headings(const AnimationSequence& sequence)
{
    std::vector<std::string> headings;
    for (const std::string& line : Describe(sequence))
    {
        const std::size_t at = line.find("[<h3 style=\"color:");
        if (at == std::string::npos)
            continue;
        const std::string colour = line.substr(at + 18, 7);
        const std::size_t text = line.find(">", at + 18) + 1;
        headings.push_back((colour == "#B8000F" ? "red " : "blue ") +
                           line.substr(text, line.find(":</h3>") - text));
    }
    return headings;
}

TEST_F(LessonPageTest, ATopicWithoutVariantsRecordsHeadingsSkipFramesAndTheClosingFrames)
{
    const AnimationSequence& sequence = Build(3);
    const std::vector<std::string> golden = {
        "frame 1200 [<h3 style=\"color:#B8000F;\">The words used in this topic:</h3>]",
        "skip 0",
        "frame 1200 [<h3 style=\"color:#0050C0;\">Making sentences from words:</h3>]",
        "skip 0",
        "frame 1200 [<h3 style=\"color:#B8000F;\">Now try to translate:</h3>]",
        "skip 0",
        "frame 1200 [<h3 style=\"color:#0050C0;\">Native language words used:</h3>]",
        "skip 0",
        "frame 1200 [<h3 style=\"color:#B8000F;\">Making sentences from words:</h3>]",
        "skip 0",
        "frame 1200 [<h3 style=\"color:#0050C0;\">Now try to translate:</h3>]",
        "skip 0",
        "frame 0 [<h3 style=\"color:#B8000F;\">Try random phrases in Velnora:</h3>]",
        "pause 0",
        "conversation 0",
    };
    EXPECT_EQ(Describe(sequence), golden);
    EXPECT_EQ(Dump(course.GetLearningToNativeWords()), "");
    EXPECT_EQ(Dump(course.GetNativeToLearningWords()), "");
    EXPECT_EQ(sequence.speakingRate, course.GetLessonRate());
}

TEST_F(LessonPageTest, ASmallTopicRecordsEverySectionInAlternatingColours)
{
    const AnimationSequence& sequence = Build(0);
    const std::vector<std::string> headings = {
        "red The words used in this topic", "blue Making sentences from words",
        "red Words used in every sentence", "blue Now try to translate",
        "red Native language words used",   "blue Making sentences from words",
        "red Now try to translate",         "blue Try random phrases in Velnora",
    };
    EXPECT_EQ(Headings(sequence), headings);
    const std::vector<std::string> lines = Describe(sequence);
    // Three variants, sampled 0, 2, 1: the first half explains and asks 0 and 2, the second 1.
    EXPECT_EQ(Practised(sequence),
              (std::vector<std::string>{"¿El azul lo?", "¿El rojo lo?", "¿El verde lo?"}));
    // The fixed words el and la, spoken with their translation; lo ("the") and the marks are not.
    const auto fixed =
        std::find(lines.begin(), lines.end(),
                  "frame 1200 [<h3 style=\"color:#B8000F;\">Words used in every sentence:</h3>]");
    ASSERT_NE(fixed, lines.end());
    EXPECT_EQ(std::vector<std::string>(fixed + 1, fixed + 9),
              (std::vector<std::string>{"frame 150 el/Spanish", "frame 150 the one/English", "frame 200",
                                        "frame 150 la/Spanish", "frame 150 the one/English", "frame 200",
                                        "frame 0", "frame 2000"}));
    // The closing frames end the lesson: a pause, then the course help.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 2], "pause 0");
    EXPECT_EQ(lines.back(), "conversation 0");
}

TEST_F(LessonPageTest, MarksNeverReachTheDictionaries)
{
    Build(0);
    EXPECT_EQ(Dump(course.GetLearningToNativeWords()),
              "azul=blue;el=the one;la=the one;lo=the;rojo=red;verde=green;");
    EXPECT_EQ(Dump(course.GetNativeToLearningWords()),
              "blue=azul;green=verde;red=rojo;the=lo;the one=el+la;");
}

TEST_F(LessonPageTest, TheOptionLimitRisesUntilTheListingStopsGrowing)
{
    // Two options: two pairs at limit 2 and again at 3. Five: the limit climbs to 6.
    EXPECT_EQ(Practised(Build(1)), (std::vector<std::string>{"mar", "sol"}));
    const std::vector<std::string> five = Practised(Build(2));
    EXPECT_EQ(five.size(), 5u);
    EXPECT_EQ(std::set<std::string>(five.begin(), five.end()).size(), 5u) << "each sentence once";
}

TEST_F(LessonPageTest, ASeparateNativeModuleDropsUnmatchedVariantsAndUsesEachNativeSentenceOnce)
{
    const AnimationSequence& sequence = Build(1, true);
    // "sea" has no German sentence; "sun" gets the first of its two.
    EXPECT_EQ(Practised(sequence), (std::vector<std::string>{"sol"}));
    // The practice's answer row shows the native sentence of the one pair left.
    std::string answers;
    for (std::uint64_t i = 0; i < sequence.GetFrameCount(); ++i)
    {
        const String& page = sequence.GetFrame(i)->pageText;
        if (Division(page, "fixed-title").find("Now try to translate") != std::string::npos)
            answers += Division(page, "native-words");
    }
    EXPECT_NE(answers.find("Sonne"), std::string::npos) << answers;
    EXPECT_EQ(answers.find("Sonnenschein"), std::string::npos);
}

TEST_F(LessonPageTest, ANativeModuleWithoutTheTopicEntersNoWordsAndNoSentences)
{
    // Its second texts are not in the native language: nothing may pass for a translation.
    Tesk::Module topicless(nullptr, 1);
    host.native = L"German";
    host.provided[1] = {&spanish, &topicless};
    course.GoToLesson(1, 0);
    ASSERT_EQ(course.GetNativeTopic(), nullptr);
    course.ShowLessonPage();
    ASSERT_NE(course.GetAnimation(), nullptr);
    EXPECT_EQ(Dump(course.GetLearningToNativeWords()), "");
    EXPECT_TRUE(Practised(*course.GetAnimation()).empty());
}

TEST_F(LessonPageTest, ThePageLosesItsSlideUpAndGainsTheInstructionsOutsideFullScreen)
{
    const std::string windowed = Build(3).GetInitialPage().ToStdString();
    EXPECT_EQ(windowed.find("slide-up"), std::string::npos);
    EXPECT_NE(windowed.find("<div id=\"instructions\">\r\n<ul><li>Hit the Skip button to go to the next "
                            "explanation.</li>\r\n"),
              std::string::npos);
    EXPECT_NE(windowed.find("<li>Hit Practise to go to Velnora&#39;s unique conversation practice "
                            "phrases.</li>\r\n</ul>\r\n</div>"),
              std::string::npos)
        << windowed;

    imp->fullScreen = true;
    const std::string full = Build(3).GetInitialPage().ToStdString();
    EXPECT_EQ(full.find("<ul>"), std::string::npos);
    EXPECT_NE(full.find("<div id=\"instructions\">\r\n</div>"), std::string::npos);
}

TEST_F(LessonPageTest, TheShippedPageShowsItsInstructionsHeadingOnlyWithTheInstructions)
{
    host.lessonPageTail = String(
        FormTest::ReadBytes(VELNORA_RESOURCES_SOURCE "/Local Web/course_skeleton3_English.htm").c_str());
    ASSERT_FALSE(host.lessonPageTail.IsEmpty());
    const AnimationSequence& sequence = Build(0);
    const std::string initial = sequence.GetInitialPage().ToStdString();
    const size_t heading = initial.find("<h3>How the lesson works</h3>");
    ASSERT_NE(heading, std::string::npos) << initial;
    EXPECT_LT(heading, initial.find("<ul><li>Hit the Skip button")) << initial;
    // Where the explanation takes the instructions' place, or empties them, their heading goes too.
    bool without = false;
    for (std::uint64_t i = 0; i < sequence.GetFrameCount(); ++i)
    {
        const std::string page = sequence.GetFrame(i)->pageText.ToStdString();
        if (page.find("<li>Hit the Skip button") != std::string::npos)
            continue;
        without = true;
        EXPECT_EQ(page.find("How the lesson works"), std::string::npos) << "frame " << i;
    }
    EXPECT_TRUE(without);
}

TEST_F(LessonPageTest, TheClosingFrameKeepsOnlyTheTitleTheButtonsTextAndAnEmptyForm)
{
    const AnimationSequence& sequence = Build(0);
    ASSERT_GE(sequence.GetFrameCount(), 3u);
    const std::string page = sequence.GetFrame(sequence.GetFrameCount() - 3)->pageText.ToStdString();
    EXPECT_EQ(page.find("learning-words"), std::string::npos);
    EXPECT_EQ(page.find("native-words"), std::string::npos);
    EXPECT_EQ(page.find("dictionary\""), std::string::npos);
    EXPECT_EQ(page.find("form_2"), std::string::npos);
    EXPECT_EQ(page.find("value=\"Skip\""), std::string::npos);
    EXPECT_EQ(Division(String(page.c_str()), "fixed-title"),
              "<h3 style=\"color:#0050C0;\">Try random phrases in Velnora:</h3>");
    EXPECT_EQ(Division(String(page.c_str()), "buttons"),
              "Next, in Velnora, the phrases are given randomly.<br />You will gain confidence in the "
              "unpredictability of conversation.<br />Hit the Practise button to go to the lesson.<br />");
    EXPECT_NE(page.find("<form id=\"form_1\""), std::string::npos);
}

TEST_F(LessonPageTest, WithoutAPageBaseTheCourseHelpIsShownInstead)
{
    host.lessonPageTail = String();
    Select(0);
    course.ShowLessonPage();
    EXPECT_EQ(course.GetAnimation(), nullptr);
    ASSERT_FALSE(host.shownHelp.empty());
    EXPECT_EQ(host.shownHelp.back(), (std::pair<int, int>(0, 2)));
}

//==============================================================================
// The sample course's "Colours" topic: its script writes "a orange", which a native "Filter"
// line mends into "an orange".

/** What a reader of the frame sees and hears: its page without the tags, then what it speaks,
    lower-cased with the blanks run together. */
std::string SeenAndHeard(const AnimationFrame& frame)
{
    const std::string page = std::regex_replace(frame.pageText.ToStdString(), std::regex("<[^>]*>"), " ");
    std::string text =
        std::regex_replace(page + " " + frame.spokenText.ToStdString(), std::regex("\\s+"), " ");
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

class SampleColoursTest : public LessonPageTest
{
protected:
    static constexpr int colours = 1; // the topic's index
    static constexpr int moduleNumber = 1001;

    void SetUp() override
    {
        LessonPageTest::SetUp();
        const std::string pairFolder = VELNORA_TEST_DATA "/../../server/content/courses/SpanishEnglish";
        Tesk::ScriptParser parser;
        ASSERT_EQ(Tesk::Testing::ErrorText(parser.ParseScript(
                      String((pairFolder + "/Scripts/Spanish/Module1001/script.txt").c_str()), &sample)),
                  "(no error)");
        ASSERT_EQ(
            Tesk::Testing::ErrorText(Tesk::ReloadVerbTables(String((pairFolder + "/Verbs/Spanish").c_str()),
                                                            String((pairFolder + "/Verbs/English").c_str()))),
            "(no error)");
        ASSERT_GT(sample.GetTopics()[colours]->GetFilterCount(), 0u);
        Tesk::FixedElement::SetGender(String(L"Male"));
        // An English speaker learning Spanish: one module for both languages.
        host.native = L"English";
        host.provided[moduleNumber] = {&sample, &sample};
        course.GoToLesson(moduleNumber, colours);
    }
    void TearDown() override
    {
        Tesk::VerbPair::learningVerbs.RemoveAll();
        Tesk::VerbPair::nativeVerbs.RemoveAll();
        Tesk::FixedElement::SetGender(String());
        LessonPageTest::TearDown();
    }

    /** Every frame of the sequence that shows or speaks the unfiltered words; mended counts
        those with the filtered ones. */
    static std::vector<std::string> Unfiltered(const AnimationSequence& sequence, int& mended)
    {
        std::vector<std::string> faults;
        for (std::uint64_t i = 0; i < sequence.GetFrameCount(); ++i)
        {
            const std::string text = SeenAndHeard(*sequence.GetFrame(i));
            if (std::regex_search(text, std::regex("\\ba orange\\b")))
                faults.push_back("frame " + std::to_string(i) + ": " + text);
            if (text.find("an orange") != std::string::npos)
                ++mended;
        }
        return faults;
    }

    Tesk::Module sample{nullptr, moduleNumber};
};

TEST_F(SampleColoursTest, EveryVariantIsShownAndSpokenAsTheFiltersWriteIt)
{
    // Every variant the topic has, through both explanation sections, as the lesson records them.
    CourseManager::WordPairList variants;
    ASSERT_GT(Tesk::ListTopicVariants(sample.GetTopics(), colours, variants, -1, -1), 0);
    course.ReplaceAnimation(new AnimationSequence(host.GetLessonAnimationHost(), host.lessonPageTail));
    course.RecordExplanationSection(variants, false, String(L"#B8000F"));
    course.RecordExplanationSection(variants, true, String(L"#0050C0"));
    int mended = 0;
    EXPECT_EQ(Unfiltered(*course.GetAnimation(), mended), std::vector<std::string>{});
    EXPECT_GT(mended, 0);

    // The lesson as the page builds it, its dictionaries filled, its practice sections too.
    course.ShowLessonPage();
    ASSERT_NE(course.GetAnimation(), nullptr);
    mended = 0;
    EXPECT_EQ(Unfiltered(*course.GetAnimation(), mended), std::vector<std::string>{});
}

TEST_F(SampleColoursTest, PhrasePracticeGeneratesTheFilteredSentences)
{
    Tesk::SeedRandom(20240601);
    Tesk::Topic* topic = sample.GetTopics()[colours];
    int mended = 0;
    for (int run = 0; run < 200; ++run)
    {
        Tesk::SentenceList learning, native;
        topic->Generate(learning, native, nullptr);
        for (std::uint64_t i = 0; i < native.GetCount(); ++i)
        {
            std::string text = native[i].ToStdString();
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            EXPECT_FALSE(std::regex_search(text, std::regex("\\ba orange\\b"))) << text;
            mended += text.find("an orange") != std::string::npos ? 1 : 0;
        }
    }
    EXPECT_GT(mended, 0);
}

//==============================================================================
/** The builder with a pool: lessons that run. */
class LessonPageRunTest : public LessonPageTest
{
protected:
    void SetUp() override
    {
        LessonPageTest::SetUp();
        animationHost.pool = std::make_unique<Tesk::ThreadPool>("LessonPageTest", 2, true);
        host.animationHost = &animationHost;
    }
    void TearDown() override
    {
        animationHost.Release();
        course.ReplaceAnimation(nullptr);
        animationHost.pool.reset();
        LessonPageTest::TearDown();
    }

    GatedHost animationHost;
};

TEST_F(LessonPageRunTest, ARebuildStopsTheOldLessonWaitingAtAPauseAndStartsTheNewOne)
{
    // An old lesson parked at its pause, started with the controller's finished Event.
    auto* old = new AnimationSequence(animationHost, String(L"<p></p>"));
    old->NewFrame()->pageText = String(L"a");
    old->AddPauseFrame();
    old->NewFrame()->pageText = String(L"b");
    course.ReplaceAnimation(old);
    old->Start(&course.GetAnimationFinished());
    ASSERT_TRUE(FormTest::Eventually([&] { return animationHost.PausesReached() == 1; }, "the first pause"));

    const size_t shown = imp->DisplayedCount();
    Build(3);
    // The old sequence is gone, so its address may be the new one's: the frames tell them apart.
    ASSERT_NE(course.GetAnimation(), nullptr);
    EXPECT_GT(course.GetAnimation()->GetFrameCount(), 3u);
    EXPECT_EQ(course.GetSetAsideAnimationCount(), 0u);
    // The new lesson shows its first frame; the old one never showed "b".
    const std::string first = imp->WaitForDisplayAfter(shown);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(FormTest::ReadBytes(first).find("The words used in this topic"), std::string::npos);
    EXPECT_FALSE(course.GetAnimationFinished().IsSet());
}

TEST_F(LessonPageRunTest, AnOldLessonStillRunningIsSetAsideAndDeletedOnceItHasEnded)
{
    animationHost.Arm();
    const AnimationSequence* first = &Build(0);
    ASSERT_TRUE(animationHost.WaitBlocked());

    course.oldLessonWaitMilliseconds = 200;
    Build(3);
    EXPECT_NE(course.GetAnimation(), first);
    EXPECT_EQ(course.GetSetAsideAnimationCount(), 1u);
    EXPECT_FALSE(course.GetAnimationFinished().IsSet()) << "the new lesson runs";

    // The old task ends; that must not report the new lesson as finished.
    animationHost.Release();
    ASSERT_TRUE(FormTest::Eventually([&] { return animationHost.pool->GetBusyCount() == 1; },
                                     "the lesson's task on the animation pool"));
    EXPECT_FALSE(course.GetAnimationFinished().IsSet());

    // The next lesson page deletes it (the sanitizer build would report it otherwise).
    course.oldLessonWaitMilliseconds = CourseManager::animationEndWaitMilliseconds;
    Build(3);
    EXPECT_EQ(course.GetSetAsideAnimationCount(), 0u);
}

} // namespace

} // namespace LessonPageTestCases
