#include "shell/toolkit/PageLoadSignal.h"

#include "shell/toolkit/JUCEBrowsingChild.h"

namespace Tesk
{

void InstallPageLoadSignal()
{
    // Installed by the program's entry (and the window tests' own) before the toolkit starts.
    JUCERedirectingBrowser::SetFinishedLoadListener([](const juce::String& url)
                                                    { AppendPageLoadSignal(url.toStdString()); });
}

} // namespace Tesk
