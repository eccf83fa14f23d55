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
    default gives (and writes back) when nothing is stored, and, for a number, the values that
    count. A stored number outside its range, or one that is not plain digits, reads as the
    default (ReadNumberSetting). */
struct Setting
{
    const wchar_t* section;
    const wchar_t* key; // a family's fixed part (see form)
    SettingKeyForm form;
    const wchar_t* defaultValue; // what a read that finds nothing gives and writes back; may be empty
    int minimum;                 // a number's range; both 0 for a setting without one
    int maximum;
};

/**
    Every setting the application keeps, one line each: the one place that spells a section, a key
    or a default. An empty default is a setting without a value of its own: the player reads the
    speech rate and thinking time with its starting values, which depend on the speech engine, and
    the rest (the identity, the languages, the voices) hold what the user chose or the program
    learnt. Constant data: any thread may read it.
*/
namespace Settings
{

inline constexpr const wchar_t* applicationSection = L"Application";
inline constexpr const wchar_t* userSection = L"UserDetails";

// clang-format off
// The user's details and preferences.
inline constexpr Setting gender{userSection, L"Gender", SettingKeyForm::whole, L"Private", 0, 0};
inline constexpr Setting email{userSection, L"Email", SettingKeyForm::whole, L"", 0, 0};
inline constexpr Setting deviceId{userSection, L"DeviceID", SettingKeyForm::whole, L"", 0, 0};
// The two-letter code of the country the personal details last gave: a language's first voice is
// the one of that country, where the language has one.
inline constexpr Setting country{userSection, L"Country", SettingKeyForm::whole, L"", 0, 0};
inline constexpr Setting percentageSpeed{userSection, L"PercentageSpeed", SettingKeyForm::whole, L"", 0, 0};
inline constexpr Setting thinkingTime{userSection, L"ThinkingTime", SettingKeyForm::whole, L"", 0, 0};
// The guided course: the timed practice's length, the daily reminder and the day it was last given.
inline constexpr Setting courseMinutes{userSection, L"Course Minutes", SettingKeyForm::whole, L"15", 1, 24 * 60};
inline constexpr Setting courseReminder{userSection, L"Course Reminder", SettingKeyForm::whole, L"off", 0, 0};
inline constexpr Setting courseAlarmTime{userSection, L"Course AlarmTime", SettingKeyForm::whole, L"12:00", 0, 0};
inline constexpr Setting courseAlarmGiven{userSection, L"Course AlarmGiven", SettingKeyForm::whole, L"", 0, 0};

// The application's state between runs.
inline constexpr Setting justInstalled{applicationSection, L"JustInstalled", SettingKeyForm::whole, L"yes", 0, 0};
inline constexpr Setting openingScreen{applicationSection, L"Opening Screen", SettingKeyForm::whole, L"0", 0, 0};
inline constexpr Setting nativeLanguage{applicationSection, L"Native", SettingKeyForm::whole, L"", 0, 0};
inline constexpr Setting learningLanguage{applicationSection, L"Learning", SettingKeyForm::whole, L"", 0, 0};
inline constexpr Setting previousNative{applicationSection, L"PreviousNative", SettingKeyForm::whole, L"", 0, 0};
inline constexpr Setting previousLearning{applicationSection, L"PreviousLearning", SettingKeyForm::whole, L"", 0, 0};
inline constexpr Setting translationMode{applicationSection, L"TranslationMode", SettingKeyForm::whole, L"Learning To Native", 0, 0};
inline constexpr Setting courseFirstLessonRequest{applicationSection, L"CourseFirstLessonRequest", SettingKeyForm::whole, L"yes", 0, 0};

// Families: one entry for each language (the voice) or each pair, learning language first.
inline constexpr Setting voice{applicationSection, L"Voice", SettingKeyForm::memberBefore, L"", 0, 0};
inline constexpr Setting moduleSelected{applicationSection, L"ModuleSelected_", SettingKeyForm::memberAfter, L"0", 0, 0};
inline constexpr Setting courseModuleSelected{applicationSection, L"CourseModuleSelected_", SettingKeyForm::memberAfter, L"0", 0, 0};
inline constexpr Setting courseTopicSelected{applicationSection, L"CourseTopicSelected_", SettingKeyForm::memberAfter, L"1", 0, 0};
// clang-format on

/** The table as a whole, for checks that go over every setting. */
inline constexpr const Setting* all[] = {
    &gender,
    &email,
    &deviceId,
    &country,
    &percentageSpeed,
    &thinkingTime,
    &courseMinutes,
    &courseReminder,
    &courseAlarmTime,
    &courseAlarmGiven,
    &justInstalled,
    &openingScreen,
    &nativeLanguage,
    &learningLanguage,
    &previousNative,
    &previousLearning,
    &translationMode,
    &courseFirstLessonRequest,
    &voice,
    &moduleSelected,
    &courseModuleSelected,
    &courseTopicSelected,
};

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

/** The stored text into value, which must be optionA or optionB (ConfigBase::GetOption): another
    value is kept in value and reported; a missing one reads as the default. */
[[nodiscard]] ErrorInfo* ReadOptionSetting(AppConfig& config, const Setting& setting, String& value,
                                           const wchar_t* optionA, const wchar_t* optionB);

/** text as the number setting's value: plain decimal digits with blanks around them allowed, no
    more digits than the range's top has, within the range; the default for anything else. */
int ParseNumberSetting(const Setting& setting, const String& text);

/** ReadSetting, then ParseNumberSetting. */
int ReadNumberSetting(AppConfig& config, const Setting& setting, const String& member = String());

} // namespace Tesk
