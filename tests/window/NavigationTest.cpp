#include "shell/toolkit/JUCEBrowsingChild.h"
#include "shell/toolkit/ToolkitText.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

namespace NavigationTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The pages walk on by themselves: a.htm asks for refused.htm (refused here; were it loaded, it
// would go on to leak.htm at once) and, still on screen, goes to b.htm, which goes to a splash
// screen, which goes to done.htm.
TEST(Navigation, EveryNavigationIsPutToTheApplicationAndARefusedOneDoesNotLoad)
{
    CopyFixturePages();
    Outcome outcome;
    TestApp* app = nullptr;
    std::vector<std::string> asked; // every address asked about, but the browser's own blank page

    const int code = RunApplication(
        [&]
        {
            app = new TestApp(outcome, true);
            app->navigationAnswer = [&](const String& url)
            {
                const std::string address = url.ToStdString();
                if (address != "about:blank")
                    asked.push_back(address);
                return !EndsWith(address, "/refused.htm");
            };

            app->steps.Then(
                "the window to show", [&] { return app->Window() != nullptr && app->Window()->isShowing(); },
                [&] {
                    app->Window()->GetBrowserWindow()->DisplayLocalPage(juce::String(PageFolder()), "a.htm");
                });
            app->steps.Then("the walk to reach done.htm",
                            [&] { return !asked.empty() && EndsWith(asked.back(), "/done.htm"); });
            return app;
        });

    EXPECT_EQ(code, 0);
    ASSERT_TRUE(outcome.finished) << outcome.failure;

    // In order (the browser may ask about an address more than once): the page's path as a
    // file:// address, as the browser reports it, then each page the walk asked for.
    const std::string folder = ToBrowserAddress(juce::String(PageFolder())).toStdString();
    std::vector<std::string> distinct;
    for (const auto& address : asked)
        if (distinct.empty() || distinct.back() != address)
            distinct.push_back(address);
    EXPECT_EQ(distinct, (std::vector<std::string>{folder + "/a.htm", folder + "/refused.htm",
                                                  folder + "/b.htm", folder + "/done.htm"}));
    for (const auto& address : asked)
    {
        EXPECT_EQ(address.find("leak.htm"), std::string::npos);
        EXPECT_EQ(address.find("splashscreen.htm"), std::string::npos);
    }
}

} // namespace

} // namespace NavigationTestCases
