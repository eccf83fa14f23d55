// Verb files arrive in downloaded bundles, so their reader must survive any text: no crash,
// leak, overflow or undefined behaviour. Every verb it stores must hold six forms of all
// sixteen tenses, since sentence building relies on that.
//
// Built twice. By default the input is read as the text of a verb file held in memory. With
// VELNORA_FUZZ_DISC it is written as "verbs.txt" in a folder of its own and read with the
// folder reader, through the file layer and its byte-order marks; every run then costs a file
// write, so that variant runs fewer times.

#include "core/text/String.h"
#include "course/verbs/VerbFileReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if VELNORA_FUZZ_DISC
#include "tests/fuzz/FuzzScratch.h"

#include <filesystem>
#include <fstream>
#endif

namespace
{

Tesk::ErrorInfo* Read(const std::uint8_t* data, std::size_t size, Tesk::VerbTable& table)
{
    const char* bytes = reinterpret_cast<const char*>(data);
#if VELNORA_FUZZ_DISC
    const std::filesystem::path& folder = FuzzScratch::Folder("velnora-verb-fuzz");
    {
        std::ofstream out(folder / "verbs.txt", std::ios::binary | std::ios::trunc);
        out.write(bytes, static_cast<std::streamsize>(size));
    }
    return Tesk::ReadVerbFiles(Tesk::String(folder.string().c_str()), table);
#else
    Tesk::VerbFileReader reader(Tesk::String(L"/velnora-fuzz/verbs.txt"), table);
    return reader.ReadText(Tesk::String::FromUTF8(bytes, size));
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Tesk::VerbTable table;
    delete Read(data, size, table);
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
