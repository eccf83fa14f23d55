// The recording of a whole lesson: topic "Colours" of the sample course, for an English speaker
// learning Spanish, recorded section by section onto the lesson page base that the help manager
// leaves, with eight listed sentence pairs, into a new animation of the course controller (which
// deletes the one before, as each lesson page does). Nothing is shown or spoken: the sequence is
// never started, and the user-interface side is quiet.
//
// Beside it, the floor of the same work with the standard library: a std::wstring page copied for
// every frame, its division found as the frame operations find it ("<div id=\"" + id, its ">" and
// its "</div>") and the frame's edit made, for the same frames, taken from one real recording.
// Every recording is timed on its own; the median should stay under 50 ms, since the course form
// handler records the lesson while the user waits for its first frame.

#include "app/DovrelApp.h"

#include "core/text/Translate.h"
#include "core/util/WellKnownFolders.h"
#include "course/catalogue/LanguageCombo.h"
#include "course/model/Element.h"
#include "course/model/Item.h"
#include "course/model/Module.h"
#include "course/model/Topic.h"
#include "lessons/animation/AnimationSequence.h"
#include "lessons/course/CourseManager.h"
#include "shell/notifications/NotifierImp.h"
#include "tests/shell/support/QuietUserInterface.h"
#include "tests/support/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifndef VELNORA_SAMPLE_COURSE
#error "VELNORA_SAMPLE_COURSE names the sample course folder"
#endif

namespace fs = std::filesystem;
using Tesk::String;

