// A whole lesson of the sample course built by the lesson page builder in a headless application:
// topic "Colours" for an English speaker learning Spanish, onto the lesson page base that the help
// manager leaves, into a new animation of the course controller (which retires the one before, as
// each lesson page does). The user-interface side is quiet, and speech goes to no device.
//
// RecordColoursLesson times the builder's call alone, the old animation stopped before it; beside
// it, the floor of the same work with the standard library: a std::wstring page copied for every
// frame, its division found as the frame operations find it ("<div id=\"" + id, its ">" and its
// "</div>") and the frame's edit made, for the same frames, taken from one real recording.
//
// LessonPageToFirstFrame times what the user waits for: from the call to the display message of
// the lesson's first frame, for each of the sample module's five topics and for a worst case (six
// choices of nine options: 81 variants, the largest dictionary); the old animation is stopped
// outside the timing. Goal: median below 100 ms, 99th percentile below 250 ms.

#include "app/DovrelApp.h"

#include "bench/support/BenchSupport.h"
#include "bench/support/PostedPageWatch.h"
#include "core/threads/Event.h"
#include "course/catalogue/LanguageCombo.h"
#include "course/model/Element.h"
#include "course/model/Item.h"
#include "course/model/Module.h"
#include "course/model/Topic.h"
#include "lessons/animation/AnimationSequence.h"
#include "lessons/course/CourseManager.h"
#include "tests/support/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifndef VELNORA_SAMPLE_COURSE
#error "VELNORA_SAMPLE_COURSE names the sample course folder"
#endif

namespace fs = std::filesystem;
using BenchSupport::ReadWhole;
using BenchSupport::WriteWhole;

namespace
{

constexpr int sampleModule = 1001;
constexpr int sampleTopics = 5;
constexpr int coloursIndex = 1;
/** The worst case, written beside the sample module: one topic of six choices of nine options. */
constexpr int worstModule = 1002;
constexpr unsigned int endWaitMilliseconds = 15000;

/** Six choices of nine options, each option its own word pair. */
std::string WorstCaseScript()
{
    std::string script = "LANGUAGE Spanish\nVERSION 1\nStart-Topic \"Worst\" \"Peor\"\n";
    for (int choice = 1; choice <= 6; ++choice)
    {
        script += "Item " + std::to_string(choice) + " " + std::to_string(choice) + "\nStart-Choices\n";
        for (int option = 1; option <= 9; ++option)
        {
            const std::string id =
                std::to_string(choice) + std::string(1, static_cast<char>('a' + option - 1));
            script += "Phrase palabra" + id + " word" + id + "\n";
        }
        script += "End-Choices\n";
    }
    return script + "End-Topic\n";
}

//==============================================================================
struct Environment
{
    std::unique_ptr<Tesk::Testing::ScratchFolder> scratch;
    std::unique_ptr<DovrelApp> app;
    BenchSupport::PostedPageWatch* watch = nullptr; // owned by the application

