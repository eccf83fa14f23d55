#pragma once

#include "core/log/ErrorLog.h"
#include "core/text/String.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <string>

namespace CatalogueTest
{

inline std::string W(const Tesk::String& text)
{
    return text.ToStdString();
}

inline Tesk::String ToString(const std::filesystem::path& path)
{
    return Tesk::String(path.string().c_str());
}

/** Sends the error log to a scratch folder for the life of the object and reads back its records. */
class ScratchLog
{
public:
    ScratchLog() : folder("velnora-catalogue-log") { Tesk::SetLogFolder(folder.Text()); }
    ~ScratchLog() { Tesk::SetLogFolder(Tesk::String()); }

    std::string Contents() const
    {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            all += Tesk::Testing::ReadBytes(entry.path());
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
    Tesk::Testing::ScratchFolder folder;
};

} // namespace CatalogueTest
