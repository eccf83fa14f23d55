#pragma once

// What the tests of the lesson form handlers share: one log of everything that happens (the
// hosts' calls, the tabs and the pages, in order), the user-interface side that writes the tabs
// and pages into it, and a fixture with the form tests' application on that side, the course
// page skeletons in the page folder and the millisecond clock held still.

#include "core/text/Translate.h"
#include "core/util/MillisecondCounter.h"
#include "tests/shell/forms/FormTestSupport.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace HandlerTest
{

/** One log of everything that happens, in order: the hosts' calls, the tabs and the pages. */
using Events = std::vector<std::string>;

inline std::string Join(const Events& events)
{
    std::string joined;
    for (const std::string& event : events)
        joined += (joined.empty() ? "" : " | ") + event;
    return joined;
}

/** The user-interface side, adding the tab changes to the pages it records. A temporary page is
    logged by its base name, without the number a run gives it. */
class EventImp : public FormTest::RecordingImp
{
public:
    explicit EventImp(Events& eventLog) : events(eventLog) {}

    void PostMessage(Tesk::AppMessage* message) override
    {
        if (typeid(*message) == typeid(Tesk::DisableTabMessage))
            events.push_back("tab:" + std::to_string(static_cast<Tesk::DisableTabMessage*>(message)->tab));
        else if (typeid(*message) == typeid(Tesk::DisplayTempPageMessage))
        {
            std::string name =
                std::filesystem::path(
                    FormTest::Narrow(static_cast<Tesk::DisplayTempPageMessage*>(message)->path))
                    .filename()
                    .string();
            name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return std::isdigit(c) != 0; }),
                       name.end());
            events.push_back("page:" + name);
        }
        else if (typeid(*message) == typeid(Tesk::DisplayLocalPageMessage))
            events.push_back("local:" +
                             FormTest::Narrow(static_cast<Tesk::DisplayLocalPageMessage*>(message)->page));
        FormTest::RecordingImp::PostMessage(message);
    }

private:
    Events& events;
};

/** The millisecond clock the handlers read while a fixture runs; a test may move it. */
inline std::uint32_t fixedNow = 0;
inline std::uint32_t FixedNow()
{
    return fixedNow;
}

/** The application on an EventImp, with an empty page folder and log, the first lesson's page
    skeleton and the course index template written, and the clock at 1000 ms. A test's own
    SetUp calls this one first; its TearDown lets its handler and host go before calling this
    one's, which ends the clock, the translations and the application. */
class HandlerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FormTest::DataFolder();
        imp = new EventImp(events);
        app = std::make_unique<FormTest::TestApplication>(imp);
        ASSERT_TRUE(app->DoInitialise());
        FormTest::ClearPageFolder();
        FormTest::ClearLog();
        Tesk::Testing::WriteBytes(
            FormTest::InPages("course_skeleton1_English.htm"),
            "<html><head><style>\n</style></head><body>\n<h2>\n</h2>\n</body></html>\n");
        Tesk::Testing::WriteBytes(
            FormTest::InPages("courseindex_English.htm"),
            "<html><body>\n<div style=\"background: #080808\">\n<br />\n</div></body></html>\n");
        fixedNow = 1000;
        Tesk::SetMillisecondSource(&FixedNow);
    }

    void TearDown() override
    {
        Tesk::SetMillisecondSource(nullptr);
        Tesk::UseTranslations(nullptr);
        app.reset();
    }

    Events events;
    EventImp* imp = nullptr; // owned by the application
    std::unique_ptr<FormTest::TestApplication> app;
};

} // namespace HandlerTest
