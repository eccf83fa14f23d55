// The usage diary's two hot paths in a headless application, an English speaker learning Spanish
// with 10,000 records of a month's use in the diary:
//
// ClickSpeakTab times a click on the first tab as the user waits for it: from TabSelected(1) on
// the clicking thread to the home page's display message, posted from the form-query thread once
// the click's record is appended to the diary and the page is written (twice: built, then read
// back with the stored direction filled in). Beside it, WriteTheSamePageWithOfstream writes the
// bytes of the last page shown to a new file with std::ofstream, once per iteration, as every
// home page is a new temporary page. Median and 99th percentile over 1,000 clicks.
//
// MakeHintPass times one pass of the hint engine over the same diary (restored before each pass,
// outside the timing), the candidates in a fixed order: ButtonPress, GetHelp and SpeakingOrder
// pass and TabChange gives the tip, so the pass loads the diary and walks it four times without
// writing. MakeHintPassWithPurges puts Play and LessonChange first: both pass and purge their
// records, which rewrites the diary twice, the heaviest pass such a diary gives. Beside them,
// ReadTheDiaryWithGetline reads the same file into lines with std::getline. Goal: the pass
// within 3x of the read. LoadTheDiary times the pass's first step alone (the diary read and
// parsed into records), to tell the load from the walk.

#include "app/DovrelApp.h"

#include "app/metrics/MetricEvent.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/PostedPageWatch.h"
#include "core/threads/CritSection.h"
#include "core/xml/XML.h"
#include "course/catalogue/CatalogueCombo.h"
#include "course/model/Module.h"
#include "tests/support/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using BenchSupport::ReadWhole;
using BenchSupport::WriteWhole;

namespace
{

constexpr int diaryRecords = 10000;
constexpr int speakTab = 1;
constexpr unsigned int shownWaitMilliseconds = 15000;

/** A month of use, in time order: about 330 records a day, half of them plays, a fifth lesson
    buttons (Ready and Repeat among them), a tenth tab clicks on three of the four tabs, and the
    rest lesson changes, help, FAQ pages, speed, thinking-time and order changes. */
std::string MakeDiary()
{
    std::string diary;
    diary.reserve(static_cast<size_t>(diaryRecords) * 36);
    const char* const buttons[] = {"Ready", "Repeat", "Next"};
    char stamp[32];
    for (int i = 0; i < diaryRecords; ++i)
    {
        const int day = 1 + i / 334;
        const int second = 28800 + (i % 334) * 150;
        std::snprintf(stamp, sizeof stamp, "2026/11/%02d %02d:%02d:%02d", day, second / 3600,
                      second / 60 % 60, second % 60);
        const int slot = i % 100;
        std::string kind;
        std::string value;
        if (slot < 50)
            kind = "Play";
        else if (slot < 70)
        {
            kind = "ButtonPress";
            value = buttons[i % 3];
        }
        else if (slot < 80)
        {
            kind = "TabChange";
            value = std::to_string(i % 3 + 1);
        }
        else if (slot < 88)
            kind = "LessonChange";
        else if (slot < 92)
            kind = "GetHelp";
        else if (slot < 95)
        {
            kind = "FAQ";
            value = std::to_string(i % 5 + 1);
        }
        else if (slot < 97)
        {
            kind = "SpeakingSpeed";
            value = std::to_string(i % 2 + 3);
        }
        else if (slot < 99)
        {
            kind = "ThinkingTime";
            value = std::to_string(i % 2 + 2);
        }
        else
            kind = "SpeakingOrder";
        diary += kind + "\r\n" + stamp + "\r\n" + value + "\r\n";
    }
    return diary;
}

struct Environment
{
    std::unique_ptr<Tesk::Testing::ScratchFolder> scratch;
    std::unique_ptr<DovrelApp> app;
    std::unique_ptr<Tesk::Module> loaded;
    BenchSupport::PostedPageWatch* watch = nullptr; // owned by the application
    fs::path pageFolder;
    fs::path diaryPath;
    std::string diary;

