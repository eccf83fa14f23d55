#pragma once

// What the shell's and the application's tests share about the application's data folder. The
// preferences folder is fixed by its first use in a process, so every test of a process (whichever
// suite it belongs to) shares one data folder below one scratch folder of the process's own; the
// test support's raw byte helpers read and write it without the classes under test.

#include "core/text/String.h"
#include "core/threads/Thread.h"
#include "core/util/WellKnownFolders.h"
#include "tests/support/Bytes.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
    struct ProcessScratch
    {
        ScratchFolder folder{"velnora-app"};
        ProcessScratch()
        {
            if (folder.IsValid())
                ::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
        }
    };
    static const ProcessScratch scratch;
    return scratch.folder.Path();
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

} // namespace Tesk::Testing
