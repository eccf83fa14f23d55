#include "net/http/HttpClient.h"

#include "tests/server/ServerTestSupport.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

using Tesk::Server::HookAnswer;
using Tesk::Testing::ErrorText;

namespace
{

/** The body the server's hook answers with next, set by the test between requests. */
struct NextBody
{
    std::mutex lock;
    std::string body;
};

} // namespace

TEST(HttpClientReply, EveryLineOfATextReplyEndsInCrLfAndNothingOfAnEarlierReplyRemains)
{
    auto next = std::make_shared<NextBody>();
    ServerTest::LocalServer local(
        [next](const Tesk::Server::RequestHead&)
        {
            HookAnswer answer;
            answer.kind = HookAnswer::canned;
            std::lock_guard<std::mutex> hold(next->lock);
            answer.body = next->body;
            return answer;
        });
    ASSERT_EQ(local.failure, "");
    ServerTest::ClientLibrary library;
    Tesk::HttpClient client(L"Velnora", local.Host(), true, 30, 15);

    const std::string longLine(1 << 20, 'L');
    const struct
    {
        std::string body;
        std::string reply;
    } cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\n", "a\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"x\n\ny", "x\r\n\r\ny\r\n"},
        {"Zo\xc3\xab\nend\n", "Zo\xc3\xab\r\nend\r\n"},
        {longLine + "\nz", longLine + "\r\nz\r\n"},
        {"b", "b\r\n"},                          // shorter than the reply before it
        {std::string("a\nb\0c\n", 6), "a\r\nb"}, // the text ends at a NUL
    };
    for (const auto& c : cases)
    {
        {
            std::lock_guard<std::mutex> hold(next->lock);
            next->body = c.body;
        }
        Tesk::String reply;
        ASSERT_EQ(ErrorText(client.Post(L"php/x.php", reply)), "(no error)") << c.reply.substr(0, 16);
        EXPECT_EQ(reply.ToStdString(), c.reply) << c.reply.substr(0, 16);
    }
}
