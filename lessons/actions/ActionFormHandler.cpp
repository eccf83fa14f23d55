/*
 * Turns the label of a pressed button into one action on the phrase player, the course or the
 * shown page. Handle compares the posted label with the translated labels in rows and calls the
 * member function of the matching row. Most actions are a few calls on the host; the longer
 * sequences are shared, with StartCoursePractice starting a timed course, StepSetting changing
 * speed or thinking time, and ChangeLesson moving through the course. Nothing is remembered
 * between queries, so each action asks the player for its mode or state when it needs them.
 */
#include "lessons/actions/ActionFormHandler.h"

#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "core/util/MillisecondCounter.h"
#include "lessons/course/CourseManager.h"
#include "lessons/course/CourseWaitPage.h"
#include "shell/app/TabNumbers.h"
#include "speech/player/PhrasePlayer.h"

#include <utility>

namespace
{

// The help pages' modes.
constexpr int applicationHelp = 0;
constexpr int topicHelp = 1;
constexpr int courseHelp = 2;

Tesk::String Decimal(int value)
{
    Tesk::String text;
    text << value;
    return text;
}

} // namespace

//==============================================================================
// In the order the labels are compared: the first whose translation matches acts.
const ActionFormHandler::Row ActionFormHandler::rows[] = {
    {L"Play Audio", &ActionFormHandler::PlayAudio},
    {L"Play", &ActionFormHandler::Play},
    {L"Repeat", &ActionFormHandler::Repeat},
    {L"Ready", &ActionFormHandler::Ready},
    {L"Spoken Slower", &ActionFormHandler::SpeakSlower},
    {L"Spoken Faster", &ActionFormHandler::SpeakFaster},
    {L"More Thinking Time", &ActionFormHandler::MoreThinkingTime},
    {L"Less Thinking Time", &ActionFormHandler::LessThinkingTime},
    {L"Quit Course", &ActionFormHandler::QuitCourse},
    {L"Help", &ActionFormHandler::Help},
    {L"Get Help", &ActionFormHandler::GetHelp},
    {L"Stop", &ActionFormHandler::Stop},
    {L"Course Index", &ActionFormHandler::CourseIndex},
    {L"Easier Lesson", &ActionFormHandler::EasierLesson},
    {L"Next Lesson", &ActionFormHandler::NextLesson},
    {L"Previous Page", &ActionFormHandler::PreviousPage},
    {L"Next Page", &ActionFormHandler::NextPage},
    {L"Previous App Help", &ActionFormHandler::PreviousAppHelp},
    {L"Next App Help", &ActionFormHandler::NextAppHelp},
    {L"Leave Help", &ActionFormHandler::LeaveHelp},
    {L"FAQs", &ActionFormHandler::Faqs},
    {L"Previous FAQ", &ActionFormHandler::PreviousFaq},
    {L"Next FAQ", &ActionFormHandler::NextFaq},
    {L"Home", &ActionFormHandler::Home},
    {L"More", &ActionFormHandler::More},
    {L"Cancel", &ActionFormHandler::Cancel},
};

