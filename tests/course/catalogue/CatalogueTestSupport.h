#pragma once

#include "core/log/ErrorLog.h"
#include "core/text/String.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace CatalogueTest
{

inline std::string W(const Tesk::String& text)
{
    return text.ToStdString();
}

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline Tesk::String ToString(const std::filesystem::path& path)
{
    return Tesk::String(path.string().c_str());
}

/** An empty folder of its own for the life of the object. */
class ScratchFolder
{
public:
    explicit ScratchFolder(const std::string& name)
        : path(std::filesystem::temp_directory_path() / ("velnora-" + name + "-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path path;
};

/** Sends the error log to a scratch folder for the life of the object and reads back its records. */
class ScratchLog
{
public:
    ScratchLog() : folder("catalogue-log") { Tesk::SetLogFolder(ToString(folder.path)); }
    ~ScratchLog() { Tesk::SetLogFolder(Tesk::String()); }

    std::string Contents() const
    {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path))
            all += ReadBytes(entry.path());
        return all;
    }

    /** The number of records written so far: each ends in CR LF and a NUL. */
    size_t RecordCount() const
    {
        const std::string all = Contents();
        size_t count = 0;
        for (size_t at = all.find(std::string("\r\n\0", 3)); at != std::string::npos;
             at = all.find(std::string("\r\n\0", 3), at + 3))
            ++count;
        return count;
    }

private:
    ScratchFolder folder;
};

} // namespace CatalogueTest
