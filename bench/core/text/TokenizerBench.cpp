// Splitting a 2 MB text of 60,000 short lines into lines: TextTokenizer in line mode beside
// juce::StringArray::addLines, in the same run. Also the move of a returned string into one that
// holds none (no lock) beside a copy (one lock and one release), the cost the tokenizer's callers
// pay once for each piece.

#include "core/text/String.h"
#include "core/text/TextTokenizer.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <string>
#include <utility>

namespace
{

constexpr int lineCount = 60000;

// Lines shaped like a catalogue's: indentation, a tag, a short text.
const std::wstring& WideText()
{
    static const std::wstring text = []
    {
        std::wstring t;
        for (int i = 0; i < lineCount; ++i)
            t += L"\t\t\t<learningtitle>M\u00f3dulo " + std::to_wstring(i) +
                 L" de la lista</learningtitle>\r\n";
        return t;
    }();
    return text;
}

void SplitLines_TeskTextTokenizer(benchmark::State& state)
{
    const Tesk::String text(WideText().c_str(), static_cast<unsigned long>(WideText().size() + 1));
    for (auto _ : state)
    {
        Tesk::TextTokenizer tokenizer(text);
        tokenizer.lineMode = true;
        Tesk::String line;
        std::uint64_t n = 0;
        while (tokenizer.GetNextToken(line))
            ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations() * lineCount));
}

void SplitLines_JuceStringArray(benchmark::State& state)
{
    const juce::String text(WideText().c_str());
    for (auto _ : state)
    {
        juce::StringArray lines;
        lines.addLines(text);
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations() * lineCount));
}

void TakeAPiece_Move(benchmark::State& state)
{
    const Tesk::String source(L"a piece of text to cut from");
    for (auto _ : state)
    {
        Tesk::String piece;
        piece = source.Mid(2, 5);
        benchmark::DoNotOptimize(piece.CStr());
    }
}

void TakeAPiece_Copy(benchmark::State& state)
{
    const Tesk::String source(L"a piece of text to cut from");
    for (auto _ : state)
    {
        const Tesk::String made = source.Mid(2, 5);
        Tesk::String piece;
        piece = made;
        benchmark::DoNotOptimize(piece.CStr());
    }
}

} // namespace

BENCHMARK(SplitLines_TeskTextTokenizer)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitLines_JuceStringArray)->Unit(benchmark::kMillisecond);
BENCHMARK(TakeAPiece_Move);
BENCHMARK(TakeAPiece_Copy);
