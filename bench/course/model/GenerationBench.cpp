// Sentence generation and the word-list enumeration, each beside a plain standard-library peer that does the
// same visible work (pick options, join texts, replace, capitalise; or enumerate, de-duplicate and sort the
// pairs), so that the cost of the model's generality shows as a ratio in one run.

#include "core/util/Random.h"
#include "course/model/Module.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

using Tesk::Element;
using Tesk::SafeItem;

// Times random sentence generation and the listing of a topic's word pairs on small course models
// built in code, each beside a peer written with standard containers. The helpers wrap phrases,
// choices and items in handles, and two fixture structs assemble them into a module with one
// topic. The word tables are shared by the sentence model and its peer, so both draw on the same
// texts. Models and peer tables are built before the timed loops, which leaves only generating or
// listing in the measurement.
SafeItem<Element> Phrase(Tesk::Module* module, const std::wstring& learning, const std::wstring& native)
{
    return SafeItem<Element>(new Tesk::FixedElement(module, learning.c_str(), native.c_str()));
}

SafeItem<Element> Choice(Tesk::Module* module, const wchar_t* name,
                         const std::vector<std::pair<std::wstring, std::wstring>>& options)
{
    // The raw pointer is kept beside the handle because AddOption is called on the derived type,
    // while the handle is typed for the base Element that callers pass on.
    auto* choice = new Tesk::RandomChoiceElement(module, nullptr, name);
    SafeItem<Element> handle(choice);
    for (const auto& option : options)
        choice->AddOption(Phrase(module, option.first, option.second));
    return handle;
}

// Returns the raw item so that a caller can add elements that need the item's own address, as the
// group call in SentenceTopic does.
Tesk::Item* AddItem(Tesk::TranslationGroup& group, const wchar_t* label,
                    const std::vector<SafeItem<Element>>& elements)
{
    auto* item = new Tesk::Item(&group, Tesk::AlphaNumericLabel(label));
    SafeItem<Tesk::Item> handle(item);
    for (const auto& element : elements)
        item->AddElement(element);
    // Whatever AddItem returns is disposed of at once; deleting a null pointer does nothing, so no
    // check is needed.
    delete group.AddItem(handle, label);
    return item;
}

const std::vector<std::pair<std::wstring, std::wstring>> subjects = {
    {L"yo", L"I"}, {L"t\u00FA", L"you"}, {L"ella", L"she"}};
// Runs parallel to subjects: the same index must hold the matching verb form, as the peer uses one
// index for both. Index 1 gives "tú" with "comes".
const std::vector<std::pair<std::wstring, std::wstring>> verbs = {
    {L"como", L"eat"}, {L"comes", L"eat"}, {L"come", L"eats"}};
const std::vector<std::pair<std::wstring, std::wstring>> foods = {{L"una manzana", L"an apple"},
                                                                  {L"pan", L"bread"},
                                                                  {L"el queso", L"the cheese"},
                                                                  {L"una naranja", L"an orange"}};
// Only the river phrase contains "de el", so it alone gives the replacement to "del" something to
// do.
const std::vector<std::pair<std::wstring, std::wstring>> places = {
    {L"en casa", L"at home"},
    {L"cerca de el r\u00EDo", L"near the river"},
    {L"en el parque", L"in the park"}};

/** Six items: a "Choose", three choices (two agreeing through it), a group call and a phrase; one filter. */
struct SentenceTopic
{
    SentenceTopic()
    {
        auto* food = new Tesk::SharedTranslationGroup(&module);
        module.AddSharedGroup(food, L"Food");
        AddItem(*food, L"1", {Choice(&module, L"", foods)});

        topic = new Tesk::Topic(&module);
        module.AddTopic(topic);
        // The name "Person" has to be the same here and in the next two items, since it is what
        // ties the subject to its verb.
        AddItem(*topic, L"1", {SafeItem<Element>(new Tesk::PresetChoiceElement(&module, L"Person"))});
        AddItem(*topic, L"2", {Choice(&module, L"Person", subjects)});
        AddItem(*topic, L"3", {Choice(&module, L"Person", verbs)});
        // Added empty first, because the constructor of GroupCallElement takes a pointer to the
        // item that will contain it.
        Tesk::Item* call = AddItem(*topic, L"4", {});
        call->AddElement(SafeItem<Element>(new Tesk::GroupCallElement(&module, call, L"Food")));
        AddItem(*topic, L"5", {Choice(&module, L"", places)});
        AddItem(*topic, L"6", {Phrase(&module, L"ahora", L"now")});
        topic->AddFilter(new Tesk::Filter(false, L"de el", L"del"));
    }

