#pragma once

// What the form tests share: a user-interface side that records every page the application has
// displayed, a small application that records the dispatcher's calls into it, a handler that
// records its submissions, a scratch data folder of the process's own, and raw file helpers that
// do not go through the classes under test.

#include "core/containers/Map.h"
#include "core/text/String.h"
#include "core/threads/Event.h"
#include "core/threads/Thread.h"
#include "core/util/WellKnownFolders.h"
#include "shell/app/AppMessage.h"
#include "shell/app/ProxyApp.h"
#include "shell/app/ProxyAppImpInterface.h"
#include "shell/forms/WebFormHandler.h"
#include "tests/shell/support/DataFolder.h"
#include "tests/shell/support/QuietUserInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace FormTest
{

using Tesk::Testing::DataFolder;
using Tesk::Testing::Eventually;
using Tesk::Testing::InPages;
using Tesk::Testing::Narrow;
using Tesk::Testing::ReadBytes;
using Tesk::Testing::ReadLog;
using Tesk::Testing::WriteBytes;

inline Tesk::String Widen(const std::string& text)
{
    return Tesk::String(text.c_str());
}

//==============================================================================
/** The user-interface side of a headless application. Messages are carried out at once on the
    posting thread, as far as the tests need them: a page to display is recorded by its path. */
class RecordingImp : public Tesk::Testing::QuietUserInterface
{
public:
    std::vector<std::string> Displayed()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return displayed;
    }

    size_t DisplayedCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return displayed.size();
    }

    std::string LastDisplayed()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return displayed.empty() ? std::string() : displayed.back();
    }

    /** Waits until more than count pages were displayed; the newest, or empty (and a failure of
        the test) when the patience of a test runs out first. */
    std::string WaitForDisplayAfter(size_t count)
    {
        EXPECT_TRUE(Eventually([&] { return DisplayedCount() > count; },
                               "page " + std::to_string(count + 1) + " to be displayed"));
        return LastDisplayed();
    }

    void PostMessage(Tesk::AppMessage* message) override
    {
        if (typeid(*message) == typeid(Tesk::DisplayTempPageMessage))
            Record(Narrow(static_cast<Tesk::DisplayTempPageMessage*>(message)->path));
        else if (typeid(*message) == typeid(Tesk::DisplayLocalPageMessage))
            Record("local:" + Narrow(static_cast<Tesk::DisplayLocalPageMessage*>(message)->page));
        delete message;
    }

private:
    void Record(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex);
        displayed.push_back(path);
    }

    std::mutex mutex;
    std::vector<std::string> displayed;
};

/** A fixture file of tests/data/shell/forms. */
inline std::string Fixture(const std::string& name)
{
    return ReadBytes(std::string(VELNORA_TEST_DATA) + "/shell/forms/" + name);
}

inline void ClearLog()
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(DataFolder() + "/ErrLogs", ignored))
        std::filesystem::remove(entry.path(), ignored);
}

inline void ClearPageFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(DataFolder() + "/Local Web", ignored);
    std::filesystem::create_directories(DataFolder() + "/Local Web", ignored);
}

//==============================================================================
/** A proxy application for the dispatcher's tests: it records the popup dismissals and builds
    short page heads and feet. */
class TestApplication : public Tesk::ProxyApp
{
public:
    explicit TestApplication(RecordingImp* recording)
        : Tesk::ProxyApp(L"Velnora", L"VelnoraLanguages", Tesk::String(), true, recording)
    {
    }

    void Initialised(bool) override {}
    void ClearTempPages() override {}
    bool CheckNavigation(const Tesk::String& url) override { return Tesk::WebFormHandler::CheckUrl(url); }
    Tesk::String GetPageHead(const Tesk::String& title) override
    {
        Tesk::String head(L"<head>");
        head << title << Tesk::CrLf;
        return head;
    }
    Tesk::String GetPageFoot() override { return Tesk::String(L"<foot>\r\n"); }
    void PopupDismissed(const Tesk::String& target, const Tesk::String& hintKind) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        popups.push_back(Narrow(target) + "|" + Narrow(hintKind));
    }

    std::vector<std::string> Popups()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return popups;
    }

private:
    std::mutex mutex;
    std::vector<std::string> popups;
};

//==============================================================================
/** One submission as a handler saw it. */
struct Submission
{
    std::map<std::string, std::string> fields;
    std::thread::id thread;
};

