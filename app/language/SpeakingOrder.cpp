#include "app/DovrelApp.h"

#include "app/metrics/MetricEvent.h"

// The order is compared with the previous one, not the current one: a phrase that sets its own
// order and is then restored must not count as a change each time it plays. Written without a
// lock: the form-query thread and the phrase player's pool thread are its only writers.
void DovrelApp::SetSpeakingOrder(int order)
{
    if (MetricEvent::TakeFirstCallFlag())
        previousSpeakingOrder = order; // the first order after the start only initialises
    else
    {
        if (previousSpeakingOrder.load() != order)
            SpeakingOrderMetric().Record();
        previousSpeakingOrder = speakingOrder.load();
    }
    speakingOrder = order;
}

void DovrelApp::RestoreSpeakingOrder()
{
    speakingOrder = previousSpeakingOrder.load();
}
