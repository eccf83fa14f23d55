#include "app/DovrelApp.h"

// Placeholder bodies: the start page's loading follows.
void DovrelApp::LoadCourseAndVoices() {}

void DovrelApp::ApplyVoices() {}
