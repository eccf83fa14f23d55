#pragma once

// The lesson-word tests share a course controller over modules compiled from the scripts in
// tests/data/lessons/words/, and plain-text views of its dictionaries and word lists.

#include "course/model/Module.h"
#include "course/model/Topic.h"
#include "course/script/ScriptParser.h"
#include "lessons/course/CourseManager.h"
#include "tests/lessons/course/FakeCourseHost.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace CourseTest
{

/** The controller over two compiled modules: spanish (topic 0 every element kind, topic 1 filters)
    and german (topic 1 filters), given to the controller as module 1. */
class LessonWordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Compile("spanish.txt", spanish), "(no error)");
        ASSERT_EQ(Compile("german.txt", german), "(no error)");
    }

    static std::string Compile(const char* name, Tesk::Module& module)
    {
        const std::string path = std::string(VELNORA_TEST_DATA "/lessons/words/") + name;
        Tesk::ScriptParser parser;
        return Tesk::Testing::ErrorText(parser.ParseScript(String(path.c_str()), &module));
    }

    /** Selects topicIndex of spanish as the lesson; its native side is the same topic, or with
        separateNative the german module's topic at that index. */
    void Select(int topicIndex, bool separateNative = false)
    {
        host.provided[1] = {&spanish, separateNative ? &german : &spanish};
        course.GoToLesson(1, topicIndex);
    }

    /** "key=value;" for every entry, in the map's order. */
    static std::string Dump(const CourseManager::WordMap& map)
    {
        std::string text;
        for (std::uint64_t i = 0; i < map.GetCount(); ++i)
            text += map.GetKey(i).ToStdString() + "=" + map.GetValue(i).ToStdString() + ";";
        return text;
    }

    /** The blank-separated words of sentence. */
    static CourseManager::WordList Words(const std::string& sentence)
    {
        CourseManager::WordList words;
        std::istringstream in(sentence);
        for (std::string word; in >> word;)
            words.Add(String(word.c_str()));
        return words;
    }

    Tesk::Module spanish{nullptr, 1};
    Tesk::Module german{nullptr, 1};
    FakeCourseHost host;
    CourseManager course{host};
};

} // namespace CourseTest
