// Our String beside std::wstring, doing the same work in the same run:
//   building a 200,000-character text by appends, one character or one 10-character piece at a
//   time, with the default grow step and pre-sized through SetGrowStep (std::wstring: reserve);
//   copying such a text, alone and followed by a write to the copy;
//   finding a piece at the end of it, and one that is not there;
//   building a page of up to 3 MB a line at a time (a level screen of thousands of rows), whose
//   time must grow in proportion to its size (the complexity line fits O(N)).

#include "core/text/String.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

constexpr unsigned long textLength = 200000;
const wchar_t* const piece = L"abcdefghij";
constexpr unsigned long pieceLength = 10;

void AppendCharacters_TeskString(benchmark::State& state)
{
    const bool presized = state.range(0) != 0;
    for (auto _ : state)
    {
        Tesk::String s;
        if (presized)
            s.SetGrowStep(textLength + 1);
        for (unsigned long i = 0; i < textLength; ++i)
            s << static_cast<wchar_t>(L'a' + i % 26);
        benchmark::DoNotOptimize(s.CStr());
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations() * textLength));
}

void AppendCharacters_StdWString(benchmark::State& state)
{
    const bool presized = state.range(0) != 0;
    for (auto _ : state)
    {
        std::wstring s;
        if (presized)
            s.reserve(textLength);
        for (unsigned long i = 0; i < textLength; ++i)
            s += static_cast<wchar_t>(L'a' + i % 26);
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations() * textLength));
}

void AppendPieces_TeskString(benchmark::State& state)
{
    const bool presized = state.range(0) != 0;
    for (auto _ : state)
    {
        Tesk::String s;
        if (presized)
            s.SetGrowStep(textLength + 1);
        for (unsigned long i = 0; i < textLength / pieceLength; ++i)
            s << piece;
        benchmark::DoNotOptimize(s.CStr());
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations() * textLength));
}

void AppendPieces_StdWString(benchmark::State& state)
{
    const bool presized = state.range(0) != 0;
    for (auto _ : state)
    {
        std::wstring s;
        if (presized)
            s.reserve(textLength);
        for (unsigned long i = 0; i < textLength / pieceLength; ++i)
            s += piece;
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations() * textLength));
}

// range(0) = 0: default grow step / no reserve; 1: pre-sized.
BENCHMARK(AppendCharacters_TeskString)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(AppendCharacters_StdWString)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(AppendPieces_TeskString)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(AppendPieces_StdWString)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

Tesk::String LongText()
{
    Tesk::String s;
    s.SetGrowStep(textLength + 1);
    for (unsigned long i = 0; i < textLength / pieceLength; ++i)
        s << piece;
    return s;
}

void Copy_TeskString(benchmark::State& state)
{
    const Tesk::String text = LongText();
    for (auto _ : state)
    {
        Tesk::String copy(text);
        benchmark::DoNotOptimize(copy.CStr());
    }
}

void Copy_StdWString(benchmark::State& state)
{
    const std::wstring text(LongText().CStr());
    for (auto _ : state)
    {
        std::wstring copy(text);
        benchmark::DoNotOptimize(copy.c_str());
    }
}

void CopyAndWrite_TeskString(benchmark::State& state)
{
    const Tesk::String text = LongText();
    for (auto _ : state)
    {
        Tesk::String copy(text);
        copy[0] = L'X'; // the first write unshares: the characters are copied here
        benchmark::DoNotOptimize(copy.CStr());
    }
}

void CopyAndWrite_StdWString(benchmark::State& state)
{
    const std::wstring text(LongText().CStr());
    for (auto _ : state)
    {
        std::wstring copy(text);
        copy[0] = L'X';
        benchmark::DoNotOptimize(copy.c_str());
    }
}

BENCHMARK(Copy_TeskString);
BENCHMARK(Copy_StdWString);
BENCHMARK(CopyAndWrite_TeskString)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyAndWrite_StdWString)->Unit(benchmark::kMicrosecond);

// range(0) = 1: the needle is at the very end; 0: it does not occur.
void Find_TeskString(benchmark::State& state)
{
    Tesk::String text = LongText();
    const bool present = state.range(0) != 0;
    if (present)
        text << L"jihgf";
    const Tesk::String needle(L"jihgf");
    for (auto _ : state)
        benchmark::DoNotOptimize(text.Find(needle));
}

void Find_StdWString(benchmark::State& state)
{
    Tesk::String built = LongText();
    const bool present = state.range(0) != 0;
    if (present)
        built << L"jihgf";
    const std::wstring text(built.CStr());
    const std::wstring needle(L"jihgf");
    for (auto _ : state)
        benchmark::DoNotOptimize(text.find(needle));
}

BENCHMARK(Find_TeskString)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(Find_StdWString)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// range(0): the page's size in characters, built from one 75-character table row per line with
// the default grow step, as the level choice screen builds its block.
const wchar_t* const pageRow =
    L"<td style=\"width:52%;vertical-align:middle\"><p>A level of the course</p></td>\r\n";

void BuildPageByLines_TeskString(benchmark::State& state)
{
    const auto size = static_cast<unsigned long>(state.range(0));
    for (auto _ : state)
    {
        Tesk::String page;
        while (page.Length() < size)
            page << pageRow;
        benchmark::DoNotOptimize(page.CStr());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<long>(state.iterations() * size * sizeof(wchar_t)));
}

void BuildPageByLines_StdWString(benchmark::State& state)
{
    const auto size = static_cast<unsigned long>(state.range(0));
    for (auto _ : state)
    {
        std::wstring page;
        while (page.size() < size)
            page += pageRow;
        benchmark::DoNotOptimize(page.c_str());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<long>(state.iterations() * size * sizeof(wchar_t)));
}

BENCHMARK(BuildPageByLines_TeskString)
    ->RangeMultiplier(2)
    ->Range(375000, 3000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BuildPageByLines_StdWString)
    ->RangeMultiplier(2)
    ->Range(375000, 3000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
