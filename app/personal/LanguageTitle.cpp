#include "app/DovrelApp.h"

// Stand-ins until the first-run handlers are built.
Tesk::String DovrelApp::GetLanguageFromTitle(const Tesk::String&)
{
    return Tesk::String();
}
