#pragma once

// What the shell's and the application's tests share about the application's data folder. The
// preferences folder is fixed by its first use in a process, so every test of a process (whichever
// suite it belongs to) shares one data folder below one scratch folder of the process's own; raw
// file helpers read and write it without the classes under test.

#include "core/text/String.h"
#include "core/threads/Thread.h"
#include "core/util/WellKnownFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace Tesk::Testing
{

inline std::string Narrow(const Tesk::String& text)
{
    return text.ToStdString();
}

/** The scratch folder of this process, made on first use (and the configuration home pointed at
    it), removed at exit; empty when it cannot be made. */
inline const std::string& ScratchBase()
{
    static const std::string base = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velnora-app-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        if (made != nullptr)
            ::setenv("XDG_CONFIG_HOME", made, 1);
        static struct Remover
        {
            std::string path;
            ~Remover()
            {
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            }
        } remover{made != nullptr ? pattern : std::string()};
        return made != nullptr ? pattern : std::string();
    }();
    return base;
}

/** The application's data folder, inside the scratch folder (never the user's own). */
inline std::string DataFolder()
{
    const std::string& base = ScratchBase();
    const std::string folder = Narrow(Tesk::GetPreferencesFolder(L"Velnora"));
    if (base.empty() || folder.compare(0, base.size() + 1, base + "/") != 0)
    {
        ADD_FAILURE() << "the data folder " << folder << " is not in the scratch folder";
        std::abort();
    }
    return folder;
}

inline std::string InData(const std::string& name)
{
    return DataFolder() + "/" + name;
}

inline std::string InPages(const std::string& name)
{
    return DataFolder() + "/Local Web/" + name;
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/** Everything the error log holds, its records' NUL bytes dropped. */
inline std::string ReadLog()
{
    std::string all;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(InData("ErrLogs"), ignored))
        all += ReadBytes(entry.path().string());
    all.erase(std::remove(all.begin(), all.end(), '\0'), all.end());
    return all;
}

/** Waits until done answers true, checking every few milliseconds; false after about ten seconds. */
inline bool Eventually(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        Tesk::Thread::Sleep(2);
    }
    return true;
}

} // namespace Tesk::Testing
