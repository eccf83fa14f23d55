/*
 * Serves the application's user-interface requests by looking up the toolkit application on each
 * call and forwarding to it. When there is none, most requests do nothing, while quitting falls
 * back to JUCE's own quit and a posted message is deleted. Message boxes and the default browser
 * are handled here directly, and a few queries return fixed answers. The constructor and
 * destructor maintain the single instance pointer that GetInstance returns.
 */
#include "shell/toolkit/JUCEProxyApp.h"

#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"
#include "shell/app/AppMessage.h"
#include "shell/app/ProxyAppInterface.h"
#include "shell/linux/DefaultBrowser.h"
#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/ToolkitText.h"

namespace Tesk
{

namespace
{

JUCEProxyApp* instance = nullptr;

} // namespace

ProxyAppImpInterface* MakeProxyAppImp(ProxyAppInterface* application)
{
    return new JUCEProxyApp(application);
}

JUCEProxyApp::JUCEProxyApp(ProxyAppInterface* app) : application(app)
{
    // The object made last becomes the instance.
    instance = this;
}

JUCEProxyApp::~JUCEProxyApp()
{
    // Cleared only if it still points here, so destroying an older object leaves a newer one
    // registered.
    if (instance == this)
        instance = nullptr;
}

JUCEProxyApp* JUCEProxyApp::GetInstance()
{
    return instance;
}

void JUCEProxyApp::CreateMainWindow()
{
    if (auto* toolkit = JUCEApp::GetInstance())
        toolkit->CreateMainWindow();
}

void JUCEProxyApp::RefreshTabTexts()
{
    if (auto* toolkit = JUCEApp::GetInstance())
        toolkit->RefreshTabTexts();
}

bool JUCEProxyApp::CheckPlatform()
{
    return false;
}

void JUCEProxyApp::GetBrowserSize(unsigned* width, unsigned* height)
{
    // Without a toolkit application the outputs are left untouched, so callers should initialise
    // them. GetWindowSize and GetWindowLimits behave the same way.
    if (auto* toolkit = JUCEApp::GetInstance())
        toolkit->GetBrowserSize(width, height);
}

void JUCEProxyApp::ReloadBrowser()
{
    if (auto* toolkit = JUCEApp::GetInstance())
        toolkit->ReloadBrowser();
}

String JUCEProxyApp::GetEmptyString()
{
    return String();
}

int JUCEProxyApp::QueryPlatformFlag()
{
    return 0;
}

void JUCEProxyApp::PostMessage(AppMessage* message)
{
    // The caller gives up the message in either case: it is passed to the toolkit application, or
    // deleted here when there is none.
    if (auto* toolkit = JUCEApp::GetInstance())
        toolkit->PostMessage(message);
    else
        delete message;
}

void JUCEProxyApp::DisplayUrl(const String& url)
{
    if (auto* toolkit = JUCEApp::GetInstance())
        toolkit->DisplayUrl(url);
}

void JUCEProxyApp::DisplayTempPage(const String& path)
{
    if (auto* toolkit = JUCEApp::GetInstance())
        toolkit->DisplayTempPage(path);
}

void JUCEProxyApp::DisplayLocalPage(const String& page)
{
    if (auto* toolkit = JUCEApp::GetInstance())
        toolkit->DisplayLocalPage(page);
}

String JUCEProxyApp::ChooseFile(const String&, String&, const String&)
{
    // A file dialog that answers synchronously needs a modal loop, which this build does not
    // permit; nothing asks for one.
    return String();
}

void JUCEProxyApp::InfoBox(const String& text)
{
    // Returns at once, without waiting for the user to dismiss the box.
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::InfoIcon,
                                           ToJuceString(application->GetAppName()), ToJuceString(text));
}

void JUCEProxyApp::InfoBoxThenQuit(const String& text)
{
    const juce::String message = ToJuceString(text);
    auto* box = new juce::AlertWindow(ToJuceString(application->GetAppName()), message,
                                      juce::MessageBoxIconType::WarningIcon);
    // Return and Escape both press the only button, so the keyboard can always dismiss the box and
    // reach the quit below.
    box->addButton("OK", 0, juce::KeyPress(juce::KeyPress::returnKey),
                   juce::KeyPress(juce::KeyPress::escapeKey));
    // What a screen reader reads out besides the title: the box's whole point.
    box->setDescription(message);
    // This returns at once, and the program ends only when the callback runs on dismissal. The
    // callback captures nothing, so it does not depend on this object. The last argument, true,
    // has JUCE delete the box once dismissed, which is why it is never deleted here.
    box->enterModalState(true,
                         juce::ModalCallbackFunction::create(
                             // The box may outlive this object, not the toolkit.
                             [](int)
                             {
                                 if (auto* toolkit = JUCEApp::GetInstance())
                                     toolkit->EndMessageLoop();
                                 else
                                     juce::JUCEApplicationBase::quit();
                             }),
                         true);
}

void JUCEProxyApp::Quit()
{
    if (auto* toolkit = JUCEApp::GetInstance())
        toolkit->EndMessageLoop();
    else
        juce::JUCEApplicationBase::quit();
}

void JUCEProxyApp::ShowWaitCursor(bool wait)
{
    if (wait)
        juce::MouseCursor::showWaitCursor();
    else
        juce::MouseCursor::hideWaitCursor();
}

void JUCEProxyApp::SetWindowSize(unsigned width, unsigned height)
{
    if (auto* toolkit = JUCEApp::GetInstance())
        toolkit->SetWindowSize(width, height);
}

void JUCEProxyApp::GetWindowSize(unsigned* width, unsigned* height)
{
    if (auto* toolkit = JUCEApp::GetInstance())
        toolkit->GetWindowSize(width, height);
}

void JUCEProxyApp::SetWindowLimits(int minWidth, int maxWidth, int minHeight, int maxHeight)
{
    if (auto* toolkit = JUCEApp::GetInstance())
        toolkit->SetWindowLimits(minWidth, maxWidth, minHeight, maxHeight);
}

void JUCEProxyApp::GetWindowLimits(int* minWidth, int* maxWidth, int* minHeight, int* maxHeight)
{
    if (auto* toolkit = JUCEApp::GetInstance())
        toolkit->GetWindowLimits(minWidth, maxWidth, minHeight, maxHeight);
}

void JUCEProxyApp::Relayout()
{
    if (auto* toolkit = JUCEApp::GetInstance())
        toolkit->Relayout();
}

bool JUCEProxyApp::IsFullScreen()
{
    // The main window reads this in its constructor, so with this class behind the application it
    // takes the windowed path, with a title bar and resizing.
    return false;
}

int JUCEProxyApp::Slot23Query()
{
    return 0;
}

bool JUCEProxyApp::SkipTemplateCopy(const String&)
{
    return false;
}

void JUCEProxyApp::OpenInDefaultBrowser(const String& url)
{
    // The launch result goes to the log only; the caller gets no word of a failure.
    ErrorInfo* error = LaunchDefaultBrowser(url);
    LogError(error);
}

void JUCEProxyApp::EnableTabs(int tab)
{
    if (auto* toolkit = JUCEApp::GetInstance())
        toolkit->EnableTabs(tab);
}

} // namespace Tesk
