// Phrase practice draws its sentences at random, and a choice never picks the option it picked
// last time; two choices of two options in one topic would then alternate in step and never meet
// in half of their combinations. Every pair that a lesson of a topic lists is one the learner must
// also meet in practice: over a few thousand random generations of each topic of every shipped
// course, for a male and for a female learner, each listed pair appears. The seed is fixed, so
// the verdict is the same on every run and every machine.

#include "core/util/Random.h"
#include "course/model/ChoiceElement.h"
#include "course/model/Module.h"
#include "course/script/ScriptParser.h"
#include "course/verbs/VerbPair.h"
#include "tests/content/support/ShippedCourseSuite.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace RandomGenerationTestCases
{

namespace fs = std::filesystem;
using namespace Tesk;
using namespace Tesk::Testing;

// As many generations as a learner might practise a topic for; far more than any topic lists.
constexpr int generations = 3000;

TEST_P(ShippedCourse, RandomGenerationMeetsEveryPairTheLessonLists)
{
    const PairCourse& course = GetParam();
    const std::string pairFolder = shippedCoursesFolder + "/" + course.folder;
    if (!fs::is_directory(pairFolder))
        GTEST_SKIP() << "no course folder " << course.folder;
    ASSERT_EQ(ErrorText(ReloadVerbTables(String((pairFolder + "/Verbs/" + course.script).c_str()),
                                         String((pairFolder + "/Verbs/English").c_str()))),
              noErrorText);

    for (const auto& [number, path] : ModuleScripts(course))
    {
        Module module(nullptr, number);
        ScriptParser parser;
        ASSERT_EQ(ErrorText(parser.ParseScript(String(path.c_str()), &module)), noErrorText) << path;
        for (std::uint64_t t = 0; t < module.GetTopics().GetCount(); ++t)
            for (const wchar_t* gender : {L"Male", L"Female"})
            {
                const std::string name = course.folder + " module " + std::to_string(number) + " topic " +
                                         std::to_string(t + 1) + ", " + String(gender).ToStdString();
                FixedElement::SetGender(String(gender));
                // The listing draws the verbs' persons at random too.
                SeedRandom(20240611);
                std::set<SentencePair> listed;
                ListLesson(module, static_cast<int>(t), listed);
                ASSERT_FALSE(listed.empty()) << name;

                std::set<SentencePair> generated;
                for (int run = 0; run < generations; ++run)
                {
                    SentenceList learning;
                    SentenceList native;
                    module.GetTopics()[t]->Generate(learning, native, nullptr);
                    for (unsigned long i = 0; i < learning.GetCount() && i < native.GetCount(); ++i)
                        generated.emplace(learning[i].CStr(), native[i].CStr());
                }

                int unmet = 0;
                for (const SentencePair& pair : listed)
                    if (generated.count(pair) == 0 && ++unmet <= 6)
                        ADD_FAILURE() << name << ": listed, but never met in " << generations
                                      << " generations: " << Utf8(pair.first) << " = " << Utf8(pair.second);
                EXPECT_EQ(unmet, 0) << name << ": " << unmet << " of the " << listed.size()
                                    << " listed pairs never met";
            }
    }
    FixedElement::SetGender(String());
    VerbPair::learningVerbs.RemoveAll();
    VerbPair::nativeVerbs.RemoveAll();
}

} // namespace RandomGenerationTestCases
