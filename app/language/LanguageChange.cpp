#include "app/DovrelApp.h"

// Placeholder bodies: the language change follows.
void DovrelApp::ChangeLanguages(const Tesk::String&, const Tesk::String&) {}

void DovrelApp::DisableHelpTab() {}

void DovrelApp::DisableAllTabs() {}
