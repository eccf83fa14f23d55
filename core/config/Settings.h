#pragma once

#include "core/config/AppConfig.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

namespace Tesk
{

/** How a setting's key is formed. Most settings have one entry with a fixed key; a family has one
    entry for each language or language pair, whose key joins the family's fixed part with the
    member's name (SettingKey). */
enum class SettingKeyForm
{
    whole,        // the key as it is
    memberAfter,  // the fixed part, then the member: "ModuleSelected_" + "SpanishEnglish"
    memberBefore, // the member, then the fixed part: "Spanish" + "Voice"
};

/** One persistent setting of the configuration store: where it is kept, what a read with a
    default gives (and writes back) when nothing is stored, for a number the values that count,
    and for a switch its two values. A stored number outside its range, or one that is not plain
    digits, reads as the default (ReadNumberSetting). */
struct Setting
{
    const wchar_t* section;
    const wchar_t* key; // a family's fixed part (see form)
    SettingKeyForm form;
    const wchar_t* defaultValue; // what a read that finds nothing gives and writes back; may be empty
    int minimum = 0;             // a number's range; both 0 for a setting without one
    int maximum = 0;
    const wchar_t* on = nullptr; // a switch's two values (ReadOptionSetting); null for other settings
    const wchar_t* off = nullptr;
};

/** The default of a number setting as a number, at compile time: its leading digits. */
constexpr int DefaultNumber(const Setting& setting)
{
    int number = 0;
    for (const wchar_t* p = setting.defaultValue; *p >= L'0' && *p <= L'9'; ++p)
        number = number * 10 + (*p - L'0');
    return number;
}

/**
    Every setting the application keeps, one line each: the one place that spells a section, a key,
    a default, a range or a switch's values. An empty default is a setting without a value of its
    own: the rest (the identity, the languages, the voices) hold what the user chose or the program
    learnt. Constant data: any thread may read it.

    The lines are one list (VELNORA_SETTINGS), which makes both the named settings and the table of
    them all: a setting cannot be named without being in the table.
*/
namespace Settings
{

inline constexpr const wchar_t* applicationSection = L"Application";
inline constexpr const wchar_t* userSection = L"UserDetails";

// Each line: the name in code, then the Setting's fields (section, key, form, default, and where
// they apply the range and the switch's on and off values).
// clang-format off
#define VELNORA_SETTINGS(SETTING) \
    /* The user's details and preferences. The speech rate's range is the speech's practice \
       range, where it starts a third of the way up; the thinking time is in milliseconds. */ \
    SETTING(gender, userSection, L"Gender", SettingKeyForm::whole, L"Private") \
    SETTING(email, userSection, L"Email", SettingKeyForm::whole, L"") \
    SETTING(deviceId, userSection, L"DeviceID", SettingKeyForm::whole, L"") \
    /* The two-letter code of the country the personal details last gave: a language's first \
       voice is the one of that country, where the language has one. */ \
    SETTING(country, userSection, L"Country", SettingKeyForm::whole, L"") \
    SETTING(percentageSpeed, userSection, L"PercentageSpeed", SettingKeyForm::whole, L"39", 7, 103) \
    SETTING(thinkingTime, userSection, L"ThinkingTime", SettingKeyForm::whole, L"2750", 250, 4250) \
    /* The guided course: the timed practice's length, the daily reminder and the day it was last \
       given. */ \
    SETTING(courseMinutes, userSection, L"Course Minutes", SettingKeyForm::whole, L"15", 1, 24 * 60) \
    SETTING(courseReminder, userSection, L"Course Reminder", SettingKeyForm::whole, L"off", 0, 0, L"on", L"off") \
    SETTING(courseAlarmTime, userSection, L"Course AlarmTime", SettingKeyForm::whole, L"12:00") \
    SETTING(courseAlarmGiven, userSection, L"Course AlarmGiven", SettingKeyForm::whole, L"") \
    /* The application's state between runs. */ \
    SETTING(justInstalled, applicationSection, L"JustInstalled", SettingKeyForm::whole, L"yes", 0, 0, L"yes", L"no") \
    SETTING(openingScreen, applicationSection, L"Opening Screen", SettingKeyForm::whole, L"0") \
    SETTING(nativeLanguage, applicationSection, L"Native", SettingKeyForm::whole, L"") \
    SETTING(learningLanguage, applicationSection, L"Learning", SettingKeyForm::whole, L"") \
    SETTING(previousNative, applicationSection, L"PreviousNative", SettingKeyForm::whole, L"") \
    SETTING(previousLearning, applicationSection, L"PreviousLearning", SettingKeyForm::whole, L"") \
    SETTING(translationMode, applicationSection, L"TranslationMode", SettingKeyForm::whole, L"Learning To Native") \
    SETTING(courseFirstLessonRequest, applicationSection, L"CourseFirstLessonRequest", SettingKeyForm::whole, L"yes", 0, 0, L"yes", L"no") \
    /* Families: one entry for each language (the voice) or each pair, learning language first. */ \
    SETTING(voice, applicationSection, L"Voice", SettingKeyForm::memberBefore, L"") \
    SETTING(moduleSelected, applicationSection, L"ModuleSelected_", SettingKeyForm::memberAfter, L"0") \
    SETTING(courseModuleSelected, applicationSection, L"CourseModuleSelected_", SettingKeyForm::memberAfter, L"0") \
    SETTING(courseTopicSelected, applicationSection, L"CourseTopicSelected_", SettingKeyForm::memberAfter, L"1")

#define VELNORA_SETTING_NAMED(name, ...) inline constexpr Setting name{__VA_ARGS__};
#define VELNORA_SETTING_LISTED(name, ...) &name,
VELNORA_SETTINGS(VELNORA_SETTING_NAMED)

/** The table as a whole, for checks that go over every setting. */
inline constexpr const Setting* all[] = {VELNORA_SETTINGS(VELNORA_SETTING_LISTED)};

#undef VELNORA_SETTING_LISTED
#undef VELNORA_SETTING_NAMED
#undef VELNORA_SETTINGS
// clang-format on

static_assert(DefaultNumber(percentageSpeed) ==
                  percentageSpeed.minimum + (percentageSpeed.maximum - percentageSpeed.minimum) / 3,
              "the speech rate starts a third of the way up its range");

} // namespace Settings

/** The key of setting's entry; for a family, of its member's entry (a language's English name, or
    learning + native for a pair). A member's name becomes part of a file name: the caller checks it
    first (IsCourseLanguage). */
String SettingKey(const Setting& setting, const String& member = String());

/** The stored text, or the default when nothing is stored (which the read then writes). */
String ReadSetting(AppConfig& config, const Setting& setting, const String& member = String());

/** Writes value at once; the store's error, or null. */
[[nodiscard]] ErrorInfo* WriteSetting(AppConfig& config, const Setting& setting, const String& value,
                                      const String& member = String());

/** The stored text of a switch into value, which must be its on or its off value
    (ConfigBase::GetOption): another value is kept in value and reported; a missing one reads as
    the default. */
[[nodiscard]] ErrorInfo* ReadOptionSetting(AppConfig& config, const Setting& setting, String& value);

/** Whether the switch holds its on value, by ReadOptionSetting: another value is logged and
    counts as off. */
bool IsSwitchOn(AppConfig& config, const Setting& setting);

/** text as the number setting's value: plain decimal digits with blanks around them allowed, no
    more digits than the range's top has, within the range; the default for anything else. */
int ParseNumberSetting(const Setting& setting, const String& text);

/** ReadSetting, then ParseNumberSetting. */
int ReadNumberSetting(AppConfig& config, const Setting& setting, const String& member = String());

} // namespace Tesk
