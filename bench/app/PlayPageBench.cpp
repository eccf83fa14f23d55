// The play page of a German speaker practising the sample Spanish course, built once a phrase and
// its translation have been heard: the shipped "play.htm" read, its subtitle box filled with the
// selected topics from the catalogue, translated through a dictionary of 1,500 entries, the two
// texts put in place and the page written as a new temporary page. No browser: the user-interface
// side shows nothing.
//
// Beside it, the floor of any page build: the same template copied with std::ifstream and
// std::ofstream into a new file. Every build is timed on its own; over 1,000 builds the median
// should stay under 5 ms and the 99th percentile under 20 ms, well inside the shortest pause
// (250 ms) in which a page is built during play.

#include "app/DovrelApp.h"

#include "bench/support/BenchSupport.h"
#include "core/xml/XML.h"
#include "course/catalogue/LanguageCombo.h"
#include "course/model/Module.h"
#include "speech/player/PhrasePlayer.h"
#include "tests/support/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#ifndef VELNORA_SAMPLE_COURSE
#error "VELNORA_SAMPLE_COURSE names the sample course folder"
#endif
#ifndef VELNORA_SAMPLE_CATALOGUE
#error "VELNORA_SAMPLE_CATALOGUE names the sample catalogue file"
#endif

namespace fs = std::filesystem;
using BenchSupport::ReadWhole;
using BenchSupport::WriteWhole;

namespace
{

/** The texts of the play page that the dictionary translates, with their German. */
const std::pair<const char*, const char*> pageTexts[] = {
    {"Ready", "Bereit"},
    {"Play", "Abspielen"},
    {"Repeat", "Wiederholen"},
    {"Stop", "Stopp"},
    {"Get Help", "Hilfe holen"},
    {"Spoken Slower", "Langsamer sprechen"},
    {"Spoken Faster", "Schneller sprechen"},
    {"More Thinking Time", "Mehr Bedenkzeit"},
    {"Less Thinking Time", "Weniger Bedenkzeit"},
    {"Selected Topics", "Ausgew\xC3\xA4hlte Themen"},
    {"(Click Get Help for Topics help)", "(Hilfe holen zeigt die Hilfe zu den Themen)"},
    {"- Listen to phrase -", "- H\xC3\xB6ren Sie den Satz -"},
    {"- Try to translate it -", "- Versuchen Sie, ihn zu \xC3\xBC"
                                "bersetzen -"},
    {"Velnora", "Velnora"},
};
constexpr int dictionarySize = 1500;

/** Phrases of the sample course and their German, one for each build in turn. */
const std::pair<const wchar_t*, const wchar_t*> phrases[] = {
    {L"Hola, buenos d\u00edas.", L"Hallo, guten Morgen."},
    {L"Estoy cansado (M).", L"Ich bin m\u00fcde."},
    {L"Voy al mercado.", L"Ich gehe zum Markt."},
    {L"Quiero dos manzanas rojas, por favor.", L"Ich m\u00f6chte zwei rote \u00c4pfel, bitte."},
    {L"\u00bfAd\u00f3nde vas ma\u00f1ana?", L"Wohin gehst du morgen?"},
};

struct Environment
{
    std::unique_ptr<Tesk::Testing::ScratchFolder> scratch;
    std::unique_ptr<DovrelApp> app;
    fs::path pageFolder;
    fs::path playTemplate;

    bool SetUp()
    {
        scratch = BenchSupport::MakeScratchHome("velnora-play-bench");
        if (!scratch)
            return false;
        app = BenchSupport::StartHeadlessApplication();
        if (!app)
            return false;
        const fs::path data(app->GetDataFolder().ToStdString());
        pageFolder = fs::path(app->GetPageFolder().ToStdString());
        BenchSupport::CopyShippedTemplates(*app);
        playTemplate = pageFolder / "play.htm";
        if (!fs::exists(playTemplate))
        {
            std::fprintf(stderr, "no play template in %s\n", pageFolder.string().c_str());
            return false;
        }

        // The sample course, unpacked into its pair folder as an installation pass leaves it.
        app->GetLanguagePair().SetLearningLanguage(L"Spanish");
        app->GetLanguagePair().SetNativeLanguage(L"English");
        Tesk::AddLanguageCombo(app->GetContentManager().GetPairs(), L"Spanish_English");
        const fs::path sample(VELNORA_SAMPLE_COURSE);
        for (const auto& entry : fs::recursive_directory_iterator(sample))
            if (entry.is_regular_file())
                WriteWhole(data / "SpanishEnglish" / fs::relative(entry.path(), sample),
                           ReadWhole(entry.path()));
        Tesk::Module* learning = nullptr;
        Tesk::Module* native = nullptr;
        app->GetContentManager().LoadModule(1001, learning, native);
        if (learning == nullptr || learning->GetTopics().GetCount() < 3)
        {
            std::fprintf(stderr, "the sample module did not load\n");
            return false;
        }
        app->GetContentManager().SetSelectedModule(1001);
        app->GetContentManager().currentLearningModule = learning;
        app->GetContentManager().currentNativeModule = native;
        // Three topics ticked: the subtitle box wraps their titles.
        Tesk::SVArray<int, int> selection;
        for (int topic : {0, 1, 2})
            selection.AddSorted(topic);
        learning->SetSelectedTopics(selection);

        // The sample catalogue, and the same record as the German speaker's, whose titles the
        // subtitle box shows.
        if (!LoadCatalogue(L"English") || !LoadCatalogue(L"German"))
            return false;

        // The dictionary: the page's own texts among filler entries, as a full translation file is.
        std::string file;
        for (const auto& text : pageTexts)
            file += std::string("\"") + text.first + "\" \"" + text.second + "\"\n";
        for (int i = static_cast<int>(std::size(pageTexts)); i < dictionarySize; ++i)
            file += "\"Some interface text number " + std::to_string(i) +
                    "\" \"Ein Oberfl\xC3\xA4"
                    "chentext Nummer " +
                    std::to_string(i) + "\"\n";
        WriteWhole(data / "ResStrings/German_html.txt", file);

        app->GetLanguagePair().SetNativeLanguage(L"German");
        app->GetLanguagePair().ClearLocalNames();
        app->GetInterfaceTexts().LoadTranslations(L"German");
        // A browser 1,000 pixels wide with 8-pixel characters.
        app->SetPageMetrics(1000, 8.0);
        return true;
    }

