#pragma once

#include "core/containers/Map.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"

class AppSide;
class ContentManager;
class PhrasePlayer;
class PurchaseManager;

namespace Tesk
{
class ProxyApp;
}

/** The home page of the current pair, and what goes into it: the level's name, the two languages
    named as the user reads them (cached until the languages change), and the page metrics its
    topic boxes wrap to, which the play and hint pages wrap to as well.

    Owned by the application, which forwards its home-page members here (ShowHomePage,
    GetLevelName, the local language names, the page metrics); it holds the frame (the pages, the
    configuration store and the tabs), the application's side (the languages and their local
    names), the catalogue, the content manager, the phrase player, the translation table, the
    cached names and the metrics.

    Threads and locks: Show runs on the message thread, the form-query thread and pool threads;
    every member may be called on any thread. "localNameSection" guards the cached names; the
    languages are read before it is taken, so that their own lock is never taken inside it. The
    application lock, which the owner hands in, guards the browser width and the character width,
    written by the home page's script (the form-query thread) and by a settled resize (a pool
    thread); it is never held while waiting for the message thread.
*/
class HomePage
{
public:
    HomePage(Tesk::ProxyApp& frame, AppSide& side, PurchaseManager& catalogue, ContentManager& content,
             PhrasePlayer& player, const Tesk::Map<Tesk::String, Tesk::String>& translations,
             Tesk::CritSection& appSection);

    HomePage(const HomePage&) = delete;
    HomePage& operator=(const HomePage&) = delete;

    /** Builds and shows the home page, as DovrelApp::ShowHomePage describes it. Never throws. */
    void Show();
    /** The translated name of a grade: 1 "Beginners", 2 "Intermediate", any other "Advanced". */
    Tesk::String GetLevelName(int grade);

    /** The learning language named in the native language, and the native language named in
        itself; cached until ClearLocalNames. A name that cannot be made is logged and empty. */
    Tesk::String GetLocalLearningLanguage();
    Tesk::String GetLocalNativeLanguage();
    void ClearLocalNames();

    /** The characters that fit one line of the browser: (width - 100) * 0.9 / character width. */
    int GetCharsPerLine();
    /** Keeps the browser width and the average character width (pixels). */
    void SetPageMetrics(int browserWidth, double charWidth);
    /** Keeps the browser width alone (pixels): the browser's size after a resize. */
    void SetBrowserWidth(int browserWidth);
    int GetBrowserWidth();

private:
    Tesk::ProxyApp& frame;
    AppSide& side;
    PurchaseManager& purchaseManager;
    ContentManager& contentManager;
    PhrasePlayer& phrasePlayer;
    const Tesk::Map<Tesk::String, Tesk::String>& translations; // translated texts by English text
    Tesk::CritSection localNameSection{"localNameSection"};
    Tesk::String localLearningName GUARDED_BY(localNameSection);
    Tesk::String localNativeName GUARDED_BY(localNameSection);
    Tesk::CritSection& appSection;
    int browserWidth GUARDED_BY(appSection) = 400;  // pixels
    double charWidth GUARDED_BY(appSection) = 10.0; // pixels
};
