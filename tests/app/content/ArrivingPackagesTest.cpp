// The packages of a purchases reply inflated while the reply arrives: only a large package that is
// new or differs from the one in Downloads, handed on only for the archive it decoded to, however
// the reply was cut into pieces on its way.

#include "app/content/ArrivingPackages.h"

#include "tests/app/content/ContentTestSupport.h"
#include "tests/support/Bytes.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace ArrivingPackagesTestCases
{

using Tesk::Testing::ErrorText;
using Tesk::Testing::ScratchFolder;
using Tesk::Testing::WriteBytes;

namespace
{

/** A module package of letters at random, which deflate little: its archive is about letters
    bytes long. */
std::string ModulePackage(size_t letters, unsigned seed)
{
    std::mt19937 random(seed);
    std::string help;
    while (help.size() < letters)
        help += help.size() % 64 == 63 ? '\n' : static_cast<char>('a' + random() % 26);
    return Tesk::Server::ZipAsBase64(
        "Spanish_English_Module7.txt",
        Tesk::Server::MakeTextBundle({{"SpanishEnglish/Help/Module7/a.txt", help}}));
}

std::vector<unsigned char> Decoded(const std::string& text)
{
    std::vector<unsigned char> archive;
    Tesk::Base64Decoder decoder;
    decoder.Add(text.data(), text.size(), archive);
    return archive;
}

/** A reply as the server writes it, the package among other files. */
std::string PurchasesReply(const std::string& name, const std::string& data)
{
    return "<?xml version=\"1.0\"?>\n<Reply>\n<Success>0</Success>\n<PurchasesInfo>\n"
           "<Combo>\n<Learning>Spanish</Learning>\n</Combo>\n"
           "<File>\n<Filename>Spanish_English.txt</Filename>\n<Data>a catalogue</Data>\n</File>\n"
           "<File>\n<Filename>" +
           name + "</Filename>\n<Data>" + data + "</Data>\n</File>\n</PurchasesInfo>\n</Reply>\n";
}

void Show(ArrivingPackages& packages, const std::string& reply, size_t piece)
{
    packages.Begin();
    for (size_t at = 0; at < reply.size(); at += piece)
        packages.Take(reply.data() + at, std::min(piece, reply.size() - at));
}

} // namespace

TEST(ArrivingPackages, InflatesOnlyALargePackageThatIsNewOrDiffersFromTheOneStored)
{
    const std::string name = "Spanish_English_Module7.dat";
    const std::string large = ModulePackage(300000, 7);
    const std::string other = ModulePackage(300000, 8);
    const std::string small = ModulePackage(2000, 7);
    ASSERT_GT(Decoded(large).size(), ArrivingPackages::largeBytes);
    ASSERT_LT(Decoded(small).size(), ArrivingPackages::largeBytes);
    const struct
    {
        const char* what;
        std::string data;
        const char* stored; // the ".dat" in Downloads beforehand; null for none
        bool inflated;
    } cases[] = {
        {"a new large package", large, nullptr, true},
        {"the one stored", large, "same", false},
        {"one of which the stored one is the first half", large, "half", true},
        {"one that differs from the stored one", other, "other", true},
        {"a new small package", small, nullptr, false},
    };
    for (const auto& c : cases)
    {
        ScratchFolder downloads;
        if (c.stored != nullptr)
        {
            const std::string stored =
                std::string(c.stored) == "half" ? large.substr(0, large.size() / 2 + 1) : large;
            WriteBytes(downloads.Path(name), stored + '\0');
        }
        const std::vector<unsigned char> archive = Decoded(c.data);
        std::vector<unsigned char> changed = archive;
        changed[changed.size() / 3] ^= 1;
        // Pieces that cut the tags and the Base64 groups at every place, and the reply whole.
        for (const size_t piece : {size_t(5), size_t(4093), c.data.size() * 2})
        {
            SCOPED_TRACE(std::string(c.what) + ", in pieces of " + std::to_string(piece));
            ArrivingPackages packages(downloads.Text() + L"/", Tesk::UnpackLimit());
            const std::string reply = PurchasesReply(name, c.data);
            Show(packages, reply, piece);
            // What it decoded is handed on for exactly the place of the package's text.
            const size_t at = reply.find("<Data>" + c.data) + 6;
            std::vector<unsigned char> decoded = {0x5A};
            ASSERT_EQ(packages.DecodedAt(at, c.data.size(), decoded), c.inflated);
            if (c.inflated)
            {
                EXPECT_TRUE(std::equal(decoded.begin() + 1, decoded.end(), archive.begin(), archive.end()));
            }
            for (const auto& [start, length] :
                 {std::pair(at + 1, c.data.size() - 1), std::pair(at, c.data.size() - 1),
                  std::pair(at - 1, c.data.size() + 1), std::pair(reply.find("a catalogue"), size_t(11))})
                EXPECT_FALSE(packages.DecodedAt(start, length, decoded)) << start << ", " << length;
            EXPECT_EQ(packages.InflatedFor(L"Spanish_English.dat", archive), nullptr);
            EXPECT_EQ(packages.InflatedFor(Tesk::String(name.c_str()), changed), nullptr)
                << "another archive";
            const std::vector<Tesk::InflatedEntry>* inflated =
                packages.InflatedFor(Tesk::String(name.c_str()), archive);
            ASSERT_EQ(inflated != nullptr, c.inflated);
            if (inflated == nullptr)
                continue;
            EXPECT_EQ(inflated->size(), 1u);
            EXPECT_EQ(ErrorText(Tesk::CheckZipArchive(archive.data(), archive.size(), Tesk::UnpackLimit(),
                                                      inflated)),
                      "(no error)");
        }
    }
}

TEST(ArrivingPackages, PassesByNamesThatAreNoPackageOfDownloadsAndForgetsAnEarlierAttempt)
{
    ScratchFolder downloads;
    const std::string large = ModulePackage(300000, 7);
    const std::vector<unsigned char> archive = Decoded(large);
    ArrivingPackages packages(downloads.Text() + L"/", Tesk::UnpackLimit());
    for (const char* name :
         {"../Spanish_English_Module7.dat", ".Spanish_English_Module7.dat", "Module7.txt", ""})
    {
        SCOPED_TRACE(name);
        Show(packages, PurchasesReply(name, large), 65536);
        EXPECT_EQ(packages.InflatedFor(Tesk::String(name), archive), nullptr);
    }

    Show(packages, PurchasesReply("Spanish_English_Module7.dat", large), 65536);
    ASSERT_NE(packages.InflatedFor(L"Spanish_English_Module7.dat", archive), nullptr);
    // An exchange tried again starts over: what came before it is gone.
    packages.Begin();
    EXPECT_EQ(packages.InflatedFor(L"Spanish_English_Module7.dat", archive), nullptr);
}

} // namespace ArrivingPackagesTestCases
