// Every course that the content server ships (each course language learnt from English, and
// English learnt from each of them), compiled with its verb files and generated in every
// variant of every topic, for a male and for a female learner. Each pair that a careful speaker
// wrote down for a topic must be among the sentences the topic generates, and no generated
// sentence, on either side, may hold a pattern that its language never has.
//
// The lists are data files in courses/ beside this test, each with its format at its top:
//   <Language>_English.pairs  the pairs written for each topic of the script that teaches Language;
//                             the same script serves English learnt by a speaker of Language
//   <Language>.never          patterns that never appear in a sentence of that language
//   Every.never               patterns that appear in no sentence of any language
//
// With VELNORA_COURSE_SENTENCES set to a folder, the test also writes there, for each course, every
// pair each topic generated (<course folder>.txt), for whoever writes or checks the lists.
//
// Variants. A topic's choices are stepped through their options like the digits of a counter, the
// way the lesson pages list a topic's sentences, but with the filters applied as in every real
// generation. A verb element draws its person and tense at random, so the counter steps the verbs
// too: for each person and tense a verb allows, its two verb-table entries are pinned to that
// form while the choices run through theirs. Where that cannot be done (two verb elements of one
// topic share an infinitive, so one pin would hold both) or the variants are too many to step
// through, the topic is generated with fixed seeds until a long run brings no new pair, and the
// test says so in its output.

#include "core/util/Random.h"
#include "course/languages/CourseLanguages.h"
#include "course/model/ChoiceElement.h"
#include "course/model/Module.h"
#include "course/model/SharedTranslationGroup.h"
#include "course/script/ScriptParser.h"
#include "course/verbs/VerbPair.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <locale>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace ShippedCoursesTestCases
{

namespace fs = std::filesystem;
using namespace Tesk;

namespace
{

const std::string coursesFolder = VELNORA_SOURCE_ROOT "/server/content/courses";
const std::string listsFolder = VELNORA_SOURCE_ROOT "/tests/content/courses";

// A topic whose counter would need more generations than this is sampled instead.
constexpr long mostStepped = 200000;
// Sampling ends after this many generations in a row bring no new pair...
constexpr long quietRun = 20000;
// ...and fails when it has not settled after this many.
constexpr long mostSampled = 4000000;

using SentencePair = std::pair<std::wstring, std::wstring>;

std::string Utf8(const std::wstring& text)
{
    return String(text.c_str()).ToStdString();
}

std::string Show(const SentencePair& pair)
{
    return Utf8(pair.first) + " = " + Utf8(pair.second);
}

/** The lines of a UTF-8 file, without their line ends; false when it cannot be read. */
bool ReadLines(const std::string& path, std::vector<std::wstring>& lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.emplace_back(String(line.c_str()).CStr());
    }
    return true;
}

//==============================================================================
// The lists

/** A never-list: each pattern with the line it came from. */
struct Pattern
{
    std::wregex pattern;
    std::string text;
    std::string origin;
};

std::locale TextLocale()
{
    try
    {
        return std::locale("C.UTF-8");
    }
    catch (const std::runtime_error&)
    {
        return std::locale::classic();
    }
}

/** Reads a never-list into patterns; a failure text, empty on success. */
std::string ReadNeverList(const std::string& name, std::vector<Pattern>& patterns)
{
    std::vector<std::wstring> lines;
    if (!ReadLines(listsFolder + "/" + name, lines))
        return "cannot read " + name;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const std::wstring& line = lines[i];
        if (line.empty() || line[0] == L'#')
            continue;
        Pattern entry;
        entry.text = Utf8(line);
        entry.origin = name + ":" + std::to_string(i + 1);
        try
        {
            entry.pattern.imbue(TextLocale());
            entry.pattern.assign(line, std::regex::ECMAScript);
        }
        catch (const std::regex_error&)
        {
            return entry.origin + ": not a regular expression: " + entry.text;
        }
        patterns.push_back(std::move(entry));
    }
    return {};
}

