// The content manager's installation pass and language-pack load in a headless application, beside
// a peer in the same run that does the same work with the standard tools: std::ifstream,
// Poco::Base64Decoder, juce::ZipFile and std::ofstream. The Downloads folder holds twenty module
// bundles of about 200 KB of script text each and the sample course's language pack, as the
// server sends them (Base64 in CR LF lines). One run: every ".dat" made into its ".zip", the pair
// registered and its unpacked content wiped, the language pack unzipped and split into the pair
// folder, and both verb tables read again (with the same verb reader in both, so the two differ
// only in how they handle files). Each case reports the median of 20 runs, once with the archives
// of the last run on disc (every start but the first) and once without them ("fresh").

#include "app/DovrelApp.h"
#include "app/content/ContentManager.h"
#include "course/verbs/VerbFileReader.h"
#include "server/ContentLibrary.h"
#include "shell/notifications/NotifierImp.h"
#include "tests/app/StartUpSupport.h"
#include "tests/shell/app/AppTestSupport.h"

#include <Poco/Base64Decoder.h>

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

const fs::path repository = fs::exists("server/content")
                                ? fs::current_path()
                                : fs::path(__FILE__).parent_path().parent_path().parent_path();

constexpr int moduleCount = 20;
constexpr size_t moduleTextBytes = 200 * 1024;

class QuietNotifier : public Tesk::NotifierImp
{
public:
    QuietNotifier() : NotifierImp(L"icon") {}
    Tesk::ErrorInfo* RequestPermission() override { return nullptr; }
    void Show(const Tesk::String&, const Tesk::String&, const Tesk::String&) override {}
};

/** Course-script-like text: lines of words drawn from a small vocabulary. */
std::string ScriptText(std::mt19937& random, size_t bytes)
{
    static const char* const words[] = {"hablar", "comer",  "vivir",   "la",    "casa",   "el",
                                        "perro",  "grande", "pequeño", "Topic", "Native", "Learning",
                                        "{note}", "+",      "rojo",    "verde", "mañana", "siempre",
                                        "nunca",  "con",    "sin",     "para",  "por"};
    std::uniform_int_distribution<size_t> pick(0, std::size(words) - 1);
    std::uniform_int_distribution<int> length(4, 12);
    std::string text;
    while (text.size() < bytes)
    {
        const int count = length(random);
        for (int i = 0; i < count; ++i)
            text += std::string(words[pick(random)]) + (i + 1 < count ? " " : "\n");
    }
    return text;
}

std::string CrLfLines(const std::string& oneLine)
{
    std::string text;
    for (size_t i = 0; i < oneLine.size(); i += 76)
        text += oneLine.substr(i, 76) + "\r\n";
    return text;
}

/** The application, started once, and the Downloads folder filled once. */
struct Setup
{
    AppTest::RecordingImp* imp = nullptr;
    DovrelApp* app = nullptr;
    std::string data;
    std::string error;

    Setup()
    {
        AppTest::WipeDataFolder();
        imp = new AppTest::RecordingImp;
        app = new DovrelApp(imp, new QuietNotifier);
        delete app->Initialise();
        if (!PumpUntilStartedUp(*imp, *app))
        {
            error = "the application did not start";
            return;
        }
        app->GetLanguagePair().SetLearningLanguage(L"Spanish");
        app->GetLanguagePair().SetNativeLanguage(L"English");
        data = AppTest::DataFolder();

        Tesk::Server::ContentLibrary library;
        error = library.Load((repository / "server/content").string());
        if (!error.empty())
            return;
        const auto& files = library.GetCourseFiles("Spanish", "English");
        AppTest::WriteBytes(data + "/Downloads/" + files.at(0).fileName, CrLfLines(files.at(0).data));
        std::mt19937 random(19);
        for (int n = 1; n <= moduleCount; ++n)
        {
            const std::string base = "Spanish_English_Module" + std::to_string(1000 + n);
            const std::string folder = "SpanishEnglish/Scripts/Spanish/Module" + std::to_string(1000 + n);
            const std::string bundle =
                Tesk::Server::MakeTextBundle({{folder + "/script.txt", ScriptText(random, moduleTextBytes)}});
            AppTest::WriteBytes(data + "/Downloads/" + base + ".dat",
                                CrLfLines(Tesk::Server::ZipAsBase64(base + ".txt", bundle)));
        }
    }
    ~Setup() { delete app; }
};

Setup& GetSetup()
{
    static Setup setup;
    return setup;
}

//==============================================================================
// The peer

