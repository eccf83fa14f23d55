#include "net/http/HttpClient.h"

namespace Tesk
{

HttpClientBase::HttpClientBase(const String& name, const String& hostName, bool useHttps,
                               std::uint32_t firstTimeOutSeconds, std::uint32_t secondTimeOutSeconds)
    : applicationName(name),
      host(hostName),
      https(useHttps),
      firstTimeOut(firstTimeOutSeconds * 1000),
      secondTimeOut(secondTimeOutSeconds * 1000)
{
}

HttpClientBase::~HttpClientBase() = default;

HttpClient::HttpClient(const String& name, const String& hostName, bool useHttps,
                       std::uint32_t firstTimeOutSeconds, std::uint32_t secondTimeOutSeconds)
    : HttpClientBase(name, hostName, useHttps, firstTimeOutSeconds, secondTimeOutSeconds)
{
}

HttpClient::~HttpClient() = default;

ErrorInfo* HttpClient::GlobalInitialise()
{
    return nullptr;
}

ErrorInfo* HttpClient::GlobalTerminate()
{
    return nullptr;
}

} // namespace Tesk
