#pragma once

// A small concrete application for the frame's tests: it records the slots that start-up calls
// into its user-interface side's call list (so that both sides' calls appear in one order), and
// plays the form dispatcher's part for the ask page.

#include "net/http/HttpClient.h"
#include "net/soap/SoapQueue.h"
#include "shell/app/ProxyApp.h"
#include "tests/shell/app/AppTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace AppTest
{

/** A client and a queue that report their deletion. */
struct CommsLog
{
    std::mutex mutex;
    std::vector<std::string> deleted;
    void Deleted(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        deleted.push_back(what);
    }
};

class LoggedClient : public Tesk::HttpClient
{
public:
    LoggedClient(CommsLog& logIn, const Tesk::String& name, const Tesk::String& hostName, bool useHttps)
        : Tesk::HttpClient(name, hostName, useHttps, 30, 15), log(logIn)
    {
    }
    ~LoggedClient() override { log.Deleted("client"); }

private:
    CommsLog& log;
};

class LoggedQueue : public Tesk::SoapQueue
{
public:
    explicit LoggedQueue(CommsLog& logIn) : log(logIn) {}
    ~LoggedQueue() override { log.Deleted(IsRunning() ? "running queue" : "queue"); }

private:
    CommsLog& log;
};

class TestApplication : public Tesk::ProxyApp
{
public:
    explicit TestApplication(RecordingImp* recording, const Tesk::String& host = Tesk::String())
        : Tesk::ProxyApp(L"Velnora", L"VelnoraLanguages", host, true, recording), imp(recording)
    {
    }

    // What start-up is to make; set before Initialise.
    bool makeClient = false;
    bool makeQueue = false;
    Tesk::SoapQueue* (*queueMaker)(CommsLog&) = nullptr; // replaces the plain logged queue
    CommsLog* comms = nullptr;                           // outlives the application: the base deletes them

    // The timer's answers.
    std::atomic<int> ticks{0};
    std::atomic<bool> keepTicking{true};

    /** Waits for Initialised; a failure naming it when the patience of a test runs out first. */
    ::testing::AssertionResult WaitForStartUp()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (initialised.wait_for(lock, Tesk::Testing::Patience(), [this] { return startUpEnded; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "waiting for the end of start-up: "
                                             << Tesk::Testing::GaveUpAfter(Tesk::Testing::Patience());
    }
    bool StartUpResult() const { return startUpResult; }
    std::thread::id StartUpThread() const { return startUpThread; }

    //==============================================================================
    void Initialised(bool ok) override
    {
        imp->Record(std::string("Initialised(") + (ok ? "1" : "0") + ")");
        std::lock_guard<std::mutex> lock(mutex);
        startUpResult = ok;
        startUpThread = std::this_thread::get_id();
        startUpEnded = true;
        initialised.notify_all();
    }
    void ClearTempPages() override { imp->Record("ClearTempPages"); }
    void AfterTempPagesCleared() override { imp->Record("AfterTempPagesCleared"); }
    void OnInitialising(const Tesk::String& name) override
    {
        imp->Record("OnInitialising(" + Narrow(name) + ")");
    }
    void CopyPageTemplates() override
    {
        imp->Record("CopyPageTemplates");
        Tesk::ProxyApp::CopyPageTemplates();
    }
    void OnInitialisationDone() override { imp->Record("OnInitialisationDone"); }
    Tesk::HttpClient* CreateHttpClient(const Tesk::String& name, const Tesk::String& hostName,
                                       bool https) override
    {
        imp->Record("CreateHttpClient(" + Narrow(name) + "," + Narrow(hostName) + "," + (https ? "1" : "0") +
                    ")");
        return makeClient ? new LoggedClient(*comms, name, hostName, https) : nullptr;
    }
    Tesk::SoapQueue* CreateSoapQueue() override
    {
        imp->Record("CreateSoapQueue");
        if (queueMaker != nullptr)
            return queueMaker(*comms);
        return makeQueue ? new LoggedQueue(*comms) : nullptr;
    }
    bool OnTimer() override
    {
        ++ticks;
        return keepTicking.load();
    }

    void HandleOtherMessage(Tesk::AppMessage* message) override
    {
        imp->Record("HandleOtherMessage(" + Narrow(message->name) + ")");
    }
    void OnPageDisplayed() override { imp->Record("OnPageDisplayed"); }

    /** The dispatcher's part for the ask page: the answer is yes unless the decision is "No". */
    bool CheckNavigation(const Tesk::String& url) override
    {
        const std::string address = Narrow(url);
        if (address.find("askbox_placeholder.htm") == std::string::npos ||
            address.find("src=askbox.htm") == std::string::npos)
            return true;
        const bool no = address.find("Decision=No") != std::string::npos;
        SetAskAnswer(no ? 0 : 1);
        return false;
    }

    Tesk::String GetPageHead(const Tesk::String& title) override
    {
        Tesk::String head(L"<head>");
        head << title << Tesk::CrLf;
        return head;
    }
    Tesk::String GetPageFoot() override { return Tesk::String(L"<foot>\r\n"); }

private:
    RecordingImp* imp; // owned by the proxy application
    std::mutex mutex;
    std::condition_variable initialised;
    bool startUpEnded = false;
    bool startUpResult = false;
    std::thread::id startUpThread;
};

/** Starts app and waits for its start-up thread to report; fails the test if it never does. */
inline bool StartAndWait(TestApplication& app)
{
    delete app.Initialise();
    const ::testing::AssertionResult ended = app.WaitForStartUp();
    EXPECT_TRUE(ended);
    return ended && app.StartUpResult();
}

} // namespace AppTest