ActionFormHandler::ActionFormHandler(ActionHost& actionHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(actionHost)
{
}

Tesk::ErrorInfo* ActionFormHandler::Handle(const FieldMap& fields)
{
    const Tesk::String& decision = fields[L"Decision"];
    for (const Row& row : rows)
    {
        // The rows hold English labels and are translated during the comparison, so a new button
        // needs both a row here and a translation equal to the label its page posts.
        if (decision == Tesk::Translate(row.decision))
        {
            (this->*row.action)();
            // One query runs one action, even if a later row has the same translation.
            break;
        }
    }
    return nullptr;
}

//==============================================================================
unsigned int ActionFormHandler::ParseCourseMinutes(const Tesk::String& text)
{
    // The setting supplies the range and the fallback, so the result is from 1 to 1440 and the
    // cast never meets a negative number.
    return static_cast<unsigned int>(Tesk::ParseNumberSetting(Tesk::Settings::courseMinutes, text));
}

// With now at 1000 and 15 minutes the end is 901000. With now at 4294067296 the same 900000
// milliseconds bring the sum to exactly 2 to the power of 32, which wraps to 0 and is returned as
// 1. The longest course, 1440 minutes, is 86400000 milliseconds and fits the counter easily.
std::uint32_t ActionFormHandler::MakeCourseEndTime(std::uint32_t now, unsigned int minutes)
{
    // Unsigned arithmetic wraps with the counter. An end that lands exactly on 0 would read as
    // no end at all, and the course would never time out: it ends a millisecond later instead.
    const std::uint32_t end = now + static_cast<std::uint32_t>(minutes) * 60000u;
    return end != 0 ? end : 1;
}

// Order matters: speaking order, turn, end time and mode are all in place before the player
// becomes active, and the first phrase is started last. A phrase started earlier could run with
// the settings of the previous practice.
void ActionFormHandler::StartCoursePractice(PracticeHost& practiceHost, Tesk::AppConfig* config)
{
    PhrasePlayer& player = practiceHost.GetPlayer();
    practiceHost.SetSpeakingOrder(2);
    player.SetLearningTurn(true);

    // Without a store the default text passes through the same parser as a stored one, so both
    // cases follow one path.
    const Tesk::String stored = config != nullptr ? Tesk::ReadSetting(*config, Tesk::Settings::courseMinutes)
                                                  : Tesk::String(Tesk::Settings::courseMinutes.defaultValue);
    // The clock starts here, so the time spent building the play page counts towards the course.
    player.SetCourseEndTime(MakeCourseEndTime(Tesk::GetMilliseconds(), ParseCourseMinutes(stored)));

    // Set before the play page is built, so that a page that depends on the mode finds the timed
    // one.
    player.SetMode(PhrasePlayer::timedCourseMode);
    practiceHost.ShowPlayPage();
    practiceHost.SetDisabledTab(Tesk::TabNumbers::allTabs);
    player.SetActive(true);
    practiceHost.PlayNextPhrase();
}

void ActionFormHandler::StepSetting(void (PhrasePlayer::*step)(bool&), const wchar_t* kind,
                                    bool recordThinkingTime)
{
    PhrasePlayer& player = host.GetPlayer();
    // Once a stop is pending the button has no effect: no step, no diary entry and no page
    // refresh.
    if (player.GetState().stopRequested)
        return;
    // Starts as false, so a step that does not touch it causes no refresh.
    bool templateChanged = false;
    (player.*step)(templateChanged);
    int thinkingTime = 0;
    // One call yields both values, the rate as its result and the thinking time through the
    // reference. It comes after the step, so the diary gets the new value.
    const int rate = player.GetRateAndThinkingTime(thinkingTime);
    host.RecordUsage(kind, Decimal(recordThinkingTime ? thinkingTime : rate));
    if (templateChanged)
        player.RefreshPlayPage();
}

void ActionFormHandler::ChangeLesson(bool (CourseManager::*move)(bool))
{
    // The same move runs twice: with true it only tells whether the lesson exists, with false it
    // performs the change. Asking first means that at either end of the course nothing is
    // recorded, the player is not stopped and no wait page appears.
    CourseManager& course = host.GetCourseManager();
    if (!(course.*move)(true))
        return;
    host.RecordUsage(L"LessonChange", Tesk::String());
    // The player is asked to stop before the lesson changes, and the wait page covers the time
    // until the new lesson is shown.
    host.GetPlayer().RequestStop();
    ShowCourseWaitPage(host, L"coursewait_", L"Lesson change");
    (course.*move)(false);
    host.SetDisabledTab(Tesk::TabNumbers::allTabs);
    course.ShowFirstLesson();
}

//==============================================================================
// The play pages

void ActionFormHandler::PlayAudio()
{
    // A press while the player is busy is ignored; otherwise it would restart the course time in
    // the middle of a practice.
    if (host.GetPlayer().IsIdle())
        StartCoursePractice(host, host.GetConfigStore());
}

// Unlike PlayAudio, this keeps the mode, speaking order and end time as they are and only starts
// the next phrase.
void ActionFormHandler::Play()
{
    PhrasePlayer& player = host.GetPlayer();
    if (!player.IsIdle())
        return;
    player.SetActive(true);
    host.PlayNextPhrase();
}

void ActionFormHandler::Repeat()
{
    // The diary keeps the English label whatever the display language.
    host.RecordUsage(L"ButtonPress", L"Repeat");
    // An inactive player repeats at once. In a running timed course only a flag is set, for the
    // player to act on. An active player in another mode gets nothing beyond the diary entry.
    PhrasePlayer& player = host.GetPlayer();
    const PhrasePlayer::PlayerState state = player.GetState();
    if (!state.active)
        player.RepeatPhrase();
    else if (state.mode == PhrasePlayer::timedCourseMode)
        player.SetRepeat(true);
}

void ActionFormHandler::Ready()
{
    // The press is recorded even when nothing follows, as with an inactive player in timed mode.
    host.RecordUsage(L"ButtonPress", L"Ready");
    PhrasePlayer& player = host.GetPlayer();
    const PhrasePlayer::PlayerState state = player.GetState();
    if (state.active)
        player.SetAdvance(true);
    else if (state.mode == PhrasePlayer::singlePhraseMode && player.IsIdle())
    {
        // Reached only when the player is inactive and also idle: the active flag alone does not
        // show that the previous phrase has ended.
        player.SetActive(true);
        host.PlayNextPhrase();
    }
}

void ActionFormHandler::SpeakSlower()
{
    StepSetting(&PhrasePlayer::SpeakSlower, L"SpeakingSpeed", false);
}

void ActionFormHandler::SpeakFaster()
{
    StepSetting(&PhrasePlayer::SpeakFaster, L"SpeakingSpeed", false);
}

void ActionFormHandler::MoreThinkingTime()
{
    // The last argument makes the diary hold the thinking time instead of the rate.
    StepSetting(&PhrasePlayer::MoreThinkingTime, L"ThinkingTime", true);
}

void ActionFormHandler::LessThinkingTime()
{
    StepSetting(&PhrasePlayer::LessThinkingTime, L"ThinkingTime", true);
}

void ActionFormHandler::QuitCourse()
{
    // Undoes what StartCoursePractice set. The restore goes back one SetSpeakingOrder call, so it
    // brings back the user's order only if the course's own call was the last.
    host.RestoreSpeakingOrder();
    host.GetPlayer().SetMode(PhrasePlayer::singlePhraseMode);
    host.ShowHomePage();
}

void ActionFormHandler::Help()
{
    host.GetPlayer().RequestStop();
    host.SetDisabledTab(Tesk::TabNumbers::allTabs);
    // Step 0 leaves the help index where it is and shows the course help there.
    host.ShowHelp(0, courseHelp);
}

void ActionFormHandler::GetHelp()
{
    PhrasePlayer& player = host.GetPlayer();
    // A stop request resets the mode; the help page must come back to the same kind of play.
    const int mode = player.GetMode();
    player.RequestStop();
    player.SetMode(mode);
    player.SetHelpRequested(true);
    // The topic index is a position counted from the first page, so ShowHelp, which moves relative
    // to the current page, would not do here.
    host.ShowHelpFromStart(player.GetTopicIndex(), topicHelp);
}

void ActionFormHandler::Stop()
{
    PhrasePlayer& player = host.GetPlayer();
    // Read before the stop request, which resets the mode; read afterwards, a timed course would
    // no longer be recognised and would lead to the home page.
    const int mode = player.GetMode();
    player.RequestStop();
    if (mode == PhrasePlayer::timedCourseMode)
        host.ShowHelp(0, courseHelp);
    else
        host.ShowHomePage();
}

//==============================================================================
// The course

void ActionFormHandler::CourseIndex()
{
    host.GetCourseManager().ShowCourseIndex();
}

void ActionFormHandler::EasierLesson()
{
    // The easier lesson is simply the previous one in the course; without one, ChangeLesson does
    // nothing.
    ChangeLesson(&CourseManager::PreviousLesson);
}

void ActionFormHandler::NextLesson()
{
    ChangeLesson(&CourseManager::NextLesson);
}

//==============================================================================
// Help and FAQ pages

void ActionFormHandler::PreviousPage()
{
    // The paging actions pass only a step of -1 or 1. The host holds the page index, so nothing
    // here knows the current page.
    host.ShowHelp(-1, topicHelp);
}

void ActionFormHandler::NextPage()
{
    host.ShowHelp(1, topicHelp);
}

void ActionFormHandler::PreviousAppHelp()
{
    host.ShowHelp(-1, applicationHelp);
}

void ActionFormHandler::NextAppHelp()
{
    host.ShowHelp(1, applicationHelp);
}

void ActionFormHandler::LeaveHelp()
{
    // Right after installation the help leads on to the home page, and only once; a value that
    // cannot be read, or is neither option, leads to the "More" page.
    const Tesk::Setting& setting = Tesk::Settings::justInstalled;
    Tesk::AppConfig* config = host.GetConfigStore();
    if (config != nullptr && Tesk::IsSwitchOn(*config, setting))
    {
        // Switched off before the page is shown, so the next visit leads to the "More" page. A
        // failed write is only logged and the home page still follows.
        Tesk::ErrorInfo* error = Tesk::WriteSetting(*config, setting, setting.off);
        Tesk::LogError(error);
        host.ShowHomePage();
    }
    else
        host.ShowCustomisePage();
}

void ActionFormHandler::Faqs()
{
    host.ShowFaqIndex();
}

void ActionFormHandler::PreviousFaq()
{
    host.ShowFaqPage(-1);
}

void ActionFormHandler::NextFaq()
{
    host.ShowFaqPage(1);
}

//==============================================================================
// Leaving

void ActionFormHandler::Home()
{
    // The hint comes first because the call returns only after it is dismissed; the page change
    // then cannot cover it.
    host.ShowHintPopup();
    host.ShowHomePage();
}

void ActionFormHandler::More()
{
    host.ShowHintPopup();
    host.ShowCustomisePage();
}

void ActionFormHandler::Cancel()
{
    // Same destination as More, but without the hint.
    host.ShowCustomisePage();
}
