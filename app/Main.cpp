// The program's entry. JUCE runs the embedded browser in a child process started from this same
// executable with an argument of its own, so the command line goes to JUCE untouched.

#include "shell/linux/BrowserChild.h"
#include "shell/linux/InterruptSignals.h"
#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/PageLoadSignal.h"

namespace
{

juce::JUCEApplicationBase* MakeToolkitApplication()
{
    return new Tesk::JUCEApp();
}

} // namespace

int main(int argc, char* argv[])
{
    if (Tesk::IsBrowserChild(argc, argv))
        Tesk::RunBrowserChild(argc, argv);

    // From the first moment: an interrupt or termination request that comes while the toolkit
    // starts is kept, and ends the program in order once its loop runs.
    Tesk::WatchInterrupts();
    // Those who start the program to watch it (the install test, the launch benchmark) ask for
    // the page-loaded signal through the environment.
    Tesk::InstallPageLoadSignal();

    juce::JUCEApplicationBase::createInstance = &MakeToolkitApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
