/*
 * Gives a test a temporary folder that its object owns, and free functions that read, write and
 * look for files by path. Contents pass through as raw bytes, so line ends and NULs are kept.
 */
#pragma once

#include "core/text/String.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace TeskTest
{

/** A fresh folder under the system's temporary folder, removed with everything in it when the
    object goes. */
class ScratchFolder
{
public:
    ScratchFolder()
    {
        // mkdtemp replaces the six X in place and creates the folder, so it needs a writable
        // buffer. If it fails, the folder name stays empty.
        std::string pattern = (std::filesystem::temp_directory_path() / "velnora-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            folder = pattern;
    }

    ~ScratchFolder()
    {
        // Takes the error instead of an exception, which must not leave a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Two copies would both remove the same folder.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return folder; }
    std::string Path(const std::string& relative) const { return folder + "/" + relative; }
    Tesk::String Text() const { return Tesk::String(folder.c_str()); }

private:
    std::string folder;
};

inline std::string ReadBytes(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

} // namespace TeskTest
