// Our Map keyed by String beside std::map keyed by std::wstring, in the same run: inserting
// 20,000 distinct keys in a shuffled order, and looking each of them up once.

#include "core/containers/Map.h"
#include "core/text/String.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

// Builds one shared key list, converts it for our map outside the timed loops, and runs the same
// loop shape over both map types. The insert benchmarks create and destroy a map in each pass, so
// its destruction is timed too; the lookup benchmarks fill one map beforehand and time only the
// searches. keyCount sizes the list and scales the reported item counts, so the rates are per key.
constexpr int keyCount = 20000;

// The same keys for both maps, shuffled the same way in every run.
const std::vector<std::wstring>& Keys()
{
    static const std::vector<std::wstring> keys = []
    {
        std::vector<std::wstring> k;
        // Distinct because 100,003 is prime and larger than keyCount: no two values of i below it
        // leave the same remainder. For i = 13, 102,947 % 100,003 gives "lesson/2944/word". The
        // largest product, 19,999 * 7,919, is about 158 million and fits an int; a much larger
        // keyCount would overflow it.
        for (int i = 0; i < keyCount; ++i)
            k.push_back(L"lesson/" + std::to_wstring(i * 7919 % 100003) + L"/word");
        std::shuffle(k.begin(), k.end(), std::mt19937(20240611));
        return k;
    }();
    return keys;
}

// Converts Keys() in its shuffled order, so position i holds the same text for both maps.
std::vector<Tesk::String> TeskKeys()
{
    std::vector<Tesk::String> keys;
    for (const std::wstring& k : Keys())
        keys.emplace_back(k.c_str());
    return keys;
}

void Insert_TeskMap(benchmark::State& state)
{
    const std::vector<Tesk::String> keys = TeskKeys();
    for (auto _ : state)
    {
        // The value type comes first here, the reverse of std::map: int values under String keys.
        Tesk::Map<int, Tesk::String> map;
        for (int i = 0; i < keyCount; ++i)
            map.Add(keys[static_cast<size_t>(i)], i);
        benchmark::DoNotOptimize(map.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * keyCount);
}

void Insert_StdMap(benchmark::State& state)
{
    const std::vector<std::wstring>& keys = Keys();
    for (auto _ : state)
    {
        std::map<std::wstring, int> map;
        for (int i = 0; i < keyCount; ++i)
            map.emplace(keys[static_cast<size_t>(i)], i);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * keyCount);
}

void Lookup_TeskMap(benchmark::State& state)
{
    const std::vector<Tesk::String> keys = TeskKeys();
    Tesk::Map<int, Tesk::String> map;
    for (int i = 0; i < keyCount; ++i)
        map.Add(keys[static_cast<size_t>(i)], i);
    for (auto _ : state)
    {
        // The values are insertion positions, so each pass sums 0 to 19,999, which is 199,990,000
        // and fits even a 32-bit long.
        long sum = 0;
        for (const Tesk::String& k : keys)
            sum += map.Find(k);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keyCount);
}

void Lookup_StdMap(benchmark::State& state)
{
    const std::vector<std::wstring>& keys = Keys();
    std::map<std::wstring, int> map;
    for (int i = 0; i < keyCount; ++i)
        map.emplace(keys[static_cast<size_t>(i)], i);
    for (auto _ : state)
    {
        long sum = 0;
        // The iterator is dereferenced unchecked, which holds only because the map was filled from
        // this same list.
        for (const std::wstring& k : keys)
            sum += map.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keyCount);
}

BENCHMARK(Insert_TeskMap)->Unit(benchmark::kMillisecond);
BENCHMARK(Insert_StdMap)->Unit(benchmark::kMillisecond);
BENCHMARK(Lookup_TeskMap)->Unit(benchmark::kMillisecond);
BENCHMARK(Lookup_StdMap)->Unit(benchmark::kMillisecond);

} // namespace
