#pragma once

// What the benchmarks around a headless application share: the application started without a
// browser, a scratch folder as its configuration home, whole-file reads and writes for their
// fixtures and peers, the percentile counters, and a main that sets the environment up before
// the first benchmark and tears it down after the last.
//
// Everything runs on the benchmark's own thread. The application part (StartHeadlessApplication,
// CopyShippedTemplates) is in BenchApplication.cpp and needs the application object library;
// the rest is in BenchSupport.cpp and needs only the core library.

#include "tests/support/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class DovrelApp;

namespace Tesk
{
class ProxyAppImpInterface;
}

namespace BenchSupport
{

/** The whole file, or an empty text when it cannot be read. */
std::string ReadWhole(const std::filesystem::path& path);
/** Writes bytes as the whole file, making its missing folders first. */
void WriteWhole(const std::filesystem::path& path, const std::string& bytes);

/** A fresh scratch folder named after name, made the configuration home (XDG_CONFIG_HOME) of
    everything started after it; null when it could not be made. */
std::unique_ptr<Tesk::Testing::ScratchFolder> MakeScratchHome(const char* name);

/** Sorts the times and sets the counters "median_" + unit and "p99_" + unit, in units of
    nanosecondsPerUnit nanoseconds each; no counters without times. */
void ReportPercentiles(benchmark::State& state, std::vector<double>& nanoseconds, const char* unit,
                       double nanosecondsPerUnit);

/** A DovrelApp over a quiet notifier and the user-interface side side (which it owns; null for
    a quiet one), initialised, started and past its start-up task, so that what a bench sets (the
    languages above all) is not overwritten by it; null (and said on stderr) when it did not
    start. */
std::unique_ptr<DovrelApp> StartHeadlessApplication(Tesk::ProxyAppImpInterface* side = nullptr);

/** Copies the shipped page templates (the build's Resources folder beside the executable) into
    the application's page folder: the quiet side skips the copy a start makes. */
void CopyShippedTemplates(DovrelApp& app);

/** The newest temporary page ("tmp" + number) in folder, or an empty path. */
std::filesystem::path NewestTempPage(const std::filesystem::path& folder);

/** The body of a bench's main: Environment (with bool SetUp() and void TearDown()) is set up
    once, made current for the benchmarks and torn down after them. */
template <class Environment>
int RunWithEnvironment(int argc, char** argv, Environment*& current)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Environment environment;
    if (!environment.SetUp())
    {
        std::fprintf(stderr, "the bench's application could not be set up\n");
        return 1;
    }
    current = &environment;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    current = nullptr;
    environment.TearDown();
    return 0;
}

} // namespace BenchSupport
