// Every course that the content server ships (each course language learnt from English, and
// English learnt from each of them), compiled with its verb files and generated in every
// variant of every topic, for a male and for a female learner (support/CourseVariants.h says how).
// Each pair that a careful speaker wrote down for a topic must be among the sentences the topic
// generates, no generated sentence, on either side, may hold a pattern that its language never
// has, and a lesson of the topic may list, show and speak only sentences that generation makes.
//
// The lists are data files in courses/ beside this test, each with its format at its top:
//   <Language>_English.pairs  the pairs written for each topic of the script that teaches Language;
//                             the same script serves English learnt by a speaker of Language
//   <Language>.never          patterns that never appear in a sentence of that language
//   Every.never               patterns that appear in no sentence of any language
//
// With VELNORA_COURSE_SENTENCES set to a folder, the test also writes there, for each course, every
// pair each topic generated (<course folder>.txt), for whoever writes or checks the lists.

#include "core/text/String.h"
#include "course/verbs/VerbPair.h"
#include "tests/content/support/ContentChecks.h"
#include "tests/content/support/ShippedCourseSuite.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace ShippedCoursesTestCases
{

namespace fs = std::filesystem;
using namespace Tesk;
using namespace Tesk::Testing;

namespace
{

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

/** The pairs written for each topic, by topic number from 1. */
using TopicPairs = std::map<int, std::vector<SentencePair>>;

std::string ReadPairList(const std::string& name, TopicPairs& topics)
{
    std::vector<std::wstring> lines;
    if (!ReadLines(courseListsFolder + "/" + name, lines))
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

/** The sentences of one side that hold a pattern of the lists, each with the pattern. */
void CheckSide(const std::string& side, const std::set<std::wstring>& sentences,
               const std::vector<NeverPattern>& patterns, const std::string& topicName)
{
    int faults = 0;
    for (const std::wstring& sentence : sentences)
        for (const NeverPattern& pattern : patterns)
            if (std::regex_search(sentence, pattern.pattern))
            {
                // The first few tell what is wrong; the count tells how much.
                if (++faults <= 12)
                    ADD_FAILURE() << topicName << ", " << side << " sentence \"" << Utf8(sentence)
                                  << "\" holds the pattern " << pattern.text << " (" << pattern.origin << ")";
            }
    EXPECT_EQ(faults, 0) << topicName << ": " << side << " sentences with a pattern that never appears";
}

} // namespace

TEST_P(ShippedCourse, EveryTopicGeneratesTheWrittenPairsAndNoPatternThatNeverAppears)
{
    const PairCourse& course = GetParam();
    // Which courses must ship is the content server's test to say.
    if (!fs::is_directory(shippedCoursesFolder + "/" + course.folder))
        GTEST_SKIP() << "no course folder " << course.folder;

    std::vector<NeverPattern> learningNever;
    std::vector<NeverPattern> nativeNever;
    for (const auto& [list, patterns] :
         {std::pair<std::string, std::vector<NeverPattern>*>{course.script + ".never", &learningNever},
          {"English.never", &nativeNever},
          {"Every.never", &learningNever},
          {"Every.never", &nativeNever}})
        ASSERT_EQ(ReadNeverList(courseListsFolder, list, *patterns), "");
    TopicPairs written;
    ASSERT_EQ(ReadPairList(course.script + "_English.pairs", written), "");

    const GeneratedCourse& generated = GenerateCourseOnce(course);
    ASSERT_EQ(generated.failure, "");

    const char* dumpFolder = std::getenv("VELNORA_COURSE_SENTENCES");
    std::ofstream dump;
    if (dumpFolder != nullptr && dumpFolder[0] != '\0')
        dump.open(std::string(dumpFolder) + "/" + course.folder + ".txt", std::ios::binary);

    int topicNumber = 0; // over the modules in number order, as the pairs list counts them
    for (const GeneratedTopic& topic : generated.topics)
    {
        ++topicNumber;
        SCOPED_TRACE(topic.name);
        if (topic.sampled)
            std::cout << topic.name << ": too many variants to step through; generated with fixed seeds "
                      << "until a long run brought no new pair" << std::endl;

        if (dump.is_open())
            dump << "Topic " << topicNumber << (topic.sampled ? " (sampled)" : "") << "\n";
        std::set<std::wstring> learning;
        std::set<std::wstring> native;
        for (const SentencePair& pair : topic.pairs)
        {
            if (dump.is_open())
                dump << Show(pair) << "\n";
            learning.insert(pair.first);
            native.insert(pair.second);
        }
        CheckSide(course.script, learning, learningNever, topic.name);
        CheckSide("English", native, nativeNever, topic.name);

        // What a lesson lists it shows and speaks; generation must be able to make each pair.
        int unmade = 0;
        for (const SentencePair& pair : topic.listed)
            if (topic.pairs.count(pair) == 0 && ++unmade <= 12)
                ADD_FAILURE() << "a lesson lists a pair that generation never makes: " << Show(pair);
        EXPECT_EQ(unmade, 0) << topic.name << ": listed pairs that are never generated";

        const auto listed = written.find(topicNumber);
        if (listed == written.end() || listed->second.empty())
        {
            ADD_FAILURE() << "no pairs written for topic " << topicNumber << " in " << course.script
                          << "_English.pairs";
            continue;
        }
        for (const SentencePair& pair : listed->second)
            EXPECT_EQ(topic.pairs.count(pair), 1u) << "written, but never generated: " << Show(pair);
    }
    for (const auto& [number, pairs] : written)
        EXPECT_LE(number, topicNumber) << course.script << "_English.pairs writes pairs for a topic the "
                                       << "script does not have: " << number;
}

// The verb files conjugate what no script line asks for yet too: every form of the tenses the
// courses use must be one that a line could say.
TEST(ShippedVerbFiles, ConjugateIrregularFormsAndNeverRepeatAWord)
{
    struct Form
    {
        const char* folder;
        bool learning; // the table of the script's language, else the English one
        const wchar_t* infinitive;
        Tense tense;
        int person;
        const wchar_t* form;
    };
    const Form forms[] = {
        {"ItalianEnglish", true, L"vedere", Present, 1, L"vedo"},
        {"ItalianEnglish", true, L"vedere", Future, 1, L"vedrò"},
        {"ItalianEnglish", true, L"vedere", Future, 6, L"vedranno"},
        {"ItalianEnglish", true, L"prendere", Future, 1, L"prenderò"},
        {"GermanEnglish", false, L"will", Future, 1, L"I will"},
        {"DutchEnglish", false, L"would like", Future, 3, L"he would like"},
        {"FrenchEnglish", false, L"go", Future, 3, L"he will go"},
    };
    const std::wregex repeated(L"(^|[ ])([^ ]+)[ ]\\2([ ]|$)|(^|[ ])will[ ]would([ ]|$)");
    for (const PairCourse& course : ShippedCourses())
    {
        SCOPED_TRACE(course.folder);
        const std::string pairFolder = shippedCoursesFolder + "/" + course.folder;
        if (!fs::is_directory(pairFolder))
            continue;
        ASSERT_EQ(ErrorText(ReloadVerbTables(String((pairFolder + "/Verbs/" + course.script).c_str()),
                                             String((pairFolder + "/Verbs/English").c_str()))),
                  noErrorText);
        for (const Form& form : forms)
            if (course.folder == form.folder)
            {
                const VerbTable& table = form.learning ? VerbPair::learningVerbs : VerbPair::nativeVerbs;
                EXPECT_EQ(Utf8(table[String(form.infinitive)][form.tense]
                                    [static_cast<std::uint64_t>(form.person - 1)]
                                        .CStr()),
                          Utf8(form.form))
                    << Utf8(form.infinitive);
            }
        for (const VerbTable* table : {&VerbPair::learningVerbs, &VerbPair::nativeVerbs})
            for (std::uint64_t v = 0; v < table->GetCount(); ++v)
                for (const Tense tense : {Present, Future})
                {
                    const PersonForms& persons = table->GetValue(v)[tense];
                    for (std::uint64_t p = 0; p < persons.GetCount(); ++p)
                        EXPECT_FALSE(std::regex_search(std::wstring(persons[p].CStr()), repeated))
                            << Utf8(table->GetKey(v).CStr()) << ": " << Utf8(persons[p].CStr());
                }
    }
    VerbPair::learningVerbs.RemoveAll();
    VerbPair::nativeVerbs.RemoveAll();
}

INSTANTIATE_TEST_SUITE_P(Courses, ShippedCourse, ::testing::ValuesIn(ShippedCourses()),
                         [](const ::testing::TestParamInfo<PairCourse>& course)
                         { return course.param.folder; });

} // namespace ShippedCoursesTestCases
