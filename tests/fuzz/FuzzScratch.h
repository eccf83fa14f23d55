#pragma once

// The scratch folder of a fuzz target whose inputs must reach the code under test as files.

#include "tests/support/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>

namespace FuzzScratch
{

/** A folder of this process's own below the temporary folder, named after prefix, made on the
    first call and removed when the fuzzer ends; the fuzzer stops at once when it cannot be made. */
inline const std::filesystem::path& Folder(const char* prefix)
{
    static const Tesk::Testing::ScratchFolder scratch(prefix);
    static const std::filesystem::path folder = scratch.Path();
    if (!scratch.IsValid())
        std::abort();
    return folder;
}

} // namespace FuzzScratch
