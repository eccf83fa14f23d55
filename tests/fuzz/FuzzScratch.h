#pragma once

// The scratch folder of a fuzz target whose inputs must reach the code under test as files.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace FuzzScratch
{

/** A folder of this process's own below the temporary folder, named after prefix, made on the
    first call and removed when the fuzzer ends; the fuzzer stops at once when it cannot be made. */
inline const std::filesystem::path& Folder(const char* prefix)
{
    static const std::filesystem::path folder = [prefix] {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        static const std::string made = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

} // namespace FuzzScratch
