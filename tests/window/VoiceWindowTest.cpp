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
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace VoiceWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

const wchar_t* const storedVoice = L"Spain,Spanish (Spain)";

const wchar_t* const newVoice = L"Mexico,Spanish (Latin America)";

/** Text of an address part: "%XX" a byte, and "+" a blank in a query. */
std::string Decode(const std::string& text, bool query)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (query && text[i] == '+')
            out += ' ';
        else if (text[i] == '%' && i + 2 < text.size())
        {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            out += text[i];
    return out;
}

/** The fields of a form sent by GET; empty without a query. */
std::map<std::string, std::string> QueryFields(const std::string& address)
{
    std::map<std::string, std::string> fields;
    const size_t query = address.find('?');
    if (query == std::string::npos)
        return fields;
    auto decode = [](const std::string& text) { return Decode(text, true); };
    std::stringstream pairs(address.substr(query + 1));
    std::string pair;
    while (std::getline(pairs, pair, '&'))
    {
        const size_t equals = pair.find('=');
        if (equals != std::string::npos)
            fields[decode(pair.substr(0, equals))] = decode(pair.substr(equals + 1));
    }
    return fields;
}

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

    /** The addresses the browser was sent to, from the index on. */
    std::vector<std::string> AddressesFrom(size_t first)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return first < addresses.size() ? std::vector<std::string>(addresses.begin() + first, addresses.end())
                                        : std::vector<std::string>();
    }
    size_t AddressCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return addresses.size();
    }

    Steps steps;
    std::thread worker;
    std::atomic<bool> pageWritten{false};
    std::string voicePage; // the written voice page; set before pageWritten

private:
    std::mutex mutex;
    std::vector<std::string> addresses;
};

/** The page file of a temporary page's address; empty for any other address. */
std::string TempPageFile(const std::string& address)
{
    const std::string prefix = "file://";
    if (address.compare(0, prefix.size(), prefix) != 0 || address.find("/tmp") == std::string::npos)
        return std::string();
    return ReadBytes(Decode(address.substr(prefix.size()), false));
}

// The real application, native English, shows the Spanish voice page with the stored voice
// selected. Another voice is chosen in the page's list and Test Choice pressed: the page's own form
// reaches the application's voice choice handler, which stores the voice, speaks the sample with
// it (into the recording sink: there is no sound device) and shows the page again with the new
// voice selected.
TEST(VoiceWindow, TestChoiceStoresTheNewVoiceSpeaksTheSampleAndShowsItSelected)
{
    ::setenv("VELNORA_AUDIO", "none", 1);
    NullAudioSink::ClearRecords();
    Outcome outcome;
    VoiceApp* app = nullptr; // deleted by the toolkit when the application ends
    std::string page;
    std::string pageAfter;
    std::string storedAfter;
    std::map<std::string, std::string> posted;
    size_t pressedAt = 0;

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
                            app->GetLanguagePair().SetNativeLanguage(L"English");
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
                    // The shown page again, choosing the other voice and pressing its own Test
                    // Choice button once loaded.
                    std::string pressed = app->voicePage;
                    const std::string press =
                        "<script>window.onload = function () { "
                        "document.querySelector('select[name=\"voices\"]').value = '" +
                        String(newVoice).ToStdString() +
                        "'; document.querySelector('input[value=\"Test Choice\"]').click(); };</script>\r\n";
                    pressed.insert(pressed.rfind("</body>"), press);
                    const std::string path = app->GetPageFolder().ToStdString() + "/pressed.htm";
                    WriteBytes(path, pressed);
                    pressedAt = app->AddressCount();
                    app->DisplayTempPage(String(path.c_str()));
                });
            app->steps.Then(
                "the sample spoken and the voice page shown again with the new voice",
                [&]
                {
                    if (NullAudioSink::GetRecords().empty())
                        return false;
                    // After the please-wait form, the page once more, the new voice selected.
                    const std::string selected =
                        "<option value=\"" + String(newVoice).ToStdString() + "\" selected>";
                    bool waited = false;
                    for (const std::string& address : app->AddressesFrom(pressedAt))
                    {
                        const std::string shown = TempPageFile(address);
                        if (shown.find("Please wait") != std::string::npos)
                            waited = true;
                        else if (waited && shown.find(selected) != std::string::npos &&
                                 shown.find("value=\"Test Choice\"") != std::string::npos)
                        {
                            pageAfter = shown;
                            return true;
                        }
                    }
                    return false;
                },
                [&]
                {
                    page = app->voicePage;
                    storedAfter = app->GetConfig()->ReadValue(L"Application", L"SpanishVoice").ToStdString();
                    for (const std::string& address : app->AddressesFrom(pressedAt))
                        if (address.find("voices.htm") != std::string::npos &&
                            address.find("Decision=") != std::string::npos)
                            posted = QueryFields(address);
                });
            return app;
        });

    EXPECT_EQ(code, 0);
    ASSERT_TRUE(outcome.finished) << outcome.failure;

    // The page as first shown: the stored voice selected, named by its language and region, the
    // other one listed.
    EXPECT_NE(page.find("<option value=\"Spain,Spanish (Spain)\" selected>Spanish (Spain)</option>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<option value=\"Mexico,Spanish (Latin America)\">"), std::string::npos) << page;

    // The page's own form: the chosen voice, the language and the pressed button.
    EXPECT_EQ(posted["voices"], "Mexico,Spanish (Latin America)");
    EXPECT_EQ(posted["language"], "Spanish");
    EXPECT_EQ(posted["alternate"], "English");
    EXPECT_EQ(posted["Decision"], "Test Choice");
    EXPECT_EQ(storedAfter, "Mexico,Spanish (Latin America)");
    EXPECT_EQ(pageAfter.find("<option value=\"Spain,Spanish (Spain)\" selected>"), std::string::npos)
        << pageAfter;

    // The sample, once, in the new voice.
    const std::vector<UtteranceRecord> records = NullAudioSink::GetRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text.ToStdString(), "Hablo tu idioma.");
    EXPECT_EQ(records[0].volume, 100);
    EXPECT_EQ(records[0].identifier.ToStdString(), "roa/es-419");
}

} // namespace

} // namespace VoiceWindowTestCases
