// Every sentence that a shipped course generates, and every one that its lessons list, on both of
// its sides, and the example sentences and word lists of its topic help, spelt as Debian's
// hunspell dictionary of the language has it: a misspelt word in a script, an include file, a
// verb file or a help list fails here. A word that a dictionary lacks and a course rightly uses
// stands in courses/<Language>.words, with the reason. The sentences are those that the check of
// the written pairs generates (support/CourseVariants.h); the two checks share one generation.

#include "core/text/String.h"
#include "tests/content/support/Hunspell.h"
#include "tests/content/support/ShippedCourseSuite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace CourseDictionaryTestCases
{

namespace fs = std::filesystem;
using namespace Tesk;
using namespace Tesk::Testing;

namespace
{

/** The words of one language, each with the first text that holds it. */
using Words = std::map<std::string, std::string>;

void AddWords(Words& words, const std::wstring& text, const std::string& where)
{
    for (const std::string& word : SpelledWords(text))
        words.emplace(word, where + ": \"" + Utf8(text) + "\"");
}

/** Adds the lines of a UTF-8 file; false when it cannot be read. */
bool AddFileWords(Words& words, const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    int number = 0;
    for (std::string line; std::getline(in, line);)
        AddWords(words, String(line.c_str()).CStr(),
                 fs::relative(path, shippedCoursesFolder).string() + ":" + std::to_string(++number));
    return true;
}

/** The allow-list of a language: its words, each of which must give its reason after "#". A
    failure text, empty on success; a language without a list allows nothing. */
std::string ReadAllowList(const std::string& language, std::set<std::string>& allowed)
{
    const std::string name = language + ".words";
    std::ifstream in(courseListsFolder + "/" + name, std::ios::binary);
    if (!in)
        return {};
    int number = 0;
    for (std::string line; std::getline(in, line);)
    {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t hash = line.find('#');
        const std::size_t end = line.find_first_of(" \t");
        const bool reasoned =
            hash != std::string::npos && line.find_first_not_of(" \t", hash + 1) != std::string::npos;
        if (end == 0 || end == std::string::npos || !reasoned || line.find_first_not_of(" \t", end) != hash)
            return name + ":" + std::to_string(number) + ": a word, then its reason after \"#\": " + line;
        allowed.insert(line.substr(0, end));
    }
    return {};
}

/** hunspell's answer for each word it was asked about, per dictionary, for the whole run: the
    parts of the word it rejects, none for a word it takes. The two sides of one script appear in
    two courses, and English in all of them, so most words are asked about once. */
std::map<std::string, std::map<std::string, std::set<std::string>>> answers;

/** The texts that the language's dictionary rejects in words; a failure text, empty on success. */
std::string Unknown(const std::string& language, const Words& words, std::set<std::string>& unknown)
{
    const std::string dictionary = HunspellDictionary(language);
    std::map<std::string, std::set<std::string>>& answered = answers[dictionary];
    std::set<std::string> ask;
    for (const auto& [word, where] : words)
        if (answered.count(word) == 0)
            ask.insert(word);
    std::map<std::string, std::set<std::string>> rejected;
    const std::string failure = CheckSpelling(dictionary, ask, rejected);
    if (!failure.empty())
        return failure;
    for (const std::string& word : ask)
        answered[word] = rejected[word];
    for (const auto& [word, where] : words)
        unknown.insert(answered[word].begin(), answered[word].end());
    return {};
}

} // namespace

TEST_P(ShippedCourse, EveryWordIsInTheDictionaryOfItsLanguage)
{
    const PairCourse& course = GetParam();
    const fs::path pairFolder = fs::path(shippedCoursesFolder) / course.folder;
    if (!fs::is_directory(pairFolder))
        GTEST_SKIP() << "no course folder " << course.folder;
    const GeneratedCourse& generated = GenerateCourseOnce(course);
    ASSERT_EQ(generated.failure, "");

    // By language: the script's and English.
    std::map<std::string, Words> words;
    for (const GeneratedTopic& topic : generated.topics)
        for (const std::set<SentencePair>* pairs : {&topic.pairs, &topic.listed})
            for (const SentencePair& pair : *pairs)
            {
                AddWords(words[course.script], pair.first, topic.name);
                AddWords(words["English"], pair.second, topic.name);
            }
    // The topic help's examples and word lists, one file per language.
    for (const auto& module : fs::directory_iterator(pairFolder / "Help"))
    {
        if (!module.is_directory())
            continue;
        for (const auto& topic : fs::directory_iterator(module.path()))
        {
            if (!topic.is_directory())
                continue;
            for (const std::string& language : {course.script, std::string("English")})
                EXPECT_TRUE(AddFileWords(words[language], topic.path() / (language + ".txt")))
                    << "no word list " << (topic.path() / (language + ".txt")).string();
        }
    }

    for (const auto& [language, languageWords] : words)
    {
        SCOPED_TRACE(language);
        std::set<std::string> allowed;
        ASSERT_EQ(ReadAllowList(language, allowed), "");
        std::set<std::string> unknown;
        ASSERT_EQ(Unknown(language, languageWords, unknown), "");
        for (const std::string& part : unknown)
        {
            if (allowed.count(part) != 0)
                continue;
            // The first text that holds it, to find it by.
            std::string where;
            for (auto word = languageWords.begin(); where.empty() && word != languageWords.end(); ++word)
                if (answers[HunspellDictionary(language)][word->first].count(part) != 0)
                    where = word->second;
            ADD_FAILURE() << "\"" << part << "\" is not in the " << HunspellDictionary(language)
                          << " dictionary (first in " << where << "); a misspelling, or a word for courses/"
                          << language << ".words";
        }
    }
}

} // namespace CourseDictionaryTestCases