    Tesk::Module module{nullptr, 1};
    Tesk::Topic* topic;
};

void BM_GenerateSentence(benchmark::State& state)
{
    Tesk::SeedRandom(12345);
    SentenceTopic model;
    for (auto _ : state)
    {
        // The lists are made anew for each sentence, so creating and destroying them is part of
        // the measured time.
        Tesk::SentenceList learning;
        Tesk::SentenceList native;
        model.topic->Generate(learning, native, nullptr);
        benchmark::DoNotOptimize(learning.GetCount());
    }
    // kIsRate divides the value by the elapsed time: 1,000,000 iterations in 2 seconds are shown
    // as 500,000 sentences a second.
    state.counters["sentences/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GenerateSentence);

/** The peer: the same picks, joins, replacement and clean-up on std::wstring, with no model in between. */
void BM_GenerateSentencePeer(benchmark::State& state)
{
    std::minstd_rand random(12345);
    // The distribution includes its upper bound, hence n - 1: three subjects give 0 to 2. n must
    // not be 0, or the subtraction would wrap round.
    auto pick = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    for (auto _ : state)
    {
        // One pick serves both subject and verb, which keeps them in agreement; food and place are
        // picked independently.
        size_t person = pick(subjects.size());
        const auto& food = foods[pick(foods.size())];
        const auto& place = places[pick(places.size())];
        std::wstring learning = subjects[person].first + L" " + verbs[person].first + L" " + food.first +
                                L" " + place.first + L" ahora ";
        std::wstring native = subjects[person].second + L" " + verbs[person].second + L" " + food.second +
                              L" " + place.second + L" now ";
        // Ends because "del" never forms a new "de el" with its neighbours. "cerca de el río"
        // becomes "cerca del río" in one pass.
        for (size_t at = learning.find(L"de el"); at != std::wstring::npos; at = learning.find(L"de el"))
            learning.replace(at, 5, L"del");
        for (std::wstring* text : {&learning, &native})
        {
            while (!text->empty() && text->back() == L' ')
                text->pop_back();
            // Changes only a to z, so a native sentence starting with "I" stays as it is, while
            // "yo como pan" becomes "Yo como pan".
            if (!text->empty() && (*text)[0] >= L'a' && (*text)[0] <= L'z')
                (*text)[0] = static_cast<wchar_t>((*text)[0] - L'a' + L'A');
            text->push_back(L'.');
        }
        benchmark::DoNotOptimize(learning.data());
        benchmark::DoNotOptimize(native.data());
    }
    state.counters["sentences/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GenerateSentencePeer);

/** Six choices of nine options each, every combination with its own native sentence. */
struct WordListTopic
{
    WordListTopic()
    {
        topic = new Tesk::Topic(&module);
        module.AddTopic(topic);
        for (int c = 0; c < 6; ++c)
        {
            std::vector<std::pair<std::wstring, std::wstring>> options;
            for (int o = 0; o < 9; ++o)
            {
                // Choice and option are both single digits, so each suffix is unique: choice 2,
                // option 5 gives "palabra25" and "word25". Six choices of nine make 531,441
                // combinations.
                std::wstring suffix = std::to_wstring(c) + std::to_wstring(o);
                options.push_back({L"palabra" + suffix, L"word" + suffix});
            }
            std::wstring label = std::to_wstring(c + 1);
            AddItem(*topic, label.c_str(), {Choice(&module, L"", options)});
        }
    }

    Tesk::Module module{nullptr, 1};
    Tesk::Topic* topic;
};

void BM_ListTopicVariants(benchmark::State& state)
{
    Tesk::SeedRandom(12345);
    WordListTopic model;
    for (auto _ : state)
    {
        Tesk::NonSortableVArray<Tesk::pair<Tesk::String, Tesk::String>,
                                Tesk::pair<Tesk::String, Tesk::String>>
            variants;
        // The 9 equals the number of options in each choice, and 81 is the number of pairs at
        // which the peer stops.
        int count = Tesk::ListTopicVariants(model.module.GetTopics(), 0, variants, 9, 81);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ListTopicVariants)->Unit(benchmark::kMicrosecond);

/** What the lesson builder does: limits 2, 3, … while the count changes and stays at 80 or below. */
void BM_ListTopicVariantsLessonSequence(benchmark::State& state)
{
    Tesk::SeedRandom(12345);
    WordListTopic model;
    for (auto _ : state)
    {
        // Starts at a value that no count takes, so the first limit cannot look like an unchanged
        // result.
        int last = -1;
        for (int limit = 2; limit <= 9; ++limit)
        {
            Tesk::NonSortableVArray<Tesk::pair<Tesk::String, Tesk::String>,
                                    Tesk::pair<Tesk::String, Tesk::String>>
                variants;
            int count = Tesk::ListTopicVariants(model.module.GetTopics(), 0, variants, limit, 81);
            // Leaves before last is updated, so last keeps the latest accepted count. Counts of 64
            // and then 81 would end the loop at limit 3 with last still 64.
            if (count == last || count > 80)
                break;
            last = count;
        }
        benchmark::DoNotOptimize(last);
    }
}
BENCHMARK(BM_ListTopicVariantsLessonSequence)->Unit(benchmark::kMicrosecond);

/** The peer: count through the same digits, join the 81 first distinct pairs, de-duplicate and sort them. */
void BM_ListTopicVariantsPeer(benchmark::State& state)
{
    std::vector<std::vector<std::pair<std::wstring, std::wstring>>> choices(6);
    for (int c = 0; c < 6; ++c)
        for (int o = 0; o < 9; ++o)
        {
            std::wstring suffix = std::to_wstring(c) + std::to_wstring(o);
            choices[static_cast<size_t>(c)].push_back({L"palabra" + suffix, L"word" + suffix});
        }
    for (auto _ : state)
    {
        // A counter of six base-nine digits, one for each choice, with the last moving fastest.
        // The first 81 combinations are all distinct, so only the last two digits vary among them.
        std::vector<int> digits(6, 0);
        std::set<std::wstring> seen;
        std::set<std::wstring> results;
        while (results.size() < 81)
        {
            std::wstring learning;
            std::wstring native;
            for (size_t c = 0; c < 6; ++c)
            {
                learning += choices[c][static_cast<size_t>(digits[c])].first + L" ";
                native += choices[c][static_cast<size_t>(digits[c])].second + L" ";
            }
            // Overwrites the space left after the last word; the string cannot be empty here, as
            // six words were just joined.
            learning.back() = L'.';
            native.back() = L'.';
            learning[0] = static_cast<wchar_t>(learning[0] - L'a' + L'A');
            native[0] = static_cast<wchar_t>(native[0] - L'a' + L'A');
            // A pair counts only if its native sentence is new. Joining both halves into one key
            // lets the set sort by the learning sentence first.
            if (seen.insert(native).second)
                results.insert(learning + L"=" + native);
            // Adds one with carry: 0,0,0,0,0,8 becomes 0,0,0,0,1,0. Counting d from 6 down to 1
            // and indexing with d - 1 keeps the unsigned variable from wrapping below zero.
            for (size_t d = 6; d > 0; --d)
            {
                if (++digits[d - 1] < 9)
                    break;
                digits[d - 1] = 0;
            }
        }
        std::vector<std::pair<std::wstring, std::wstring>> variants;
        for (const auto& joined : results)
        {
            // Splitting at the first equals sign is enough because none of the generated words
            // contains one. The set is walked in order, so the vector comes out sorted.
            size_t at = joined.find(L'=');
            variants.push_back({joined.substr(0, at), joined.substr(at + 1)});
        }
        benchmark::DoNotOptimize(variants.data());
    }
}
BENCHMARK(BM_ListTopicVariantsPeer)->Unit(benchmark::kMicrosecond);

} // namespace
