/*
 * Collects form fields as parallel name and value arrays and posts them through an HTTP client.
 * Send refills the client from scratch, then either parses the reply's bytes into this document
 * or, when a reply path is set, writes the reply to that file.
 */
#include "net/soap/SimpleSoap.h"

#include "core/files/FormatableTextFile.h"
#include "net/http/HttpClient.h"

#include <string>

namespace Tesk
{

SimpleSoap::SimpleSoap(const String& path, std::uint32_t numberValue, const String& textValue)
    : number(numberValue), text(textValue), endpointPath(path)
{
    fieldNames.growStep = 12;
    fieldValues.growStep = 12;
}

SimpleSoap::~SimpleSoap() = default;

void SimpleSoap::AddField(const String& name, const String& value)
{
    fieldNames.AppendPointer(new String(name));
    fieldValues.AppendPointer(new String(value));
}

ErrorInfo* SimpleSoap::Send(HttpClient* client)
{
    if (client == nullptr)
        return MakeErrorInfo(String(L"No server client"));
    // The client serves many requests, so an earlier one's fields must not go out again.
    client->ClearFields();
    for (std::uint64_t i = 0; i < fieldNames.GetCount(); ++i)
        client->AddField(fieldNames[i], fieldValues[i]);
    if (!uploadFilePath.IsEmpty())
        client->SetUploadFile(uploadFilePath, L"userfile");

    // Parsed from the reply's bytes as they came: no wide copy of the whole reply is made.
    if (replyFilePath.IsEmpty())
    {
        std::string bytes;
        if (ErrorInfo* error = client->PostForBytes(endpointPath, bytes, replyWatcher))
            return error;
        return ParseBytes(bytes.data(), bytes.size(), byteTextName);
    }

    String reply;
    if (ErrorInfo* error = client->Post(endpointPath, reply))
        return error;
    FormatableTextFile file(replyFilePath);
    // Opened only once the reply is in, so a failed request leaves an existing file alone.
    if (ErrorInfo* error = file.Open(false))
        return error;
    file << reply;
    return file.Close();
}

} // namespace Tesk
