#pragma once

#include "shell/app/ProxyAppHost.h"

class DovrelApp;

/** The application's answers to what every host is asked (AppHost), written once for all its
    host glues: the two languages, the home and More pages and the product's web site come from
    the application, and a usage entry is recorded as the diary record of its kind; the frame's
    services (the configuration store, the folders, the pages, the tabs, the window, the end and
    the server link) are the application's as a proxy application (ProxyAppHost).

    Each host glue (HomeHostGlue, PlayerHostGlue, ...) derives from it beside its own interface;
    the application owns every glue and outlives it. It holds nothing but the application, so any
    thread that may call the part's host may call it. */
class AppHostGlue : public ProxyAppHost
{
public:
    explicit AppHostGlue(DovrelApp& application);

    Tesk::String GetNativeLanguage() override;
    Tesk::String GetLearningLanguage() override;
    void ShowHomePage() override;
    void ShowCustomisePage() override;
    /** A kind with no record of its own is logged and records nothing. */
    void RecordUsage(const Tesk::String& kind, const Tesk::String& value) override;
    Tesk::String GetProductWebSite() override;
    Tesk::String GetOwnServerFailureText() override;

protected:
    DovrelApp& app;
};