/** The pairs written for each topic, by topic number from 1. */
using TopicPairs = std::map<int, std::vector<SentencePair>>;

std::string ReadPairList(const std::string& name, TopicPairs& topics)
{
    std::vector<std::wstring> lines;
    if (!ReadLines(listsFolder + "/" + name, lines))
        return "cannot read " + name;
    int topic = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const std::wstring& line = lines[i];
        const std::string origin = name + ":" + std::to_string(i + 1);
        if (line.empty() || line[0] == L'#')
            continue;
        if (line.compare(0, 6, L"Topic ") == 0)
        {
            topic = static_cast<int>(std::wcstol(line.c_str() + 6, nullptr, 10));
            if (topic < 1 || topics.count(topic) != 0)
                return origin + ": a topic number from 1, each once";
            topics[topic];
            continue;
        }
        const std::size_t bar = line.find(L" = ");
        if (topic == 0 || bar == std::wstring::npos || line.find(L" = ", bar + 1) != std::wstring::npos)
            return origin + ": a pair is \"learning = native\", after a Topic line: " + Utf8(line);
        topics[topic].emplace_back(line.substr(0, bar), line.substr(bar + 3));
    }
    return {};
}

//==============================================================================
// Stepping through a topic's variants

/** What a topic's generation draws from: the choices that the counter steps (as the lesson pages'
    listing collects them) and the verb elements. */
struct Digits
{
    std::vector<Element*> choices;
    std::vector<VerbPair*> verbs;
};

void CollectGroup(TranslationGroup& group, std::vector<Element*>& choices, std::vector<VerbPair*>& verbs);

void CollectElement(Element* element, std::vector<Element*>& choices, std::vector<VerbPair*>& verbs)
{
    if (auto* verb = dynamic_cast<VerbPair*>(element))
        verbs.push_back(verb);
    else if (auto* preset = dynamic_cast<PresetChoiceElement*>(element))
        choices.push_back(preset);
    else if (auto* choice = dynamic_cast<RandomChoiceElement*>(element))
    {
        choices.push_back(choice);
        for (int k = 0; k < choice->GetOptionCount(); ++k)
            CollectElement(choice->GetOption(k), choices, verbs);
    }
    else if (auto* call = dynamic_cast<GroupCallElement*>(element))
    {
        SafeItem<SharedTranslationGroup> copy = call->GetSharedCopy();
        if (!copy.IsNull())
            CollectGroup(*copy.GetItem(), choices, verbs);
    }
}

/** The elements of the group's items, in the order generation builds them: the learning order. */
void CollectGroup(TranslationGroup& group, std::vector<Element*>& choices, std::vector<VerbPair*>& verbs)
{
    auto& items = group.GetLearningOrderMap();
    for (std::uint64_t i = 0; i < items.GetCount(); ++i)
    {
        Item* item = items.GetValue(i).GetItem();
        for (unsigned long e = 0; e < item->GetElementCount(); ++e)
            CollectElement(item->GetElement(e), choices, verbs);
    }
}

Digits CollectDigits(Topic& topic)
{
    std::vector<Element*> collected;
    Digits digits;
    CollectGroup(topic, collected, digits.verbs);
    // A named choice that an earlier "Choose" of its name drives takes its index from that one.
    for (std::size_t i = 0; i < collected.size(); ++i)
    {
        auto* choice = dynamic_cast<RandomChoiceElement*>(collected[i]);
        bool driven = false;
        for (std::size_t j = 0; choice != nullptr && !choice->GetName().IsEmpty() && j < i && !driven; ++j)
        {
            auto* preset = dynamic_cast<PresetChoiceElement*>(collected[j]);
            driven = preset != nullptr && preset->GetPresetName() == choice->GetName();
        }
        if (!driven)
            digits.choices.push_back(collected[i]);
    }
    return digits;
}

