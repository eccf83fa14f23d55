#pragma once

class CourseManager;
class Navigator;
class PhrasePlayer;

namespace Tesk
{
class ProxyApp;
}

/** The answer to a click on one of the four tab buttons: the click is recorded in the usage
    diary, refused while a continuous or timed play runs (Speak is then shown as current), and
    otherwise answered with its tab's page.

    Owned by the application, which forwards DovrelApp::TabSelected here; it holds nothing but the
    frame (the tabs and the message box), the navigator (the tabs' pages), the phrase player and the course
    controller. TabSelected runs on the message thread and decides the refusal there; everything
    else runs as a task of the form-query thread, which the application's end waits for before
    this object goes.
*/
class TabSelection
{
public:
    TabSelection(Tesk::ProxyApp& frame, Navigator& navigator, PhrasePlayer& player, CourseManager& course);

    TabSelection(const TabSelection&) = delete;
    TabSelection& operator=(const TabSelection&) = delete;

    /** A click on tab (1-based); any number but the four tabs' builds the home page. */
    void TabSelected(int tab);

private:
    Tesk::ProxyApp& frame;
    Navigator& navigator;
    PhrasePlayer& phrasePlayer;
    CourseManager& courseManager;
};
