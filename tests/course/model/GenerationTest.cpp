/*
 * Runs whole generations through topics, shared groups and the variant listing, to check what they
 * do with process-wide state. The presets, genders and random sequence are shared by all callers,
 * so a generation has to complete as one unit, even with several threads at work or when its
 * caller already holds the generation section. A failing generation gives its caller an empty
 * result and leaves the reason in the error log.
 */
#include "core/log/ErrorLog.h"
#include "course/model/GenerationLock.h"
#include "course/model/Module.h"

#include "tests/course/model/ModelBuilder.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

namespace GenerationTestCases
{

using namespace CourseModelTest;
using Tesk::String;

namespace
{

// The reset touches state that generating threads also use, so a test must join its threads before
// it returns and TearDown runs.
class GenerationTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetGenerationState(); }
    void TearDown() override { ResetGenerationState(); }
};

// A learner who would rather not say ("Private") gets the form the phrase player draws before each
// phrase: over many phrases both forms come, through a shared group called as the courses do.
TEST_F(GenerationTest, ALearnerWhoWouldRatherNotSayGetsBothFormsOverManyPhrases)
{
    Tesk::Module module(nullptr, 1);
    Tesk::SharedTranslationGroup* feeling = AddShared(module, L"Feeling");
    AddItem(*feeling, L"1", L"1",
            {Choice(&module, L"",
                    {Phrase(&module, L"pr\u00EAt-MALE/FEMALE-pr\u00EAte", L"ready"),
                     Phrase(&module, L"fatigu\u00E9-MALE/FEMALE-fatigu\u00E9e", L"tired"),
                     Phrase(&module, L"malade", L"ill")})});
    Tesk::Topic* topic = AddTopic(module);
    AddItem(*topic, L"1", L"1", {Phrase(&module, L"Je suis", L"I am")});
    Tesk::Item* caller = AddItem(*topic, L"2", L"2", {});
    // The call element takes the item that holds it, so the item is created empty first and the
    // element added afterwards.
    caller->AddElement(Call(&module, caller, L"Feeling"));

    // "Private" is neither of the two words SetGender knows, so the user gender becomes -1 and the
    // default gender picks the form.
    Tesk::FixedElement::SetGender(L"Private");
    int masculine = 0;
    int feminine = 0;
    // Two of the three options differ by gender, so about 300 x 2/3 x 1/2 = 100 sentences of each
    // form are expected. "malade" counts for neither.
    for (int phrase = 0; phrase < 300; ++phrase)
    {
        // Without a new draw for each phrase the default would stay at the 0 set by the reset, and
        // no feminine form would come.
        Tesk::FixedElement::ChooseDefaultGender();
        const Sentences sentences = Generate(*topic);
        ASSERT_FALSE(sentences.learning.empty());
        const std::wstring& said = sentences.learning[0];
        // The feminine forms are tested first because each contains its masculine form: "prête"
        // begins with "prêt". The other way round, every gendered sentence would count as
        // masculine.
        if (said.find(L"pr\u00EAte") != std::wstring::npos ||
            said.find(L"fatigu\u00E9e") != std::wstring::npos)
            ++feminine;
        else if (said.find(L"pr\u00EAt") != std::wstring::npos ||
                 said.find(L"fatigu\u00E9") != std::wstring::npos)
            ++masculine;
    }
    // About a third each; far from either end.
    EXPECT_GT(masculine, 50) << masculine << " masculine, " << feminine << " feminine";
    EXPECT_GT(feminine, 50) << masculine << " masculine, " << feminine << " feminine";
}

