#include "app/DovrelApp.h"
#include "core/config/AppConfig.h"
#include "shell/forms/WebFormHandler.h"
#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/JUCEMainAppWindow.h"
#include "speech/audio/NullAudioSink.h"
#include "tests/shell/support/DataFolder.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

const wchar_t* const storedVoice = L"Spain,Spanish (Spain)";

/** Stands in for the voice-choice handler to come: on "Test Choice" it speaks the sample of the
    posted language, as that handler will. */
class TestChoiceHandler : public WebFormHandler
{
public:
    TestChoiceHandler() : WebFormHandler(L"home.htm", L"voices.htm") {}

    ErrorInfo* Handle(const FieldMap& fields) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (std::uint64_t i = 0; i < fields.GetCount(); ++i)
                posted[fields.GetKey(i).ToStdString()] = fields.GetValue(i).ToStdString();
        }
        if (fields.Find(L"Decision") >= 0 && fields[L"Decision"] == L"Test Choice" &&
            fields.Find(L"language") >= 0)
            DovrelApp::GetApp()->GetVoiceManager().SpeakSample(fields[L"language"]);
        spoken = true;
        return nullptr;
    }

    std::mutex mutex;
    std::map<std::string, std::string> posted;
    std::atomic<bool> spoken{false};
};

class VoiceApp : public DovrelApp
{
public:
    explicit VoiceApp(Outcome& outcome) : steps(outcome) {}
    ~VoiceApp() override
    {
        if (worker.joinable())
            worker.join();
    }

    void PreInitialise() override
    {
        DovrelApp::PreInitialise();
        steps.Start();
    }

    bool CheckNavigation(const String& url) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            addresses.push_back(url.ToStdString());
        }
        return DovrelApp::CheckNavigation(url);
    }

    bool Visited(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::string& address : addresses)
            if (address.find(part) != std::string::npos)
                return true;
        return false;
    }

    bool IsWindowShowing() const
    {
        auto* toolkit = JUCEApp::GetInstance();
        return toolkit != nullptr && toolkit->GetMainWindow() != nullptr &&
               toolkit->GetMainWindow()->isShowing();
    }

    Steps steps;
    TestChoiceHandler handler;
    std::thread worker;
    std::atomic<bool> pageWritten{false};
    std::string voicePage; // the written voice page; set before pageWritten

private:
    std::mutex mutex;
    std::vector<std::string> addresses;
};

// The real application, native English, shows the Spanish voice page with the stored voice
// selected; the page's own form, sent with Test Choice, reaches the handler, and the sample is
// synthesised (into the recording sink: there is no sound device).
TEST(VoiceWindow, TheVoicePageShowsTheStoredVoiceAndTestChoiceSpeaksTheSample)
{
    ::setenv("VELNORA_AUDIO", "none", 1);
    NullAudioSink::ClearRecords();
    Outcome outcome;
    VoiceApp* app = nullptr; // deleted by the toolkit when the application ends
    std::string page;
    std::map<std::string, std::string> posted;

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new VoiceApp(outcome);
            app->steps.Then(
                "start-up, its first page and the window",
                [&] { return app->IsStarted() && app->IsWindowShowing() && app->Visited("/opening"); },
                [&]
                {
                    app->worker = std::thread(
                        [&]
                        {
                            app->SetNativeLanguage(L"English");
                            delete app->GetConfig()->SetValue(L"Application", L"SpanishVoice", storedVoice);
                            app->GetVoiceManager().ShowVoiceChoicePage(L"Spanish", L"English", 0, true);
                            app->voicePage = ReadBytes(app->GetCurrentPage().ToStdString());
                            app->pageWritten = true;
                        });
                });
            app->steps.Then(
                "the voice page in the browser", [&] { return app->pageWritten && app->Visited("/tmp"); },
                [&]
                {
                    // The shown page again, pressing its own Test Choice button once loaded.
                    std::string pressed = app->voicePage;
                    const std::string press =
                        "<script>window.onload = function () { "
                        "document.querySelector('input[value=\"Test Choice\"]').click(); };</script>\r\n";
                    pressed.insert(pressed.rfind("</body>"), press);
                    const std::string path = app->GetPageFolder().ToStdString() + "/pressed.htm";
                    WriteBytes(path, pressed);
                    app->DisplayTempPage(String(path.c_str()));
                });
            app->steps.Then(
                "the sample spoken", [&] { return app->handler.spoken.load(); },
                [&]
                {
                    page = app->voicePage;
                    std::lock_guard<std::mutex> lock(app->handler.mutex);
                    posted = app->handler.posted;
                });
            return app;
        });

    EXPECT_EQ(code, 0);
    ASSERT_TRUE(outcome.finished) << outcome.failure;

    // The page's own form: the stored voice selected, the language and the pressed button.
    EXPECT_EQ(posted["voices"], "Spain,Spanish (Spain)");
    EXPECT_EQ(posted["language"], "Spanish");
    EXPECT_EQ(posted["alternate"], "English");
    EXPECT_EQ(posted["Decision"], "Test Choice");
    EXPECT_NE(page.find("<option value=\"Spain,Spanish (Spain)\" selected>Spanish (Spain) (Spain)</option>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<option value=\"Mexico,Spanish (Latin America)\">"), std::string::npos) << page;

    const std::vector<UtteranceRecord> records = NullAudioSink::GetRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text.ToStdString(), "Hablo tu idioma.");
    EXPECT_EQ(records[0].volume, 100);
    EXPECT_EQ(records[0].identifier.ToStdString(), "roa/es");
}

} // namespace
