// Every address of the product's site that the program shows or opens is a page that ships with
// it: the footers and the update message name the site's home, the voices-needed page's
// "Continue" opens the voice help of the user's language; an address of the site leaves the
// window's page as it is and goes to the default browser, which gets the shipped file. The
// footers name the site as plain text, not as a link.

#include "app/DovrelApp.h"
#include "app/ProductSite.h"

#include "pages/handlers/VoiceFormHandlers.h"
#include "shell/app/AppMessage.h"
#include "shell/linux/DefaultBrowser.h"
#include "tests/app/content/ContentTestSupport.h"
#include "tests/shell/app/AppTestSupport.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace SitePagesTestCases
{

using namespace AppTest;
using ContentTest::QuietNotifier;

namespace
{

using Tesk::String;

/** The file behind a file address, with its blanks decoded. */
std::string FileOf(const std::string& address)
{
    std::string path = address.substr(7);
    for (size_t at = path.find("%20"); at != std::string::npos; at = path.find("%20", at))
        path.replace(at, 3, " ");
    return path;
}

TEST(SitePages, EveryAddressTheProgramNamesOpensAShippedPageInItsLanguage)
{
    DovrelApp app(new RecordingImp, new QuietNotifier);
    const String site = ProductSite::address;

    struct Case
    {
        std::string address;
        const char* lang; // the page's language
        const char* says; // a text the page must hold
    };
    std::vector<Case> cases = {
        {"https://" + Narrow(site) + "/", "en", "voice/de/voiceinstall_linux.htm"}, // the site's home
        {Narrow(site), "en", "cmake --install build/release"}, // the update message's address
    };
    // The installation help the voices-needed page opens is the Spanish one for a Spanish speaker
    // and the English one for everyone else.
    const std::pair<const wchar_t*, const char*> natives[] = {{L"Dutch", "en"},   {L"English", "en"},
                                                              {L"French", "en"},  {L"German", "en"},
                                                              {L"Italian", "en"}, {L"Spanish", "es"}};
    for (const auto& [native, code] : natives)
        cases.push_back({Narrow(InstallVoicesFormHandler::MakeInstallAddress(site, native)), code,
                         "sudo apt install espeak-ng-data espeak-ng"});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        const std::string shipped = Narrow(app.GetLocalSite().FindPage(String(c.address.c_str())));
        ASSERT_EQ(shipped.rfind("file://", 0), 0u) << "no shipped page";
        EXPECT_TRUE(Tesk::IsLocalPageAddress(String(shipped.c_str()))) << shipped;
        const std::string page = Tesk::Testing::ReadBytes(FileOf(shipped));
        EXPECT_NE(page.find(std::string("<html lang=\"") + c.lang + "\""), std::string::npos) << page;
        EXPECT_NE(page.find("<title>"), std::string::npos);
        EXPECT_NE(page.find(c.says), std::string::npos) << page;
    }
}

TEST(SitePages, AnAddressOfTheSiteLeavesThePageAndTheBrowserGetsTheShippedHome)
{
    auto* imp = new RecordingImp;
    DovrelApp app(imp, new QuietNotifier);
    const String address = L"https://www.velnora.example/";
    EXPECT_FALSE(app.CheckNavigation(address)) << "the window would try to load the site";
    imp->Deliver(app);
    const std::vector<std::string> opened = imp->CallsStartingWith("OpenInDefaultBrowser(");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "OpenInDefaultBrowser(" + Narrow(app.GetLocalSite().FindPage(address)) + ")");
    EXPECT_NE(opened[0].find("/Web/index.htm)"), std::string::npos) << opened[0];

    // Another site's address is no concern of the site's: it goes the usual way.
    imp->ClearCalls();
    app.HandoverToApp(L"https://example.org/");
    imp->Deliver(app);
    EXPECT_EQ(imp->CallsStartingWith("OpenInDefaultBrowser("),
              (std::vector<std::string>{"OpenInDefaultBrowser(https://example.org/)"}));
}

TEST(SitePages, EveryShippedPageNamesTheSiteInItsFootAsPlainText)
{
    const std::string site = Narrow(ProductSite::address);
    const std::filesystem::path folder = std::filesystem::path(VELNORA_RESOURCES_SOURCE) / "Local Web";
    int footers = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        if (entry.path().extension() != ".htm")
            continue;
        const std::string page = Tesk::Testing::ReadBytes(entry.path().string());
        const size_t at = page.find("<div id=\"footer\">");
        if (at == std::string::npos)
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string footer = page.substr(at, page.find("</div>", at) - at);
        EXPECT_NE(footer.find(site), std::string::npos) << footer;
        EXPECT_EQ(footer.find("<a"), std::string::npos) << footer;
        ++footers;
    }
    EXPECT_GT(footers, 0) << "no footer found under " << folder;
}

} // namespace

} // namespace SitePagesTestCases
