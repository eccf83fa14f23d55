#include "app/tabs/TabSelection.h"

#include "app/metrics/MetricEvent.h"
#include "app/navigation/Navigator.h"
#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "lessons/course/CourseManager.h"
#include "shell/app/ProxyApp.h"
#include "shell/app/TabNumbers.h"
#include "shell/forms/WebFormHandler.h"
#include "speech/player/PhrasePlayer.h"

#include <functional>
#include <utility>

namespace
{

// Shown when the Course tab finds no catalogue entry for the stored course module.
const wchar_t* const courseMissingText =
    L"The course for this pair of languages cannot be found. Please try again after the next update "
    L"of the course files.";

} // namespace

TabSelection::TabSelection(Tesk::ProxyApp& appFrame, Navigator& pages, PhrasePlayer& player,
                           CourseManager& course)
    : frame(appFrame), navigator(pages), phrasePlayer(player), courseManager(course)
{
}

void TabSelection::TabSelected(int tab)
{
    // Read once, under the player's lock, here on the message thread: the refusal answers the
    // click at once, even while the form-query thread is busy.
    bool refused = false;
    if (tab == Tesk::TabNumbers::helpTab || tab == Tesk::TabNumbers::courseTab ||
        tab == Tesk::TabNumbers::moreTab)
    {
        const PhrasePlayer::PlayerState state = phrasePlayer.GetState();
        refused = state.active && state.mode != PhrasePlayer::singlePhraseMode;
    }
    if (refused)
        frame.DisableTab(Tesk::TabNumbers::speakTab);

    // Everything else goes to the form-query thread, the diary's record too: the message thread
    // never waits for the diary's lock, a module load or a catalogue lookup, and the page work
    // never runs beside a form handler.
    std::function<void()> task = [this, tab, refused]
    {
        TabChangeMetric(tab).Record();
        if (refused)
            return;
        switch (tab)
        {
        case Tesk::TabNumbers::helpTab:
            navigator.ShowHelp(0, 1);
            break;
        case Tesk::TabNumbers::courseTab:
            try
            {
                courseManager.ShowCourseSettingsScreen();
            }
            catch (Tesk::ErrorInfo* error)
            {
                // The catalogue lacks the stored module: the user hears it, the log keeps why.
                Tesk::LogError(error);
                frame.MessageBox(Tesk::Translate(courseMissingText));
            }
            break;
        case Tesk::TabNumbers::moreTab:
            navigator.ShowCustomisePage();
            break;
        default:
            navigator.ShowHomePage();
            break;
        }
    };
    if (!Tesk::WebFormHandler::QueueTask(std::move(task)))
    {
        Tesk::ErrorInfo* error =
            Tesk::MakeErrorInfo(Tesk::String(L"No form-query thread takes the tab click"));
        Tesk::LogError(error);
    }
}