/** One verb element's persons and tenses, each combination once, in the line's order. */
std::vector<std::pair<int, Tense>> Forms(const VerbPair& verb)
{
    std::vector<std::pair<int, Tense>> forms;
    for (std::uint64_t p = 0; p < verb.GetPersons().GetCount(); ++p)
        for (std::uint64_t t = 0; t < verb.GetTenses().GetCount(); ++t)
        {
            const std::pair<int, Tense> form(verb.GetPersons()[p], verb.GetTenses()[t]);
            if (std::find(forms.begin(), forms.end(), form) == forms.end())
                forms.push_back(form);
        }
    return forms;
}

/** Gives every tense of the verb's line, in both tables, the one form of person and tense, so that
    whatever the element draws it yields that form; the tables' entries come from the originals.
    Throws the tables' error for a verb or tense they lack, as generation would. */
void Pin(const VerbPair& verb, int person, Tense tense, const VerbTable& learningOriginal,
         const VerbTable& nativeOriginal)
{
    const struct
    {
        VerbTable& table;
        const VerbTable& original;
        const String& infinitive;
    } sides[] = {{VerbPair::learningVerbs, learningOriginal, verb.GetLearningInfinitive()},
                 {VerbPair::nativeVerbs, nativeOriginal, verb.GetNativeInfinitive()}};
    for (const auto& side : sides)
    {
        const PersonForms& forms = side.original[side.infinitive][tense];
        const String form = person >= 1 && static_cast<std::uint64_t>(person) <= forms.GetCount()
                                ? forms[static_cast<std::uint64_t>(person - 1)]
                                : String();
        Conjugation& conjugation = side.table[side.infinitive];
        for (std::uint64_t t = 0; t < verb.GetTenses().GetCount(); ++t)
        {
            PersonForms& pinned = conjugation[verb.GetTenses()[t]];
            for (std::uint64_t i = 0; i < pinned.GetCount(); ++i)
                pinned[i] = form;
        }
    }
}

/** The sentence pairs a topic generates, and how they were found. */
struct Variants
{
    std::set<SentencePair> pairs;
    bool sampled = false;
    std::string failure;
};

/** One generation into pairs; false, with the failure set, when it throws or its lists disagree. */
bool GenerateInto(Topic& topic, Variants& variants, bool& grew)
{
    SentenceList learning;
    SentenceList native;
    try
    {
        topic.GenerateOrThrow(learning, native, nullptr);
    }
    catch (ErrorInfo* error)
    {
        variants.failure = "generation failed: " + Testing::ErrorText(error);
        return false;
    }
    if (native.GetCount() < learning.GetCount())
    {
        variants.failure = "fewer native sentences than learning ones";
        return false;
    }
    for (unsigned long i = learning.GetCount(); i < native.GetCount(); ++i)
        if (!native[i].IsEmpty())
        {
            variants.failure = "a native sentence without its learning one: " + native[i].ToStdString();
            return false;
        }
    for (unsigned long i = 0; i < learning.GetCount(); ++i)
        grew |= variants.pairs.emplace(learning[i].CStr(), native[i].CStr()).second;
    return true;
}

/** Whether generation could make the choices take their forced indexes together. The counter sets
    each "Choose" on its own, but generation ties them: the "Record" choices of one name take
    different indexes (as far as there are options), and its k-th "Replay" takes the k-th
    recorded index, the last one again once they run out. */
