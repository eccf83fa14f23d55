#pragma once

#include "core/containers/Map.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"

class ContentManager;
class LanguagePair;
class PhrasePlayer;
class PurchaseManager;

namespace Tesk
{
class ProxyApp;
}

/** The home page of the current pair, and what goes into it: the level's name, the two languages
    named as the user reads them, and the page metrics its topic boxes wrap to, which the play and
    hint pages wrap to as well.

    Owned by the application, which forwards its home-page members here (GetLevelName, the page
    metrics) and shows it through its navigator (AppNavigator); it holds the frame (the pages, the
   configuration store and the tabs), the language pair (the languages as the user reads them), the catalogue,
   the content manager, the phrase player, the translation table and the metrics.

    Threads and locks: Show runs on the message thread, the form-query thread and pool threads;
    every member may be called on any thread. Its own lock, "pageMetricsSection", guards the
   browser width and the character width, written by the home page's script (the form-query thread) and by a
   settled resize (a pool thread); it is never held while waiting for the message thread.
*/
class HomePage
{
public:
    HomePage(Tesk::ProxyApp& frame, LanguagePair& pair, PurchaseManager& catalogue, ContentManager& content,
             PhrasePlayer& player, const Tesk::Map<Tesk::String, Tesk::String>& translations);

    HomePage(const HomePage&) = delete;
    HomePage& operator=(const HomePage&) = delete;

    /** Builds the home page of the current pair, module and topic selection, translated into the
        native language, and shows it (or the play page again when help was asked for during
        play). Never throws: a pair or module the catalogue lacks gives the page without module
        options and topic boxes, and a logged error. Any thread but the message thread's waits. */
    void Show();
    /** The translated name of a grade: 1 "Beginners", 2 "Intermediate", any other "Advanced". */
    Tesk::String GetLevelName(int grade);

    /** The characters that fit one line of the browser: (width - 100) * 0.9 / character width. */
    int GetCharsPerLine();
    /** Keeps the browser width and the average character width (pixels). */
    void SetPageMetrics(int browserWidth, double charWidth);
    /** Keeps the browser width alone (pixels): the browser's size after a resize. */
    void SetBrowserWidth(int browserWidth);
    int GetBrowserWidth();

private:
    Tesk::ProxyApp& frame;
    LanguagePair& pair;
    PurchaseManager& purchaseManager;
    ContentManager& contentManager;
    PhrasePlayer& phrasePlayer;
    const Tesk::Map<Tesk::String, Tesk::String>& translations; // translated texts by English text
    Tesk::CritSection pageMetricsSection{"pageMetricsSection"};
    int browserWidth GUARDED_BY(pageMetricsSection) = 400;  // pixels
    double charWidth GUARDED_BY(pageMetricsSection) = 10.0; // pixels
};
