// Paging through topic help: twenty selected topics of one page each, made from the sample
// module's help sources, shown with "Previous Page" / "Next Page" (ShowHelp(-1, 1) / (1, 1)),
// back and forth. Each step copies the shipped topic help template, writes the page into it as a
// temporary page and makes it current. No browser: the user-interface side shows nothing.
//
// Beside it, the same page put together with the standard library alone: the template's lines
// and the page text (as the manager puts it in) joined in a std::string and written to a new
// file. Every step is timed on its own; over 1,000 steps the 99th percentile should stay under
// 20 ms.

#include "pages/help/HelpManager.h"

#include "bench/support/BenchSupport.h"
#include "course/model/Module.h"
#include "shell/app/ProxyApp.h"
#include "shell/forms/WebFormHandler.h"
#include "tests/pages/help/FakeHelpHost.h"
#include "tests/shell/support/QuietUserInterface.h"
#include "tests/support/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifndef VELNORA_SAMPLE_HELP
#error "VELNORA_SAMPLE_HELP names the sample module's help source folder"
#endif
#ifndef VELNORA_RESOURCES_SOURCE
#error "VELNORA_RESOURCES_SOURCE names the resources folder"
#endif

namespace fs = std::filesystem;
using BenchSupport::ReadWhole;
using BenchSupport::WriteWhole;

namespace
{

constexpr int topicCount = 20;

/** A proxy application without a window: short page heads and feet, every page allowed. */
class HeadlessApp : public Tesk::ProxyApp
{
public:
    HeadlessApp()
        : Tesk::ProxyApp(L"Velnora", L"VelnoraLanguages", Tesk::String(), true,
                         new Tesk::Testing::QuietUserInterface())
    {
    }
    void Initialised(bool) override {}
    void ClearTempPages() override {}
    bool CheckNavigation(const Tesk::String& url) override { return Tesk::WebFormHandler::CheckUrl(url); }
    Tesk::String GetPageHead(const Tesk::String&) override { return Tesk::String(L"<head>\r\n"); }
    Tesk::String GetPageFoot() override { return Tesk::String(L"<foot>\r\n"); }
};

struct Environment
{
    std::unique_ptr<Tesk::Testing::ScratchFolder> scratch;
    std::unique_ptr<HeadlessApp> app;
    FakeHelpHost host;
    std::unique_ptr<HelpManager> manager;
    std::unique_ptr<Tesk::Module> module;
    fs::path pageFolder;
    std::vector<std::string> templateLines;
    std::string shownPage; // for the peer: what the manager puts in at the marker

    bool SetUp()
    {
        scratch = BenchSupport::MakeScratchHome("velnora-help-bench");
        if (!scratch)
            return false;
        app = std::make_unique<HeadlessApp>();
        if (!app->DoInitialise())
            return false;
        pageFolder = fs::path(app->GetPageFolder().ToStdString());
        fs::create_directories(pageFolder);
        const std::string templateText =
            ReadWhole(fs::path(VELNORA_RESOURCES_SOURCE) / "Local Web" / "moduleshelp_English.htm");
        if (templateText.empty())
            return false;
        WriteWhole(pageFolder / "moduleshelp_English.htm", templateText);
        for (size_t start = 0, end; start < templateText.size(); start = end + 1)
        {
            end = templateText.find('\n', start);
            if (end == std::string::npos)
                end = templateText.size();
            templateLines.push_back(templateText.substr(start, end - start));
        }

        manager = std::make_unique<HelpManager>(host);
        Tesk::ErrorInfo* error = manager->AssembleTopicHelp(
            Tesk::String(VELNORA_SAMPLE_HELP), Tesk::String(scratch->Path("Assembled").c_str()),
            Tesk::String(L"Spanish"), Tesk::String(L"English"));
        if (error != nullptr)
        {
            delete error;
            return false;
        }
        std::vector<std::string> texts;
        for (const auto& entry : fs::directory_iterator(scratch->Path("Assembled")))
            texts.push_back(ReadWhole(entry.path()));
        if (texts.empty())
            return false;

        module = std::make_unique<Tesk::Module>(nullptr, 1001);
        Tesk::SVArray<int, int> selection;
        for (int k = 0; k < topicCount; ++k)
        {
            auto* topic = new Tesk::Topic(module.get());
            topic->SetHelpText(Tesk::String(texts[static_cast<size_t>(k) % texts.size()].c_str()));
            module->AddTopic(topic);
            selection.Append(k);
        }
        module->SetSelectedTopics(selection);
        manager->LoadTopicsHelp(module.get(), 1);

        manager->ShowHelp(0, 1);
        const std::string first = ReadWhole(app->GetCurrentPage().ToStdString());
        const size_t from = first.find("<div class=\"button-block\">");
        shownPage = from == std::string::npos ? first : first.substr(from);
        return !first.empty();
    }

    void TearDown()
    {
        manager.reset();
        module.reset();
        app.reset();
    }
};

Environment* environment = nullptr;

void PageThroughTopicHelp(benchmark::State& state)
{
    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(state.max_iterations));
    int index = 0;
    int step = 1;
    for (auto _ : state)
    {
        if (index + step < 0 || index + step >= topicCount)
            step = -step;
        index += step;
        const auto start = std::chrono::steady_clock::now();
        environment->manager->ShowHelp(step, 1);
        const auto end = std::chrono::steady_clock::now();
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    const std::string last = ReadWhole(environment->app->GetCurrentPage().ToStdString());
    if (last.find("Previous Page") == std::string::npos && last.find("Next Page") == std::string::npos)
        state.SkipWithError("the help page has no paging buttons");
    BenchSupport::ReportPercentiles(state, nanoseconds, "ms", 1e6);
}
BENCHMARK(PageThroughTopicHelp)->Iterations(1000)->Unit(benchmark::kMillisecond);

void StandardLibraryHelpPage(benchmark::State& state)
{
    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(state.max_iterations));
    int built = 0;
    for (auto _ : state)
    {
        const fs::path out = environment->pageFolder / ("baseline" + std::to_string(++built % 90) + ".htm");
        const auto start = std::chrono::steady_clock::now();
        std::string page;
        for (const std::string& line : environment->templateLines)
        {
            if (line.find("<div id=\"marker\">") != std::string::npos)
                page += environment->shownPage;
            page += line;
            page += "\r\n";
        }
        WriteWhole(out, page);
        const auto end = std::chrono::steady_clock::now();
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    BenchSupport::ReportPercentiles(state, nanoseconds, "ms", 1e6);
}
BENCHMARK(StandardLibraryHelpPage)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return BenchSupport::RunWithEnvironment(argc, argv, environment);
}