// The form-query thread and pool tasks generate at the same time; the choice state is shared by all of them,
// so a generation that another one resets halfway would produce sentences whose parts disagree.
TEST_F(GenerationTest, ThreadsThatGenerateAtOnceStillGetAgreeingSentences)
{
    Tesk::Module module(nullptr, 1);
    Tesk::Topic* topic = AddTopic(module);
    // This Choose picks the index that both "Person" choices below follow, so subject and verb
    // agree only if no other generation changes the index between the items.
    AddItem(*topic, L"1", L"1", {Choose(&module, L"Person")});
    AddItem(*topic, L"2", L"2",
            {Choice(&module, L"Person",
                    {Phrase(&module, L"yo", L"I"), Phrase(&module, L"t\u00FA", L"you"),
                     Phrase(&module, L"ella", L"she")})});
    AddItem(*topic, L"3", L"3",
            {Choice(&module, L"Person",
                    {Phrase(&module, L"leo", L"read"), Phrase(&module, L"lees", L"read"),
                     Phrase(&module, L"lee", L"reads")})});
    // An unnamed choice is independent of the person. It doubles the variants to 3 x 2 = 6, the
    // count the listing thread expects.
    AddItem(*topic, L"4", L"4",
            {Choice(&module, L"", {Phrase(&module, L"hoy", L"today"), Phrase(&module, L"ahora", L"now")})});

    std::atomic<int> disagreements{0};
    std::atomic<int> generated{0};
    // Each run keeps its sentence lists local, so the threads share only the topic, the generation
    // state and the two atomic counters.
    auto generate = [&]
    {
        for (int i = 0; i < 300; ++i)
        {
            Tesk::SentenceList learning;
            Tesk::SentenceList native;
            topic->Generate(learning, native, nullptr);
            // A wrong count is recorded and the round skipped, since the lines below read entry 0
            // of both lists.
            if (learning.GetCount() != 1 || native.GetCount() != 1)
            {
                ++disagreements;
                continue;
            }
            std::wstring l = W(learning[0]);
            std::wstring n = W(native[0]);
            // rfind with position 0 matches only at the start of the sentence. The space after
            // "Ella lee" matters: without it the mismatched "Ella lees" would pass too.
            bool agrees = (l.rfind(L"Yo leo", 0) == 0 && n.rfind(L"I read", 0) == 0) ||
                          (l.rfind(L"T\u00FA lees", 0) == 0 && n.rfind(L"You read", 0) == 0) ||
                          (l.rfind(L"Ella lee ", 0) == 0 && n.rfind(L"She reads", 0) == 0);
            if (!agrees)
                ++disagreements;
            ++generated;
        }
    };
    // Listing steers the same choice elements the other threads draw from, so interference in
    // either direction shows as a count other than 6 or as a sentence that disagrees.
    auto list = [&]
    {
        for (int i = 0; i < 30; ++i)
        {
            Tesk::NonSortableVArray<Tesk::pair<String, String>, Tesk::pair<String, String>> variants;
            if (Tesk::ListTopicVariants(module.GetTopics(), 0, variants, -1, -1) != 6)
                ++disagreements;
        }
    };
    // No phrase here has a gender marker, so these writes must leave the sentences unchanged. They
    // only put load on the gender state while the others generate.
    auto gender = [&]
    {
        for (int i = 0; i < 300; ++i)
        {
            Tesk::FixedElement::SetGender(i % 2 == 0 ? L"Male" : L"Female");
            Tesk::FixedElement::ChooseDefaultGender();
        }
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back(generate);
    threads.emplace_back(list);
    threads.emplace_back(gender);
    // The lambdas hold references to locals of this test, and destroying a thread that is still
    // joinable ends the program, so all are joined before the counters are read.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(disagreements.load(), 0);
    // Three threads of 300 rounds make 900, reached only if every round gave exactly one sentence
    // in each language.
    EXPECT_EQ(generated.load(), 900);
}

/** Sends the error log to a folder of its own for the life of the object and reads back what was written. */
class ScratchLog
{
public:
    // folder is a member, so it is constructed before this body asks for its path.
    ScratchLog() { Tesk::SetLogFolder(folder.Text()); }
    // The body runs before members are destroyed, so the log is turned away from the folder while
    // folder still exists.
    ~ScratchLog() { Tesk::SetLogFolder(Tesk::String()); }

    // Reads every entry in the folder, so the name of the log file need not be known. The order in
    // which several files are joined is unspecified.
    std::string Contents() const
    {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            all += Tesk::Testing::ReadBytes(entry.path());
        return all;
    }

private:
    Tesk::Testing::ScratchFolder folder{"velnora-generation-log"};
};

TEST_F(GenerationTest, ErrorsInsideGenerationAreLogged)
{
    ScratchLog log;
    Tesk::Module module(nullptr, 1);
    Tesk::Topic* topic = AddTopic(module);
    // The module has no choice named "Missing", so looking it up fails during generation.
    AddItem(*topic, L"1", L"1", {Choose(&module, L"Missing")});
    EXPECT_TRUE(Generate(*topic).learning.empty());
    Tesk::NonSortableVArray<Tesk::pair<String, String>, Tesk::pair<String, String>> variants;
    EXPECT_EQ(Tesk::ListTopicVariants(module.GetTopics(), 0, variants, -1, -1), 0);

    std::string contents = log.Contents();
    size_t first = contents.find("Unable to find keyed item in map");
    // If nothing was found, first + 1 would wrap round to 0 and the second search would cover the
    // whole text again. Starting one past the first match finds the message only if it was written
    // twice.
    ASSERT_NE(first, std::string::npos) << contents;
    EXPECT_NE(contents.find("Unable to find keyed item in map", first + 1), std::string::npos) << contents;
}

TEST_F(GenerationTest, TheGenerationSectionIsReentrant)
{
    // The verb-table reload and callers that build several topics at once hold the section around generation.
    Tesk::Module module(nullptr, 1);
    Tesk::Topic* topic = AddTopic(module);
    AddItem(*topic, L"1", L"1", {Phrase(&module, L"vale", L"okay")});
    // This thread already holds the section when Generate enters it. With a lock that cannot be
    // entered twice, the call below would block forever.
    Tesk::CritSectionLock lock(Tesk::GenerationSection());
    EXPECT_EQ(Generate(*topic).learning, (std::vector<std::wstring>{L"Vale."}));
}

} // namespace

} // namespace GenerationTestCases