bool CanBeGenerated(const std::vector<Element*>& choices)
{
    std::map<std::wstring, std::vector<int>> recorded;
    std::map<std::wstring, std::vector<int>> replayed;
    for (Element* choice : choices)
        if (auto* preset = dynamic_cast<PresetChoiceElement*>(choice))
        {
            const std::wstring name = preset->GetPresetName().CStr();
            if (preset->GetMode() == PresetChoiceElement::RecordMode)
                recorded[name].push_back(preset->forcedIndex);
            else if (preset->GetMode() == PresetChoiceElement::ReplayMode)
                replayed[name].push_back(preset->forcedIndex);
        }
    for (const auto& [name, indexes] : recorded)
    {
        const RandomChoiceElement* named =
            choices.empty() ? nullptr : choices[0]->GetOwner()->FindNamedChoice(String(name.c_str()));
        const std::set<int> distinct(indexes.begin(), indexes.end());
        if (named != nullptr && static_cast<int>(indexes.size()) <= named->GetOptionCount() &&
            distinct.size() != indexes.size())
            return false;
    }
    for (const auto& [name, indexes] : replayed)
    {
        const std::vector<int>& from = recorded[name];
        for (std::size_t k = 0; k < indexes.size() && !from.empty(); ++k)
            if (indexes[k] != from[std::min(k, from.size() - 1)])
                return false;
    }
    return true;
}

/** Runs the counter of the topic's choices through every combination once, generating at each;
    false when that would take more than budget generations (then the pairs are incomplete). */
bool StepChoices(Topic& topic, const std::vector<Element*>& choices, Variants& variants, long& budget)
{
    for (Element* choice : choices)
    {
        choice->forcedIndex = 0;
        choice->indexLimit = -1;
        choice->forcedIndexUsed = false;
        choice->cycled = false;
    }
    bool complete = false;
    while (!complete && budget > 0 && variants.failure.empty())
    {
        --budget;
        bool grew = false;
        if (CanBeGenerated(choices))
        {
            if (!GenerateInto(topic, variants, grew))
                break;
        }
        else
        {
            // Not generated, so no choice was used: each one's digit carries as if it had been.
            for (Element* choice : choices)
                choice->forcedIndexUsed = true;
        }
        for (std::size_t d = choices.size(); d > 0; --d)
            if (!choices[d - 1]->NextVariant())
                break;
        // Only the choices that the sentence used count: the enumeration ends once each has
        // gone round.
        complete =
            std::none_of(choices.begin(), choices.end(),
                         [](const Element* choice) { return choice->forcedIndexUsed && !choice->cycled; });
        for (Element* choice : choices)
            choice->forcedIndexUsed = false;
    }
    for (Element* choice : choices)
    {
        choice->forcedIndex = -1;
        choice->indexLimit = -1;
    }
    return complete;
}

/** Whether two of the verb elements share an infinitive on either side, so that pinning one
    would pin the other too. */
bool VerbsShareAnInfinitive(const std::vector<VerbPair*>& verbs)
{
    std::set<std::wstring> learning;
    std::set<std::wstring> native;
    for (const VerbPair* verb : verbs)
        if (!learning.insert(verb->GetLearningInfinitive().CStr()).second ||
            !native.insert(verb->GetNativeInfinitive().CStr()).second)
            return true;
    return false;
}

/** Every pair the topic generates with the learner's gender as it is set. */
Variants ListVariants(Topic& topic)
{
    Variants variants;
    const Digits digits = CollectDigits(topic);
    const VerbTable learningOriginal = VerbPair::learningVerbs;
    const VerbTable nativeOriginal = VerbPair::nativeVerbs;
    SeedRandom(20240601);

    bool stepped = !VerbsShareAnInfinitive(digits.verbs);
    if (stepped)
    {
        std::vector<std::vector<std::pair<int, Tense>>> forms;
        for (const VerbPair* verb : digits.verbs)
        {
            forms.push_back(Forms(*verb));
            if (forms.back().empty())
            {
                variants.failure =
                    "a verb without a person or a tense: " + verb->GetLearningInfinitive().ToStdString();
                return variants;
            }
        }
        std::vector<std::size_t> at(forms.size(), 0);
        long budget = mostStepped;
        try
        {
            // The verbs' counter outside, the choices' inside.
            for (bool more = true; more && stepped && variants.failure.empty();)
            {
                for (std::size_t v = 0; v < digits.verbs.size(); ++v)
                    Pin(*digits.verbs[v], forms[v][at[v]].first, forms[v][at[v]].second, learningOriginal,
                        nativeOriginal);
                stepped = StepChoices(topic, digits.choices, variants, budget);
                more = false;
                for (std::size_t v = forms.size(); v > 0 && !more; --v)
                {
                    if (++at[v - 1] < forms[v - 1].size())
                        more = true;
                    else
                        at[v - 1] = 0;
                }
            }
        }
        catch (ErrorInfo* error)
        {
            variants.failure = "a verb of the script is missing from its table: " + Testing::ErrorText(error);
        }
        VerbPair::learningVerbs = learningOriginal;
        VerbPair::nativeVerbs = nativeOriginal;
    }
    if (stepped || !variants.failure.empty())
        return variants;

    variants.sampled = true;
    variants.pairs.clear();
    SeedRandom(20240602);
    long quiet = 0;
    for (long run = 0; quiet < quietRun; ++run)
    {
        if (run == mostSampled)
        {
            variants.failure = "no end to new sentences after " + std::to_string(run) + " generations";
            break;
        }
        bool grew = false;
        if (!GenerateInto(topic, variants, grew))
            break;
        quiet = grew ? 0 : quiet + 1;
    }
    return variants;
}

