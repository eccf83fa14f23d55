#pragma once

// Small helpers shared by the file tests: a scratch folder of their own and raw byte I/O that
// does not go through the classes under test.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <juce_core/juce_core.h>

#include "core/text/String.h"

namespace TestFiles
{

/** A fresh folder under the system's temporary folder, removed with everything in it. */
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("velnora-files-XXXXXX")
                                  .getFullPathName()
                                  .toStdString();
        path = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~ScratchFolder() { juce::File(path).deleteRecursively(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    /** The absolute path of name inside the folder ("" gives the folder itself). */
    std::string Path(const std::string& name = "") const { return name.empty() ? path : path + "/" + name; }
    Tesk::String Name(const std::string& name = "") const { return Tesk::String(Path(name).c_str()); }

private:
    std::string path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path)
{
    return juce::File(path).exists();
}

inline std::string Fixture(const std::string& name)
{
    return std::string(VELNORA_TEST_DATA) + "/files/" + name;
}

/** Pins the local time zone for tests that read dates, and puts the old one back. */
class PinnedTimeZone
{
public:
    explicit PinnedTimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        hadZone = old != nullptr;
        if (hadZone)
            oldZone = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~PinnedTimeZone()
    {
        if (hadZone)
            ::setenv("TZ", oldZone.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    PinnedTimeZone(const PinnedTimeZone&) = delete;
    PinnedTimeZone& operator=(const PinnedTimeZone&) = delete;

private:
    bool hadZone = false;
    std::string oldZone;
};

inline std::string Text(const Tesk::String& s)
{
    return s.ToStdString();
}

} // namespace TestFiles
