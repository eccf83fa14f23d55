#pragma once

// What the content manager's tests share: one headless application per test suite (the content
// manager reaches its data folder and languages through it), small ZIP archives and their Base64
// text in CR LF lines as the server sends them.

#include "app/DovrelApp.h"
#include "tests/app/StartedApp.h"
#include "tests/core/files/ZipWriter.h"

#include <gtest/gtest.h>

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
        manager = std::make_unique<ContentManager>();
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

} // namespace ContentTest
