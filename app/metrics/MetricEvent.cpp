#include "app/metrics/MetricEvent.h"

MetricEvent::MetricEvent(const Tesk::String& kindName) : kind(kindName) {}

MetricEvent::~MetricEvent() = default;

// Stand-in: there is no usage diary to append to yet.
void MetricEvent::Record() {}

LessonChangeMetric::LessonChangeMetric() : MetricEvent(L"LessonChange") {}

void MetricEvent::LoadHintExclusions() {}

void MetricEvent::StartHintTask() {}

void MetricEvent::ClearHint() {}
