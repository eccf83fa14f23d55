#pragma once

#include "app/AppSideHost.h"

class DovrelApp;

/** The shared base of the application's host glues (HomeHostGlue, PlayerHostGlue, ...): the
    answers every host gives (AppSideHost), and the application itself, whose members the glues
    call. Each glue derives from it beside its own interface; the application owns every glue and
    outlives it. It holds nothing but the application, so any thread that may call the part's host
    may call it. */
class AppHostGlue : public AppSideHost
{
public:
    explicit AppHostGlue(DovrelApp& application);

protected:
    DovrelApp& app;
};
