#pragma once

// Helpers of the course tests: a scratch folder for scripts, include files and verb files
// written from a test's own text (so every case shows its whole input next to the message it
// expects), and readable failure output for Tesk::String.

#include "core/text/String.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace Tesk
{
inline void PrintTo(const String& text, std::ostream* out)
{
    *out << '"' << text.ToStdString() << '"';
}
} // namespace Tesk

namespace CourseTest
{

class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velnora-course-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            root = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Writes text (UTF-8, exactly as given) to the file at relative, making its folders.
    Tesk::String Write(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path file = root / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
        return Path(relative);
    }

    Tesk::String Path(const std::string& relative = std::string()) const
    {
        const std::filesystem::path full = relative.empty() ? root : root / relative;
        return Tesk::String(full.string().c_str());
    }

    const std::filesystem::path& Root() const { return root; }

private:
    std::filesystem::path root;
};

} // namespace CourseTest