//==============================================================================
// The courses

struct Course
{
    std::string folder;   // "SpanishEnglish"
    std::string learning; // "Spanish"
    std::string native;   // "English"
    std::string script;   // the language of its script: the learning one, or the native one when
                          // English is learnt
};

void PrintTo(const Course& course, std::ostream* out)
{
    *out << course.folder;
}

/** The courses to ship: every course language learnt from English, and English learnt from it. */
std::vector<Course> ShippedCourses()
{
    std::vector<Course> courses;
    for (const CourseLanguage& language : courseLanguages)
    {
        const std::string name = String(language.name).ToStdString();
        if (name == "English")
            continue;
        courses.push_back({name + "English", name, "English", name});
        courses.push_back({"English" + name, "English", name, name});
    }
    return courses;
}

/** The module scripts of a course, by module number. */
std::map<int, std::string> ModuleScripts(const Course& course)
{
    std::map<int, std::string> scripts;
    const fs::path folder = fs::path(coursesFolder) / course.folder / "Scripts" / course.script;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (name.compare(0, 6, "Module") == 0 && fs::exists(it->path() / "script.txt"))
            scripts[std::stoi(name.substr(6))] = (it->path() / "script.txt").string();
    }
    return scripts;
}

/** The sentences of one side that hold a pattern of the lists, each with the pattern. */
void CheckSide(const std::string& side, const std::set<std::wstring>& sentences,
               const std::vector<Pattern>& patterns, const std::string& topicName)
{
    int faults = 0;
    for (const std::wstring& sentence : sentences)
        for (const Pattern& pattern : patterns)
            if (std::regex_search(sentence, pattern.pattern))
            {
                // The first few tell what is wrong; the count tells how much.
                if (++faults <= 12)
                    ADD_FAILURE() << topicName << ", " << side << " sentence \"" << Utf8(sentence)
                                  << "\" holds the pattern " << pattern.text << " (" << pattern.origin << ")";
            }
    EXPECT_EQ(faults, 0) << topicName << ": " << side << " sentences with a pattern that never appears";
}

class ShippedCourse : public ::testing::TestWithParam<Course>
{
protected:
    void TearDown() override
    {
        VerbPair::learningVerbs.RemoveAll();
        VerbPair::nativeVerbs.RemoveAll();
        FixedElement::SetGender(String());
    }
};

} // namespace

