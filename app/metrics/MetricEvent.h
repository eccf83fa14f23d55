#pragma once

#include "core/text/String.h"

/** A record of the usage diary: its kind ("LessonChange"), made at the moment of the action and
    recorded once.

    For now only the places that record exist: Record keeps nothing until the usage diary is
    built, so that the call sites need no change then. Any thread. */
class MetricEvent
{
public:
    explicit MetricEvent(const Tesk::String& kind);
    virtual ~MetricEvent();

    MetricEvent(const MetricEvent&) = delete;
    MetricEvent& operator=(const MetricEvent&) = delete;

    /** Appends the record to the usage diary; does nothing yet. */
    void Record();

    const Tesk::String& GetKind() const { return kind; }

    /** Reads the exclusions file and builds the kinds the hints try; once per run. */
    static void LoadHintExclusions();
    /** Starts preparing the next "Did you know" hint on the pool. */
    static void StartHintTask();
    /** Drops the prepared hint (its text and kind). */
    static void ClearHint();

private:
    Tesk::String kind;
};

/** The user moved to another module, topic or lesson. */
class LessonChangeMetric : public MetricEvent
{
public:
    LessonChangeMetric();
};
