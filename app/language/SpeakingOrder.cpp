#include "app/language/SpeakingOrder.h"

#include "app/metrics/MetricEvent.h"

// The order is compared with the previous one, not the current one: a phrase that sets its own
// order and is then restored must not count as a change each time it plays. Written without a
// lock: the form-query thread and the phrase player's pool thread are its only writers.
void SpeakingOrder::Set(int newOrder)
{
    if (MetricEvent::TakeFirstCallFlag())
        previousOrder = newOrder; // the first order after the start only initialises
    else
    {
        if (previousOrder.load() != newOrder)
            SpeakingOrderMetric().Record();
        previousOrder = order.load();
    }
    order = newOrder;
}

void SpeakingOrder::Restore()
{
    order = previousOrder.load();
}
