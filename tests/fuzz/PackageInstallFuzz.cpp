// Packages arrive from the server, and a broken or hostile one may hold anything: any archive, any
// sizes in its headers, any text bundle inside. Each input is the archive of one package, taken the
// way the content manager takes one: checked under an unpack limit (small here, so that the
// fuzzer's few kilobytes can pass it); when accepted, written to disc and unpacked under the same
// limit into a folder of its own; every file unpacked then split as a text bundle into a data
// folder, confined to a pair folder in it. Whatever the bytes, all of it must end without a crash,
// leak or undefined behaviour, and:
// - an archive the check refuses is refused by the unpacking as well, which then leaves its
//   folder empty;
// - the check gives the same verdict when it takes what was inflated while the archive arrived;
// - what is unpacked is never more than the limit;
// - nothing is written outside the pair folder;
// - the streamed line reader hands out every unpacked file's lines as the whole reader does.

#include "app/content/TextBundle.h"
#include "core/files/ArrivingArchive.h"
#include "core/files/LineParsableFile.h"
#include "core/files/PlatformServices.h"
#include "core/files/StreamedLineFile.h"
#include "tests/fuzz/FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const Tesk::UnpackLimit limit{64 << 10, 48 << 10};

Tesk::String Text(const fs::path& path)
{
    return Tesk::String(path.string().c_str());
}

/** The lines of the file as reader gives them, with the error text at the end. */
template <typename Reader>
std::vector<std::wstring> Lines(Reader& reader)
{
    std::vector<std::wstring> lines;
    Tesk::ErrorInfo* error = reader.Open();
    Tesk::String line;
    while (error == nullptr && reader.GetNextLine(line, error, 0) != 0)
        lines.emplace_back(line.CStr());
    lines.emplace_back(error != nullptr ? error->GetMessage().CStr() : L"(end)");
    delete error;
    return lines;
}

std::vector<fs::path> FilesBelow(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) || it->is_symlink(error))
            files.push_back(it->path());
    return files;
}

/** Leaves folder there and empty; most runs find it so and touch nothing. */
void Empty(const fs::path& folder)
{
    std::error_code ignored;
    if (fs::is_directory(folder, ignored) && fs::is_empty(folder, ignored))
        return;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder, ignored);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path& scratch = FuzzScratch::Folder("velnora-package-fuzz");
    const fs::path archive = scratch / "package.zip";
    const fs::path unpacked = scratch / "unpacked";
    const fs::path dataFolder = scratch / "data";
    const fs::path pairFolder = dataFolder / "SpanishEnglish";
    Empty(unpacked);
    Empty(dataFolder);
    {
        // A new file each time: ext4 writes a file that is truncated and written again through to
        // the disc at once, which would cost every run a wait.
        std::error_code ignored;
        fs::remove(archive, ignored);
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    Tesk::ErrorInfo* refused = Tesk::CheckZipArchive(data, size, limit);
    {
        // Inflated while it arrives, in two pieces, the archive gets the same verdict.
        Tesk::ArrivingArchive arriving(limit);
        arriving.Add(data, size / 2);
        arriving.Add(data + size / 2, size - size / 2);
        if (!arriving.Holds(data, size))
            std::abort();
        Tesk::ErrorInfo* arrived = Tesk::CheckZipArchive(data, size, limit, &arriving.GetInflated());
        const bool same = (arrived == nullptr) == (refused == nullptr) &&
                          (arrived == nullptr || arrived->GetMessage() == refused->GetMessage());
        delete arrived;
        if (!same)
            std::abort(); // what was inflated as it arrived changed the check's verdict
    }
    Tesk::ErrorInfo* unpackError = Tesk::Unzip(Text(archive), Text(unpacked), limit);
    const std::vector<fs::path> files = FilesBelow(unpacked);
    if (refused != nullptr && unpackError == nullptr)
        std::abort(); // the unpacking took what the check refused
    if (unpackError != nullptr && !files.empty())
        std::abort(); // a refused archive left something behind
    delete refused;
    delete unpackError;

    std::uint64_t total = 0;
    for (const fs::path& file : files)
    {
        std::error_code ignored;
        total += fs::file_size(file, ignored);
    }
    if (total > limit.total)
        std::abort();

    for (const fs::path& file : files)
    {
        Tesk::LineParsableFile whole(Text(file));
        Tesk::StreamedLineFile streamed(Text(file), 7);
        if (Lines(whole) != Lines(streamed))
            std::abort();
        delete TextBundle::Split(Text(file), Text(dataFolder), Text(pairFolder));
    }
    const std::string confined = pairFolder.string() + "/";
    for (const fs::path& written : FilesBelow(dataFolder))
        if (written.string().compare(0, confined.size(), confined) != 0)
            std::abort();
    return 0;
}
