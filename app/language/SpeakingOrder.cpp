#include "app/DovrelApp.h"

// Placeholder bodies: the speaking order follows.
void DovrelApp::SetSpeakingOrder(int order)
{
    speakingOrder = order;
}

void DovrelApp::RestoreSpeakingOrder() {}
