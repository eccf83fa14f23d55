// The home page of a German speaker learning Spanish, rebuilt after a topic click: the shipped
// template filled from the catalogue and the loaded module, translated through a dictionary of
// 1,500 entries, written, read back with the stored direction and written again. No browser: the
// user-interface side shows nothing.
//
// Beside it, the same page's translation done with the standard library alone: the page's
// untranslated lines in std::wstring, the dictionary in a std::unordered_map, the labels,
// headings and button values looked up and the result written once. Every build is timed on its
// own; over 1,000 builds the median should stay under 5 ms and the 99th percentile under 15 ms.
//
// Then the same build for the shipped German translations (both files, as a German speaker
// receives them) beside the build for an English speaker, whose dictionary is empty and whose
// page is not translated at all: the German build's median and 99th percentile should stay within
// 1.5 times the English one's.

#include "app/DovrelApp.h"

#include "bench/support/BenchSupport.h"
#include "core/xml/XML.h"
#include "course/catalogue/CatalogueCombo.h"
#include "course/model/Module.h"
#include "tests/support/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <codecvt>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;
using BenchSupport::ReadWhole;
using BenchSupport::WriteWhole;

namespace
{

/** The texts of the page that the dictionary translates, with their German. */
const std::pair<const char*, const char*> pageTexts[] = {
    {"Select one or more topics", "W\xC3\xA4hlen Sie ein oder mehrere Themen"},
    {"Play Phrases", "S\xC3\xA4tze abspielen"},
    {"Continuous Play", "Dauerwiedergabe"},
    {"Change Level", "Stufe wechseln"},
    {"Practise All", "Alle \xC3\xBC"
                     "ben"},
    {"Alternating Languages", "Sprachen im Wechsel"},
    {"Beginners", "Anf\xC3\xA4nger"},
    {"Level", "Stufe"},
    {"Velnora", "Velnora"},
    {"Info and help at: www.velnora.example", "Infos und Hilfe unter: www.velnora.example"},
};
constexpr int dictionarySize = 1500;
constexpr int topicCount = 5;

std::wstring Wide(const std::string& utf8)
{
    return Tesk::String(utf8.c_str()).CStr();
}

struct Environment
{
    std::unique_ptr<Tesk::Testing::ScratchFolder> scratch;
    std::unique_ptr<DovrelApp> app;
    std::unique_ptr<Tesk::Module> loaded;
    std::unordered_map<std::wstring, std::wstring> dictionary;
    std::vector<std::wstring> englishLines; // the page before its translation
    std::string benchTranslations;          // the dictionary file of the first bench
    fs::path pageFolder;
    fs::path translationFolder;
    double englishMedian = 0.0; // of the English build, once measured

    bool SetUp()
    {
        scratch = BenchSupport::MakeScratchHome("velnora-home-bench");
        if (!scratch)
            return false;
        app = BenchSupport::StartHeadlessApplication();
        if (!app)
            return false;
        const fs::path data(app->GetDataFolder().ToStdString());
        translationFolder = data / "ResStrings";
        pageFolder = fs::path(app->GetPageFolder().ToStdString());
        BenchSupport::CopyShippedTemplates(*app);

        // The dictionary: the page's own texts among filler entries, as a full translation file is.
        std::string file;
        for (const auto& text : pageTexts)
        {
            file += std::string("\"") + text.first + "\" \"" + text.second + "\"\n";
            dictionary[Wide(text.first)] = Wide(text.second);
        }
        for (int i = static_cast<int>(std::size(pageTexts)); i < dictionarySize; ++i)
        {
            const std::string english = "Some interface text number " + std::to_string(i);
            const std::string german = "Ein Oberfl\xC3\xA4"
                                       "chentext Nummer " +
                                       std::to_string(i);
            file += "\"" + english + "\" \"" + german + "\"\n";
            dictionary[Wide(english)] = Wide(german);
        }
        benchTranslations = file;

        app->GetLanguagePair().SetLearningLanguage(L"Spanish");
        app->GetLanguagePair().SetNativeLanguage(L"English");
        SetCatalogue(L"English");
        SetCatalogue(L"German");
        app->GetContentManager().SetSelectedModule(1001);
        loaded = std::make_unique<Tesk::Module>(nullptr, 1001);
        app->GetContentManager().currentLearningModule = loaded.get();

        // The untranslated page, for the baseline: the same build with English as native language.
        app->GetNavigator().ShowHomePage();
        englishLines = SplitLines(Wide(ReadWhole(NewestPage())));
        if (englishLines.empty())
            std::fprintf(stderr, "no home page in %s\n", pageFolder.string().c_str());

        SpeakGerman(benchTranslations, std::string());
        return !englishLines.empty();
    }