    bool SetUp()
    {
        scratch = BenchSupport::MakeScratchHome("velnora-lesson-bench");
        if (!scratch)
            return false;
        ::setenv("VELNORA_AUDIO", "none", 1);
        watch = new BenchSupport::PostedPageWatch;
        app = BenchSupport::StartHeadlessApplication(watch);
        if (!app)
            return false;
        const fs::path data(app->GetDataFolder().ToStdString());
        // The quiet side skips the template copy of a start: the lesson needs the shipped ones.
        BenchSupport::CopyShippedTemplates(*app);

        // The sample course, unpacked into its pair folder as an installation pass leaves it, and
        // the worst case beside its module.
        app->GetLanguagePair().SetLearningLanguage(L"Spanish");
        app->GetLanguagePair().SetNativeLanguage(L"English");
        Tesk::AddLanguageCombo(app->GetContentManager().GetPairs(), L"Spanish_English");
        const fs::path sample(VELNORA_SAMPLE_COURSE);
        for (const auto& entry : fs::recursive_directory_iterator(sample))
            if (entry.is_regular_file())
                WriteWhole(data / "SpanishEnglish" / fs::relative(entry.path(), sample),
                           ReadWhole(entry.path()));
        WriteWhole(data / "SpanishEnglish" / "Scripts" / "Spanish" /
                       ("Module" + std::to_string(worstModule)) / "script.txt",
                   WorstCaseScript());
        app->SetPageMetrics(700, 8.0);
        // The verbs of the pair, as an installation leaves them read: "Colours" conjugates one.
        if (Tesk::ErrorInfo* error = app->GetContentManager().ReloadVerbs())
        {
            delete error;
            std::fprintf(stderr, "the sample course's verbs could not be read\n");
            return false;
        }

        CourseManager& course = app->GetCourseManager();
        course.GoToLesson(sampleModule, coloursIndex);
        if (course.GetLearningTopic() == nullptr)
        {
            std::fprintf(stderr, "topic \"Colours\" of the sample module did not load\n");
            return false;
        }
        // The lesson help slide keeps the page base that every lesson page is built on.
        if (app->GetHelpManager().MakeLessonHelpHtml().IsEmpty())
        {
            std::fprintf(stderr, "no lesson page base\n");
            return false;
        }
        course.GoToLesson(worstModule, 0);
        if (course.GetLearningTopic() == nullptr)
        {
            std::fprintf(stderr, "the worst-case module did not load\n");
            return false;
        }
        return true;
    }

    void TearDown()
    {
        if (app)
            app->GetCourseManager().ReplaceAnimation(nullptr);
        app.reset();
        scratch.reset();
    }
};

Environment* environment = nullptr;

/** Stops the lesson running now and waits for its task to end. */
void StopOldLesson(CourseManager& course)
{
    course.StopAnimation();
    Tesk::WaitUntilSet(course.GetAnimationFinished(), endWaitMilliseconds);
}

/** The lesson of topic "Colours", built and started by the lesson page builder. */
AnimationSequence* RecordLesson()
{
    CourseManager& course = environment->app->GetCourseManager();
    course.ShowLessonPage();
    return course.GetAnimation();
}

void RecordColoursLesson(benchmark::State& state)
{
    CourseManager& course = environment->app->GetCourseManager();
    course.GoToLesson(sampleModule, coloursIndex);
    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(state.max_iterations));
    AnimationSequence* sequence = nullptr;
    for (auto _ : state)
    {
        state.PauseTiming();
        StopOldLesson(course);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        sequence = RecordLesson();
        const auto end = std::chrono::steady_clock::now();
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    StopOldLesson(course);
    if (sequence == nullptr)
    {
        state.SkipWithError("no lesson was recorded");
        return;
    }
    std::uint64_t characters = 0;
    std::uint64_t bytes = 0;
    for (std::uint64_t i = 0; i < sequence->GetFrameCount(); ++i)
    {
        characters += sequence->GetFrame(i)->pageText.Length();
        bytes += sequence->GetFrame(i)->pageText.ToStdString().size();
    }
    state.counters["frames"] = static_cast<double>(sequence->GetFrameCount());
    state.counters["page_chars"] = static_cast<double>(characters);
    state.counters["page_utf8_bytes"] = static_cast<double>(bytes);
    BenchSupport::ReportPercentiles(state, nanoseconds, "ms", 1e6);
}
BENCHMARK(RecordColoursLesson)->Iterations(100)->Unit(benchmark::kMillisecond);

//==============================================================================
/** One frame's edit, as a standard-library recording would make it: the division whose content
    changed, and the change (at, erased, inserted) of the page copied from the frame before. */
struct PeerEdit
{
    std::wstring divId;
    size_t at = 0;
    size_t erased = 0;
    std::wstring inserted;
};

/** The edits that turn each frame's page of a real recording into the next one's. */
std::vector<PeerEdit> EditsOf(const AnimationSequence& sequence)
{
    std::vector<PeerEdit> edits;
    std::wstring before = std::wstring(sequence.GetInitialPage().CStr());
    for (std::uint64_t i = 0; i < sequence.GetFrameCount(); ++i)
    {
        const std::wstring after = std::wstring(sequence.GetFrame(i)->pageText.CStr());
        PeerEdit edit;
        if (after.empty())
        {
            edit.erased = before.size(); // the conversation frame's empty page
            edits.push_back(edit);
            before = after;
            continue;
        }
        size_t prefix = 0;
        while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
            ++prefix;
        size_t suffix = 0;
        while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
               before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
            ++suffix;
        edit.at = prefix;
        edit.erased = before.size() - prefix - suffix;
        edit.inserted = after.substr(prefix, after.size() - prefix - suffix);
        const size_t div = before.rfind(L"<div id=\"", prefix);
        if (div != std::wstring::npos)
            edit.divId = before.substr(div + 9, before.find(L'"', div + 9) - div - 9);
        edits.push_back(edit);
        before = after;
    }
    return edits;
}

void RecordColoursLessonWithStdWstring(benchmark::State& state)
{
    CourseManager& course = environment->app->GetCourseManager();
    course.GoToLesson(sampleModule, coloursIndex);
    StopOldLesson(course);
    AnimationSequence* real = RecordLesson();
    StopOldLesson(course);
    if (real == nullptr)
    {
        state.SkipWithError("no lesson was recorded");
        return;
    }
    const std::vector<PeerEdit> edits = EditsOf(*real);
    const std::wstring initial = std::wstring(real->GetInitialPage().CStr());
    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(state.max_iterations));
    std::vector<std::wstring> frames;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        frames.clear();
        frames.reserve(edits.size());
        for (const PeerEdit& edit : edits)
        {
            std::wstring page = frames.empty() ? initial : frames.back();
            if (!edit.divId.empty())
            {
                const size_t div = page.find(L"<div id=\"" + edit.divId);
                const size_t open = page.find(L'>', div);
                benchmark::DoNotOptimize(page.find(L"</div>", open));
            }
            page.replace(edit.at, edit.erased, edit.inserted);
            frames.push_back(std::move(page));
        }
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    bool same = frames.size() == real->GetFrameCount();
    for (std::uint64_t i = 0; same && i < real->GetFrameCount(); ++i)
        same = frames[i] == std::wstring(real->GetFrame(i)->pageText.CStr());
    if (!same)
        state.SkipWithError("the peer's pages differ from the recording's");
    state.counters["frames"] = static_cast<double>(frames.size());
    BenchSupport::ReportPercentiles(state, nanoseconds, "ms", 1e6);
}
BENCHMARK(RecordColoursLessonWithStdWstring)->Iterations(200)->Unit(benchmark::kMillisecond);

