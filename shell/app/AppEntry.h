#pragma once

#include "core/text/String.h"

namespace Tesk
{
class ProxyAppInterface;
}

// What the concrete application provides to the toolkit shell. They are defined by the program
// (app/), not by the shell library, so that each program (and each window test) brings its own.

/** Makes the one application object and everything it owns; called once, on the message thread,
    by the toolkit application's start. The shell owns the result and disposes of it with DeleteApp. */
Tesk::ProxyAppInterface* CreateApplication();

/** The product name: the toolkit's application name, the window's title, the single-instance key. */
Tesk::String GetApplicationName();

Tesk::String GetApplicationVersion();
