// The program's answers to the shell: its application object, name and version. Kept out of the
// application object's own code so that a test program can run that object under another name.

#include "shell/app/AppEntry.h"

#include "app/DovrelApp.h"

Tesk::ProxyAppInterface* CreateApplication()
{
    return new DovrelApp();
}

Tesk::String GetApplicationName()
{
    return L"Velnora";
}

Tesk::String GetApplicationVersion()
{
    return L"1.0";
}
