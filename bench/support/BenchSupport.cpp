/*
 * Independent helpers over plain files and a benchmark's time samples. Their one process-wide
 * effect is the XDG_CONFIG_HOME variable, which MakeScratchHome sets.
 */
#include "bench/support/BenchSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace BenchSupport
{

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWhole(const fs::path& path, const std::string& bytes)
{
    std::error_code ignored; // a folder that cannot be made fails the write, which the bench checks
    fs::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::unique_ptr<Tesk::Testing::ScratchFolder> MakeScratchHome(const char* name)
{
    auto scratch = std::make_unique<Tesk::Testing::ScratchFolder>(name);
    // Returning before setenv leaves the variable as it was, so a failed call redirects nothing.
    if (!scratch->IsValid())
        return nullptr;
    ::setenv("XDG_CONFIG_HOME", scratch->Path().c_str(), 1);
    return scratch;
}

void ReportPercentiles(benchmark::State& state, std::vector<double>& nanoseconds, const char* unit,
                       double nanosecondsPerUnit)
{
    std::sort(nanoseconds.begin(), nanoseconds.end());
    if (nanoseconds.empty())
        return;
    // Both indexes round down in the sorted list: 200 times give the median at index 100 and the
    // 99th percentile at index 198, and a single time serves as both.
    state.counters[std::string("median_") + unit] = nanoseconds[nanoseconds.size() / 2] / nanosecondsPerUnit;
    state.counters[std::string("p99_") + unit] =
        nanoseconds[nanoseconds.size() * 99 / 100] / nanosecondsPerUnit;
}

fs::path NewestTempPage(const fs::path& folder)
{
    fs::path newest;
    fs::file_time_type when = fs::file_time_type::min();
    // The iterator throws when folder cannot be opened, so folder must exist.
    for (const auto& entry : fs::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        // With >= the entry listed last wins among equal times.
        if (name.rfind("tmp", 0) == 0 && entry.last_write_time() >= when)
        {
            when = entry.last_write_time();
            newest = entry.path();
        }
    }
    return newest;
}

} // namespace BenchSupport