void PeerConvert(const fs::path& downloads, std::set<std::string>& pairs)
{
    std::vector<fs::path> dats;
    for (const auto& entry : fs::directory_iterator(downloads))
        if (entry.is_regular_file() && entry.path().extension() == ".dat")
            dats.push_back(entry.path());
    std::sort(dats.begin(), dats.end());
    for (const fs::path& dat : dats)
    {
        std::ifstream in(dat, std::ios::binary);
        Poco::Base64Decoder decoder(in);
        fs::path zip = dat;
        zip.replace_extension(".zip");
        std::ofstream out(zip, std::ios::binary | std::ios::trunc);
        out << decoder.rdbuf();

        const std::string base = zip.stem().string();
        const size_t first = base.find('_');
        const size_t second = first == std::string::npos ? first : base.find('_', first + 1);
        if (second != std::string::npos)
            pairs.insert(base.substr(0, second));
    }
}

void PeerWipe(const fs::path& data, const std::string& pair)
{
    const std::string learning = pair.substr(0, pair.find('_'));
    const std::string native = pair.substr(pair.find('_') + 1);
    for (const auto& entry : fs::directory_iterator(data / "Downloads"))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind(pair, 0) == 0 && entry.path().extension() == ".txt")
            fs::remove(entry.path());
    }
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(data / (learning + native), ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (!it->is_directory() || it->is_symlink())
            fs::remove(it->path(), ignored);
}

void PeerSplit(const fs::path& bundle, const fs::path& target)
{
    std::ifstream in(bundle, std::ios::binary);
    std::string line;
    std::ofstream out;
    std::string collected;
    bool open = false;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!open)
        {
            const fs::path path = target / line;
            fs::create_directories(path.parent_path());
            out.open(path, std::ios::binary | std::ios::trunc);
            collected.clear();
            open = true;
        }
        else if (line.find("-- END OF FILE --") != std::string::npos)
        {
            if (!collected.empty())
                collected += '\0';
            out << collected;
            out.close();
            open = false;
        }
        else
            collected += line + "\r\n";
    }
}

/** With range(0) set, every archive goes before each run (outside the timing), as at the first
    start after the files came; otherwise the archives of the last run are there, as at every
    later start, since the ".dat" files stay. */
void RemoveArchivesWhenFresh(benchmark::State& state, const std::string& data)
{
    if (state.range(0) == 0)
        return;
    state.PauseTiming();
    for (const auto& entry : fs::directory_iterator(data + "/Downloads"))
        if (entry.path().extension() == ".zip")
            fs::remove(entry.path());
    state.ResumeTiming();
}

void BM_InstallAndLanguagePack(benchmark::State& state)
{
    Setup& setup = GetSetup();
    if (!setup.error.empty())
    {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    ContentManager manager(setup.app->GetContentParts());
    for (auto _ : state)
    {
        RemoveArchivesWhenFresh(state, setup.data);
        // A pass that made fewer archives than there are ".dat" files did not do the whole work.
        if (!manager.InstallDownloads() || manager.GetConvertedBundles().GetCount() != moduleCount + 1)
            state.SkipWithError("the pass did not convert every bundle");
        if (Tesk::ErrorInfo* error = manager.LoadLanguagePack(L"Spanish", L"English"))
        {
            state.SkipWithError(error->GetMessage().ToStdString().c_str());
            delete error;
        }
    }
}

void BM_PeerInstallAndLanguagePack(benchmark::State& state)
{
    Setup& setup = GetSetup();
    if (!setup.error.empty())
    {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    const fs::path data(setup.data);
    const fs::path downloads = data / "Downloads";
    for (auto _ : state)
    {
        RemoveArchivesWhenFresh(state, setup.data);
        std::set<std::string> pairs;
        PeerConvert(downloads, pairs);
        for (const std::string& pair : pairs)
            PeerWipe(data, pair);

        juce::ZipFile zip(juce::File((downloads / "Spanish_English.zip").string()));
        if (zip.uncompressTo(juce::File(downloads.string())).failed())
            state.SkipWithError("the peer could not unzip the language pack");
        PeerSplit(downloads / "Spanish_English.txt", data);

        Tesk::VerbTable learningVerbs;
        Tesk::VerbTable nativeVerbs;
        const std::string verbs = setup.data + "/SpanishEnglish/Verbs/";
        delete Tesk::ReadVerbFiles(Tesk::String((verbs + "Spanish").c_str()), learningVerbs);
        delete Tesk::ReadVerbFiles(Tesk::String((verbs + "English").c_str()), nativeVerbs);
        if (learningVerbs.GetCount() == 0 || nativeVerbs.GetCount() == 0)
            state.SkipWithError("the peer's language pack gave no verbs");
    }
}

} // namespace

BENCHMARK(BM_InstallAndLanguagePack)
    ->ArgName("fresh")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PeerInstallAndLanguagePack)
    ->ArgName("fresh")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);