    bool SetUp()
    {
        scratch = BenchSupport::MakeScratchHome("velnora-tab-bench");
        if (!scratch)
            return false;
        watch = new BenchSupport::PostedPageWatch;
        app = BenchSupport::StartHeadlessApplication(watch);
        if (!app)
            return false;
        pageFolder = fs::path(app->GetPageFolder().ToStdString());
        diaryPath = fs::path(app->GetDataFolder().ToStdString()) / "HintEventsDiary.txt";
        BenchSupport::CopyShippedTemplates(*app);

        app->SetLearningLanguage(L"Spanish");
        app->SetNativeLanguage(L"English");
        SetCatalogue();
        app->GetContentManager().SetSelectedModule(1001);
        loaded = std::make_unique<Tesk::Module>(nullptr, 1001);
        Tesk::SVArray<int, int> selection;
        selection.AddSorted(0);
        selection.AddSorted(2);
        loaded->SetSelectedTopics(selection);
        app->GetContentManager().currentLearningModule = loaded.get();

        diary = MakeDiary();
        RestoreDiary();
        return ReadWhole(diaryPath).size() == diary.size();
    }

    /** One grade of two levels of four modules of five topics, as the catalogue lists them. */
    void SetCatalogue()
    {
        Tesk::CatalogueCombo combo(L"Spanish", L"English");
        Tesk::CatalogueGrade grade(1);
        for (int levelNumber = 1; levelNumber <= 2; ++levelNumber)
        {
            Tesk::CatalogueLevel level(Tesk::String() << levelNumber, L"Primeros pasos", L"", L"First steps",
                                       L"");
            for (int m = 1; m <= 4; ++m)
            {
                const int number = levelNumber * 1000 + m;
                Tesk::CatalogueModule module(Tesk::String() << number, L"M\u00f3dulo", L"",
                                             Tesk::String(L"Module ") << m, L"");
                for (const wchar_t* topic :
                     {L"Greetings", L"Travelling", L"At the restaurant", L"Shopping", L"Numbers and times"})
                    module.AddTopic(L"tema", topic);
                level.modules.Add(number, module);
            }
            grade.levels.Add(levelNumber, level);
        }
        combo.grades.Add(1, grade);
        Tesk::XMLTag reply(nullptr, L"Reply");
        combo.WriteXML(&reply);
        delete app->GetPurchaseManager().UpdateCombos(reply.FindChild(L"Combo", nullptr));
    }

    void RestoreDiary() const
    {
        Tesk::CritSectionLock held(MetricEvent::GetSharedMetrics().MetricSection());
        WriteWhole(diaryPath, diary);
    }

