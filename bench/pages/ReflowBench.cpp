// The reflow of a help page of 6,000 words: several formatable regions under headings, with
// paragraphs of one to nine sentences, some of them broken by explicit breaks, reflowed at the
// measures of a narrow (27 characters) and a wide (70 characters) browser. The page is normalised
// once; each iteration reflows a fresh copy of it.
//
// Beside it, the plainest line breaker the standard library gives: the same page text in a
// std::wstring, split into words at white space and filled greedily up to the measure, every line
// ended by " <br />" and CR LF. Reflow does more (it finds the regions and paragraphs, balances
// the lines and keeps sentence ends together); its median should stay within 10 times the greedy
// breaker's at both measures.

#include "pages/text/FormatablePage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace
{

constexpr int pageWords = 6000;

/** A small deterministic generator, so that every run reflows the same page. */
class Sequence
{
public:
    unsigned Next(unsigned bound)
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(state >> 33) % bound;
    }

private:
    std::uint64_t state = 20261216;
};

const wchar_t* const vocabulary[] = {
    L"a",      L"to",      L"the",      L"word",        L"phrase",
    L"listen", L"speaker", L"practise", L"translation", L"you",
    L"can",    L"choose",  L"level",    L"module",      L"each",
    L"topic",  L"slowly",  L"sentence", L"repeat",      L"after",
    L"voice",  L"of",      L"in",       L"pronounce",   L"understanding",
    L"lesson", L"help",    L"page",     L"button",      L"continuous",
    L"play",   L"is",      L"and",      L"when",        L"it",
};
constexpr unsigned vocabularySize = sizeof(vocabulary) / sizeof(vocabulary[0]);

/** The page as a help text holds it: regions of paragraphs, one paragraph per source line. */
std::wstring MakeHelpPage()
{
    Sequence random;
    std::wstring page = L"<h2>Using the lessons</h2>\r\n";
    int words = 0;
    int region = 0;
    while (words < pageWords)
    {
        page += L"<h3>Part " + std::to_wstring(++region) + L"</h3>\r\n<div id=\"formatable\">\r\n";
        const unsigned paragraphs = 3 + random.Next(6);
        for (unsigned p = 0; p < paragraphs && words < pageWords; ++p)
        {
            page += L"<p>";
            const unsigned sentences = 1 + random.Next(9);
            for (unsigned s = 0; s < sentences; ++s)
            {
                if (s > 0)
                    page += random.Next(5) == 0 ? L"<br /><br />" : L" ";
                const unsigned length = 4 + random.Next(14);
                for (unsigned w = 0; w < length; ++w, ++words)
                {
                    if (w > 0)
                        page += L' ';
                    page += vocabulary[random.Next(vocabularySize)];
                }
                page += L'.';
            }
            page += L"</p>\r\n";
        }
        page += L"</div>\r\n";
    }
    return page;
}

const FormatablePage& NormalisedPage()
{
    static const FormatablePage page{Tesk::String(MakeHelpPage().c_str())};
    return page;
}

const std::wstring& NormalisedPageText()
{
    static const std::wstring text(NormalisedPage().text.CStr());
    return text;
}

bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

/** Fills lines word by word up to measure characters, a word longer than that alone on its line. */
std::wstring GreedyBreak(const std::wstring& text, std::size_t measure)
{
    std::wstring out;
    out.reserve(text.size() + text.size() / 2 + 256); // as much room as Reflow gives its page
    std::size_t lineLength = 0;
    std::size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsSpace(text[i]))
            ++i;
        if (i == start)
            break;
        const std::size_t length = i - start;
        if (lineLength > 0 && lineLength + 1 + length > measure)
        {
            out += L" <br />\r\n";
            lineLength = 0;
        }
        if (lineLength > 0)
        {
            out += L' ';
            ++lineLength;
        }
        out.append(text, start, length);
        lineLength += length;
    }
    if (lineLength > 0)
        out += L" <br />\r\n";
    return out;
}

void BM_Reflow(benchmark::State& state)
{
    const int measure = static_cast<int>(state.range(0));
    const FormatablePage& normalised = NormalisedPage();
    unsigned long written = 0;
    for (auto _ : state)
    {
        FormatablePage page = normalised;
        page.Reflow(measure);
        benchmark::DoNotOptimize(page.text.CStr());
        written = page.text.Length();
    }
    state.counters["in"] = static_cast<double>(normalised.text.Length());
    state.counters["out"] = static_cast<double>(written);
    state.SetItemsProcessed(state.iterations() * pageWords);
}
BENCHMARK(BM_Reflow)->Arg(27)->Arg(70)->Unit(benchmark::kMicrosecond);

void BM_GreedyBreaker(benchmark::State& state)
{
    const std::size_t measure = static_cast<std::size_t>(state.range(0));
    const std::wstring& text = NormalisedPageText();
    std::size_t written = 0;
    for (auto _ : state)
    {
        std::wstring out = GreedyBreak(text, measure);
        benchmark::DoNotOptimize(out.data());
        written = out.size();
    }
    state.counters["in"] = static_cast<double>(text.size());
    state.counters["out"] = static_cast<double>(written);
    state.SetItemsProcessed(state.iterations() * pageWords);
}
BENCHMARK(BM_GreedyBreaker)->Arg(27)->Arg(70)->Unit(benchmark::kMicrosecond);

} // namespace
