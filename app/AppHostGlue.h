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
    that serves a part below the application: the two languages are the language pair's, the home
    and More pages the navigator's, the own server's failure the connection failure's; the
    product's web site is the one the pages' foot names (ProductSite), and a usage entry is
    recorded as the diary record of its kind. The frame's services (the configuration store, the
    folders, the pages, the tabs, the window, the end and the server link) are the frame's as a
    proxy application (ProxyAppHost).

    The host glues (HomeHostGlue, PlayerHostGlue, ...) derive from it beside their own interface,
    and so do the work classes that are a part's host (LevelChange, MorePages); each is handed,
    besides these, the objects its own interface asks for, and none the application itself.

    Ownership: it holds nothing but the four references of Parts, to objects the application owns
    and that outlive every host, so any thread that may call the part's host may call it. */
class AppHostGlue : public ProxyAppHost
{
public:
    /** What every host is handed; the application keeps one and hands it to each. */
    struct Parts
    {
        Tesk::ProxyApp& frame;
        LanguagePair& pair;
        Navigator& navigator;
        ConnectionFailure& connectionFailure;
    };

    explicit AppHostGlue(const Parts& parts);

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
