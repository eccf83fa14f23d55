#include "core/config/Settings.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>

namespace SettingsTestCases
{

namespace
{

using Tesk::Setting;
using Tesk::SettingKeyForm;
using Tesk::String;
using Tesk::Testing::ReadBytes;
using Tesk::Testing::ScratchFolder;
using Tesk::Testing::WriteBytes;

TEST(SettingsTable, EachEntryIsKeptOnceUnderANameTheStoreTakesWithItsDefaultInItsRange)
{
    std::set<std::pair<std::string, std::string>> seen;
    for (const Setting* setting : Tesk::Settings::all)
    {
        const std::string key = String(setting->key).ToStdString();
        SCOPED_TRACE(key);
        const std::string section = String(setting->section).ToStdString();
        EXPECT_TRUE(section == "Application" || section == "UserDetails");
        EXPECT_FALSE(key.empty());
        EXPECT_EQ(std::string::npos, key.find_first_of("/\\"));
        // A family's fixed part stands beside its members' names, so it counts as the same key.
        EXPECT_TRUE(seen.emplace(section, key).second) << "kept twice";
        if (setting->minimum != 0 || setting->maximum != 0)
        {
            // The default must count itself: otherwise a read would fall back to the bottom of the range.
            const std::string text = String(setting->defaultValue).ToStdString();
            const long number = std::strtol(text.c_str(), nullptr, 10);
            EXPECT_EQ(text, std::to_string(number));
            EXPECT_LE(setting->minimum, number);
            EXPECT_LE(number, setting->maximum);
            EXPECT_EQ(number, Tesk::ParseNumberSetting(*setting, String(setting->defaultValue)));
        }
        // A switch has two values, one of them its default; no other setting has either.
        EXPECT_EQ(setting->on == nullptr, setting->off == nullptr);
        if (setting->on != nullptr)
        {
            const String on(setting->on), off(setting->off);
            EXPECT_FALSE(on.IsEmpty() || off.IsEmpty() || on == off);
            EXPECT_TRUE(on == setting->defaultValue || off == setting->defaultValue);
        }
    }
}

TEST(SettingsTable, AFamilyJoinsItsMemberOnItsSide)
{
    EXPECT_EQ("ModuleSelected_SpanishEnglish",
              Tesk::SettingKey(Tesk::Settings::moduleSelected, String(L"SpanishEnglish")).ToStdString());
    EXPECT_EQ("GermanVoice", Tesk::SettingKey(Tesk::Settings::voice, String(L"German")).ToStdString());
    EXPECT_EQ("Course Minutes", Tesk::SettingKey(Tesk::Settings::courseMinutes).ToStdString());
}

TEST(SettingsTable, ANumberCountsOnlyAsPlainDigitsWithinItsRange)
{
    const Setting number{L"UserDetails", L"Made-up Number", SettingKeyForm::whole, L"7", 3, 250};
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        {"3", 3},
        {"250", 250},
        {" 42\t", 42},
        {"2", 7},
        {"251", 7},
        {"0", 7},
        {"0250", 7}, // more digits than the top of the range has
        {"-5", 7},
        {"+5", 7},
        {"4.5", 7},
        {"4 5", 7},
        {"abc", 7},
        {"", 7},
        {"99999999999999999999", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Tesk::ParseNumberSetting(number, String(c.text))) << '"' << c.text << '"';
}

TEST(SettingsTable, ReadsWriteTheDefaultBackAndKeepWhatIsStored)
{
    ScratchFolder scratch;
    Tesk::AppConfig config(String(L"VelnoraLanguages"), String(L"Velnora"), scratch.Text());
    const std::string details = scratch.Path("VelnoraLanguages/Velnora/Configuration/UserDetails/");
    const std::string application = scratch.Path("VelnoraLanguages/Velnora/Configuration/Application/");

    EXPECT_EQ(15, Tesk::ReadNumberSetting(config, Tesk::Settings::courseMinutes));
    EXPECT_EQ("15\r\n", ReadBytes(details + "Course Minutes.cfg"));

    // A value out of range reads as the default and stays as it was stored.
    ASSERT_TRUE(WriteBytes(details + "Course Minutes.cfg", "2000\r\n"));
    EXPECT_EQ(15, Tesk::ReadNumberSetting(config, Tesk::Settings::courseMinutes));
    EXPECT_EQ("2000\r\n", ReadBytes(details + "Course Minutes.cfg"));

    EXPECT_EQ(nullptr, Tesk::WriteSetting(config, Tesk::Settings::voice, String(L"anna"), String(L"Dutch")));
    EXPECT_EQ("anna\r\n", ReadBytes(application + "DutchVoice.cfg"));
    EXPECT_EQ("anna", Tesk::ReadSetting(config, Tesk::Settings::voice, String(L"Dutch")).ToStdString());

    // An option setting holding neither option is kept in the value, and said to be wrong.
    String value;
    EXPECT_EQ(nullptr, Tesk::ReadOptionSetting(config, Tesk::Settings::justInstalled, value));
    EXPECT_EQ("yes", value.ToStdString());
    EXPECT_EQ("yes\r\n", ReadBytes(application + "JustInstalled.cfg"));
    ASSERT_TRUE(WriteBytes(application + "JustInstalled.cfg", "maybe\r\n"));
    Tesk::ErrorInfo* error = Tesk::ReadOptionSetting(config, Tesk::Settings::justInstalled, value);
    EXPECT_NE(nullptr, error);
    delete error;
    EXPECT_EQ("maybe", value.ToStdString());
    EXPECT_FALSE(Tesk::IsSwitchOn(config, Tesk::Settings::justInstalled)) << "neither value counts as off";
    for (const char* stored : {"no", "yes"})
    {
        ASSERT_TRUE(WriteBytes(application + "JustInstalled.cfg", std::string(stored) + "\r\n"));
        EXPECT_EQ(std::string(stored) == "yes", Tesk::IsSwitchOn(config, Tesk::Settings::justInstalled));
    }
}

} // namespace

} // namespace SettingsTestCases
