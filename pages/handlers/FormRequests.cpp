/*
 * Sends a form's request and chooses the words for its failure.
 */
#include "pages/handlers/FormRequests.h"

#include "net/soap/SimpleSoap.h"
#include "net/soap/SoapQueue.h"

namespace FormRequests
{

Tesk::ErrorInfo* Send(AppHost& host, Tesk::SafeItem<Tesk::SimpleSoap>& request)
{
    Tesk::SoapQueue* queue = host.GetRequestQueue();
    // Without a queue this returns at once, with nothing sent.
    if (queue == nullptr)
        return Tesk::MakeErrorInfo(Tesk::String(L"No server link"));
    return queue->SendAndWait(request);
}

Tesk::String FailureText(AppHost& host, const Tesk::String& advice)
{
    // Empty means the program's own server is not the cause, so advice stands.
    const Tesk::String own = host.GetOwnServerFailureText();
    return own.IsEmpty() ? advice : own;
}

} // namespace FormRequests
