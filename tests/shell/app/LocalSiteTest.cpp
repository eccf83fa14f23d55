/*
 * Checks how web addresses of one site are turned into file addresses of pages in a local folder.
 * A site folder is built with two pages inside and one beside it, and FindPage must give the
 * page's address or an empty string, while IsOnSite judges the host alone.
 */
#include "shell/app/LocalSite.h"

#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace LocalSiteTestCases
{

namespace
{

using Tesk::LocalSite;
using Tesk::String;
using Tesk::Testing::ScratchFolder;
using Tesk::Testing::WriteBytes;

TEST(LocalSite, AnAddressOfTheSiteOpensItsShippedFileAndNothingElseDoes)
{
    ScratchFolder site("velnora site");
    ASSERT_TRUE(site.IsValid());
    ASSERT_TRUE(WriteBytes(site.Path("index.htm"), "<html></html>"));
    ASSERT_TRUE(WriteBytes(site.Path("voice/de/voiceinstall_linux.htm"), "<html></html>"));
    // This page really exists, so the empty answers for it below come from refusing the path and
    // not from a missing file.
    ASSERT_TRUE(WriteBytes(site.Path("../secret.htm"), "<html></html>")); // beside the folder
    const LocalSite local(L"www.velnora.example", String(site.Path().c_str()));
    // The folder's blank, percent-encoded.
    std::string folder = site.Path();
    // The 12 is the length of the folder name with its blank, which the encoded form replaces.
    folder.replace(folder.find("velnora site"), 12, "velnora%20site");
    const std::string index = "file://" + folder + "/index.htm";
    const std::string voice = "file://" + folder + "/voice/de/voiceinstall_linux.htm";

    // Host and scheme match in either case, query and fragment are dropped, and an empty path
    // means index.htm. The %2e%2e row would lead to the existing index.htm if it were decoded and
    // followed.
    const std::pair<const char*, std::string> cases[] = {
        {"https://www.velnora.example/", index},
        {"https://www.velnora.example", index},
        {"www.velnora.example", index},
        {"HTTP://WWW.Velnora.Example/?from=footer#top", index},
        {"https://www.velnora.example/voice/de/voiceinstall_linux.htm", voice},
        {"https://www.velnora.example/voice/de/voiceinstall_linux.htm?x=1", voice},
        {"https://www.velnora.example/voice/xx/voiceinstall_linux.htm", ""}, // no such page
        {"https://www.velnora.example/voice/de/", ""},                       // a folder
        {"https://www.velnora.example/../secret.htm", ""},
        {"https://www.velnora.example/voice/../../secret.htm", ""},
        {"https://www.velnora.example/voice/%2e%2e/index.htm", ""},
        {"https://www.velnora.example//index.htm", ""},
        {"https://www.velnora.example.evil.test/index.htm", ""},
        {"https://evil.test/www.velnora.example/index.htm", ""},
        {"https://wwwxvelnora.example/", ""},
        {"file:///etc/passwd", ""},
        {"", ""},
    };
    for (const auto& [address, page] : cases)
        EXPECT_EQ(local.FindPage(String(address)).ToStdString(), page) << address;

    EXPECT_TRUE(local.IsOnSite(L"https://www.velnora.example/tips.htm")); // on the site, no page
    EXPECT_FALSE(local.IsOnSite(L"https://www.velnora.example.evil.test/"));
    EXPECT_FALSE(local.IsOnSite(L"http://home.htm/?src=x"));
    // A default-constructed LocalSite has no site, so no address belongs to it.
    EXPECT_FALSE(LocalSite().IsOnSite(L"https://www.velnora.example/"));
    EXPECT_EQ(LocalSite().FindPage(L"https://www.velnora.example/").ToStdString(), "");
}

} // namespace

} // namespace LocalSiteTestCases
