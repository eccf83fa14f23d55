// The FAQ index page's handler, with a help manager over a page folder of numbered FAQs, inside a
// small headless application that records every page shown.

#include "pages/handlers/FaqHandler.h"

#include "pages/help/HelpManager.h"
#include "tests/pages/help/FakeHelpHost.h"
#include "tests/shell/forms/FormTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace FaqHandlerTestCases
{

using FormTest::InPages;
using FormTest::WriteBytes;

namespace
{

class FaqHandlerTest : public FormTest::FormFixture
{
protected:
    void SetUp() override
    {
        FormTest::FormFixture::SetUp();
        WriteBytes(InPages("modulesfaq_English.htm"), "<div id=\"marker\">\n");
        for (int number : {1, 2, 12})
            WriteBytes(InPages("faq" + std::to_string(number) + ".txt"),
                       "<div id=\"page1\">\n<p>Text of FAQ " + std::to_string(number) + "</p>\n</div>\n");
        help.LoadFaqs();
        // Registered once the application stands, so that the dispatcher's worker starts with it.
        handler = std::make_unique<FaqHandler>(help, L"faqhandler_placeholder.htm", L"usagefaq.htm");
    }

    void TearDown() override
    {
        handler.reset();
        FormTest::FormFixture::TearDown();
    }

    FakeHelpHost host;
    HelpManager help{host};
    std::unique_ptr<FaqHandler> handler;
};

TEST_F(FaqHandlerTest, ThePageFieldNamesTheFaqShown)
{
    struct Case
    {
        std::optional<const wchar_t*> page; // the "Page" field, when sent
        std::string shows;                  // the FAQ text on the page, or empty for no page
    };
    const std::vector<Case> cases = {
        {std::nullopt, "Text of FAQ 1"},
        {L"2", "Text of FAQ 2"},
        {L"12abc", "Text of FAQ 12"},
        {L" +2", "Text of FAQ 2"},
        {L"0", ""},
        {L"99", ""},
        {L"abc", ""},
        {L"-1", ""},
    };
    for (const Case& c : cases)
    {
        const std::string label = c.page ? FormTest::Narrow(Tesk::String(*c.page)) : "(no Page)";
        Tesk::WebFormHandler::FieldMap fields;
        fields.Add(L"src", L"usagefaq.htm");
        if (c.page)
            fields.Add(L"Page", *c.page);
        FormTest::ClearLog();
        const size_t before = imp->DisplayedCount();
        const size_t recorded = host.usage.size();

        EXPECT_EQ(nullptr, handler->Handle(fields)) << label;

        if (c.shows.empty())
        {
            EXPECT_EQ(before, imp->DisplayedCount()) << label;
            EXPECT_EQ(recorded, host.usage.size()) << label;
            EXPECT_NE(std::string::npos, FormTest::ReadLog().find("FAQ")) << label;
        }
        else
        {
            ASSERT_EQ(before + 1, imp->DisplayedCount()) << label;
            EXPECT_NE(std::string::npos, FormTest::ReadBytes(imp->LastDisplayed()).find(c.shows)) << label;
            ASSERT_EQ(recorded + 1, host.usage.size()) << label;
            EXPECT_EQ(Tesk::String(L"FAQ"), host.usage.back().first) << label;
        }
    }
}

TEST_F(FaqHandlerTest, AChoiceOfTheIndexFormReachesItThroughTheDispatcher)
{
    // What the browser asks for when the index page's second choice is pressed.
    const size_t before = imp->DisplayedCount();
    EXPECT_FALSE(
        Tesk::WebFormHandler::CheckUrl(L"http://faqhandler_placeholder.htm/?src=usagefaq.htm&Page=2"));
    const std::string shown = imp->WaitForDisplayAfter(before);
    EXPECT_NE(std::string::npos, FormTest::ReadBytes(shown).find("Text of FAQ 2")) << shown;
}

} // namespace

} // namespace FaqHandlerTestCases
