// The guided lessons of the shipped courses, for both directions of every pair: each course
// language learnt from English, and English learnt from it, on the one script of that language.
// What a lesson shows and speaks as the language being learnt must be that language, in its voice;
// every phrase of the sentences it takes apart has its translation, without the marks around it;
// the two word tables teach the same forms both ways, and a noun with the article its sentences
// give it.
//
// With VELNORA_LESSON_FRAMES set to a folder, the test writes there, for each course, what each
// guided lesson shows and speaks (<course folder>.txt), for whoever checks the lessons by eye.

#include "core/text/TextTokenizer.h"
#include "core/util/Random.h"
#include "course/languages/CourseLanguages.h"
#include "course/model/Element.h"
#include "course/model/Module.h"
#include "course/script/ScriptParser.h"
#include "course/verbs/VerbPair.h"
#include "lessons/animation/AnimationSequence.h"
#include "lessons/course/CourseManager.h"
#include "tests/lessons/animation/AnimationTestSupport.h"
#include "tests/lessons/course/FakeCourseHost.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace ShippedLessonsTestCases
{

namespace
{

using CourseTest::FakeCourseHost;
using Tesk::String;

const std::string coursesFolder = VELNORA_TEST_DATA "/../../server/content/courses";
constexpr int moduleNumber = 1001;

/** One course: the language learnt and the learner's own. */
struct Course
{
    std::string learning;
    std::string native;

    /** The language the course's script is written in: the one of the pair that is not English. */
    std::string ScriptLanguage() const { return learning == "English" ? native : learning; }
    std::string Folder() const { return learning + native; }
};

void PrintTo(const Course& course, std::ostream* out)
{
    *out << course.Folder();
}

std::vector<Course> ShippedCourses()
{
    std::vector<Course> courses;
    for (const Tesk::CourseLanguage& language : Tesk::courseLanguages)
    {
        const std::string name = String(language.name).ToStdString();
        if (name == "English")
            continue;
        courses.push_back({name, "English"});
        courses.push_back({"English", name});
    }
    return courses;
}

/** The content of division id in page; empty without it. */
std::string Division(const String& page, const char* id)
{
    const std::string text = page.ToStdString();
    const std::size_t at = text.find(std::string("<div id=\"") + id + "\"");
    if (at == std::string::npos)
        return std::string();
    const std::size_t open = text.find('>', at) + 1;
    return text.substr(open, text.find("</div>", open) - open);
}

/** What one section of a lesson speaks, in order: (text, language). */
struct Section
{
    std::string heading;
    std::vector<std::pair<std::string, std::string>> spoken;
};

/** The sections of a recorded lesson, by their headings, with what each speaks. */
std::vector<Section> ReadSections(const AnimationSequence& sequence)
{
    std::vector<Section> sections;
    std::string title;
    for (std::uint64_t i = 0; i < sequence.GetFrameCount(); ++i)
    {
        const AnimationFrame* frame = sequence.GetFrame(i);
        const std::string now = Division(frame->pageText, "fixed-title");
        if (now != title && !now.empty())
        {
            const std::size_t open = now.find('>') + 1;
            sections.push_back({now.substr(open, now.find(":</h3>") - open), {}});
        }
        title = now;
        if (sections.empty())
            continue;
        if (!frame->spokenText.IsEmpty() && frame->muteText.IsEmpty())
            sections.back().spoken.emplace_back(frame->spokenText.ToStdString(),
                                                frame->spokenLanguage.ToStdString());
    }
    return sections;
}

/** The words of a text, lower-cased, without the marks around them. */
std::set<std::wstring> Words(const std::wstring& text)
{
    std::set<std::wstring> words;
    std::wstring word;
    for (wchar_t c : text + L" ")
    {
        if (std::iswalpha(static_cast<wint_t>(c)) || c == L'\'' || c == L'-')
            word += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        else if (!word.empty())
        {
            words.insert(word);
            word.clear();
        }
    }
    return words;
}

/** The lesson of the courses' first module, for one course: the script compiled, the verb tables
    loaded the way the application loads them (the script's language first), a learner of one
    gender, and the course controller over the module. */
class ShippedLessonTest : public ::testing::TestWithParam<Course>
{
protected:
    void SetUp() override
    {
        FormTest::DataFolder();
        app = std::make_unique<FormTest::TestApplication>(new FormTest::RecordingImp());
        ASSERT_TRUE(app->DoInitialise());
        const Course& course = GetParam();
        const std::string pairFolder = coursesFolder + "/" + course.Folder();
        const std::string script = pairFolder + "/Scripts/" + course.ScriptLanguage() + "/Module" +
                                   std::to_string(moduleNumber) + "/script.txt";
        Tesk::ScriptParser parser;
        ASSERT_EQ(Tesk::Testing::ErrorText(parser.ParseScript(String(script.c_str()), &module)),
                  "(no error)");
        ASSERT_EQ(Tesk::Testing::ErrorText(Tesk::ReloadVerbTables(
                      String((pairFolder + "/Verbs/" + course.ScriptLanguage()).c_str()),
                      String((pairFolder + "/Verbs/English").c_str()))),
                  "(no error)");
        host.learning = String(course.learning.c_str());
        host.native = String(course.native.c_str());
        host.provided[moduleNumber] = {&module, &module};
        host.lessonPageTail = String(ReadPage(course.native).c_str());
        ASSERT_FALSE(host.lessonPageTail.IsEmpty());
        Tesk::FixedElement::SetGender(String(L"Male"));
    }

    void TearDown() override
    {
        Tesk::VerbPair::learningVerbs.RemoveAll();
        Tesk::VerbPair::nativeVerbs.RemoveAll();
        Tesk::FixedElement::SetGender(String());
        lessons.reset();
        app.reset();
    }

    static std::string ReadPage(const std::string& language)
    {
        std::ifstream in(std::string(VELNORA_RESOURCES_SOURCE "/Local Web/course_skeleton3_") + language +
                             ".htm",
                         std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    /** The positions of the module's topics that have a guided lesson (an explanation). */
    std::vector<int> GuidedTopics()
    {
        std::vector<int> guided;
        for (int index = 0; index < static_cast<int>(module.GetTopics().GetCount()); ++index)
        {
            lessons->GoToLesson(moduleNumber, index);
            const int before = host.lessonHelps;
            lessons->StartLesson();
            if (host.lessonHelps > before)
                guided.push_back(index);
        }
        return guided;
    }

    /** The lesson of the topic at index, recorded. */
    std::vector<Section> Record(int index)
    {
        lessons->GoToLesson(moduleNumber, index);
        lessons->ShowLessonPage();
        if (lessons->GetAnimation() == nullptr)
            return {};
        return ReadSections(*lessons->GetAnimation());
    }

    /** The topic's sentence pairs as the lesson's listing gives them, (learning, native): the
        listing gives the script's language first, and English is learnt from the other
        language's script. */
    std::vector<std::pair<String, String>> Listing(int index)
    {
        Tesk::NonSortableVArray<Tesk::pair<String, String>, Tesk::pair<String, String>> variants;
        // The verbs draw their persons as the listing goes.
        Tesk::SeedRandom(20240611);
        Tesk::ListTopicVariants(module.GetTopics(), index, variants, -1, -1);
        const bool scriptIsLearnt = GetParam().learning != "English";
        std::vector<std::pair<String, String>> pairs;
        for (std::uint64_t i = 0; i < variants.GetCount(); ++i)
            pairs.emplace_back(scriptIsLearnt ? variants[i].first : variants[i].second,
                               scriptIsLearnt ? variants[i].second : variants[i].first);
        return pairs;
    }

    std::unique_ptr<FormTest::TestApplication> app;
    Tesk::Module module{nullptr, moduleNumber};
    FakeCourseHost host;
    std::unique_ptr<CourseManager> lessons = std::make_unique<CourseManager>(host);
};

/** The words of a text that only one language's sentences have; texts are judged by them, since
    a colour or a place may be spelt alike in both. */
struct LanguageWords
{
    std::set<std::wstring> learning;
    std::set<std::wstring> native;

    /** Whether text is in the learning language: some of its words are the learning language's
        alone, and none is the native language's alone. */
    bool Learning(const std::string& text) const { return Belongs(text, learning, native); }
    bool Native(const std::string& text) const { return Belongs(text, native, learning); }

private:
    static bool Belongs(const std::string& text, const std::set<std::wstring>& own,
                        const std::set<std::wstring>& other)
    {
        bool ownWord = false;
        for (const std::wstring& word : Words(String(text.c_str()).CStr()))
        {
            const bool inOwn = own.count(word) != 0;
            const bool inOther = other.count(word) != 0;
            if (inOther && !inOwn)
                return false;
            ownWord = ownWord || (inOwn && !inOther);
        }
        return ownWord;
    }
};

/** The words that only one side of the pairs has. */
LanguageWords WordsOf(const std::vector<std::pair<String, String>>& pairs)
{
    std::set<std::wstring> learning, native;
    for (const auto& [learningSentence, nativeSentence] : pairs)
    {
        for (const std::wstring& word : Words(learningSentence.CStr()))
            learning.insert(word);
        for (const std::wstring& word : Words(nativeSentence.CStr()))
            native.insert(word);
    }
    LanguageWords words;
    for (const std::wstring& word : learning)
        if (native.count(word) == 0)
            words.learning.insert(word);
    for (const std::wstring& word : native)
        if (learning.count(word) == 0)
            words.native.insert(word);
    return words;
}

/** The first section of the heading in sections, or null. */
const Section* Find(const std::vector<Section>& sections, const std::string& heading)
{
    for (const Section& section : sections)
        if (section.heading == heading)
            return &section;
    return nullptr;
}

TEST_P(ShippedLessonTest, EachLessonTeachesTheLearningLanguageInItsOwnVoice)
{
    const Course& course = GetParam();
    const std::vector<int> guided = GuidedTopics();
    ASSERT_FALSE(guided.empty());
    const char* dumpFolder = std::getenv("VELNORA_LESSON_FRAMES");
    std::ofstream dump;
    if (dumpFolder != nullptr && dumpFolder[0] != '\0')
        dump.open(std::string(dumpFolder) + "/" + course.Folder() + ".txt", std::ios::binary);
    for (int index : guided)
    {
        SCOPED_TRACE("topic " + std::to_string(index + 1));
        const LanguageWords words = WordsOf(Listing(index));

        const std::vector<Section> sections = Record(index);
        if (dump.is_open())
        {
            dump << "Topic " << index + 1 << "\n";
            for (const Section& section : sections)
            {
                dump << "  " << section.heading << "\n";
                for (const auto& [text, language] : section.spoken)
                    dump << "    " << text << " / " << language << "\n";
            }
        }
        const Section* table = Find(sections, "The words used in this topic");
        ASSERT_NE(table, nullptr);
        ASSERT_GE(table->spoken.size(), 2u);
        // The table, and the words used in every sentence where the topic has them, speak each
        // learning word, then its translation.
        for (const Section* list : {table, Find(sections, "Words used in every sentence")})
        {
            if (list == nullptr)
                continue;
            SCOPED_TRACE(list->heading);
            int learningKeys = 0;
            for (std::size_t i = 0; i + 1 < list->spoken.size(); i += 2)
            {
                const auto& [key, keyLanguage] = list->spoken[i];
                const auto& [value, valueLanguage] = list->spoken[i + 1];
                EXPECT_EQ(keyLanguage, course.learning) << key;
                EXPECT_EQ(valueLanguage, course.native) << value;
                EXPECT_FALSE(words.Native(key)) << "a learning word in the native language: " << key;
                EXPECT_FALSE(words.Learning(value)) << "its translation in the learning language: " << value;
                learningKeys += words.Learning(key) ? 1 : 0;
            }
            EXPECT_GT(learningKeys, 0) << "the words are " << course.learning;
        }

        const Section* practice = Find(sections, "Now try to translate");
        ASSERT_NE(practice, nullptr);
        ASSERT_FALSE(practice->spoken.empty());
        const auto& [question, questionLanguage] = practice->spoken.front();
        EXPECT_EQ(questionLanguage, course.learning) << question;
        EXPECT_TRUE(words.Learning(question)) << "the first sentence to translate: " << question;
    }
}

/** The phrases the lesson cuts a sentence into, each with its translation. */
std::vector<std::pair<std::string, std::string>> Cut(CourseManager& lessons, const String& sentence,
                                                     bool native)
{
    CourseManager::WordList words;
    Tesk::TextTokenizer splitter(sentence);
    for (String word; splitter.GetNextToken(word);)
        words.Add(word);
    std::vector<std::pair<std::string, std::string>> phrases;
    while (words.GetCount() > 0)
    {
        CourseManager::WordPair phrase;
        if (native)
            lessons.TakeNativePhrase(0, words, phrase);
        else
            lessons.TakeLearningPhrase(0, words, phrase);
        phrases.emplace_back(phrase.first.ToStdString(), phrase.second.ToStdString());
    }
    return phrases;
}

TEST_P(ShippedLessonTest, EveryPhraseOfALessonsSentencesIsGlossedWithoutItsMarks)
{
    const std::regex mark("^(¿|¡)|[.,!?]$");
    for (const wchar_t* gender : {L"Male", L"Female"})
    {
        Tesk::FixedElement::SetGender(String(gender));
        for (int index : GuidedTopics())
        {
            SCOPED_TRACE("topic " + std::to_string(index + 1) + ", " + String(gender).ToStdString());
            Record(index);
            const std::vector<std::pair<String, String>> pairs = Listing(index);
            ASSERT_FALSE(pairs.empty());
            int unglossed = 0;
            for (const auto& [learning, native] : pairs)
                for (const auto& [sentence, isNative] :
                     {std::pair<const String*, bool>{&learning, false}, {&native, true}})
                    for (const auto& [phrase, translation] : Cut(*lessons, *sentence, isNative))
                    {
                        const bool fault = translation.empty() || std::regex_search(phrase, mark);
                        if (fault && ++unglossed <= 8)
                            ADD_FAILURE()
                                << (translation.empty() ? "no translation for \"" : "a mark kept in \"")
                                << phrase << "\" of \"" << sentence->ToStdString() << "\"";
                    }
            EXPECT_EQ(unglossed, 0);
        }
    }
}

/** A word table as its frames speak it: each word with the alternatives of its translation. */
std::map<std::string, std::set<std::string>> SpokenTable(const Section& table)
{
    std::map<std::string, std::set<std::string>> entries;
    for (std::size_t i = 0; i + 1 < table.spoken.size(); i += 2)
    {
        std::set<std::string>& alternatives = entries[table.spoken[i].first];
        const std::string& value = table.spoken[i + 1].first;
        for (std::size_t start = 0;;)
        {
            const std::size_t comma = value.find(", ", start);
            alternatives.insert(value.substr(start, comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 2;
        }
    }
    return entries;
}

TEST_P(ShippedLessonTest, TheTwoTablesTeachTheSameFormsAndEachNounWithItsArticle)
{
    const Course& course = GetParam();
    // The Colours topic, whose help asks for each noun to be learnt with its article.
    struct Noun
    {
        const char* script;
        int topic;
        const char* withArticle; // the script's language
        const char* english;
        const char* bare;
        const char* bareEnglish;
    };
    const Noun nouns[] = {
        {"German", 2, "einen Stuhl", "a chair", "Stuhl", "chair"},
        {"Dutch", 2, "een fiets", "a bike", "fiets", "bike"},
        {"French", 2, "une voiture", "a car", "voiture", "car"},
        {"Spanish", 2, "un coche", "a car", "coche", "car"},
        {"Italian", 2, "uno zaino", "a backpack", "zaino", "backpack"},
    };
    const bool scriptIsLearnt = course.learning != "English";
    for (const wchar_t* gender : {L"Male", L"Female"})
    {
        Tesk::FixedElement::SetGender(String(gender));
        for (int index : GuidedTopics())
        {
            SCOPED_TRACE("topic " + std::to_string(index + 1) + ", " + String(gender).ToStdString());
            const std::vector<Section> sections = Record(index);
            const Section* learningSection = Find(sections, "The words used in this topic");
            const Section* nativeSection = Find(sections, "Native language words used");
            ASSERT_NE(learningSection, nullptr);
            ASSERT_NE(nativeSection, nullptr);
            const auto learningTable = SpokenTable(*learningSection);
            const auto nativeTable = SpokenTable(*nativeSection);
            // Each form one table teaches for a word the other teaches for its translation.
            for (const auto& [from, to, name] : {std::make_tuple(&learningTable, &nativeTable, "native"),
                                                 std::make_tuple(&nativeTable, &learningTable, "learning")})
                for (const auto& [word, translations] : *from)
                    for (const std::string& translation : translations)
                    {
                        const auto back = to->find(translation);
                        EXPECT_TRUE(back != to->end() && back->second.count(word) != 0)
                            << "the " << name << " table does not give \"" << word << "\" for \""
                            << translation << "\"";
                    }

            for (const Noun& noun : nouns)
            {
                if (course.ScriptLanguage() != noun.script || index + 1 != noun.topic)
                    continue;
                const std::string learning = scriptIsLearnt ? noun.withArticle : noun.english;
                const std::string native = scriptIsLearnt ? noun.english : noun.withArticle;
                const auto entry = learningTable.find(learning);
                EXPECT_TRUE(entry != learningTable.end() && entry->second.count(native) != 0)
                    << learning << " = " << native;
                // Neither table shows a noun without its article, in either direction of the pair.
                const std::string bareLearning = scriptIsLearnt ? noun.bare : noun.bareEnglish;
                const std::string bareNative = scriptIsLearnt ? noun.bareEnglish : noun.bare;
                EXPECT_EQ(learningTable.count(bareLearning), 0u)
                    << "a learning noun shown without its article: " << bareLearning;
                EXPECT_EQ(nativeTable.count(bareNative), 0u)
                    << "a native noun shown without its article: " << bareNative;
            }
        }
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Courses, ShippedLessonTest, ::testing::ValuesIn(ShippedCourses()),
                         [](const ::testing::TestParamInfo<Course>& course)
                         { return course.param.Folder(); });

} // namespace ShippedLessonsTestCases