    bool LoadCatalogue(const wchar_t* native)
    {
        Tesk::XML catalogue;
        if (Tesk::ErrorInfo* error = catalogue.Read(Tesk::String(VELNORA_SAMPLE_CATALOGUE)))
        {
            delete error;
            std::fprintf(stderr, "the sample catalogue could not be read\n");
            return false;
        }
        Tesk::XMLTag* pair = catalogue.top->name == L"Spanish_English"
                                 ? catalogue.top
                                 : catalogue.top->FindChild(L"Spanish_English", nullptr);
        Tesk::XMLTag* combo = pair != nullptr ? pair->FindChild(L"Combo", nullptr) : nullptr;
        if (combo == nullptr || combo->attributes.GetCount() < 2)
        {
            std::fprintf(stderr, "the sample catalogue has no record\n");
            return false;
        }
        combo->attributes[1].value = native;
        if (Tesk::ErrorInfo* error = app->GetPurchaseManager().UpdateCombos(combo))
        {
            delete error;
            std::fprintf(stderr, "the sample catalogue was refused\n");
            return false;
        }
        return true;
    }

    fs::path NewestPage() const { return BenchSupport::NewestTempPage(pageFolder); }

    void TearDown()
    {
        if (app)
        {
            app->GetContentManager().currentLearningModule = nullptr;
            app->GetContentManager().currentNativeModule = nullptr;
        }
        app.reset();
        scratch.reset();
    }
};

Environment* environment = nullptr;

void BuildPlayPageWithBothTexts(benchmark::State& state)
{
    PhrasePlayer& player = environment->app->GetPhrasePlayer();
    if (!(player.ChoosePlayTemplate(player.GetState()) == L"play.htm"))
    {
        state.SkipWithError("the player would not build from play.htm");
        return;
    }
    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(state.max_iterations));
    const Tesk::String spanish(L"Spanish");
    const Tesk::String german(L"German");
    size_t built = 0;
    for (auto _ : state)
    {
        const auto& phrase = phrases[built++ % std::size(phrases)];
        const Tesk::String first(phrase.first);
        const Tesk::String second(phrase.second);
        const auto start = std::chrono::steady_clock::now();
        player.BuildPlayPage(first, second, spanish, german);
        const auto end = std::chrono::steady_clock::now();
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    // The build must have been the translated one, with the phrase, the topics and "Play".
    const std::string page = ReadWhole(environment->NewestPage());
    if (page.find("value=\"Abspielen\"") == std::string::npos ||
        page.find("Ausgew\xC3\xA4hlte Themen") == std::string::npos ||
        page.find("Colours") == std::string::npos ||
        page.find("Wohin gehst du morgen?") == std::string::npos ||
        page.find("Ad\xC3\xB3nde vas ma\xC3\xB1"
                  "ana?") == std::string::npos)
        state.SkipWithError("the play page was not built translated with its texts");
    BenchSupport::ReportPercentiles(state, nanoseconds, "ms", 1e6);
}
BENCHMARK(BuildPlayPageWithBothTexts)->Iterations(1000)->Unit(benchmark::kMillisecond);

void CopyPlayTemplateWithStandardStreams(benchmark::State& state)
{
    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(state.max_iterations));
    // A new file each time, as every play page is a new temporary page.
    fs::path out;
    int built = 0;
    for (auto _ : state)
    {
        out = environment->pageFolder / ("baseline" + std::to_string(++built) + ".htm");
        const auto start = std::chrono::steady_clock::now();
        {
            std::ifstream in(environment->playTemplate, std::ios::binary);
            std::ofstream copy(out, std::ios::binary | std::ios::trunc);
            copy << in.rdbuf();
        }
        const auto end = std::chrono::steady_clock::now();
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    if (ReadWhole(out) != ReadWhole(environment->playTemplate))
        state.SkipWithError("the copy differs from the template");
    BenchSupport::ReportPercentiles(state, nanoseconds, "ms", 1e6);
}
BENCHMARK(CopyPlayTemplateWithStandardStreams)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return BenchSupport::RunWithEnvironment(argc, argv, environment);
}
