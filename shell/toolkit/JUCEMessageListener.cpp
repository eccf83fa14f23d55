/*
 * Carries application messages through JUCE's queue to the application, with the wrapping as owner
 * until delivery.
 */
#include "shell/toolkit/JUCEMessageListener.h"

#include "shell/app/AppMessage.h"
#include "shell/app/ProxyAppInterface.h"
#include "shell/toolkit/JUCEApp.h"

namespace Tesk
{

JuceMessage::JuceMessage(AppMessage* appMessage) : message(appMessage) {}

JuceMessage::~JuceMessage()
{
    delete message;
}

AppMessage* JuceMessage::Take() const
{
    // Clearing the pointer keeps the destructor from deleting a message the caller now owns.
    AppMessage* taken = message;
    message = nullptr;
    return taken;
}

void JUCEMessageListener::handleMessage(const juce::Message& message)
{
    AppMessage* appMessage = static_cast<const JuceMessage&>(message).Take();
    auto* toolkitApp = JUCEApp::GetInstance();
    if (appMessage != nullptr && toolkitApp != nullptr && toolkitApp->GetApplication() != nullptr)
        toolkitApp->GetApplication()->HandleMessage(appMessage);
    // Deleted here whether or not it was delivered.
    delete appMessage;
}

} // namespace Tesk
