#include "shell/app/BasicApplication.h"

namespace Tesk
{

BasicApplication::BasicApplication(const String& appName, const String& folder, const String& host,
                                   bool secureFlag)
    : pageFolderName(L"Local Web"),
      applicationName(appName),
      folderName(folder),
      serverHost(host),
      secure(secureFlag)
{
}

BasicApplication::~BasicApplication() = default;

void BasicApplication::OnInitialising(const String&) {}

void BasicApplication::OnInitialisationDone() {}

ErrorInfo* BasicApplication::Initialise()
{
    PreInitialise();

    // Start-up is short while it has no folders or configuration to prepare, so it runs here on
    // the message thread; it moves to a start-up thread of its own together with that work.
    Initialised(DoInitialise());
    return nullptr;
}

bool BasicApplication::CanQuit()
{
    return true;
}

bool BasicApplication::DoInitialise()
{
    return true;
}

void BasicApplication::AfterTempPagesCleared() {}

bool BasicApplication::OnTimer()
{
    return true;
}

SoapQueue* BasicApplication::CreateSoapQueue()
{
    return nullptr;
}

HttpClient* BasicApplication::CreateHttpClient(const String&, const String&, bool)
{
    return nullptr;
}

void BasicApplication::CopyPageTemplates() {}

} // namespace Tesk
