#include "lessons/forms/CourseFormHandler.h"

#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "course/model/Module.h"
#include "lessons/actions/ActionFormHandler.h"
#include "lessons/course/CourseManager.h"
#include "lessons/course/CourseWaitPage.h"
#include "speech/player/PhrasePlayer.h"

#include <string>
#include <utility>

using Tesk::String;

namespace
{

constexpr int allTabs = 0;
// The form offers less than a stored value may hold (Tesk::Settings::courseMinutes counts up to a day).
constexpr int maximumMinutes = 240;

void LogProblem(const String& text)
{
    Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(text);
    Tesk::LogError(error);
}

/** Whether decision is the button english: the course pages send the English text as the
    button's value under a translated label, and a page made with translated values sends the
    translation; either is the same button. */
bool IsDecision(const String& decision, const wchar_t* english)
{
    return decision == english || decision == Tesk::Translate(english);
}

/** The digits of text as a number, or -1 when text is empty, too long or holds anything else. */
int SmallNumber(const std::string& text, size_t maximumDigits)
{
    if (text.empty() || text.size() > maximumDigits)
        return -1;
    int number = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

} // namespace

CourseFormHandler::CourseFormHandler(CourseFormHost& formHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(formHost)
{
}

//==============================================================================
bool CourseFormHandler::IsValidMinutes(const String& text)
{
    const int minutes = SmallNumber(text.ToStdString(), 3);
    return minutes >= Tesk::Settings::courseMinutes.minimum && minutes <= maximumMinutes;
}

bool CourseFormHandler::IsValidAlarmTime(const String& text)
{
    const std::string time = text.ToStdString();
    if (time.size() != 5 || time[2] != ':')
        return false;
    const int hours = SmallNumber(time.substr(0, 2), 2);
    const int minutes = SmallNumber(time.substr(3, 2), 2);
    return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59;
}

void CourseFormHandler::Validate(const FieldMap& fields, FieldMap& messages)
{
    // Each value is checked before anything is stored: they become configuration entries that
    // the settings page and the timed practice read back.
    if (const String* minutes = fields.FindValue(String(L"Minutes")))
        if (!IsValidMinutes(*minutes))
            messages.Add(String(L"Minutes"),
                         Tesk::Translate(L"Choose a practice time from 1 to 240 minutes"));

    const String reminder = fields.ValueOr(L"Reminder");
    if (fields.Find(String(L"Reminder")) >= 0 && reminder != Tesk::Settings::courseReminder.on)
        messages.Add(String(L"Reminder"), Tesk::Translate(L"The reminder can only be ticked or left clear"));

    const String alarmTime = fields.ValueOr(L"AlarmTime");
    if (!alarmTime.IsEmpty() && !IsValidAlarmTime(alarmTime))
        messages.Add(String(L"AlarmTime"), Tesk::Translate(L"Enter the reminder time as hours and minutes"));
    else if (!reminder.IsEmpty() && alarmTime.IsEmpty() &&
             !IsDecision(fields.ValueOr(L"Decision"), L"Course Index"))
        messages.Add(String(L"AlarmTime"), Tesk::Translate(L"No time chosen for reminder"));
}

//==============================================================================
Tesk::ErrorInfo* CourseFormHandler::Handle(const FieldMap& fields)
{
    const String& decision = fields[L"Decision"]; // throws without one
    if (HandleLessonControl(decision))
        return nullptr;

    // While a phrase plays the rest waits for the player: nothing is stored or shown.
    if (!host.GetPlayer().IsIdle())
        return nullptr;

    if (decision == L"Goto")
    {
        GoToLesson(fields);
        return nullptr;
    }

    StoreSettings(fields);
    CourseManager& course = host.GetCourseManager();
    if (IsDecision(decision, L"Start"))
        Start();
    else if (IsDecision(decision, L"Course Index") || IsDecision(decision, L"Index"))
        ShowIndex(fields);
    else if (IsDecision(decision, L"Later") || IsDecision(decision, L"Quit Course"))
    {
        // Leaving the course ends the timed course a chosen lesson began: in its mode the player
        // refuses the window's close, even from the home page.
        host.GetPlayer().SetMode(PhrasePlayer::singlePhraseMode);
        host.ShowHomePage();
    }
    else if (IsDecision(decision, L"Previous"))
        ChangeLesson(&CourseManager::PreviousLesson);
    else if (IsDecision(decision, L"Next"))
        ChangeLesson(&CourseManager::NextLesson);
    else if (IsDecision(decision, L"Practise"))
        Practise();
    else
    {
        Tesk::WebFormHandler::ShowPleaseWaitForm(fields, String(), String());
        course.ShowFirstLesson();
    }
    return nullptr;
}

bool CourseFormHandler::HandleLessonControl(const String& decision)
{
    CourseManager& course = host.GetCourseManager();
    if (IsDecision(decision, L"Continue"))
        course.ShowLessonPage();
    else if (IsDecision(decision, L"Skip"))
        course.SkipExplanation();
    else if (IsDecision(decision, L"Back"))
        course.RepeatExplanation();
    else if (IsDecision(decision, L"Get Answer"))
        course.GetAnswer();
    else if (IsDecision(decision, L"Next Sentence"))
        course.NextSentence();
    else if (IsDecision(decision, L"Quit"))
    {
        host.GetPlayer().SetMode(PhrasePlayer::singlePhraseMode);
        course.QuitCourse();
    }
    else
        return false;
    return true;
}

//==============================================================================
void CourseFormHandler::GoToLesson(const FieldMap& fields)
{
    const String* moduleText = fields.FindValue(String(L"Module"));
    const String* topicText = fields.FindValue(String(L"TopicIndex"));
    int module = 0, topicIndex = 0;
    if (moduleText != nullptr)
        moduleText->ConvertTo(module);
    if (topicText != nullptr)
        topicText->ConvertTo(topicIndex);
    // A link names a lesson of the pair's course; anything else is no lesson to go to.
    CourseManager& course = host.GetCourseManager();
    if (moduleText == nullptr || topicText == nullptr || !course.IsCatalogueLesson(module, topicIndex))
    {
        String text(L"Course index link to a lesson that is not in the course: module ");
        text << (moduleText != nullptr ? *moduleText : String(L"(none)")) << L", topic index "
             << (topicText != nullptr ? *topicText : String(L"(none)"));
        LogProblem(text);
        return;
    }

    Tesk::WebFormHandler::ShowPleaseWaitForm(fields, String(), String());
    ShowCourseWaitPage(host, L"coursewait_", L"Course");
    if (Tesk::AppConfig* config = host.GetCourseConfig())
    {
        Tesk::ErrorInfo* error = Tesk::WriteSetting(*config, Tesk::Settings::courseFirstLessonRequest,
                                                    Tesk::Settings::courseFirstLessonRequest.off);
        Tesk::LogError(error);
    }
    host.RecordUsage(L"LessonChange", String());
    host.SetDisabledTab(allTabs);
    course.GoToLesson(module, topicIndex);
    host.GetPlayer().SetMode(PhrasePlayer::timedCourseMode);
    course.ShowFirstLesson();
}

void CourseFormHandler::StoreSettings(const FieldMap& fields)
{
    Tesk::AppConfig* config = host.GetCourseConfig();
    if (config == nullptr)
        return;
    const auto store = [config](const Tesk::Setting& setting, const String& value)
    {
        Tesk::ErrorInfo* error = Tesk::WriteSetting(*config, setting, value);
        Tesk::LogError(error);
    };
    const String* minutes = fields.FindValue(String(L"Minutes"));
    if (minutes != nullptr)
        store(Tesk::Settings::courseMinutes, *minutes);
    // An unticked box sends nothing: on the settings form (which always sends its minutes) that
    // means the reminder is off.
    if (const String* reminder = fields.FindValue(String(L"Reminder")))
        store(Tesk::Settings::courseReminder, *reminder);
    else if (minutes != nullptr)
        store(Tesk::Settings::courseReminder, String(Tesk::Settings::courseReminder.off));
    if (const String* alarmTime = fields.FindValue(String(L"AlarmTime")))
        store(Tesk::Settings::courseAlarmTime, *alarmTime);
}

void CourseFormHandler::Start()
{
    CourseManager& course = host.GetCourseManager();
    if (course.GetLearningModule() == nullptr)
    {
        // The settings page loads the module; a start from elsewhere in a new run may come first.
        Tesk::IgnoreError(course.LoadSelectedModule()); // it logs its own failure
        const int topic = course.GetSelectedTopic();
        course.SetSelectedTopic(topic < 1 ? 1 : topic);
        if (course.GetLearningModule() == nullptr)
        {
            LogProblem(String(L"Start: no course module could be loaded"));
            return;
        }
    }

    if (host.IsModuleVersionSupported(course.GetLearningModule()->GetNumber()))
    {
        host.DisableAllTabs();
        course.StartLesson();
        return;
    }
    String message(L"Current language learning module requires a more up to date version of Velnora. "
                   L"Please go to ");
    message << host.GetProductWebSite() << L" to update your software, free of charge.";
    host.ShowMessage(Tesk::Translate(message));
    course.ShowCourseIndex();
}

void CourseFormHandler::ShowIndex(const FieldMap& fields)
{
    CourseManager& course = host.GetCourseManager();
    course.StopAnimation();
    Tesk::WebFormHandler::ShowPleaseWaitForm(fields, String(), String());
    course.ShowCourseIndex();
}

void CourseFormHandler::ChangeLesson(bool (CourseManager::*move)(bool))
{
    CourseManager& course = host.GetCourseManager();
    if (!(course.*move)(true))
        return;
    course.StopAnimation();
    host.RecordUsage(L"LessonChange", String());
    ShowCourseWaitPage(host, L"newcoursewait_", L"Course");
    (course.*move)(false);
    host.SetDisabledTab(allTabs);
    course.ShowFirstLesson();
}

void CourseFormHandler::Practise()
{
    CourseManager& course = host.GetCourseManager();
    course.StopAnimation();
    host.GetPlayer().SetRate(course.GetLessonRate());
    ActionFormHandler::StartCoursePractice(host, host.GetCourseConfig());
}
