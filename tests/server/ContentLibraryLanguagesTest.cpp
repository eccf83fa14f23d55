// The content server keeps its own list of the course languages (it links no part of the
// program): it must name the same languages as the program's table, in the same order.

#include "course/languages/CourseLanguages.h"
#include "server/ContentLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentLibraryLanguagesTestCases
{

TEST(ContentLibraryLanguages, TheServersListIsTheProgramsTable)
{
    std::vector<std::string> table;
    for (const Tesk::CourseLanguage& language : Tesk::courseLanguages)
        table.push_back(Tesk::String(language.name).ToStdString());
    EXPECT_EQ(Tesk::Server::CourseLanguages(), table);
    for (const std::string& name : table)
        EXPECT_TRUE(Tesk::Server::IsCourseLanguage(name)) << name;
    EXPECT_FALSE(Tesk::Server::IsCourseLanguage("spanish"));
}

} // namespace ContentLibraryLanguagesTestCases
