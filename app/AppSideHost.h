#pragma once

#include "shell/app/ProxyAppHost.h"

class ConnectionFailure;
class LanguagePair;
class Navigator;

namespace Tesk
{
class ProxyApp;
}

/** The application's answers to what every host is asked (AppHost), written once for every class
    that serves a part below the application: the two languages come from the language pair, the home and More
   pages and the own server's failure from the application's side (AppSide), the product's web site is the one
   the pages' foot names, and a usage entry is recorded as the diary record of its kind; the frame's services
   (the configuration store, the folders, the pages, the tabs, the window, the end and the server link) are
   the frame's as a proxy application (ProxyAppHost).

    The host glues derive from it through AppHostGlue, the work classes that are a part's host
    (LevelChange, MorePages) directly. It holds nothing but the frame, the side and the pair, which the
    application is or owns and which outlive it, so any thread that may call the part's host may call it. */
class AppSideHost : public ProxyAppHost
{
public:
    AppSideHost(Tesk::ProxyApp& frame, LanguagePair& pair, Navigator& navigator,
                ConnectionFailure& connection);

    Tesk::String GetNativeLanguage() override;
    Tesk::String GetLearningLanguage() override;
    void ShowHomePage() override;
    void ShowCustomisePage() override;
    /** A kind with no record of its own is logged and records nothing. */
    void RecordUsage(const Tesk::String& kind, const Tesk::String& value) override;
    Tesk::String GetProductWebSite() override;
    Tesk::String GetOwnServerFailureText() override;

protected:
    Tesk::ProxyApp& frame;
    LanguagePair& pair;
    Navigator& navigator;
    ConnectionFailure& connectionFailure;
};
