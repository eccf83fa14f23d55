/*
 * Checks the HTTP client's settings, its form fields and the multipart body it writes, all without
 * sending a request. Fields and an upload file are collected on the client first, and WriteBody
 * then turns them into one buffer and empties the field list.
 */
#include "net/http/HttpClient.h"

#include "net/http/HttpClientImp.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace HttpClientTestCases
{

using Tesk::Testing::ErrorText;

// The constructor takes the time-outs in seconds and the getters return milliseconds: 30 becomes
// 30000.
TEST(HttpClient, KeepsItsSettingsWithTheTimeOutsInMilliseconds)
{
    Tesk::HttpClient client(L"Velnora", L"server.example:8443", false, 30, 15);
    EXPECT_EQ(client.GetApplicationName().ToStdString(), "Velnora");
    EXPECT_EQ(client.GetHost().ToStdString(), "server.example:8443");
    EXPECT_FALSE(client.IsHttps());
    EXPECT_EQ(client.GetFirstTimeOut(), 30000u);
    EXPECT_EQ(client.GetSecondTimeOut(), 15000u);
    ASSERT_EQ(Tesk::HttpClient::GlobalInitialise(), nullptr);
    EXPECT_EQ(Tesk::HttpClient::GlobalTerminate(), nullptr);
}

// Fields form a list and not a map: the second "Rg" neither replaces the first nor is dropped for
// being empty. ClearFields forgets the upload file as well.
TEST(HttpClient, FieldsKeepTheirOrderAndRepeatsUntilCleared)
{
    Tesk::HttpClient client(L"Velnora", L"server.example", true, 30, 15);
    client.AddField(L"Rg", L"a@b.example");
    client.AddField(L"Rg", L"");
    client.AddField(L"Db", L"live");
    client.SetUploadFile(L"/tmp/report.txt", L"userfile");
    ASSERT_EQ(client.GetFieldCount(), 3u);
    EXPECT_EQ(client.GetFieldName(1).ToStdString(), "Rg");
    EXPECT_EQ(client.GetFieldValue(1).ToStdString(), "");
    EXPECT_EQ(client.GetFieldValue(2).ToStdString(), "live");
    client.ClearFields();
    EXPECT_EQ(client.GetFieldCount(), 0u);
    EXPECT_TRUE(client.GetUploadFilePath().IsEmpty());
    EXPECT_TRUE(client.GetUploadPartName().IsEmpty());
}

TEST(HttpClient, WriteBodyLeavesOutEmptyValuesAndEndsWithTheClosingBoundary)
{
    Tesk::Testing::ScratchFolder scratch;
    const std::string file = scratch.Path("report.txt");
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before WriteBody reads it.
    std::ofstream(file, std::ios::binary) << "RAW";

    Tesk::HttpClient client(L"Velnora", L"server.example", true, 30, 15);
    client.AddField(L"Name", L"Zo\u00eb");
    client.AddField(L"Empty", L"");
    client.AddField(L"Db", L"live");
    client.SetUploadFile(Tesk::String(file.c_str()), L"userfile");
    unsigned char* data = nullptr;
    std::uint64_t size = 0;
    ASSERT_EQ(ErrorText(client.WriteBody(L"XyZ", data, size)), "(no error)");
    // The buffer is copied by its size and then freed here, since it belongs to the caller.
    const std::string body(reinterpret_cast<char*>(data), size);
    delete[] data;
    const std::string part =
        "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    EXPECT_EQ(
        body,
        "--XyZ\r\nContent-Disposition: form-data; name=\"Name\"\r\n" + part + "Zo\xc3\xab" +
            "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"Db\"\r\n" + part + "live" +
            "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"userfile\"; filename=\"report.txt\"\r\n"
            "Content-Type: application/base64\r\nContent-Transfer-Encoding: Base64\r\n\r\nRAW"
            "\r\n--XyZ--");
    // Writing the body uses the fields up, so those of one request do not reach the next.
    EXPECT_EQ(client.GetFieldCount(), 0u);
}

} // namespace HttpClientTestCases
