#pragma once

// Helpers of the course tests: a scratch folder for scripts, include files and verb files
// written from a test's own text (so every case shows its whole input next to the message it
// expects), and readable failure output for Tesk::String.

#include "core/text/String.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"

#include <filesystem>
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

/** A scratch folder that a test fills with its own text and names with library strings. */
class TempFolder
{
public:
    // Writes text (UTF-8, exactly as given) to the file at relative, making its folders.
    Tesk::String Write(const std::string& relative, const std::string& text) const
    {
        Tesk::Testing::WriteBytes(scratch.Path(relative), text);
        return Path(relative);
    }

    Tesk::String Path(const std::string& relative = std::string()) const { return scratch.Text(relative); }

    std::filesystem::path Root() const { return scratch.Path(); }

private:
    Tesk::Testing::ScratchFolder scratch{"velnora-course"};
};

} // namespace CourseTest
