#include "tests/lessons/course/LessonWordsSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace
{

using CourseTest::LessonWordsTest;
using Tesk::String;

using Entries = std::vector<std::pair<const char*, const char*>>;

CourseManager::WordMap MakeMap(const Entries& entries)
{
    CourseManager::WordMap map;
    for (const auto& entry : entries)
        map.Add(String(entry.first), String(entry.second));
    return map;
}

int Measure(CourseManager& course, CourseManager::WordMap& map)
{
    return course.BuildWordTable(map, String(L"learning-words"), String(L"native-words"),
                                 String(L"dictionary"), String(L"Thistle"), String(L"GreenYellow"), false,
                                 false);
}

// Two pairs share a line when key + value + 3 + key + value + 7 is not above the line width.
const Entries fourPairs = {{"aa", "bb"}, {"abcde", "fghij"}, {"ccccc", "ddddd"}, {"zz", "yy"}};

TEST_F(LessonWordsTest, TheMeasuringPassCountsTheLinesPlusOne)
{
    struct Case
    {
        const char* name;
        Entries entries;
        int width;
        int lines;
    } const cases[] = {
        {"empty", {}, 80, 1},
        {"one entry", {{"casa", "house"}}, 80, 2},
        {"two short entries share a line", {{"casa", "house"}, {"gato", "cat"}}, 80, 2},
        {"two long entries take a line each", {{"casa", "house"}, {"gato", "cat"}}, 10, 2},
        // 2 + 2 + 3 + 5 + 5 + 7 = 24: both lines hold two pairs, one line to spare.
        {"W 24: two lines of two", fourPairs, 24, 3},
        {"W 23: four lines of one", fourPairs, 23, 4},
        {"W 24, a pair left over", {{"aa", "bb"}, {"abcde", "fghij"}, {"x", "y"}}, 24, 3},
        {"a '{' entry still takes its line", {{"aa", "{note}"}, {"bb", "cc"}, {"dd", "ee"}}, 5, 3},
        {"no width at all", {{"a", "b"}, {"c", "d"}, {"e", "f"}}, 0, 3},
    };
    for (const Case& c : cases)
    {
        host.charsPerLine = c.width;
        CourseManager::WordMap map = MakeMap(c.entries);
        EXPECT_EQ(Measure(course, map), c.lines) << c.name;
        EXPECT_EQ(map.GetCount(), c.entries.size()) << c.name << ": the dictionary is left as it was";
    }
}

} // namespace
