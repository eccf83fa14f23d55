/*
 * Turns the constant Setting descriptions into calls on the store. SettingKey forms the entry name
 * for every read and write, and the switch and number reads add their checks on top. A stored
 * value that fails a check stays in the store; only the answer falls back.
 */
#include "core/config/Settings.h"

#include "core/log/ErrorLog.h"

#include <string>

namespace Tesk
{

namespace
{

int DigitCount(int number)
{
    // Starts at 1 so that 0 counts as one digit; 4250 takes three divisions and gives 4.
    int count = 1;
    for (; number >= 10; number /= 10)
        ++count;
    return count;
}

} // namespace

String SettingKey(const Setting& setting, const String& member)
{
    switch (setting.form)
    {
    case SettingKeyForm::memberAfter:
        return String(setting.key) + member;
    case SettingKeyForm::memberBefore:
        return member + setting.key;
    case SettingKeyForm::whole:
        break;
    }
    return String(setting.key);
}

String ReadSetting(AppConfig& config, const Setting& setting, const String& member)
{
    return config.GetValue(setting.section, SettingKey(setting, member), setting.defaultValue);
}

// Stores value as given: ranges and switch values are checked on reading only.
ErrorInfo* WriteSetting(AppConfig& config, const Setting& setting, const String& value, const String& member)
{
    return config.SetValue(setting.section, SettingKey(setting, member), value);
}

ErrorInfo* ReadOptionSetting(AppConfig& config, const Setting& setting, String& value)
{
    return config.GetOption(setting.section, SettingKey(setting), value, setting.on, setting.off,
                            setting.defaultValue);
}

bool IsSwitchOn(AppConfig& config, const Setting& setting)
{
    String value;
    // value starts empty, so an error thrown during the read also ends as off.
    LogReturnedError(ReadOptionSetting(config, setting, value));
    return value == setting.on;
}

int ParseNumberSetting(const Setting& setting, const String& text)
{
    const auto parse = [&setting](const String& candidate, int fallback)
    {
        String trimmed(candidate);
        const std::string digits = trimmed.Trim().ToStdString();
        // No more digits than the top of the range has, so that nothing overflows before the
        // range check.
        if (digits.empty() || static_cast<int>(digits.size()) > DigitCount(setting.maximum))
            return fallback;
        int number = 0;
        for (char c : digits)
        {
            if (c < '0' || c > '9')
                return fallback;
            number = number * 10 + (c - '0');
        }
        return number >= setting.minimum && number <= setting.maximum ? number : fallback;
    };
    // The inner call makes the fallback: the default, or the minimum if the default itself does
    // not parse. With default 39 and range 7 to 103, " 45 " gives 45, while "200" and the
    // four-digit "0045" give 39.
    return parse(text, parse(String(setting.defaultValue), setting.minimum));
}

int ReadNumberSetting(AppConfig& config, const Setting& setting, const String& member)
{
    return ParseNumberSetting(setting, ReadSetting(config, setting, member));
}

} // namespace Tesk
