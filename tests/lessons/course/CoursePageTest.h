#pragma once

// What the tests of the course controller's pages share: the controller over a stand-in for the
// application, beside a test application that gives it the frame's services (its page folder, a
// recording user-interface side), started on the test data folder with the page folder and the
// log emptied; the page shown last, and the readings of a page's text.

#include "lessons/course/CourseManager.h"
#include "tests/lessons/course/FakeCourseHost.h"
#include "tests/shell/forms/FormTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace CourseTest
{

class CoursePageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FormTest::DataFolder();
        imp = new FormTest::RecordingImp();
        app = std::make_unique<FormTest::TestApplication>(imp);
        ASSERT_TRUE(app->DoInitialise());
        FormTest::ClearPageFolder();
        FormTest::ClearLog();
    }

    void TearDown() override { app.reset(); }

    /** Puts a template of the test's own in the page folder. */
    static void WriteTemplate(const std::string& name, const std::string& text)
    {
        Tesk::Testing::WriteBytes(FormTest::InPages(name), text);
    }

    /** The page shown last, without the NULs the page writer may end it with; empty for none. */
    std::string Shown()
    {
        const std::string path = imp->LastDisplayed();
        if (path.empty())
            return std::string();
        std::string bytes = Tesk::Testing::ReadBytes(path);
        while (!bytes.empty() && bytes.back() == '\0')
            bytes.pop_back();
        return bytes;
    }

    FakeCourseHost host;
    CourseManager course{host};
    FormTest::RecordingImp* imp = nullptr; // owned by the application
    std::unique_ptr<FormTest::TestApplication> app;
};

/** What stands between from and to in text; "(no from)" or "(no to)" when either is missing. */
inline std::string Between(const std::string& text, const std::string& from, const std::string& to)
{
    const size_t start = text.find(from);
    if (start == std::string::npos)
        return "(no " + from + ")";
    const size_t end = text.find(to, start + from.size());
    if (end == std::string::npos)
        return "(no " + to + ")";
    return text.substr(start + from.size(), end - start - from.size());
}

/** How many times part stands in text, overlapping ones counted. */
inline size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

/** The text with every line ending in CR LF, as a template comes back from the page folder. */
inline std::string Crlf(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

} // namespace CourseTest
