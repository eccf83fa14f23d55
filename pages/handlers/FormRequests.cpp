#include "pages/handlers/FormRequests.h"

#include "net/http/HttpClient.h"
#include "net/soap/SimpleSoap.h"
#include "net/soap/SoapQueue.h"
#include "shell/app/ProxyApp.h"

namespace FormRequests
{

Tesk::ErrorInfo* Send(Tesk::SafeItem<Tesk::SimpleSoap>& request)
{
    Tesk::ProxyApp* app = Tesk::ProxyApp::GetProxyApp();
    if (app == nullptr || app->GetSoapQueue() == nullptr)
        return Tesk::MakeErrorInfo(Tesk::String(L"No server link"));
    return app->GetSoapQueue()->SendAndWait(request);
}

Tesk::String DatabaseName()
{
    Tesk::ProxyApp* app = Tesk::ProxyApp::GetProxyApp();
    if (app == nullptr || app->GetHttpClient() == nullptr)
        return Tesk::String();
    return app->GetHttpClient()->GetDatabaseName();
}

} // namespace FormRequests
