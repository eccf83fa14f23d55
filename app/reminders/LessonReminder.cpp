#include "app/reminders/LessonReminder.h"

#include "app/DovrelApp.h"
#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "core/time/PortableTime.h"

using Tesk::String;

String TakeDueLessonReminder(Tesk::AppConfig& config, bool& failureLogged)
{
    const auto read = [&config](const Tesk::Setting& setting, String& value)
    { return config.ReadExistingValue(setting.section, setting.key, value); };
    String reminder, alarmTime, given;
    Tesk::ErrorInfo* error = read(Tesk::Settings::courseReminder, reminder);
    if (error == nullptr)
        error = read(Tesk::Settings::courseAlarmTime, alarmTime);
    if (error == nullptr)
        error = read(Tesk::Settings::courseAlarmGiven, given);
    if (error != nullptr)
    {
        if (failureLogged)
            delete error;
        else
            Tesk::LogError(error);
        failureLogged = true;
        return String();
    }
    const bool failing = failureLogged;
    failureLogged = false;

    if (reminder != String(Tesk::Settings::courseReminder.on) || alarmTime.IsEmpty())
        return String();

    // The text forms read their time as universal and show it in local time, so they are given
    // the clock's universal reading; the local time from Now would be shifted a second time.
    const Tesk::PortableTime now = Tesk::PortableTime::GetUniversalTime();
    const String today = now.GetDateText();
    if (given == today)
        return String();
    // Compared as texts: "07:30" is due from 07:30 to 23:59, and an hour without its leading
    // zero ("7:30") never is, which keeping two-digit hours is the course form's task to avoid.
    if (now.GetTimeText() < alarmTime)
        return String();

    if (Tesk::ErrorInfo* writeError = Tesk::WriteSetting(config, Tesk::Settings::courseAlarmGiven, today))
    {
        // Unrecorded, the reminder comes again at the next check: said once, like a failed read.
        if (failing)
            Tesk::IgnoreError(writeError);
        else
            Tesk::LogError(writeError);
        failureLogged = true;
    }
    return Tesk::Translate(L"Velnora Lesson Reminder for ") + alarmTime;
}

//==============================================================================
DovrelNotificationManager::~DovrelNotificationManager() = default;

String DovrelNotificationManager::GetNotificationText()
{
    // Until start-up has made the store there is nothing to remind of.
    DovrelApp* app = DovrelApp::GetApp();
    Tesk::AppConfig* config = app != nullptr ? app->GetConfig() : nullptr;
    if (config == nullptr)
        return String();
    return TakeDueLessonReminder(*config, reminderFailureLogged);
}