TEST_P(ShippedCourse, EveryTopicGeneratesTheWrittenPairsAndNoPatternThatNeverAppears)
{
    const Course& course = GetParam();
    const std::string pairFolder = coursesFolder + "/" + course.folder;
    // Which courses must ship is the content server's test to say.
    if (!fs::is_directory(pairFolder))
        GTEST_SKIP() << "no course folder " << course.folder;

    std::vector<Pattern> learningNever;
    std::vector<Pattern> nativeNever;
    for (const auto& [list, patterns] :
         {std::pair<std::string, std::vector<Pattern>*>{course.script + ".never", &learningNever},
          {"English.never", &nativeNever},
          {"Every.never", &learningNever},
          {"Every.never", &nativeNever}})
        ASSERT_EQ(ReadNeverList(list, *patterns), "");
    TopicPairs written;
    ASSERT_EQ(ReadPairList(course.script + "_English.pairs", written), "");

    ASSERT_EQ(Testing::ErrorText(ReloadVerbTables(String((pairFolder + "/Verbs/" + course.script).c_str()),
                                                  String((pairFolder + "/Verbs/English").c_str()))),
              "(no error)");
    const std::map<int, std::string> scripts = ModuleScripts(course);
    ASSERT_FALSE(scripts.empty()) << "no course for " << course.learning << " from " << course.native
                                  << ": no module script in " << pairFolder;

    const char* dumpFolder = std::getenv("VELNORA_COURSE_SENTENCES");
    std::ofstream dump;
    if (dumpFolder != nullptr && dumpFolder[0] != '\0')
        dump.open(std::string(dumpFolder) + "/" + course.folder + ".txt", std::ios::binary);

    int topicNumber = 0; // over the modules in number order, as the pairs list counts them
    for (const auto& [number, path] : scripts)
    {
        Module module(nullptr, number);
        ScriptParser parser;
        ASSERT_EQ(Testing::ErrorText(parser.ParseScript(String(path.c_str()), &module)), "(no error)")
            << path;
        ASSERT_GT(module.GetTopics().GetCount(), 0u) << path;

        for (std::uint64_t t = 0; t < module.GetTopics().GetCount(); ++t)
        {
            ++topicNumber;
            const std::string topicName =
                course.folder + " module " + std::to_string(number) + " topic " + std::to_string(t + 1);
            SCOPED_TRACE(topicName);
            Topic& topic = *module.GetTopics()[t];

            std::set<SentencePair> generated;
            bool sampled = false;
            for (const wchar_t* gender : {L"Male", L"Female"})
            {
                FixedElement::SetGender(String(gender));
                const Variants variants = ListVariants(topic);
                ASSERT_EQ(variants.failure, "") << String(gender).ToStdString();
                generated.insert(variants.pairs.begin(), variants.pairs.end());
                sampled |= variants.sampled;
            }
            if (sampled)
                std::cout << topicName << ": too many variants to step through; generated with fixed seeds "
                          << "until " << quietRun << " generations in a row brought no new pair" << std::endl;

            if (dump.is_open())
                dump << "Topic " << topicNumber << (sampled ? " (sampled)" : "") << "\n";
            std::set<std::wstring> learning;
            std::set<std::wstring> native;
            for (const SentencePair& pair : generated)
            {
                if (dump.is_open())
                    dump << Show(pair) << "\n";
                learning.insert(pair.first);
                native.insert(pair.second);
            }
            CheckSide(course.script, learning, learningNever, topicName);
            CheckSide("English", native, nativeNever, topicName);

            const auto listed = written.find(topicNumber);
            if (listed == written.end() || listed->second.empty())
            {
                ADD_FAILURE() << "no pairs written for topic " << topicNumber << " in " << course.script
                              << "_English.pairs";
                continue;
            }
            for (const SentencePair& pair : listed->second)
                EXPECT_EQ(generated.count(pair), 1u) << "written, but never generated: " << Show(pair);
        }
    }
    for (const auto& [number, pairs] : written)
        EXPECT_LE(number, topicNumber) << course.script << "_English.pairs writes pairs for a topic the "
                                       << "script does not have: " << number;
}

INSTANTIATE_TEST_SUITE_P(Courses, ShippedCourse, ::testing::ValuesIn(ShippedCourses()),
                         [](const ::testing::TestParamInfo<Course>& course) { return course.param.folder; });

} // namespace ShippedCoursesTestCases
