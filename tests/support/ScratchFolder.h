#pragma once

// The one scratch folder of the tests, fuzz targets and benchmarks: a fresh folder of mode 0700
// below the system's temporary folder, removed with everything in it when the object goes.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/text/String.h"

namespace Tesk::Testing
{

class ScratchFolder
{
public:
    /** prefix names the folder ("velnora-test-XXXXXX"), so that a leftover one shows whose it was. */
    explicit ScratchFolder(const char* prefix = "velnora-test")
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr)
            folder = pattern;
    }

    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    /** False when the folder could not be made; every path is then empty. */
    bool IsValid() const { return !folder.empty(); }

    /** The folder itself, or the absolute path of relative inside it. */
    const std::string& Path() const { return folder; }
    std::string Path(const std::string& relative) const
    {
        return relative.empty() ? folder : folder + "/" + relative;
    }

    /** The same paths as library strings. */
    Tesk::String Text(const std::string& relative = "") const { return Tesk::String(Path(relative).c_str()); }

private:
    std::string folder;
};

} // namespace Tesk::Testing
