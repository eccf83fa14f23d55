#pragma once

#include <juce_events/juce_events.h>

namespace Tesk
{

class AppMessage;

/** The toolkit's wrapping of an application message on its way to the message thread.

    It holds the message until the listener takes it out for delivery; a message that is never
    delivered (the listener is gone, or the toolkit drops its queue at exit) is deleted with its
    wrapping, so nothing posted is ever leaked. */
class JuceMessage : public juce::Message
{
public:
    explicit JuceMessage(AppMessage* message);
    ~JuceMessage() override;

    /** Hands the message over to the caller; null once taken. */
    AppMessage* Take() const;

private:
    mutable AppMessage* message;
};

/** Receives the posted messages on the message thread and has the application carry them out.
    The toolkit application owns exactly one, made with the main window. */
class JUCEMessageListener : public juce::MessageListener
{
public:
    void handleMessage(const juce::Message& message) override;
};

} // namespace Tesk
