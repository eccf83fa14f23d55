#pragma once

#include "shell/app/AppMessage.h"
#include "shell/app/ProxyAppImpInterface.h"
#include "shell/app/ProxyAppInterface.h"

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Tesk::Testing
{

/** An application object for the shell's tests: every slot that the shell calls is recorded, the
    answers that matter (CanQuit, CheckNavigation) are set by the test, and posted messages are kept
    until the test delivers them. Posts are dropped once RequestQuit has been called, as the proxy
    application does. Posting is thread-safe; the rest is used on one thread. */
class RecordingApp : public ProxyAppInterface
{
public:
    RecordingApp() : ProxyAppInterface(L"VelnoraTest", L"VelnoraTestLanguages", String(), true) {}

    //==============================================================================
    // What the test sets

    ProxyAppImpInterface* imp = nullptr; // owned
    bool canQuit = true;
    std::function<bool(const String&)> navigationAnswer = [](const String&) { return true; };
    std::function<void(AppMessage*)> onMessage; // carries out a delivered message

    //==============================================================================
    // What the shell did

    std::vector<String> navigations;
    std::vector<int> tabsSelected;
    int suspensions = 0;
    int resumptions = 0;
    std::vector<std::thread::id> suspendThreads; // where each OnSuspended and OnResumed ran
    int resizes = 0;
    int quitRequests = 0;
    std::vector<std::pair<int, int>> menuChoices;

    ~RecordingApp() override
    {
        // Start-up calls this object's slots: it ends before any of them goes.
        EndStartUp();
        delete imp;
        std::lock_guard<std::mutex> lock(postLock);
        for (auto* message : posted)
            delete message;
    }

    /** Hands every posted message to onMessage, in posting order, and deletes it. */
    void DeliverPosted()
    {
        std::vector<AppMessage*> batch;
        {
            std::lock_guard<std::mutex> lock(postLock);
            batch.swap(posted);
        }
        for (auto* message : batch)
        {
            if (onMessage)
                onMessage(message);
            delete message;
        }
    }

    size_t PostedCount()
    {
        std::lock_guard<std::mutex> lock(postLock);
        return posted.size();
    }

    //==============================================================================
    void PreInitialise() override
    {
        if (imp != nullptr)
            imp->CreateMainWindow();
    }
    void Initialised(bool) override {}
    void HandleMessage(AppMessage* message) override
    {
        if (onMessage)
            onMessage(message);
    }
    void ClearTempPages() override {}
    void ShowCursor(bool) override {}
    int MessageBox(const String&) override { return 1; }
    int AskBox(const String&, bool) override { return 1; }
    bool CanQuit() override { return canQuit; }
    void PostMessage(AppMessage* message) override
    {
        std::lock_guard<std::mutex> lock(postLock);
        if (quitting)
        {
            delete message;
            return;
        }
        if (imp != nullptr)
            imp->PostMessage(message);
        else
            posted.push_back(message);
    }
    bool CheckPlatform() override { return false; }
    bool SkipTemplateCopy(const String&) override { return false; }
    ProxyAppImpInterface* GetImp() override { return imp; }
    bool IsFullScreen() override { return imp != nullptr && imp->IsFullScreen(); }
    bool GetShortWaits() override { return false; }
    void SetShortWaits() override {}
    void OnSuspended() override
    {
        ++suspensions;
        suspendThreads.push_back(std::this_thread::get_id());
    }
    void OnResumed() override
    {
        ++resumptions;
        suspendThreads.push_back(std::this_thread::get_id());
    }
    void RequestQuit() override
    {
        std::lock_guard<std::mutex> lock(postLock);
        quitting = true;
        ++quitRequests;
    }
    void WindowResized() override { ++resizes; }
    void HandoverToApp(const String&) override {}
    void GetWindowLimits(int* minWidth, int* maxWidth, int* minHeight, int* maxHeight) override
    {
        if (imp != nullptr)
            imp->GetWindowLimits(minWidth, maxWidth, minHeight, maxHeight);
    }
    void DisableTab(int tab) override
    {
        disabledTab = tab;
        if (imp != nullptr)
            imp->EnableTabs(tab);
    }
    int GetDisabledTab() override { return disabledTab; }
    void TabSelected(int tab) override { tabsSelected.push_back(tab); }
    void OnMenuItem(int itemId, int menuIndex) override { menuChoices.emplace_back(itemId, menuIndex); }
    bool CheckNavigation(const String& url) override
    {
        navigations.push_back(url);
        return navigationAnswer(url);
    }

private:
    std::mutex postLock;
    std::vector<AppMessage*> posted;
    bool quitting = false;
    int disabledTab = 0;
};

} // namespace Tesk::Testing
