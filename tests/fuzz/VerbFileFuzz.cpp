// Verb files arrive in downloaded bundles, so their reader must survive any text: no crash,
// leak, overflow or undefined behaviour. Every verb it stores must hold six forms of all
// sixteen tenses, since sentence building relies on that.

#include "core/text/String.h"
#include "course/verbs/VerbFileReader.h"
#include "tests/fuzz/FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

const std::filesystem::path& Folder()
{
    return FuzzScratch::Folder("velnora-verb-fuzz");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(Folder() / "verbs.txt", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Tesk::VerbTable table;
    delete Tesk::ReadVerbFiles(Tesk::String(Folder().string().c_str()), table);
    for (std::uint64_t verb = 0; verb < table.GetCount(); ++verb)
    {
        const Tesk::Conjugation& conjugation = table.GetValue(verb);
        if (conjugation.GetCount() != Tesk::TenseCount)
            std::abort();
        for (std::uint64_t tense = 0; tense < conjugation.GetCount(); ++tense)
        {
            if (conjugation.GetValue(tense).GetCount() != 6)
                std::abort();
        }
    }
    return 0;
}