    /** A German speaker whose translation files hold html and messages (none when empty). */
    void SpeakGerman(const std::string& html, const std::string& messages)
    {
        WriteWhole(translationFolder / "German_html.txt", html);
        std::error_code ignored; // only the load below tells whether the file is there
        if (messages.empty())
            fs::remove(translationFolder / "German.txt", ignored);
        else
            WriteWhole(translationFolder / "German.txt", messages);
        SpeakLanguage(L"German");
    }

    void SpeakLanguage(const wchar_t* native)
    {
        app->GetLanguagePair().SetNativeLanguage(native);
        app->GetLanguagePair().ClearLocalNames();
        app->GetInterfaceTexts().LoadTranslations(native);
        // The module is stored per pair.
        app->GetContentManager().SetSelectedModule(1001);
    }

    void SetCatalogue(const wchar_t* native)
    {
        Tesk::CatalogueCombo combo(L"Spanish", native);
        Tesk::CatalogueGrade grade(1);
        for (int levelNumber = 1; levelNumber <= 2; ++levelNumber)
        {
            Tesk::CatalogueLevel level(Tesk::String() << levelNumber, L"Primeros pasos", L"",
                                       L"Erste Schritte", L"");
            for (int m = 1; m <= 4; ++m)
            {
                const int number = levelNumber * 1000 + m;
                Tesk::CatalogueModule module(Tesk::String() << number, L"M\u00f3dulo", L"",
                                             Tesk::String(L"Modul ") << m, L"");
                const wchar_t* topics[topicCount] = {L"Begr\u00fc\u00dfungen", L"Unterwegs", L"Im Restaurant",
                                                     L"Einkaufen", L"Zahlen und Zeiten"};
                for (const wchar_t* topic : topics)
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

    fs::path NewestPage() const { return BenchSupport::NewestTempPage(pageFolder); }

    static std::vector<std::wstring> SplitLines(const std::wstring& text)
    {
        std::vector<std::wstring> lines;
        std::wistringstream in(text);
        for (std::wstring line; std::getline(in, line);)
        {
            if (!line.empty() && line.back() == L'\r')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    /** The click on a box: the selection moves on, as the topic handler moves it. */
    void ClickTopic(int click)
    {
        Tesk::SVArray<int, int> selection;
        selection.AddSorted(click % topicCount);
        if (click % 3 == 0)
            selection.AddSorted((click + 1) % topicCount);
        loaded->SetSelectedTopics(selection);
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

/** Replaces the text between from (just after open) and the first close after it, when the
    dictionary holds it trimmed. */
void TranslateBetween(std::wstring& line, size_t from, const std::wstring& close,
                      const std::unordered_map<std::wstring, std::wstring>& dictionary)
{
    const size_t end = line.find(close, from);
    const size_t stop = end == std::wstring::npos ? line.size() : end;
    size_t first = line.find_first_not_of(L" \t", from);
    if (first == std::wstring::npos || first >= stop)
        return;
    size_t last = line.find_last_not_of(L" \t", stop - 1);
    const auto found = dictionary.find(line.substr(first, last + 1 - first));
    if (found != dictionary.end())
        line.replace(first, last + 1 - first, found->second);
}

/** The peer: the labels, headings and button values of the page looked up line by line in the
    hash map, and the page written once. */
void TranslateWithStandardLibrary(const std::vector<std::wstring>& lines,
                                  const std::unordered_map<std::wstring, std::wstring>& dictionary,
                                  const fs::path& out)
{
    std::wstring page;
    page.reserve(16384);
    for (std::wstring line : lines)
    {
        size_t at;
        if ((at = line.find(L"<label")) != std::wstring::npos &&
            (at = line.find(L'>', at)) != std::wstring::npos)
            TranslateBetween(line, at + 1, L"<", dictionary);
        else if ((at = line.find(L"<h")) != std::wstring::npos && line.find(L"<html") != at &&
                 (at = line.find(L'>', at)) != std::wstring::npos)
            TranslateBetween(line, at + 1, L"</h", dictionary);
        else if ((at = line.find(L"value=\"")) != std::wstring::npos &&
                 line.find(L"type=\"radio\"") == std::wstring::npos &&
                 line.find(L"type=\"checkbox\"") == std::wstring::npos &&
                 line.find(L"type=\"hidden\"") == std::wstring::npos &&
                 line.find(L".htm", at) == std::wstring::npos)
            TranslateBetween(line, at + 7, L"\"", dictionary);
        page += line;
        page += L"\r\n";
    }
    std::wstring_convert<std::codecvt_utf8<wchar_t>> convert;
    const std::string bytes = convert.to_bytes(page);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << bytes;
}

/** Builds the home page after a topic click once per iteration, timing each build, once the
    page built outside the timing has shown that it holds every one of expected (UTF-8); the
    median in milliseconds, or 0 when the page fell short. */
double BuildHomePages(benchmark::State& state, std::initializer_list<const char*> expected)
{
    int click = 0;
    environment->ClickTopic(++click);
    environment->app->GetNavigator().ShowHomePage();
    const std::string page = ReadWhole(environment->NewestPage());
    for (const char* text : expected)
    {
        if (page.find(text) == std::string::npos)
        {
            state.SkipWithError((std::string("the page lacks \"") + text + "\"").c_str());
            return 0.0;
        }
    }

    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state)
    {
        environment->ClickTopic(++click);
        const auto start = std::chrono::steady_clock::now();
        environment->app->GetNavigator().ShowHomePage();
        const auto end = std::chrono::steady_clock::now();
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    BenchSupport::ReportPercentiles(state, nanoseconds, "ms", 1e6);
    return nanoseconds.empty() ? 0.0 : nanoseconds[nanoseconds.size() / 2] / 1e6;
}

void ShowHomePageAfterATopicClick(benchmark::State& state)
{
    environment->SpeakGerman(environment->benchTranslations, std::string());
    // The build must be the translated one.
    BuildHomePages(state, {"Stufe wechseln"});
}
BENCHMARK(ShowHomePageAfterATopicClick)->Iterations(1000)->Unit(benchmark::kMillisecond);

void ShowHomePage_English(benchmark::State& state)
{
    environment->SpeakLanguage(L"English");
    environment->englishMedian = BuildHomePages(state, {"Change Level", "Play Phrases"});
}
BENCHMARK(ShowHomePage_English)->Iterations(1000)->Unit(benchmark::kMillisecond);

void ShowHomePage_ShippedGerman(benchmark::State& state)
{
    const fs::path shipped(VELNORA_GERMAN_TRANSLATIONS);
    const std::string html = ReadWhole(shipped / "German_html.txt");
    const std::string messages = ReadWhole(shipped / "German.txt");
    if (html.empty() || messages.empty())
    {
        state.SkipWithError("the shipped German translations could not be read");
        return;
    }
    environment->SpeakGerman(html, messages);
    // Button labels of the page texts' file, and the level name of the messages' file.
    const double median = BuildHomePages(
        state, {"Stufe wechseln", "S\xC3\xA4tze abspielen", "Fortlaufend abspielen", "Anf\xC3\xA4nger"});
    if (median > 0.0 && environment->englishMedian > 0.0)
        state.counters["median_vs_English"] = median / environment->englishMedian;
}
BENCHMARK(ShowHomePage_ShippedGerman)->Iterations(1000)->Unit(benchmark::kMillisecond);

void StandardLibraryTranslationOfThePage(benchmark::State& state)
{
    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(state.max_iterations));
    // A new file each time, as every home page is a new temporary page.
    fs::path out;
    int built = 0;
    for (auto _ : state)
    {
        out = environment->pageFolder / ("baseline" + std::to_string(++built) + ".htm");
        const auto start = std::chrono::steady_clock::now();
        TranslateWithStandardLibrary(environment->englishLines, environment->dictionary, out);
        const auto end = std::chrono::steady_clock::now();
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    if (ReadWhole(out).find("Stufe wechseln") == std::string::npos)
        state.SkipWithError("the baseline did not translate");
    BenchSupport::ReportPercentiles(state, nanoseconds, "ms", 1e6);
}
BENCHMARK(StandardLibraryTranslationOfThePage)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return BenchSupport::RunWithEnvironment(argc, argv, environment);
}
