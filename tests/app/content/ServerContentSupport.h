#pragma once

// What the content manager's tests against the server share (beside ContentTestSupport.h): a
// headless application of each test's own, started against a content server on loopback, serving a scratch
// copy of the shipped content plus the French translation fixture, whose answers a test may replace request
// by request.

#include "app/DovrelApp.h"

#include "core/text/Base64.h"
#include "server/ReplyWriter.h"
#include "tests/app/StartedApp.h"
#include "tests/app/content/ContentTestSupport.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ContentTest
{

/** The bytes that Base64 text stands for. */
inline std::string FromBase64(const std::string& text)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(Tesk::Base64DecodedLength(text.c_str())) + 1);
    const int count = Tesk::Base64Decode(text.c_str(), bytes.data(), bytes.size());
    return std::string(bytes.begin(), bytes.begin() + count);
}

/** A reply in the server's dialect: "Success" 0, then the lines made by body. */
inline std::string Reply(const std::function<void(Tesk::Server::ReplyWriter&)>& body)
{
    Tesk::Server::ReplyWriter reply;
    reply.Element("Success", "0");
    body(reply);
    return reply.Finish();
}

inline Tesk::Server::HookAnswer Canned(const std::string& body)
{
    Tesk::Server::HookAnswer answer;
    answer.kind = Tesk::Server::HookAnswer::canned;
    answer.body = body;
    return answer;
}

/** The application started up to its start page, with English as native language and Spanish as
    learning language, against its own content server. */
class ContentAppTest : public AppTest::StartedAppTest
{
protected:
    void BeforeStart() override
    {
        ASSERT_TRUE(content.IsValid());
        std::error_code error;
        std::filesystem::copy(ServerTest::ContentFolder(), content.Path(),
                              std::filesystem::copy_options::recursive, error);
        ASSERT_FALSE(error) << error.message();
        std::filesystem::copy(std::string(VELNORA_TEST_DATA) + "/content", content.Path(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              error);
        ASSERT_FALSE(error) << error.message();

        local = std::make_unique<ServerTest::LocalServer>([this](const Tesk::Server::RequestHead& head)
                                                          { return Answer(head); },
                                                          "server", false, content.Path());
        ASSERT_EQ(local->failure, "");
    }
    std::string ServerHost() override { return local->Host().ToStdString(); }
    void AfterStartUp() override
    {
        app->GetLanguagePair().SetNativeLanguage(L"English");
        app->GetLanguagePair().SetLearningLanguage(L"Spanish");
    }
    void TearDown() override
    {
        StartedAppTest::TearDown();
        local.reset(); // before the hook that its threads call goes
    }

    /** From now on every request is answered by hook (on a server thread). */
    void SetHook(Tesk::Server::RequestHook hook)
    {
        std::lock_guard<std::mutex> held(hookMutex);
        answer = std::move(hook);
    }

    /** The requests that arrived for uri ("/php/…"). */
    std::vector<Tesk::Server::ServerRequest> RequestsFor(const std::string& uri)
    {
        std::vector<Tesk::Server::ServerRequest> found;
        for (Tesk::Server::ServerRequest& request : local->server.GetRequests())
            if (request.uri == uri)
                found.push_back(std::move(request));
        return found;
    }

    ContentManager& Content() { return app->GetContentManager(); }

    static std::string InDownloads(const std::string& name) { return InData("Downloads/" + name); }

    Tesk::Testing::ScratchFolder content{"velnora-content"};
    std::unique_ptr<ServerTest::LocalServer> local;

private:
    Tesk::Server::HookAnswer Answer(const Tesk::Server::RequestHead& head)
    {
        std::lock_guard<std::mutex> held(hookMutex);
        return answer ? answer(head) : Tesk::Server::HookAnswer();
    }

    std::mutex hookMutex;
    Tesk::Server::RequestHook answer;
};

} // namespace ContentTest
