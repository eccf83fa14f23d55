#pragma once

#include "core/text/String.h"
#include "core/threads/Event.h"
#include "core/time/PortableTime.h"

class HomePage;
class LanguagePair;

namespace Tesk
{
class ProxyApp;
class ThreadPool;
} // namespace Tesk

/** The "Did you know" popup: the prepared tip placed in the native language's popup template and
    shown, at most once in 15 minutes, until the user dismisses it, plainly or through the control
    that retires its kind.

    Owned by the application, which forwards ShowHintPopup and PopupDismissed here and ends a wait
    still in progress as its own end begins (EndWait). It holds the frame (the page folder, the
    pages, the tabs, the browser and the quit event), the language pair (the native language), the pool (the
   next tip's preparation and a retired kind's files), the home page (the line width), the time the last popup
   ended and the dismissal the popup waits for.

    Threads: Show runs on the form-query thread and waits there for the dismissal or the quit;
    Dismissed runs on the message thread. The last popup's time is the form-query thread's alone;
    the dismissal is an event, which any thread may set. No lock.
*/
class HintPopup
{
public:
    HintPopup(Tesk::ProxyApp& frame, LanguagePair& pair, HomePage& home, Tesk::ThreadPool& pool);

    HintPopup(const HintPopup&) = delete;
    HintPopup& operator=(const HintPopup&) = delete;

    /** Shows the prepared tip when 15 minutes have passed since the last popup, returning once it
        is dismissed or quitting begins. */
    void Show();
    /** The popup's page was dismissed: an http(s) target is opened in the default browser, a kind
        name retires that kind's tip, and the popup's wait ends. */
    void Dismissed(const Tesk::String& target, const Tesk::String& hintKind);
    /** Ends the wait of a popup still shown, without a dismissal's work: the application's end.
        Any thread. */
    void EndWait();

private:
    Tesk::ProxyApp& frame;
    LanguagePair& pair;
    HomePage& homePage;
    Tesk::ThreadPool& threadPool;
    Tesk::PortableTime lastHintTime; // when the last popup ended; form-query thread only
    bool lastHintTimeSet = false;    // form-query thread only
    Tesk::Event popupEvent{true};    // set by a dismissal or EndWait
};