//==============================================================================
/** Argument 0 to 4: the sample module's topics; 5: the worst case. */
void LessonPageToFirstFrame(benchmark::State& state)
{
    const int topic = static_cast<int>(state.range(0));
    CourseManager& course = environment->app->GetCourseManager();
    if (topic < sampleTopics)
        course.GoToLesson(sampleModule, topic);
    else
        course.GoToLesson(worstModule, 0);
    if (course.GetLearningTopic() == nullptr)
    {
        state.SkipWithError("the topic did not load");
        return;
    }
    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state)
    {
        state.PauseTiming();
        StopOldLesson(course);
        environment->watch->Arm();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        course.ShowLessonPage();
        std::chrono::steady_clock::time_point shown;
        if (!environment->watch->WaitShown(shown, endWaitMilliseconds))
        {
            state.SkipWithError("the lesson's first frame was never shown");
            break;
        }
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(shown - start).count());
    }
    StopOldLesson(course);
    if (AnimationSequence* sequence = course.GetAnimation())
        state.counters["frames"] = static_cast<double>(sequence->GetFrameCount());
    state.counters["words"] = static_cast<double>(course.GetLearningToNativeWords().GetCount());
    state.SetLabel(topic < sampleTopics ? "sample topic " + std::to_string(topic + 1) : "worst case");
    BenchSupport::ReportPercentiles(state, nanoseconds, "ms", 1e6);
}
BENCHMARK(LessonPageToFirstFrame)->DenseRange(0, sampleTopics)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return BenchSupport::RunWithEnvironment(argc, argv, environment);
}