    void TearDown()
    {
        if (app)
            app->GetContentManager().currentLearningModule = nullptr;
        app.reset();
        loaded.reset();
        scratch.reset();
    }
};

Environment* environment = nullptr;

//==============================================================================
void ClickSpeakTab(benchmark::State& state)
{
    environment->RestoreDiary();
    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state)
    {
        environment->watch->Arm();
        const auto start = std::chrono::steady_clock::now();
        environment->app->TabSelected(speakTab);
        std::chrono::steady_clock::time_point shown;
        if (!environment->watch->WaitShown(shown, shownWaitMilliseconds))
        {
            state.SkipWithError("the home page was never posted");
            break;
        }
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(shown - start).count());
    }
    // Every click must have left its record, and the page shown must be the home page.
    const std::string after = ReadWhole(environment->diaryPath);
    size_t clicks = 0;
    const std::string record = "TabChange\r\n";
    for (size_t at = after.find(record, environment->diary.size()); at != std::string::npos;
         at = after.find(record, at + 1))
        ++clicks;
    if (clicks != nanoseconds.size())
        state.SkipWithError("a click's record is missing from the diary");
    const std::string page = ReadWhole(environment->watch->ShownPath());
    if (page.find("Change Level") == std::string::npos)
        state.SkipWithError("the page shown is not the home page");
    state.counters["page_bytes"] = static_cast<double>(page.size());
    BenchSupport::ReportPercentiles(state, nanoseconds, "ms", 1e6);
}
BENCHMARK(ClickSpeakTab)->Iterations(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void WriteTheSamePageWithOfstream(benchmark::State& state)
{
    const std::string page = ReadWhole(environment->watch->ShownPath());
    if (page.empty())
    {
        state.SkipWithError("no home page was shown before");
        return;
    }
    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(state.max_iterations));
    fs::path out;
    int written = 0;
    for (auto _ : state)
    {
        out = environment->pageFolder / ("peer" + std::to_string(++written) + ".htm");
        const auto start = std::chrono::steady_clock::now();
        {
            std::ofstream file(out, std::ios::binary | std::ios::trunc);
            file << page;
        }
        const auto end = std::chrono::steady_clock::now();
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    if (ReadWhole(out) != page)
        state.SkipWithError("the peer's page differs");
    state.counters["page_bytes"] = static_cast<double>(page.size());
    BenchSupport::ReportPercentiles(state, nanoseconds, "ms", 1e6);
}
BENCHMARK(WriteTheSamePageWithOfstream)->Iterations(1000)->Unit(benchmark::kMillisecond);

//==============================================================================
/** The candidates in order, the kinds not listed after them in their fixed order, and no tip. */
void SetCandidates(std::initializer_list<const wchar_t*> first)
{
    MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
    Tesk::CritSectionLock held(shared.MetricSection());
    shared.candidateKinds.RemoveAll();
    for (const wchar_t* kind : first)
        shared.candidateKinds.Add(Tesk::String(kind));
    for (const MetricEvent::Kind& kind : MetricEvent::kinds)
    {
        bool listed = false;
        for (const wchar_t* early : first)
            listed = listed || Tesk::String(kind.name) == early;
        if (!listed)
            shared.candidateKinds.Add(Tesk::String(kind.name));
    }
    shared.hintText.Clear();
    shared.hintKind.Clear();
}

void TimeHintPasses(benchmark::State& state, std::initializer_list<const wchar_t*> order)
{
    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state)
    {
        state.PauseTiming();
        environment->RestoreDiary();
        SetCandidates(order);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        MetricEvent::MakeHint();
        const auto end = std::chrono::steady_clock::now();
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
    bool tipped = false;
    {
        Tesk::CritSectionLock held(shared.MetricSection());
        tipped = shared.hintKind == L"TabChange" && !shared.hintText.IsEmpty() &&
                 shared.excludedKinds.GetCount() == 0;
    }
    if (!tipped)
        state.SkipWithError("the pass did not end in the TabChange tip");
    state.counters["diary_bytes"] = static_cast<double>(environment->diary.size());
    BenchSupport::ReportPercentiles(state, nanoseconds, "ms", 1e6);
}

void MakeHintPass(benchmark::State& state)
{
    TimeHintPasses(state, {L"ButtonPress", L"GetHelp", L"SpeakingOrder", L"TabChange"});
    if (ReadWhole(environment->diaryPath) != environment->diary)
        state.SkipWithError("the pass changed the diary");
}
BENCHMARK(MakeHintPass)->Iterations(200)->Unit(benchmark::kMillisecond);

void MakeHintPassWithPurges(benchmark::State& state)
{
    TimeHintPasses(state, {L"Play", L"LessonChange", L"ButtonPress", L"TabChange"});
    const std::string after = ReadWhole(environment->diaryPath);
    if (after.find("Play\r\n") != std::string::npos || after.find("LessonChange\r\n") != std::string::npos ||
        after.find("ButtonPress\r\n") == std::string::npos)
        state.SkipWithError("the pass did not purge plays and lesson changes alone");
}
BENCHMARK(MakeHintPassWithPurges)->Iterations(100)->Unit(benchmark::kMillisecond);

/** The first step of every pass alone: the diary read and parsed into records, then deleted. */
void LoadTheDiary(benchmark::State& state)
{
    environment->RestoreDiary();
    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(state.max_iterations));
    std::uint64_t records = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        MetricEvent::Diary diary;
        MetricEvent::LoadDiary(diary);
        records = diary.GetCount();
        MetricEvent::DeleteDiary(diary);
        const auto end = std::chrono::steady_clock::now();
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    if (records != static_cast<std::uint64_t>(diaryRecords))
        state.SkipWithError("the diary loaded short");
    BenchSupport::ReportPercentiles(state, nanoseconds, "ms", 1e6);
}
BENCHMARK(LoadTheDiary)->Iterations(200)->Unit(benchmark::kMillisecond);

void ReadTheDiaryWithGetline(benchmark::State& state)
{
    environment->RestoreDiary();
    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(state.max_iterations));
    std::vector<std::string> lines;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        lines.clear();
        std::ifstream in(environment->diaryPath, std::ios::binary);
        for (std::string line; std::getline(in, line);)
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(std::move(line));
        }
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    if (lines.size() != static_cast<size_t>(diaryRecords) * 3)
        state.SkipWithError("the diary read short");
    state.counters["diary_bytes"] = static_cast<double>(environment->diary.size());
    BenchSupport::ReportPercentiles(state, nanoseconds, "ms", 1e6);
}
BENCHMARK(ReadTheDiaryWithGetline)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return BenchSupport::RunWithEnvironment(argc, argv, environment);
}
