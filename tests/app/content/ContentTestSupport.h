#pragma once

// What the content manager's tests share: one headless application per test suite (the content
// manager reaches its data folder and languages through it), small ZIP archives and their Base64
// text in CR LF lines as the server sends them.

#include "app/DovrelApp.h"
#include "core/text/Base64.h"
#include "server/ContentLibrary.h"
#include "tests/app/StartedApp.h"
#include "tests/core/files/ZipBomb.h"
#include "tests/core/files/ZipWriter.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <filesystem>
#include <memory>
#include <string>

namespace ContentTest
{

using namespace AppTest;

/** An application started up to its start page, shared by the tests of one suite; each test gets a
    fresh content manager and an emptied Downloads folder without pair folders. */
class ContentFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        WipeDataFolder();
        imp = new RecordingImp;
        app = new DovrelApp(imp, new QuietNotifier);
        ASSERT_TRUE(InitialiseAndWait(*imp, *app));
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
        WipeDataFolder();
    }
    void SetUp() override
    {
        ASSERT_NE(app, nullptr);
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(DataFolder(), ignored))
        {
            const std::string name = entry.path().filename().string();
            if (name == "Downloads" || name.find("English") != std::string::npos || name == "top.txt")
                std::filesystem::remove_all(entry.path(), ignored);
        }
        std::filesystem::create_directories(InData("Downloads"));
        manager = std::make_unique<ContentManager>(app->GetContentParts());
    }

    static inline RecordingImp* imp = nullptr; // owned by the application
    static inline DovrelApp* app = nullptr;
    std::unique_ptr<ContentManager> manager;
};

/** An archive of one stored entry. */
inline std::string Zip(const std::string& entryName, const std::string& content)
{
    TestFiles::ZipWriter writer;
    writer.Add(entryName, content);
    return writer.Bytes();
}

/** Base64 in lines of 76 characters, each ending in CR LF. */
inline std::string Base64Lines(const std::string& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::string line;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        const unsigned a = static_cast<unsigned char>(bytes[i]);
        const unsigned b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const unsigned c = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        const unsigned group = (a << 16) | (b << 8) | c;
        line += alphabet[(group >> 18) & 63];
        line += alphabet[(group >> 12) & 63];
        line += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
        line += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
        if (line.size() >= 76)
        {
            text += line + "\r\n";
            line.clear();
        }
    }
    if (!line.empty())
        text += line + "\r\n";
    return text;
}

/** Base64 on one line, as the server puts it in a reply. */
inline std::string Base64Line(const std::string& bytes)
{
    std::string text = Base64Lines(bytes);
    std::string line;
    line.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n')
            line += c;
    return line;
}

/** The text bundle of the shipped Spanish course's language pack, as the server packs it. */
inline std::string SpanishPackBundle()
{
    static const std::string bundle = []
    {
        Tesk::Server::ContentLibrary library;
        if (!library.Load(std::string(VELNORA_TEST_DATA) + "/../../server/content").empty())
            return std::string();
        const auto& files = library.GetCourseFiles("Spanish", "English");
        if (files.empty() || files[0].fileName != "Spanish_English.dat")
            return std::string();
        std::vector<unsigned char> archive(files[0].data.size());
        archive.resize(
            static_cast<size_t>(Tesk::Base64Decode(files[0].data.c_str(), archive.data(), archive.size())));
        juce::ZipFile zip(new juce::MemoryInputStream(archive.data(), archive.size(), false), true);
        std::unique_ptr<juce::InputStream> entry(zip.getNumEntries() == 1 ? zip.createStreamForEntry(0)
                                                                          : nullptr);
        juce::MemoryBlock bytes;
        if (entry == nullptr || entry->readIntoMemoryBlock(bytes) == 0)
            return std::string();
        return std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
    }();
    return bundle;
}

/** The shipped Spanish language pack with appended blanks (a whole number of millions) at the
    end of its text bundle: about a megabyte of archive for every thousand million. Its header
    declares declared, or its true size when that is 0. */
inline std::string SpanishPackBomb(std::uint64_t appended, std::uint64_t declared = 0)
{
    const std::uint64_t block = 1000000;
    return TestFiles::BombArchive("Spanish_English.txt", SpanishPackBundle(), std::string(block, ' '),
                                  appended / block, declared);
}

} // namespace ContentTest
