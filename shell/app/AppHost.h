#pragma once

#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

namespace Tesk
{
class AppConfig;
class SoapQueue;
} // namespace Tesk

/** What nearly every part below the application asks of it, declared once: the two course
    languages, the home and More pages, the usage diary and the product's web site; and the
    application frame's own services: its configuration store and folders, its pages and tabs,
    its window, its end and its server link. Each host interface of a part (CourseHost,
    PlayerHost, VoiceHost, ...) derives from it virtually, so that a class that implements
    several of them, or one of them beside a shared base, has one of each member.

    The frame's services are those of the proxy application, and ProxyAppHost carries them out
    over one, once for every host that derives from it (the application's host glues, through
    their shared base; a test's stand-in, on the test's application). A part asks its host for
    them rather than the global application object, so that it works with whichever application
    it is given.

    The defaults are those of a host without that side (a test's stand-in for a part that never
    asks): no language known yet, no page shown, nothing recorded, no web site; no store, no
    folder, nothing written, shown or sent. The application's glues answer every member. Each part
    states the threads it calls these on; the frame's services may be called on any thread. */
class AppHost
{
public:
    virtual ~AppHost() = default;

    /** The English names of the user's native language and of the language being learnt
        ("English", "Spanish"); empty until the user has chosen them. */
    virtual Tesk::String GetNativeLanguage() { return {}; }
    virtual Tesk::String GetLearningLanguage() { return {}; }

    /** Builds and shows the home page. */
    virtual void ShowHomePage() {}
    /** The "More" page. */
    virtual void ShowCustomisePage() {}

    /** Records one usage-diary entry of kind ("ButtonPress", "LessonChange", "VoiceChange",
        "GetHelp", "Play", ...) with its value (a button's English text, a decimal number, or
        empty). */
    virtual void RecordUsage(const Tesk::String& /*kind*/, const Tesk::String& /*value*/) {}

    /** The product's web site, as the foot of the pages and the update messages name it, with or
        without its scheme. */
    virtual Tesk::String GetProductWebSite() { return {}; }

    //==============================================================================
    // The application frame's services

    /** The configuration store; null when there is none (before start-up has made it). It
        belongs to the application and lives until the application ends. */
    virtual Tesk::AppConfig* GetConfigStore() { return nullptr; }
    /** The folder every page shown lives in, the templates among them; empty when unknown. */
    virtual Tesk::String GetPageFolderPath() { return {}; }
    /** The data folder, where the catalogue files and the list files are kept; empty when unknown. */
    virtual Tesk::String GetDataFolderPath() { return {}; }
    /** Replaces the small line list name of the data folder with lines (see
        Tesk::BasicApplication::WriteListFile); the file layer's error, or null. */
    [[nodiscard]] virtual Tesk::ErrorInfo* StoreList(const Tesk::String& /*name*/,
                                                     Tesk::VArray<Tesk::String, Tesk::String> /*lines*/)
    {
        return nullptr;
    }

    /** Shows page, a bare file name of the page folder, and makes it the current page; any other
        name is logged and shows nothing. */
    virtual void ShowLocalPage(const Tesk::String& /*page*/) {}
    /** Writes text as the next temporary page of baseName in the page folder and returns its
        path; empty when the name was refused (logged, nothing written). A write error is logged
        and the path returned all the same. */
    virtual Tesk::String WriteNewTempPage(const Tesk::String& /*text*/, const Tesk::String& /*baseName*/)
    {
        return {};
    }
    /** Shows the page file at path. */
    virtual void ShowTempPage(const Tesk::String& /*path*/) {}
    /** Disables tab (1 Speak, 2 Help, 3 Course, 4 More) and enables the other three; 0 disables
        all four. */
    virtual void SetDisabledTab(int /*tab*/) {}

    /** Whether the main window fills the screen. */
    virtual bool IsWindowFullScreen() { return false; }
    /** Whether the pauses between phrases are to be short (a setting of the window side for
        test runs). */
    virtual bool WantsShortWaits() { return false; }
    /** Opens address in the user's web browser; an address of the product's site opens the page
        shipped with the program. */
    virtual void HandOverToBrowser(const Tesk::String& /*address*/) {}
    /** Ends the application on its message thread; dropped when it is already ending. */
    virtual void QuitApplication() {}

    /** The queue of requests to the content server; null without a server link. */
    virtual Tesk::SoapQueue* GetRequestQueue() { return nullptr; }
    /** When the program's own content server could not be started, the message (in the user's
        language) that a request which found no server gives in place of advice about the
        connection; empty when that is not why. */
    virtual Tesk::String GetOwnServerFailureText() { return {}; }
    /** The database mode every request to the server names; empty without a server client. */
    virtual Tesk::String GetDatabaseName() { return {}; }
};
