#include "app/DovrelApp.h"

// Stand-in until the start-up task is built.
void DovrelApp::StartNormally() {}
