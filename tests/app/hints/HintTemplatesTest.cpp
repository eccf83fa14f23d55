// The popup templates as the build ships them, in every native language: the line the tip follows,
// and the two forms whose hidden source names the popup, the plain dismissal first.

#include "tests/shell/app/AppTestSupport.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace HintTemplatesTestCases
{

namespace
{

TEST(HintTemplatesTest, EachLanguageHasTheContentLineThenTwoDismissalForms)
{
    for (const char* language : {"Dutch", "English", "French", "German", "Italian", "Spanish"})
    {
        SCOPED_TRACE(language);
        std::istringstream text(
            Tesk::Testing::ReadBytes(AppTest::ShippedTemplates() + "/hint_" + language + ".htm"));
        std::vector<size_t> content;
        std::vector<size_t> sources;
        std::vector<size_t> forms;
        std::string line;
        for (size_t number = 0; std::getline(text, line); ++number)
        {
            if (line.find("<div class=\"content\">") != std::string::npos)
                content.push_back(number);
            if (line.find("mypopup.htm") != std::string::npos)
            {
                sources.push_back(number);
                EXPECT_NE(line.find("<input type=\"hidden\" name=\"src\" value=\"mypopup.htm\" />"),
                          std::string::npos)
                    << line;
            }
            if (line.find("<form action=\"http://dismissal_placeholder.htm/\" method=\"get\">") !=
                std::string::npos)
                forms.push_back(number);
        }
        ASSERT_EQ(content.size(), 1u);
        ASSERT_EQ(sources.size(), 2u);
        ASSERT_EQ(forms.size(), 2u);
        // Each form carries its own source, and the tip stands above both.
        EXPECT_LT(content[0], forms[0]);
        EXPECT_LT(forms[0], sources[0]);
        EXPECT_LT(sources[0], forms[1]);
        EXPECT_LT(forms[1], sources[1]);
    }
}

} // namespace

} // namespace HintTemplatesTestCases