namespace
{

constexpr int sampleModule = 1001;
constexpr int coloursIndex = 1;
constexpr size_t sentencePairs = 8;

class QuietNotifier : public Tesk::NotifierImp
{
public:
    QuietNotifier() : NotifierImp(L"icon") {}
    Tesk::ErrorInfo* RequestPermission() override { return nullptr; }
    void Show(const String&, const String&, const String&) override {}
};

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWhole(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool ReplaceFirst(String& text, const std::wstring& from, const String& to)
{
    std::wstring whole = std::wstring(text.CStr());
    const size_t at = whole.find(from);
    if (at == std::wstring::npos)
        return false;
    whole.replace(at, from.size(), std::wstring(to.CStr()));
    text = String(whole.c_str());
    return true;
}

String Heading(bool red, const wchar_t* text)
{
    String heading(red ? L"<h3 style=\"color:#FF0100;\">" : L"<h3 style=\"color:#007EFF;\">");
    heading << Tesk::Translate(String(text)) << L":</h3>";
    return heading;
}

//==============================================================================
struct Environment
{
    std::unique_ptr<Tesk::Testing::ScratchFolder> scratch;
    std::unique_ptr<DovrelApp> app;
    String page; // the lesson page base, prepared
    CourseManager::WordPairList sentences;
    CourseManager::WordPairList firstSentences;
    CourseManager::WordPairList secondSentences;

    bool SetUp()
    {
        scratch = std::make_unique<Tesk::Testing::ScratchFolder>("velnora-lesson-bench");
        if (!scratch->IsValid())
            return false;
        ::setenv("XDG_CONFIG_HOME", scratch->Path().c_str(), 1);
        ::setenv("VELNORA_AUDIO", "none", 1);
        app = std::make_unique<DovrelApp>(new Tesk::Testing::QuietUserInterface, new QuietNotifier);
        delete app->Initialise();
        for (int i = 0; i < 1000 && !app->IsStarted(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!app->IsStarted())
        {
            std::fprintf(stderr, "the headless application did not start\n");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        app->WaitForStartUpTask();
        const fs::path data(app->GetDataFolder().ToStdString());
        const fs::path pageFolder(app->GetPageFolder().ToStdString());
        // The quiet side skips the template copy of a start: the lesson needs the shipped ones.
        const fs::path shipped =
            fs::path(Tesk::GetExecutableFolder().ToStdString()) / "../Resources/Local Web";
        std::error_code copyError;
        fs::copy(shipped, pageFolder, fs::copy_options::overwrite_existing | fs::copy_options::recursive,
                 copyError);

        // The sample course, unpacked into its pair folder as an installation pass leaves it.
        app->SetLearningLanguage(L"Spanish");
        app->SetNativeLanguage(L"English");
        Tesk::AddLanguageCombo(app->GetContentManager().GetPairs(), L"Spanish_English");
        const fs::path sample(VELNORA_SAMPLE_COURSE);
        for (const auto& entry : fs::recursive_directory_iterator(sample))
            if (entry.is_regular_file())
                WriteWhole(data / "SpanishEnglish" / fs::relative(entry.path(), sample),
                           ReadWhole(entry.path()));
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
        page = app->GetHelpManager().MakeLessonHelpHtml();
        if (page.IsEmpty())
        {
            std::fprintf(stderr, "no lesson page base\n");
            return false;
        }
        ReplaceFirst(page, L" class=\"slide-up\"", String());

        // The dictionaries, filled from the topic once: the recording only reads them.
        CourseManager::WordPairList pairs;
        Tesk::Topic* topic = course.GetLearningTopic();
        for (unsigned long i = 0; i < topic->GetItemCount(); ++i)
            for (unsigned long e = 0; e < topic->GetItem(i)->GetElementCount(); ++e)
                course.CollectWordPairs(topic->GetItem(i)->GetElement(e), pairs);
        for (std::uint64_t i = 0; i < pairs.GetCount(); ++i)
            course.AddWordPair(pairs[i].first, pairs[i].second);

        // Eight pairs, sampled as the page builder does: 0, 2, 4, 6, 1, 3, 5, 7 of the listing.
        Tesk::NonSortableVArray<Tesk::pair<String, String>, Tesk::pair<String, String>> variants;
        // The option limit rises from 2 until the listing stops growing, passes 80 or reaches 9.
        int count = 0;
        for (int limit = 2, before = 0; limit <= 9; ++limit, before = count)
        {
            variants.RemoveAll();
            count = Tesk::ListTopicVariants(course.GetLearningModule()->GetTopics(), coloursIndex, variants,
                                            limit, 81);
            if (count == before || count > 80)
                break;
        }
        if (count < static_cast<int>(sentencePairs))
        {
            std::fprintf(stderr, "\"Colours\" lists %d sentence pairs, fewer than eight\n", count);
            return false;
        }
        const int step = count < 16 ? 2 : count / 8;
        for (int start = 0; start < 2; ++start)
            for (int i = start; i < count && sentences.GetCount() < sentencePairs; i += step)
                sentences.Add(variants[static_cast<std::uint64_t>(i)]);
        // The first explanation takes pairs 0, 2, 4, 6, the second 1, 3, 5, 7.
        for (std::uint64_t i = 0; i < sentences.GetCount(); ++i)
            (i % 2 == 0 ? firstSentences : secondSentences).Add(sentences[i]);
        return sentences.GetCount() == sentencePairs;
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

/** Sections 1 to 7 and the closing frames, into a new animation of the course controller. */
AnimationSequence* RecordLesson()
{
    CourseManager& course = environment->app->GetCourseManager();
    auto* sequence = new AnimationSequence(*environment->app, environment->page);
    sequence->speakingRate = course.GetLessonRate();
    course.ReplaceAnimation(sequence);
    // Headings red, blue, red, blue, red, blue, red: "Colours" has no fixed words (no section 3).
    course.RecordTopicWords(String(L"#FF0100"));                                             // 1
    course.RecordExplanationSection(environment->firstSentences, false, String(L"#007EFF")); // 2
    course.RecordPractice(environment->sentences, false, String(L"#FF0100"), nullptr);       // 4
    course.RecordNativeWords(String(L"#007EFF"));                                            // 5
    course.RecordExplanationSection(environment->secondSentences, true, String(L"#007EFF")); // 6
    course.RecordPractice(environment->sentences, true, String(L"#007EFF"), nullptr);        // 7
    AnimationFrame* frame = sequence->NewFrame();
    ReplaceFirst(frame->pageText, std::wstring(Tesk::Translate(String(L"Next Sentence")).CStr()),
                 Tesk::Translate(String(L"Get Answer")));
    ReplaceFirst(frame->pageText, std::wstring(CourseManager::MakePracticeForm().CStr()), String());
    frame->SetDivText(Heading(true, L"Try random phrases in Velnora"), String(L"fixed-title"));
    sequence->AddPauseFrame();
    sequence->AddConversationFrame();
    return sequence;
}

void Report(benchmark::State& state, std::vector<double>& nanoseconds)
{
    std::sort(nanoseconds.begin(), nanoseconds.end());
    if (nanoseconds.empty())
        return;
    state.counters["median_ms"] = nanoseconds[nanoseconds.size() / 2] / 1e6;
    state.counters["p99_ms"] = nanoseconds[nanoseconds.size() * 99 / 100] / 1e6;
}

void RecordColoursLesson(benchmark::State& state)
{
    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(state.max_iterations));
    AnimationSequence* sequence = nullptr;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        sequence = RecordLesson();
        const auto end = std::chrono::steady_clock::now();
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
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
    Report(state, nanoseconds);
}
BENCHMARK(RecordColoursLesson)->Iterations(200)->Unit(benchmark::kMillisecond);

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
    AnimationSequence* real = RecordLesson();
    const std::vector<PeerEdit> edits = EditsOf(*real);
    const std::wstring initial = std::wstring(environment->page.CStr());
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
    Report(state, nanoseconds);
}
BENCHMARK(RecordColoursLessonWithStdWstring)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Environment env;
    if (!env.SetUp())
    {
        std::fprintf(stderr, "the bench's application could not be set up\n");
        return 1;
    }
    environment = &env;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    environment = nullptr;
    env.TearDown();
    return 0;
}
