#include "app/DovrelApp.h"

// Stand-ins until the personal-details page is built.
Tesk::ErrorInfo* DovrelApp::MakePersonalDetailsPage(Tesk::String&, bool)
{
    return nullptr;
}

Tesk::ErrorInfo* DovrelApp::ShowPersonalDetailsPage(bool)
{
    return nullptr;
}
