#include "app/DovrelApp.h"

#include "shell/app/AppMessage.h"

#include <typeinfo>

// The lesson controls' view of the application: the pool their animations run on, the lesson help
// slide of the help manager and the lesson page base it keeps, and the quit that waited for a
// lesson's animation to end.

namespace
{

constexpr unsigned int quitStopEndWaitMilliseconds = 1000;

/** Posted once the animation that a quit request stopped has ended: ask to quit again. */
class RetryQuitMessage : public Tesk::AppMessage
{
public:
    RetryQuitMessage() : Tesk::AppMessage(L"RetryQuitMessage") {}
};

} // namespace

Tesk::ThreadPool* DovrelApp::GetAnimationPool()
{
    return &threadPool;
}

Tesk::String DovrelApp::MakeLessonHelpHtml()
{
    return helpManager.MakeLessonHelpHtml();
}

Tesk::String DovrelApp::GetLessonPageTail()
{
    return helpManager.GetLessonPageTail();
}

void DovrelApp::RetryQuit()
{
    // Dropped when the application is quitting already.
    PostMessage(new RetryQuitMessage());
}

void DovrelApp::HandleOtherMessage(Tesk::AppMessage* message)
{
    if (typeid(*message) != typeid(RetryQuitMessage))
        return;
    // The stop task posted this as its last act; it is idle a moment later.
    Tesk::WaitUntilSet(courseManager.GetQuitStopEnded(), quitStopEndWaitMilliseconds);
    // The same check as the window's close button; the message loop then ends the usual way.
    if (CanQuit())
        PostMessage(new Tesk::QuitAppMessage());
}