inline std::map<std::string, std::string> ToStd(const Tesk::WebFormHandler::FieldMap& fields)
{
    std::map<std::string, std::string> copy;
    for (std::uint64_t i = 0; i < fields.GetCount(); ++i)
        copy[Narrow(fields.GetKey(i))] = Narrow(fields.GetValue(i));
    return copy;
}

/** A handler that records what reaches it. What it does is set before the submission: an error
    text to return, a throw, a validation message, a gate to wait at. */
class RecordingHandler : public Tesk::WebFormHandler
{
public:
    RecordingHandler(const wchar_t* target, const wchar_t* source) : Tesk::WebFormHandler(target, source) {}

    std::string errorText;                         // returned by Handle when not empty
    bool throwInHandle = false;                    // a keyed lookup of a missing field
    std::map<std::string, std::string> validation; // field -> message added by Validate
    std::function<void()> during;                  // called inside Handle, before recording

    void Validate(const FieldMap& fields, FieldMap& messages) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++validated;
        }
        (void)fields;
        for (const auto& [field, message] : validation)
            messages.Add(Widen(field), Widen(message));
    }

    Tesk::ErrorInfo* Handle(const FieldMap& fields) override
    {
        if (during)
            during();
        const bool throws = throwInHandle;
        Tesk::ErrorInfo* result = errorText.empty() ? nullptr : Tesk::MakeErrorInfo(Widen(errorText));
        // The last use of this object: a test may end as soon as it sees the submission.
        record(fields);
        if (throws)
        {
            delete result;
            (void)fields[L"no such field"]; // throws the keyed map's error
        }
        return result;
    }

    std::vector<Submission> Handled()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return handled;
    }

    size_t HandledCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return handled.size();
    }

    int ValidatedCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return validated;
    }

    ::testing::AssertionResult WaitForHandled(size_t count)
    {
        return Eventually([&] { return HandledCount() >= count; },
                          std::to_string(count) + " pages to be handled");
    }

    /** The checks map, for tests of the checks. */
    using Tesk::WebFormHandler::checks;

private:
    void record(const FieldMap& fields)
    {
        std::lock_guard<std::mutex> lock(mutex);
        handled.push_back({ToStd(fields), std::this_thread::get_id()});
    }

    std::mutex mutex;
    std::vector<Submission> handled;
    int validated = 0;
};

/** A handler of the personal-details kind: one required text field. */
class RequiredNameHandler : public RecordingHandler
{
public:
    RequiredNameHandler(const wchar_t* target, const wchar_t* source) : RecordingHandler(target, source) {}
    EmptyCheck nameCheck{this, L"Name"};
};

//==============================================================================
/** An application started far enough for pages: folders, configuration and the log of the scratch
    data folder, an empty page folder, and our own page shown in the browser. */
class FormFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataFolder();
        imp = new RecordingImp();
        app = std::make_unique<TestApplication>(imp);
        ASSERT_TRUE(app->DoInitialise());
        ClearPageFolder();
        ClearLog();
        Tesk::WebFormHandler::SetCurrentPage(Tesk::String());
        // Whatever an earlier test of this process left in the browser, one of our pages is shown.
        Tesk::WebFormHandler::CheckUrl(L"file:///start/home.htm");
    }

    void TearDown() override
    {
        Tesk::WebFormHandler::EndDeferral();
        app.reset();
    }

    /** Writes a page of the page folder and makes it the current page; returns its path. */
    std::string MakeCurrentPage(const std::string& name, const std::string& bytes)
    {
        const std::string path = InPages(name);
        WriteBytes(path, bytes);
        Tesk::WebFormHandler::SetCurrentPage(Widen(path));
        return path;
    }

    RecordingImp* imp = nullptr; // owned by the application
    std::unique_ptr<TestApplication> app;
};

/** The same for the tests of the submission queue, which hold a handler or task at a gate to see
    what queues behind it. */
class QueueFixture : public FormFixture
{
protected:
    /** A gate that a handler or task waits at until the test opens it. */
    struct Gate
    {
        Tesk::Event open{true};
        Tesk::Event reached{true};
        void Wait()
        {
            reached.Set();
            Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
            events.Append(&open);
            Tesk::WaitForEvents(events, static_cast<int>(Tesk::Testing::PatienceMilliseconds()));
        }
        bool WaitUntilReached()
        {
            Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
            events.Append(&reached);
            return Tesk::WaitForEvents(events, static_cast<int>(Tesk::Testing::PatienceMilliseconds())) == 0;
        }
    };
};

} // namespace FormTest
